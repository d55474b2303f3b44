// Shading mode 10: the dome of "meduse". The vertex stage contracts the
// bell with its pulse, at the rate scene_values[4].w ("battement") like
// the tentacles (the pulse is offset by the jellyfish's place, so a swarm
// does not beat as one); the fragment glows at the rim where the bell is
// seen edge-on, with bands running down it on each beat, in palette
// colours 1 and 2, brighter with the bass. scene_values[4].z
// ("transparence", 0 to 0.9) lets more of what is behind show through.
#ifndef KELVARO_WEB_MODE10_GLSL
#define KELVARO_WEB_MODE10_GLSL
#include "vue.glsl"
#include "web_commun.glsl"

float web_mode10_pulse_at() {
  float rate = clamp(web.scene_values[4].w, 0.0, 10.0);
  float place = clamp(dessin.model[3].x + dessin.model[3].z, -1e4, 1e4);
  float tj = mod(web.frame.x, 6283.1853) + 0.37 * place;
  return sin(2.2 * rate * tj);
}

vec3 web_mode10_pulse(vec3 p) {
  float pulse = 0.5 * (web_mode10_pulse_at() + 1.0);
  float c = 1.0 - 0.15 * pulse * pulse;
  return vec3(p.x * c, p.y * (1.0 + 0.6 * (1.0 - c)), p.z * c);
}

WebSurface web_mode10(WebFragment f) {
  float clear = clamp(web.scene_values[4].z, 0.0, 1.0);
  vec3 n = dot(f.normal, f.normal) > 1e-12 ? normalize(f.normal) : f.facet;
  float rim = 1.0 - abs(dot(n, f.to_camera));
  float rate = clamp(web.scene_values[4].w, 0.0, 10.0);
  float pulse = 0.5 * (web_mode10_pulse_at() + 1.0);
  float bands = 0.5 + 0.5 * sin(f.uv.y * 26.0 - mod(web.frame.x, 6283.1853) * 2.2 * rate);
  vec3 c = mix(web.scene_values[0].rgb, web.scene_values[1].rgb, rim);
  c *= 0.3 + 1.3 * rim * rim + 0.3 * bands * pulse;
  c *= 1.0 + 0.4 * clamp(web_bass() * web_reactivity(), 0.0, 4.0);
  float a = (1.0 - 0.9 * clear) * (0.3 + 0.7 * rim);
  return WebSurface(c, a);
}

#endif

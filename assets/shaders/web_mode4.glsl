// Shading mode 4: the water of "ocean". The vertex stage lifts the flat
// plane into a long swell (scene_values[4].z, "houle") under shorter waves
// (scene_values[5].x, "vagues") that grow with the bass, and gives each
// vertex the normal of that surface; the fragment mixes the water's deep
// colour with the sky it reflects (the sky's gradient and sun for the hour
// in scene_values[4].w, as mode 5 draws them), by Fresnel, with the sun's
// glint, and fades into the horizon far away.
#ifndef KELVARO_WEB_MODE4_GLSL
#define KELVARO_WEB_MODE4_GLSL
#include "web_commun.glsl"
#include "web_mode5.glsl"

float web_mode4_height(vec2 p) {
  float t = mod(web.frame.x, 6283.1853);
  float swell = clamp(web.scene_values[4].z, 0.0, 6.0);
  float waves = clamp(web.scene_values[5].x, 0.0, 6.0);
  float loud = 1.0 + 1.2 * clamp(web_bass() * web_reactivity(), 0.0, 4.0);
  float y = swell * (0.32 * sin(0.16 * p.x + 0.1 * p.y - 0.55 * t) + 0.2 * sin(0.07 * p.x - 0.21 * p.y + 0.37 * t));
  y += waves * loud *
       (0.1 * sin(0.9 * p.x + 1.3 * t) * cos(0.7 * p.y - 1.1 * t) + 0.05 * sin(1.7 * p.y + 0.6 * p.x + 2.1 * t) +
        0.03 * sin(2.9 * p.x - 1.9 * p.y + 3.3 * t));
  return y;
}

vec3 web_mode4_wave(vec3 p) { return vec3(p.x, p.y + web_mode4_height(p.xz), p.z); }

vec3 web_mode4_normal(vec3 p) {
  const float e = 0.2;
  float h = web_mode4_height(p.xz);
  float hx = web_mode4_height(p.xz + vec2(e, 0.0));
  float hz = web_mode4_height(p.xz + vec2(0.0, e));
  return normalize(vec3(h - hx, e, h - hz));
}

WebSurface web_mode4(WebFragment f) {
  float hour = web_hour(web.scene_values[4].w);
  vec3 n = dot(f.normal, f.normal) > 1e-12 ? normalize(f.normal) : vec3(0.0, 1.0, 0.0);
  if (dot(n, f.to_camera) < 0.0) n = -n;
  vec3 r = reflect(-f.to_camera, n);
  r.y = abs(r.y);
  vec3 sky = web_sky_gradient(r, hour);
  vec3 s = web_sun_direction(hour);
  vec3 glint = web_sun_colour(hour) * pow(max(dot(r, s), 0.0), 180.0) * 1.5;
  vec3 deep = web_by_hour(hour, vec3(0.05, 0.04, 0.09), vec3(0.004, 0.008, 0.02), vec3(0.02, 0.12, 0.2));
  deep = mix(deep, web.scene_values[1].rgb * 0.12, 0.3);
  float cosv = clamp(dot(n, f.to_camera), 0.0, 1.0);
  float fresnel = 0.02 + 0.98 * pow(1.0 - cosv, 5.0);
  vec3 c = mix(deep, sky, fresnel) + glint;
  // Far water meets the horizon.
  float d = length(vue.camera_position.xyz - f.world);
  c = mix(c, web_sky_gradient(vec3(0.0, 0.0, -1.0), hour), smoothstep(30.0, 75.0, d));
  return WebSurface(c, 1.0);
}

#endif

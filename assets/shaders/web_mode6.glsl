// Shading mode 6: the point field of "champ". Each point (four vertices at
// its place, spread into a dot by web.glsl) is lifted by a wave before the
// model transform: scene_values[4].z picks the pattern (0 rings about the
// centre, 1 straight lines along X, 2 a spiral; read to the nearest whole
// value, limited to the table), scene_values[5].x ("ondes") how many waves
// cross the field, scene_values[4].w ("hauteur") their height, which the
// band under each point raises; scene_values[5].z is the phase the
// animator advances, scene_values[5].y ("taille") the size of the dots.
// The colour goes from palette colour 1 in the troughs to palette colour 2
// on the crests.
#ifndef KELVARO_WEB_MODE6_GLSL
#define KELVARO_WEB_MODE6_GLSL
#include "web_commun.glsl"

vec3 web_mode6_lift(vec3 p, out vec4 colour, out float point_scale) {
  float waves = clamp(web.scene_values[5].x, 0.0, 20.0);
  float size = clamp(web.scene_values[5].y, 0.0, 10.0);
  float phase = mod(web.scene_values[5].z, 6283.1853);
  float pattern = floor(clamp(web.scene_values[4].z, 0.0, 2.0) + 0.5);
  float height = clamp(web.scene_values[4].w, 0.0, 10.0);
  float r = length(p.xz);
  float u = r;
  if (pattern > 1.5) {
    u = r + (r > 1e-4 ? 1.6 * atan(p.z, p.x) : 0.0);
  } else if (pattern > 0.5) {
    u = p.x;
  }
  float s = web_band(int(clamp(r / 12.73 * 48.0, 0.0, 63.0)));
  float amp = height * (0.22 + 0.8 * clamp(s * web_reactivity(), 0.0, 4.0));
  float w = sin(u * 0.7 * waves - phase);
  float lift = amp * w;
  float k = 0.5 + 0.5 * w;
  colour = vec4(mix(web.scene_values[0].rgb, web.scene_values[1].rgb, k) * (0.7 + 0.6 * clamp(s, 0.0, 2.0)), 1.0);
  point_scale = 0.035 * size;
  return vec3(p.x, p.y + lift, p.z);
}

WebSurface web_mode6(WebFragment f) {
  vec2 c = f.uv * 2.0 - 1.0;
  float a = 1.0 - smoothstep(0.25, 1.0, dot(c, c));
  return WebSurface(f.colour.rgb * (1.0 + 0.5 * web_pulse()), a);
}

#endif

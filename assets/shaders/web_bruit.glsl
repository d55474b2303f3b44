// Hash and value noise shared by the library's shading modes (sky, backdrop,
// periodic surfaces). Arguments are folded into a small range first, so
// that a scene clock of days or a huge travel position still gives finite,
// well-spread values.
#ifndef KELVARO_WEB_BRUIT_GLSL
#define KELVARO_WEB_BRUIT_GLSL
#include "vue.glsl"

float web_hash(vec2 p) {
  p = mod(p, 4096.0);
  vec3 q = fract(vec3(p.xyx) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}

// Smooth value noise in 0..1.
float web_noise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = p - i;
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = web_hash(i), b = web_hash(i + vec2(1.0, 0.0));
  float c = web_hash(i + vec2(0.0, 1.0)), d = web_hash(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

// Four octaves, 0..1.
float web_fbm(vec2 p) {
  float sum = 0.0, amp = 0.5;
  for (int i = 0; i < 4; ++i) {
    sum += amp * web_noise(p);
    p = p * 2.03 + vec2(17.1, 9.7);
    amp *= 0.5;
  }
  return sum / 0.9375;
}

// The view ray through a place of the view (-1 to 1 on both axes), in the
// camera's own space (looking down -Z) and in the world.
vec3 web_view_ray(vec2 at) {
  float px = vue.projection[0][0], py = vue.projection[1][1];
  vec3 d = vec3(at.x / (abs(px) > 1e-6 ? px : 1.0), at.y / (abs(py) > 1e-6 ? py : 1.0), -1.0);
  return normalize(d);
}
vec3 web_world_ray(vec2 at) { return normalize(mat3(vue.inverse_view) * web_view_ray(at)); }

#endif

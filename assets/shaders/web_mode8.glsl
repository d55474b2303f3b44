// Shading mode 8: the flight through a periodic surface of "gyroide", cast
// along a view ray per fragment of the quad that covers the view (web.glsl).
// The surface is a wall around the zero set of one of three fields
// (scene_values[4].z, read to the nearest whole value and limited to the
// table: 0 gyroid, 1 Schwarz P, 2 diamond); the traveller moves along a
// straight channel of that field, where the field stays at 1 or beyond, so
// the walls never close over it:
//   scene_values[5].x  travel position (the animator's, decreasing)
//   scene_values[5].y  "parois": wall thickness (a thickness of the field,
//                      at most 0.6 so the channel stays open)
//   scene_values[5].z  "passage": size of the cells in scene units (wider
//                      passages, fewer cells before the fog)
//   scene_values[5].w  "virages": how much the view sways and turns
//   scene_values[4].w  "lumiere": the headlight's strength
// Walls take palette colours 1 and 2 in bands along the way, glow with the
// spectrum, and fade into the background colour with distance.
#ifndef KELVARO_WEB_MODE8_GLSL
#define KELVARO_WEB_MODE8_GLSL
#include "web_commun.glsl"
#include "web_bruit.glsl"

float web_mode8_field(vec3 q, float pattern) {
  vec3 s = sin(q), c = cos(q);
  if (pattern < 0.5) return s.x * c.y + s.y * c.z + s.z * c.x;
  if (pattern < 1.5) return c.x + c.y + c.z;
  return s.x * s.y * s.z + s.x * c.y * c.z + c.x * s.y * c.z + c.x * c.y * s.z;
}

mat3 web_mode8_turn(float yaw, float pitch, float roll) {
  float cy = cos(yaw), sy = sin(yaw), cp = cos(pitch), sp = sin(pitch), cr = cos(roll), sr = sin(roll);
  mat3 ry = mat3(cy, 0.0, -sy, 0.0, 1.0, 0.0, sy, 0.0, cy);
  mat3 rx = mat3(1.0, 0.0, 0.0, 0.0, cp, sp, 0.0, -sp, cp);
  mat3 rz = mat3(cr, sr, 0.0, -sr, cr, 0.0, 0.0, 0.0, 1.0);
  return ry * rx * rz;
}

WebSurface web_mode8(WebFragment f) {
  const float pi = 3.14159265;
  float pattern = floor(clamp(web.scene_values[4].z, 0.0, 2.0) + 0.5);
  float thick = clamp(0.15 * web.scene_values[5].y, 0.02, 0.6);
  float cell = 0.5 * clamp(web.scene_values[5].z, 0.2, 5.0);
  float sway = clamp(web.scene_values[5].w, 0.0, 2.0);
  float light = clamp(web.scene_values[4].w, 0.0, 6.0);
  // The travel folded over a whole number of the field's periods along the
  // channel (2 pi, times sqrt 2 for the diamond's diagonal), so that a huge
  // position keeps its precision.
  float period = pattern > 1.5 ? 2.0 * pi * 1.41421356 : 2.0 * pi;
  float travel = mod(web.scene_values[5].x / cell, 64.0 * period);

  vec3 origin = vec3(0.5 * pi, 0.0, 0.0);
  vec3 e1 = vec3(1.0, 0.0, 0.0), e2 = vec3(0.0, 1.0, 0.0), e3 = vec3(0.0, 0.0, 1.0);
  if (pattern > 1.5) {
    origin = vec3(0.0, 0.0, 0.5 * pi);
    e1 = vec3(0.70710678, -0.70710678, 0.0);
    e2 = vec3(0.0, 0.0, 1.0);
    e3 = vec3(0.70710678, 0.70710678, 0.0);
  } else if (pattern > 0.5) {
    origin = vec3(pi, pi, 0.0);
  }
  float a = mod(web.scene_values[5].x, 6283.1853);
  vec2 off = 0.1 * sway * vec2(sin(0.31 * a), cos(0.27 * a));
  vec3 o = origin + e1 * off.x + e2 * off.y + e3 * travel;
  vec3 d = web_mode8_turn(0.35 * sway * sin(0.23 * a), 0.25 * sway * sin(0.17 * a + 1.3), 0.3 * sway * sin(0.11 * a)) *
           web_view_ray(f.uv);
  vec3 dq = normalize(e1 * d.x + e2 * d.y + e3 * d.z);

  const float far = 20.0;  // scene units
  float tq = 0.0;
  bool hit = false;
  for (int i = 0; i < 80; ++i) {
    float v = abs(web_mode8_field(o + dq * tq, pattern)) - thick;
    if (v < 0.002) {
      hit = true;
      break;
    }
    tq += max(v * 0.55, 0.01);
    if (tq * cell > far) break;
  }
  vec3 back = web.scene_values[2].rgb;
  if (!hit) return WebSurface(back, 1.0);

  vec3 q = o + dq * tq;
  const float e = 0.01;
  float fq = web_mode8_field(q, pattern);
  vec3 grad = vec3(web_mode8_field(q + vec3(e, 0.0, 0.0), pattern) - web_mode8_field(q - vec3(e, 0.0, 0.0), pattern),
                   web_mode8_field(q + vec3(0.0, e, 0.0), pattern) - web_mode8_field(q - vec3(0.0, e, 0.0), pattern),
                   web_mode8_field(q + vec3(0.0, 0.0, e), pattern) - web_mode8_field(q - vec3(0.0, 0.0, e), pattern));
  vec3 n = dot(grad, grad) > 1e-12 ? normalize(grad) * (fq < 0.0 ? -1.0 : 1.0) : -dq;
  if (dot(n, dq) > 0.0) n = -n;
  float dist = tq * cell;
  // Rings across the channel, passing by as the traveller moves.
  float band = smoothstep(0.25, 0.75, 0.5 + 0.5 * sin(dot(q, e3) * 2.0 + 0.5 * mod(web.frame.x, 6283.1853)));
  vec3 base = mix(web.scene_values[0].rgb * 0.5, web.scene_values[1].rgb, band);
  float diffuse = max(dot(n, -dq), 0.0);
  float fall = 1.0 / (1.0 + 0.02 * dist * dist);
  float s = web_band(int(clamp(dist * 2.2, 0.0, 63.0)));
  float ridge = pow(1.0 - diffuse, 3.0);
  vec3 c = base * light * (0.12 + 1.1 * diffuse * fall);
  c += web.scene_values[1].rgb * ridge * (0.15 + 0.9 * clamp(s * web_reactivity(), 0.0, 4.0)) * fall;
  c *= 1.0 + 0.5 * web_pulse();
  c = mix(c, back, smoothstep(0.35 * far, far, dist));
  return WebSurface(c, 1.0);
}

#endif

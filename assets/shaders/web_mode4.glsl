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

// The water's height at p (x, z of the plane) and its slopes along x and
// z, in one pass: every vertex of the 53,000 needs both.
vec3 web_mode4_surface(vec2 p) {
  float t = mod(web.frame.x, 6283.1853);
  float swell = clamp(web.scene_values[4].z, 0.0, 6.0);
  float waves = clamp(web.scene_values[5].x, 0.0, 6.0) * (1.0 + 1.2 * clamp(web_bass() * web_reactivity(), 0.0, 4.0));
  float a1 = 0.16 * p.x + 0.1 * p.y - 0.55 * t, a2 = 0.07 * p.x - 0.21 * p.y + 0.37 * t;
  float b1 = 0.9 * p.x + 1.3 * t, b2 = 0.7 * p.y - 1.1 * t;
  float b3 = 1.7 * p.y + 0.6 * p.x + 2.1 * t, b4 = 2.9 * p.x - 1.9 * p.y + 3.3 * t;
  float ca1 = cos(a1), ca2 = cos(a2), sb1 = sin(b1), cb1 = cos(b1), sb2 = sin(b2), cb2 = cos(b2);
  float cb3 = cos(b3), cb4 = cos(b4);
  float y = swell * (0.32 * sin(a1) + 0.2 * sin(a2)) + waves * (0.1 * sb1 * cb2 + 0.05 * sin(b3) + 0.03 * sin(b4));
  float dx = swell * (0.0512 * ca1 + 0.014 * ca2) + waves * (0.09 * cb1 * cb2 + 0.03 * cb3 + 0.087 * cb4);
  float dz = swell * (0.032 * ca1 - 0.042 * ca2) + waves * (-0.07 * sb1 * sb2 + 0.085 * cb3 - 0.057 * cb4);
  return vec3(y, dx, dz);
}

vec3 web_mode4_wave(vec3 p, out vec3 normal) {
  vec3 s = web_mode4_surface(p.xz);
  normal = normalize(vec3(-s.y, 1.0, -s.z));
  return vec3(p.x, p.y + s.x, p.z);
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

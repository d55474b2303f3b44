// Shading mode 3: the spectrum terrain ("relief"). The grid's heights are
// the world's y; the colour climbs from palette colour 1 in the valleys to
// palette colour 2 on the peaks, lit by a low sun on the facets (the
// animator rewrites heights, never normals), with a glowing grid traced
// along the mesh's uv. scene_values[4].z ("brouillard", 0 to 3) thickens a
// fog toward the background colour with distance, heavier in the valleys.
#ifndef KELVARO_WEB_MODE3_GLSL
#define KELVARO_WEB_MODE3_GLSL
#include "vue.glsl"
#include "web_commun.glsl"

#ifdef KELVARO_FRAGMENT
WebSurface web_mode3(WebFragment f) {
  float h = clamp(f.world.y, -50.0, 50.0);
  float k = clamp(h / 2.2, 0.0, 1.0);
  vec3 low = web.scene_values[0].rgb, high = web.scene_values[1].rgb;
  vec3 base = mix(low * 0.55, high, k);
  vec3 sun = normalize(vec3(-0.35, 0.8, 0.5));
  vec3 c = base * (0.3 + 0.9 * max(dot(f.facet, sun), 0.0));
  // Grid lines, a pixel or so wide whatever the distance.
  vec2 cells = f.uv * vec2(56.0, 36.0);
  vec2 w = max(fwidth(cells), vec2(1e-4));
  vec2 g = abs(fract(cells - 0.5) - 0.5) / w;
  float line = 1.0 - clamp(min(g.x, g.y), 0.0, 1.0);
  c += high * line * (0.25 + 0.6 * k) * (1.0 + 0.6 * web_pulse());
  float density = clamp(web.scene_values[4].z, 0.0, 10.0);
  float d = length(vue.camera_position.xyz - f.world);
  float valley = 1.0 + 1.5 * (1.0 - k);
  float fog = 1.0 - exp(-density * 0.07 * clamp(d, 0.0, 1e4) * valley);
  c = mix(c, web.scene_values[2].rgb, clamp(fog, 0.0, 1.0));
  return WebSurface(c, 1.0);
}
#else
WebSurface web_mode3(WebFragment f) { return WebSurface(vec3(0.0), 1.0); }  // never drawn by the vertex stage
#endif

#endif

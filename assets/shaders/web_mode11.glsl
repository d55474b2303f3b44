// Shading mode 11: thick lines. Each segment comes as four vertices, two at
// each end (uv.x: which end, 0 `from` or 1 `to`; uv.y: which side), each
// carrying the other end in its normal and the width in uv_1.x. The vertex
// stage spreads them into a band of that width across the screen.
//
// Width unit: pixels of a 1080-line picture, scaled with the view's height
// (a width of 10 covers 10 rows at 1080 lines, 5 at 540), so the look does
// not depend on the window size; at least one pixel, so that thin lines
// stay whole in a small view. A width of 0 or below draws nothing; a larger
// one is at most the view's height.
//
// The segment is cut at the near plane in view space before it is
// projected: an end at or behind the camera would project to infinity or
// to the wrong side. A segment wholly behind, or of no length on the
// screen, gives an empty band.
#ifndef KELVARO_WEB_MODE11_GLSL
#define KELVARO_WEB_MODE11_GLSL
#include "vue.glsl"
#include "web_commun.glsl"

#ifdef KELVARO_VERTEX
// The clip position of this vertex of the band; `world` gets the point of
// the segment it stands on (after the cut).
vec4 web_mode11_position(vec3 here, vec3 there, vec2 uv, float width, out vec3 world) {
  vec4 a = vue.view * (dessin.model * vec4(here, 1.0));
  vec4 b = vue.view * (dessin.model * vec4(there, 1.0));
  world = (vue.inverse_view * a).xyz;
  float plane = -max(vue.exposure.z, 1e-4) * 1.001;  // just in front of the near plane
  bool a_behind = a.z > plane, b_behind = b.z > plane;
  if (a_behind && b_behind) return vec4(0.0, 0.0, 2.0, 1.0);  // outside the view
  if (a_behind) a = mix(a, b, (plane - a.z) / (b.z - a.z));
  if (b_behind) b = mix(b, a, (plane - b.z) / (a.z - b.z));
  a.z = min(a.z, plane);
  b.z = min(b.z, plane);
  world = (vue.inverse_view * a).xyz;

  vec4 ca = vue.projection * a;
  vec4 cb = vue.projection * b;
  vec2 size = max(vue.viewport.zw, vec2(1.0));
  vec2 pa = ca.xy / ca.w * 0.5 * size;  // pixels from the view's centre
  vec2 pb = cb.xy / cb.w * 0.5 * size;
  // Along the segment from its `from` end to its `to` end at both ends, so
  // that a side is the same side at both.
  vec2 d = uv.x < 0.5 ? pb - pa : pa - pb;
  float len = length(d);
  if (!(len > 1e-6) || !(width > 0.0)) return vec4(0.0, 0.0, 2.0, 1.0);
  // At least one pixel, so that a thin line stays whole in a small view.
  float w = max(min(width, 1080.0) * size.y / 1080.0, 1.0);
  vec2 across = vec2(-d.y, d.x) / len;
  vec2 offset = across * (uv.y * 2.0 - 1.0) * 0.5 * w;
  ca.xy += offset / (0.5 * size) * ca.w;
  return ca;
}
#endif

WebSurface web_mode11(WebFragment f) {
  // A soft edge across the band.
  float across = abs(f.uv.y * 2.0 - 1.0);
  float a = 1.0 - smoothstep(0.8, 1.0, across);
  vec3 c = f.colour.rgb * web.scene_values[3].rgb;
  if (web_flag(WEB_GLOW)) c *= 1.0 + 0.5 * web_bass() * web_reactivity() + 0.6 * web_pulse();
  return WebSurface(c, a);
}

#endif

// Shading mode 1: flat emissive colour (the vertex colour times the
// material's own colour); with GLOW it brightens with the bass and the beat
// and its edges (seen side-on) light up.
#ifndef KELVARO_WEB_MODE1_GLSL
#define KELVARO_WEB_MODE1_GLSL
#include "web_commun.glsl"

WebSurface web_mode1(WebFragment f) {
  vec3 c = f.colour.rgb * web.scene_values[3].rgb;
  if (web_flag(WEB_GLOW)) {
    float edge = 1.0 - abs(dot(normalize(f.normal + vec3(1e-6)), f.to_camera));
    float lift = 1.0 + 0.5 * web_bass() * web_reactivity() + 0.6 * web_pulse();
    c = c * lift * (0.75 + 0.6 * edge * edge);
  }
  return WebSurface(c, 1.0);
}

#endif

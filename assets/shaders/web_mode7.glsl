// Shading mode 7: the backdrop behind "relief" and "hyperespace", drawn on
// the quad that covers the view (web.glsl). A gradient from palette colour
// 1 near the bottom of the view to the background colour at the top; over
// it a nebula of drifting clouds in palette colours 1 and 2 whose strength
// is scene_values[5].x ("nebuleuse", 0 to 2) and which swells with the
// bass. scene_values[5].y at 1 stills and hides the clouds (a plain
// backdrop, "relief" without its animated background); at 0 they drift.
#ifndef KELVARO_WEB_MODE7_GLSL
#define KELVARO_WEB_MODE7_GLSL
#include "web_commun.glsl"
#include "web_bruit.glsl"

WebSurface web_mode7(WebFragment f) {
  vec2 at = f.uv;
  vec3 back = web.scene_values[2].rgb;
  vec3 low = mix(back, web.scene_values[0].rgb, 0.35);
  vec3 c = mix(low, back, smoothstep(-1.0, 0.6, at.y));
  float strength = clamp(web.scene_values[5].x, 0.0, 4.0);
  float moving = 1.0 - clamp(web.scene_values[5].y, 0.0, 1.0);
  float amount = strength * moving;
  if (amount > 0.0) {
    float t = mod(web.frame.x, 3600.0);
    vec2 p = at * vec2(1.8, 1.2) + vec2(0.03 * t, 0.011 * t);
    float a = web_fbm(p);
    float b = web_fbm(p * 1.7 + vec2(4.2, -1.3) - vec2(0.02 * t, 0.0));
    float cloud = smoothstep(0.35, 0.95, a);
    vec3 tint = mix(web.scene_values[0].rgb, web.scene_values[1].rgb, b);
    float swell = 1.0 + 0.8 * clamp(web_bass() * web_reactivity(), 0.0, 4.0);
    c += tint * cloud * cloud * 0.55 * amount * swell;
  }
  return WebSurface(c, 1.0);
}

#endif

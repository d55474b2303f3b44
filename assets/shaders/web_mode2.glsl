// Shading mode 2: points. web.glsl turns the four vertices of each point
// into a quad facing the camera, of half-size `size` times uv_1.x; here the
// quad becomes a dot: a hard disc, a soft round dot (SOFT) or a gaussian
// particle (PARTICLE).
#ifndef KELVARO_WEB_MODE2_GLSL
#define KELVARO_WEB_MODE2_GLSL
#include "web_commun.glsl"

WebSurface web_mode2(WebFragment f) {
  vec2 c = f.uv * 2.0 - 1.0;
  float d2 = dot(c, c);
  float a;
  if (web_flag(WEB_PARTICLE)) {
    a = exp(-d2 * 4.0) * (1.0 - smoothstep(0.8, 1.0, d2));
  } else if (web_flag(WEB_SOFT)) {
    a = 1.0 - smoothstep(0.0, 1.0, d2);
  } else {
    a = d2 <= 1.0 ? 1.0 : 0.0;
  }
  vec3 col = f.colour.rgb * web.scene_values[3].rgb;
  if (web_flag(WEB_GLOW)) col *= 1.0 + 0.6 * web_pulse();
  return WebSurface(col, a);
}

#endif

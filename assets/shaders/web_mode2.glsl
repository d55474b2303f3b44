// Shading mode 2: points. web.glsl turns the four vertices of each point
// into a quad facing the camera, of half-size `size` times uv_1.x; here the
// quad becomes a dot: a hard disc, a soft round dot (SOFT) or a gaussian
// particle (PARTICLE). An animator may pick another outline with
// scene_values[4].z: about 2 a square (the whole quad), about 3 a
// five-pointed star pointing up; any other value keeps the disc.
#ifndef KELVARO_WEB_MODE2_GLSL
#define KELVARO_WEB_MODE2_GLSL
#include "web_commun.glsl"

WebSurface web_mode2(WebFragment f) {
  vec2 c = f.uv * 2.0 - 1.0;
  float d2 = dot(c, c);
  float a;
  float outline = web.scene_values[4].z;
  if (outline >= 1.5 && outline < 2.5) {
    a = 1.0;
  } else if (outline >= 2.5 && outline < 3.5) {
    // The star's rim swings from 1 at its five tips to 0.4 between them;
    // the middle is filled without asking atan for the angle of (0, 0).
    const float seg = 6.2831853 / 5.0;
    float rim = 1.0;
    if (d2 > 0.16) {
      float ang = atan(c.x, c.y) + 6.2831853;
      rim = mix(0.4, 1.0, abs(mod(ang, seg) - 0.5 * seg) / (0.5 * seg));
    }
    a = d2 <= rim * rim ? 1.0 : 0.0;
  } else if (web_flag(WEB_PARTICLE)) {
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

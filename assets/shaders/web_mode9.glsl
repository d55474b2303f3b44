// Shading mode 9: the particles of "trou-noir". Every particle comes as
// the four vertices of a point (spread into a soft dot by web.glsl) at the
// origin; its vertex colour is its seed (u in 0..1, an angle, a height in
// -1..1), and the vertex stage places it:
//   disk (scene_values[5].x below 0.5): in the model's XZ plane between
//     radius 1.2 and 4.8, drawn inward at the speed scene_values[5].z
//     ("aspiration") along a spiral that turns faster near the centre, and
//     back to the rim when it reaches the inside; scene_values[5].y
//     ("epaisseur") is the disk's thickness, growing outward;
//   halo (1 and above): a thin glowing ring just outside the horizon in the
//     model's XY plane (the animator turns it to face the camera), as wide
//     as "epaisseur" makes it, turning at the speed of "aspiration".
// Near the centre the disk burns toward palette colour 2, outside it cools
// to palette colour 1; the band of its radius brightens it.
#ifndef KELVARO_WEB_MODE9_GLSL
#define KELVARO_WEB_MODE9_GLSL
#include "web_commun.glsl"

vec3 web_mode9_place(vec4 seed, out vec4 colour, out float point_scale) {
  float u = clamp(seed.x, 0.0, 1.0);
  float angle = seed.y;
  float h = clamp(seed.z, -1.0, 1.0);
  float thick = clamp(web.scene_values[5].y, 0.0, 10.0);
  float pull = clamp(web.scene_values[5].z, -10.0, 10.0);
  float t = web.frame.x;
  vec3 hot = web.scene_values[1].rgb * 1.6 + vec3(0.25);
  vec3 cool = web.scene_values[0].rgb;
  float react = clamp(web_reactivity(), 0.0, 4.0);
  if (web.scene_values[5].x < 0.5) {
    const float inner = 1.2, outer = 4.8;
    float phi = fract(u - 0.04 * pull * t);
    float r = inner + (outer - inner) * phi;
    // Along the spiral of a flow falling inward at a steady pace with an
    // orbit speed of r^-1.5: the angle is a function of the radius alone.
    float theta = angle + 16.7 * (inversesqrt(r) - inversesqrt(outer));
    float heat = 1.0 - phi;
    float s = web_band(int(phi * 48.0));
    float seen = smoothstep(0.0, 0.04, phi) * (1.0 - smoothstep(0.85, 1.0, phi));
    colour = vec4(mix(cool, hot, heat * heat) * seen * (0.55 + 0.9 * clamp(s * react, 0.0, 4.0)), 1.0);
    point_scale = 0.022 * (0.6 + 0.8 * heat);
    return vec3(r * cos(theta), h * 0.035 * thick * r, r * sin(theta));
  }
  float r = 1.08 + (0.12 + 0.3 * thick) * u * u;
  float theta = angle + pull * 0.35 * mod(t, 62831.853) / r;
  float s = web_band(int(u * 20.0));
  colour = vec4(hot * (1.0 - u) * (1.0 - u) * (0.7 + 0.8 * clamp(s * react, 0.0, 4.0)), 1.0);
  point_scale = 0.02;
  return vec3(r * cos(theta), r * sin(theta), h * 0.04);
}

WebSurface web_mode9(WebFragment f) {
  vec2 c = f.uv * 2.0 - 1.0;
  float d2 = dot(c, c);
  float a = exp(-d2 * 4.0) * (1.0 - smoothstep(0.8, 1.0, d2));
  return WebSurface(f.colour.rgb, a);
}

#endif

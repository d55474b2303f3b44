// The library material's block and the helpers every shading mode of
// web.glsl shares (included by web.glsl, never drawn alone).
#ifndef KELVARO_WEB_COMMUN_GLSL
#define KELVARO_WEB_COMMUN_GLSL

// 1568 bytes, std140; mirrored by web::WebMat (src/web/material.h).
layout(std140, binding = 1) uniform WebMat {
  vec4 frame;   // x scene clock, y bass, z mid, w treble
  vec4 beat;    // x beat x pulse, y reactivity, z fog near, w fog far
  uint mode;    // shading mode
  uint flags;   // bits below
  float size;   // size factor of points and lines
  float opacity;
  vec4 scene_values[13];  // 0..2 palette colours 1, 2, 0; 3 own colour; 4 pair; 5 params;
                          // 6..10 lights: ambient, key position, key colour, fill position,
                          // fill colour; 11 point light position and range; 12 its colour and w
  vec4 spectrum[16];      // band i in component i & 3 of vector i >> 2
  vec4 slots_a[32];       // the kind's own values
  vec4 slots_b[32];
  vec4 output_a;          // stream framing (x, y, w, h) in 0..1 of the view
  vec4 output_b;          // (stream view aspect, 0, 0, 0)
} web;

// Flags. Builders choose:
//   1  SOFT      points drawn as round soft dots (hard-edged discs without it)
//   2  GLOW      brightened by the bass and the beat, edges lit
//   16 PARTICLE  the second set's soft particles: a gaussian dot that fades
//                with the scene's reactivity
// add_material adds:
//   4  FOG       faded out between beat.z and beat.w (view distance)
//   8  ADDITIVE  output added as light (rgb x alpha)
//   32 ALPHA     output blended by its alpha
// `pair` (scene_values[4].xy) is the material's own pair of numbers: the
// modes read x as a strength and y as a second, kind-chosen factor; z and w
// are free for the kinds' animators.
const uint WEB_SOFT = 1u;
const uint WEB_GLOW = 2u;
const uint WEB_FOG = 4u;
const uint WEB_ADDITIVE = 8u;
const uint WEB_PARTICLE = 16u;
const uint WEB_ALPHA = 32u;

bool web_flag(uint f) { return (web.flags & f) != 0u; }

float web_band(int i) {
  i = clamp(i, 0, 63);
  return web.spectrum[i >> 2][i & 3];
}

float web_bass() { return web.frame.y; }
float web_reactivity() { return web.beat.y; }
float web_pulse() { return web.beat.x; }

// What a mode computes for one fragment.
struct WebSurface {
  vec3 colour;  // linear, scene-referred
  float alpha;  // coverage and opacity
};

// What a mode is given for one fragment.
struct WebFragment {
  vec3 world;        // position in the world
  vec3 normal;       // interpolated vertex normal (world)
  vec3 facet;        // normal of the facet, toward the camera
  vec3 to_camera;    // unit vector toward the camera
  vec2 uv;
  vec2 uv_1;
  vec4 colour;       // vertex colour
};

#endif

// The effects pass: one chunk of a camera's effect chain over its picture.
// The vertex stage is plein_ecran.glsl; FX_HISTORY adds the second target,
// the chunk's history for the next frame.
//
// Contract every kind follows:
// - Orientation: `uv` and the picture are GL's way round, (0, 0) at the
//   bottom left of the picture and v = 1 at its top; a kind that names a
//   side ("En haut", "Vers le bas", left and right halves) means the side the
//   viewer sees. The image array is uploaded top row first: its layers are
//   read at (u, 1 - v).
// - Values: slot j holds (kind, p0, p1, p2), (p3, p4, p5, p6), (p7, phase 0,
//   phase 1, phase 2), the parameters in the effect table's order, choices
//   as indices and colours as 0xRRGGBB numbers; the phases are the running
//   integrals of p1, p2 and p3 over the scene clock, so a speed is read
//   through its phase and a reacting speed never makes the picture jump.
// - `fresh` is 0 on the frame where the chain's scene changes and on the two
//   after it: a kind that reads the history ignores it then (the history
//   holds another scene's picture).
// - `frame` is the output format's framing on the live view only, zero
//   elsewhere: dressing kinds lay themselves out inside it when it is set.
// - `delta` is the scene clock's advance since the last frame (0 while
//   paused): per-frame decays use it, so a paused picture stands still.
// - `date` is the computer's local time (seconds since midnight, day,
//   month, year).
// - The picture is linear (tone mapped), premultiplied by its alpha. The
//   frame reads it once, turns it into the display encoding (the colours as
//   a viewer sees them, 0..1) and hands that to the colour kinds in chain
//   order; it goes back to linear once, at the end. So a kind works on
//   `e` (encoded RGB) and alpha, never encodes or decodes itself, and a
//   history it reads is encoded with encoded() first. Kinds keep the alpha
//   unless they say otherwise.
// - Warps only move the point where the picture is read; they are applied
//   in chain order before the first colour is read, the colour kinds then
//   run in chain order on that colour.
// - What the chunk writes is made finite (finite_or_zero) unless
//   FX_NO_GUARD is defined (tests define it so that a kind making NaN is
//   caught, not hidden); with FX_HISTORY the same colour is kept as history.
#include "plein_ecran.glsl"
#include "couleur.glsl"

#ifdef KELVARO_FRAGMENT
#include "effets_bloc.glsl"

layout(binding = 0) uniform sampler2D picture;         // nearest
layout(binding = 3) uniform sampler2D history;         // the chunk's output last frame
layout(binding = 4) uniform sampler2DArray images;     // the effect image array
layout(binding = 6) uniform sampler2D picture_smooth;  // the picture, filtered
layout(location = 0) out vec4 colour;
#ifdef FX_HISTORY
layout(location = 1) out vec4 kept;
#endif

const int KIND_INVERSION = 11;
const int KIND_ECHO = 60;

// Display-encoded colour of a linear value and back.
vec3 encoded(vec3 c) { return linear_to_srgb(c); }
vec3 decoded(vec3 c) { return srgb_to_linear(c); }

// Rotates a colour's hue by `turns` (YIQ rotation, keeps luma).
vec3 hue_turn(vec3 c, float turns) {
  float a = turns * 6.28318530718;
  mat3 to_yiq = mat3(0.299, 0.596, 0.211, 0.587, -0.274, -0.523, 0.114, -0.322, 0.312);
  mat3 to_rgb = mat3(1.0, 1.0, 1.0, 0.956, -0.272, -1.106, 0.621, -0.647, 1.703);
  vec3 yiq = to_yiq * c;
  float cs = cos(a), sn = sin(a);
  yiq.yz = vec2(cs * yiq.y - sn * yiq.z, sn * yiq.y + cs * yiq.z);
  return to_rgb * yiq;
}

int slot_kind(uint j) { return int(max(fx.slots_a[j].x + 0.5, 0.0)); }

// `inversion`: the negative as seen, mixed by its intensity.
vec4 inversion(vec4 c, vec4 a) {
  float k = clamp(a.y, 0.0, 1.0);
  return vec4(mix(c.rgb, vec3(1.0) - c.rgb, k), c.a);
}

// `echo`: earlier frames fade out behind the picture, their colour turned
// and their size changed a little each frame.
vec4 echo(vec4 c, vec4 a) {
  if (fx.fresh < 0.5) return c;
  float persistence = clamp(a.y, 0.0, 0.97);
  float turn = a.z;
  float zoom = clamp(a.w, -0.05, 0.05);
  vec2 hp = (uv - 0.5) * (1.0 - zoom) + 0.5;
  vec4 before = texture(history, hp);
  before.rgb = clamp(hue_turn(encoded(before.rgb), turn), 0.0, 1.0);
  return max(c, before * persistence);
}

void main() {
  uint n = min(fx.count, 12u);
  // Warps move the point the picture is read at (none yet).
  vec2 p = uv;
  vec4 c = texture(picture, p);
  vec3 a_linear = c.rgb;
  c.rgb = encoded(c.rgb);
  bool touched = false;
  for (uint j = 0u; j < n; ++j) {
    vec4 a = fx.slots_a[j];
    switch (slot_kind(j)) {
      case KIND_INVERSION: c = inversion(c, a); touched = true; break;
      case KIND_ECHO: c = echo(c, a); touched = true; break;
      default: break;
    }
  }
  // Back to linear; a chunk whose kinds changed nothing keeps its exact values.
  c.rgb = touched ? decoded(c.rgb) : a_linear;
  // The live mode's fades.
  c.rgb *= 1.0 - clamp(fx.black, 0.0, 1.0);
#ifndef FX_NO_GUARD
  c = finite_or_zero(c);
#endif
  colour = c;
#ifdef FX_HISTORY
  kept = c;
#endif
}
#endif

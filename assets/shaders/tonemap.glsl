// Tone mapping: the exposed HDR picture to the display picture, written
// back as linear values (presentation encodes them for the target).
// TONEMAP_FILMIC: the log-encoded filmic curve (its CPU twin is
// gfx::filmic in src/gfx/render/tonemap.h; keep both in step); otherwise
// values are clamped to 0..1.
#include "plein_ecran.glsl"
#include "couleur.glsl"

#ifdef KELVARO_FRAGMENT
layout(binding = 0) uniform sampler2D hdr;
layout(location = 0) out vec4 colour;

const float kGrey = 0.18;
const float kLowStops = -10.0;
const float kHighStops = 6.5;
const float kSlope = 0.626;
const float kPivot = 0.256;

float look(float stops) { return 1.0 / (1.0 + exp(-kSlope * (stops - kPivot))); }

// Scene-linear value to the display value (sRGB-encoded) of the curve.
float filmic(float x) {
  if (isnan(x) || x <= 0.0) return 0.0;
  float stops = clamp(log2(x / kGrey), kLowStops, kHighStops);
  float lo = look(kLowStops);
  float hi = look(kHighStops);
  return clamp((look(stops) - lo) / (hi - lo), 0.0, 1.0);
}

void main() {
  vec4 c = texelFetch(hdr, ivec2(gl_FragCoord.xy), 0);
  float a = (isnan(c.a) || isinf(c.a)) ? 1.0 : clamp(c.a, 0.0, 1.0);
  // Where the picture is partly transparent (drawn over a transparent
  // clear) its colour is premultiplied by alpha: the curve applies to the
  // colour itself, then alpha multiplies it again. Colour at alpha 0 is
  // additive light, taken as it is.
  float k = (a > 0.0 && a < 1.0) ? a : 1.0;
  vec3 rgb = c.rgb / k;
#ifdef TONEMAP_FILMIC
  vec3 display = vec3(filmic(rgb.r), filmic(rgb.g), filmic(rgb.b));
  colour = vec4(srgb_to_linear(display) * k, a);
#else
  vec3 v = finite_or_zero(vec4(rgb, 0.0)).rgb;
  colour = vec4(clamp(v, 0.0, 1.0) * k, a);
#endif
}
#endif

// Variants the shader check also builds:
// variante : TONEMAP_FILMIC

// Colour helpers of the post passes.
#ifndef KELVARO_COULEUR_GLSL
#define KELVARO_COULEUR_GLSL

vec3 linear_to_srgb(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  vec3 lo = c * 12.92;
  // Only values above the linear toe reach the power (the toe's own are
  // taken from `lo`): a power of 0 is a slow case of software renderers.
  vec3 hi = 1.055 * pow(max(c, vec3(0.0031308)), vec3(1.0 / 2.4)) - 0.055;
  return mix(hi, lo, lessThanEqual(c, vec3(0.0031308)));
}

vec3 srgb_to_linear(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  vec3 lo = c / 12.92;
  vec3 hi = pow((c + 0.055) / 1.055, vec3(2.4));
  return mix(hi, lo, lessThanEqual(c, vec3(0.04045)));
}

// Non-finite channels become 0 and values stay within half-float range, so
// one bad pixel cannot spread through filters that read it. A channel is
// finite when its size is below infinity (NaN compares false): one test a
// channel in place of two.
vec4 finite_or_zero(vec4 c) {
  bvec4 finite = lessThan(abs(c), vec4(uintBitsToFloat(0x7F800000u)));
  return mix(vec4(0.0), clamp(c, vec4(-65504.0), vec4(65504.0)), finite);
}

#endif

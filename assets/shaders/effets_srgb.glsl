// The effects pass's display encoding: the sRGB curves of couleur.glsl
// within 0.0001 (a fortieth of a byte), without powers (each a logarithm
// and an exponential on software renderers, most of the time of a chunk of
// simple kinds): the encoding from square roots, the decoding a
// polynomial, both fitted to the curves; the linear toes are exact.
// Included by effets.glsl (and by bench/fxpass's reference pass).
#ifndef KELVARO_EFFETS_SRGB_GLSL
#define KELVARO_EFFETS_SRGB_GLSL

// Display-encoded colour of a linear value and back.
vec3 encoded(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);
  vec3 hi = 0.6423692 * s1 + 0.7121090 * s2 - 0.3368699 * s3 - 0.0175661 * c;
  return mix(hi, c * 12.92, lessThanEqual(c, vec3(0.0031308)));
}
vec3 decoded(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  vec3 hi = 0.0010110 + c * (0.0301470 + c * (0.5388945 + c * (0.6113168 + c * (-0.2411079 + c * 0.0597598))));
  return mix(hi, c * (1.0 / 12.92), lessThanEqual(c, vec3(0.04045)));
}

#endif

// Bloom: a mip chain of the HDR picture, downsampled then upsampled, whose
// sum is laid over the picture. Stages by define:
//   BLOOM_FIRST       the picture into mip 0: bad values dropped, the
//                     threshold applied, bright single pixels tamed
//   BLOOM_DOWNSAMPLE  mip i-1 into mip i (13 taps)
//   BLOOM_UPSAMPLE    mip i into mip i-1 (3x3 tent; the blending does the
//                     mixing)
//   BLOOM_COMPOSITE   mip 0 into the picture: one bilinear tap (mip 0 is
//                     smooth already, and this pass covers every pixel)
#include "plein_ecran.glsl"
#include "couleur.glsl"

#ifdef KELVARO_FRAGMENT
layout(binding = 0) uniform sampler2D source;
layout(location = 0) uniform vec2 texel;       // 1 / source size
layout(location = 1) uniform vec4 threshold;   // x threshold, y threshold - knee, z 2 knee, w 0.25 / knee
layout(location = 2) uniform vec2 radius;      // upsample radius in source texels (the camera's scale)
layout(location = 0) out vec4 colour;

vec3 tap(vec2 at) { return finite_or_zero(vec4(texture(source, at).rgb, 0.0)).rgb; }

float luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

vec3 soft_threshold(vec3 c) {
  if (threshold.x <= 0.0) return c;
  float brightness = max(c.r, max(c.g, c.b));
  float soft = clamp(brightness - threshold.y, 0.0, threshold.z);
  soft = soft * soft * threshold.w;
  float contribution = max(brightness - threshold.x, soft) / max(brightness, 1e-5);
  return c * contribution;
}

vec3 karis(vec3 a, vec3 b, vec3 c, vec3 d) {
  float wa = 1.0 / (1.0 + luma(a));
  float wb = 1.0 / (1.0 + luma(b));
  float wc = 1.0 / (1.0 + luma(c));
  float wd = 1.0 / (1.0 + luma(d));
  return (a * wa + b * wb + c * wc + d * wd) / (wa + wb + wc + wd);
}

#if defined(BLOOM_FIRST) || defined(BLOOM_DOWNSAMPLE)
vec3 downsample() {
  vec2 t = texel;
  vec3 a = tap(uv + t * vec2(-2.0, 2.0));
  vec3 b = tap(uv + t * vec2(0.0, 2.0));
  vec3 c = tap(uv + t * vec2(2.0, 2.0));
  vec3 d = tap(uv + t * vec2(-2.0, 0.0));
  vec3 e = tap(uv);
  vec3 f = tap(uv + t * vec2(2.0, 0.0));
  vec3 g = tap(uv + t * vec2(-2.0, -2.0));
  vec3 h = tap(uv + t * vec2(0.0, -2.0));
  vec3 i = tap(uv + t * vec2(2.0, -2.0));
  vec3 j = tap(uv + t * vec2(-1.0, 1.0));
  vec3 k = tap(uv + t * vec2(1.0, 1.0));
  vec3 l = tap(uv + t * vec2(-1.0, -1.0));
  vec3 m = tap(uv + t * vec2(1.0, -1.0));
#ifdef BLOOM_FIRST
  vec3 g0 = karis(a, b, d, e);
  vec3 g1 = karis(b, c, e, f);
  vec3 g2 = karis(d, e, g, h);
  vec3 g3 = karis(e, f, h, i);
  vec3 g4 = karis(j, k, l, m);
  vec3 s = g0 * 0.125 + g1 * 0.125 + g2 * 0.125 + g3 * 0.125 + g4 * 0.5;
  return soft_threshold(s);
#else
  vec3 s = e * 0.125;
  s += (a + c + g + i) * 0.03125;
  s += (b + d + f + h) * 0.0625;
  s += (j + k + l + m) * 0.125;
  return s;
#endif
}
#endif

void main() {
#if defined(BLOOM_FIRST) || defined(BLOOM_DOWNSAMPLE)
  colour = vec4(downsample(), 1.0);
#elif defined(BLOOM_COMPOSITE)
  colour = vec4(tap(uv), 1.0);
#else
  vec2 r = texel * radius;
  vec3 s = tap(uv) * 4.0;
  s += (tap(uv + vec2(-r.x, 0.0)) + tap(uv + vec2(r.x, 0.0)) + tap(uv + vec2(0.0, -r.y)) +
        tap(uv + vec2(0.0, r.y))) * 2.0;
  s += tap(uv + vec2(-r.x, -r.y)) + tap(uv + vec2(r.x, -r.y)) + tap(uv + vec2(-r.x, r.y)) +
       tap(uv + vec2(r.x, r.y));
  colour = vec4(s / 16.0, 1.0);
#endif
}
#endif

// Variants the shader check also builds:
// variante : BLOOM_FIRST
// variante : BLOOM_DOWNSAMPLE
// variante : BLOOM_UPSAMPLE
// variante : BLOOM_COMPOSITE

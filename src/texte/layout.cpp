#include "texte/layout.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <hb.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Eight floats at once where the processor has AVX2, asked at run time:
// the build itself assumes no more than SSE2.
#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define KELVARO_TEXTE_WIDE 1
#endif

#include "core/num.h"
#include "core/utf8.h"
#include "texte/clean_text.h"

namespace texte {

namespace {

constexpr float kLineFactor = 1.2f;
constexpr float kMarginBase = 4.0f;
constexpr float kInside = 0.5f;
constexpr float kDiagonal = 1.4142135f;
constexpr float kFar = 1000000.0f;
constexpr int kBlurPasses = 3;
constexpr float kBlurDivisor = 3.0f;
constexpr float kShadowStrength = 0.8f;
// A mask value that cannot show: far below half of a byte's step.
constexpr float kInvisible = 1.0f / 65536.0f;
// Longest length a style may ask for, in font sizes.
constexpr float kMaxLength = 4.0f;
// The floats of one mask of a tile of the picture: with the few masks and
// work buffers of a tile, about what a core's own cache holds.
constexpr long kTileFloats = 32 * 1024;


hb_unicode_general_category_t category(char32_t c) {
  return hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
}

// Characters that stay with the font of the one before them: marks, format
// characters (joiners), variation selectors, emoji modifiers and tags.
bool follows(char32_t c) {
  switch (category(c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT: return true;
    default: return c >= 0x1F3FB && c <= 0x1F3FF;
  }
}

struct BufferDeleter {
  void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};

// The shaping buffer, kept from job to job on the worker's thread.
hb_buffer_t* shaping_buffer() {
  thread_local std::unique_ptr<hb_buffer_t, BufferDeleter> buf(hb_buffer_create());
  hb_buffer_clear_contents(buf.get());
  return buf.get();
}

struct Placed {
  Face* face;
  std::uint32_t glyph;
  float x;  // from the line's start
  float y;  // from the baseline, downwards
};

struct Line {
  std::vector<Placed> glyphs;
  float width = 0.0f;  // without the white space at its end
  float ascent = 0.0f;
  float descent = 0.0f;
  bool has_metrics = false;
};

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// The masks hold finite values only, so plain comparisons serve as min and
// max in the per-pixel loops (std::fmin and std::fmax are library calls).
inline float lo(float a, float b) { return b < a ? b : a; }
inline float hi(float a, float b) { return a < b ? b : a; }
inline float unit(float v) { return lo(hi(v, 0.0f), 1.0f); }

// round(v * 255) for v in 0..1, halves away from zero, without a library call
// and without a branch (which the edges of the masks would mispredict).
// Adding the float just below one half and truncating gives exactly that
// for every float from 0 to 255 (adding one half itself would round
// 0.49999997 up); checked over all of them.
constexpr float kBelowHalf = 0.49999997f;
// Given as 32 bits, the width of the floats, so that a loop of them runs on
// vectors of one width.
inline std::uint32_t to_byte(float v) {
  return static_cast<std::uint32_t>(static_cast<int>(unit(v) * 255.0f + kBelowHalf));
}

// A pixel as it lies in memory: red, green, blue, alpha.
inline std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  if constexpr (std::endian::native == std::endian::little)
    return r | (g << 8) | (b << 16) | (a << 24);
  else
    return (r << 24) | (g << 16) | (b << 8) | a;
}

// Four floats side by side: one SSE register where there is SSE, plain
// floats elsewhere. Each operation is the one on floats, lane by lane.
#if defined(__SSE2__)
struct F4 {
  __m128 v;
};
inline F4 f4(float x) { return {_mm_set1_ps(x)}; }
inline F4 f4(float a, float b, float c, float d) { return {_mm_set_ps(d, c, b, a)}; }
inline F4 load4(const float* p) { return {_mm_loadu_ps(p)}; }
inline void store4(float* p, F4 a) { _mm_storeu_ps(p, a.v); }
inline float lane(F4 a, int k) {
  alignas(16) float f[4];
  _mm_store_ps(f, a.v);
  return f[k];
}
inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
// min and max return the operand that lo and hi return.
inline F4 lo(F4 a, F4 b) { return {_mm_min_ps(b.v, a.v)}; }
inline F4 hi(F4 a, F4 b) { return {_mm_max_ps(b.v, a.v)}; }
inline void transpose(F4& a, F4& b, F4& c, F4& d) { _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v); }
// Each lane where it is above t, else 0.
inline F4 above(F4 a, float t) { return {_mm_and_ps(a.v, _mm_cmpgt_ps(a.v, _mm_set1_ps(t)))}; }
#else
struct F4 {
  float v[4];
};
inline F4 f4(float x) { return {{x, x, x, x}}; }
inline F4 f4(float a, float b, float c, float d) { return {{a, b, c, d}}; }
inline F4 load4(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline void store4(float* p, F4 a) { std::copy_n(a.v, 4, p); }
inline float lane(F4 a, int k) { return a.v[k]; }
template <class Op>
inline F4 each(F4 a, F4 b, Op op) {
  return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
}
inline F4 operator+(F4 a, F4 b) { return each(a, b, [](float x, float y) { return x + y; }); }
inline F4 operator-(F4 a, F4 b) { return each(a, b, [](float x, float y) { return x - y; }); }
inline F4 operator*(F4 a, F4 b) { return each(a, b, [](float x, float y) { return x * y; }); }
inline F4 lo(F4 a, F4 b) { return each(a, b, [](float x, float y) { return lo(x, y); }); }
inline F4 hi(F4 a, F4 b) { return each(a, b, [](float x, float y) { return hi(x, y); }); }
inline F4 above(F4 a, float t) {
  return {{a.v[0] > t ? a.v[0] : 0.0f, a.v[1] > t ? a.v[1] : 0.0f, a.v[2] > t ? a.v[2] : 0.0f,
           a.v[3] > t ? a.v[3] : 0.0f}};
}
inline void transpose(F4& a, F4& b, F4& c, F4& d) {
  F4 m[4] = {a, b, c, d};
  a = {{m[0].v[0], m[1].v[0], m[2].v[0], m[3].v[0]}};
  b = {{m[0].v[1], m[1].v[1], m[2].v[1], m[3].v[1]}};
  c = {{m[0].v[2], m[1].v[2], m[2].v[2], m[3].v[2]}};
  d = {{m[0].v[3], m[1].v[3], m[2].v[3], m[3].v[3]}};
}
#endif
inline F4 unit(F4 v) { return lo(hi(v, f4(0.0f)), f4(1.0f)); }

// Work along rows, which waits at each pixel for the one before, runs on
// sixteen rows at once: a block of rows is turned into lanes, t[4x + q]
// holding column x of rows 4q to 4q + 3, so that each step is one operation
// for four rows, and four such steps, independent, follow each other
// without waiting on one another.
constexpr int kQuads = 4;
constexpr int kLaneRows = 4 * kQuads;

int to_lanes8(float* const rows[kLaneRows], int n, float* t);
int from_lanes8(const float* t, int n, float* const rows[kLaneRows], int count);

void to_lanes(float* const rows[kLaneRows], int n, F4* t) {
  int x = to_lanes8(rows, n, reinterpret_cast<float*>(t));
  for (; x + 4 <= n; x += 4)
    for (int q = 0; q < kQuads; ++q) {
      F4 a = load4(rows[4 * q] + x), b = load4(rows[4 * q + 1] + x), c = load4(rows[4 * q + 2] + x),
         d = load4(rows[4 * q + 3] + x);
      transpose(a, b, c, d);
      t[kQuads * x + q] = a;
      t[kQuads * (x + 1) + q] = b;
      t[kQuads * (x + 2) + q] = c;
      t[kQuads * (x + 3) + q] = d;
    }
  for (; x < n; ++x)
    for (int q = 0; q < kQuads; ++q) {
      float* const* r = rows + 4 * q;
      t[kQuads * x + q] = f4(r[0][x], r[1][x], r[2][x], r[3][x]);
    }
}

// The first `count` rows back from lanes.
void from_lanes(const F4* t, int n, float* const rows[kLaneRows], int count) {
  int x = from_lanes8(reinterpret_cast<const float*>(t), n, rows, count);
  for (; x + 4 <= n; x += 4)
    for (int q = 0; q < kQuads && 4 * q < count; ++q) {
      F4 a = t[kQuads * x + q], b = t[kQuads * (x + 1) + q], c = t[kQuads * (x + 2) + q], d = t[kQuads * (x + 3) + q];
      transpose(a, b, c, d);
      float* const* r = rows + 4 * q;
      if (4 * q + 4 <= count) {
        store4(r[0] + x, a);
        store4(r[1] + x, b);
        store4(r[2] + x, c);
        store4(r[3] + x, d);
      } else {
        const F4 rowv[4] = {a, b, c, d};
        for (int k = 0; 4 * q + k < count; ++k) store4(r[k] + x, rowv[k]);
      }
    }
  for (; x < n; ++x)
    for (int k = 0; k < count; ++k) rows[k][x] = lane(t[kQuads * x + k / 4], k % 4);
}

// The rows of a block of up to kLaneRows rows from y0 of a w-wide buffer, a
// short block repeating its last row.
void block_rows(float* base, int w, int y0, int count, float* rows[kLaneRows]) {
  for (int k = 0; k < kLaneRows; ++k) rows[k] = base + static_cast<std::size_t>(y0 + std::min(k, count - 1)) * w;
}

// The colours of the layers (0 to 1), the band's colour as a pixel of alpha
// 0, the band's opacity (0 without a band: every band alpha is then 0,
// and the blending starts from nothing, as it should), and the band's
// coverage times the opacity per column, as a float and as its byte.
struct Layers {
  float band[3], shadow[3], line[3], text[3];
  float opacity;
  std::uint32_t band_rgb;
  const float* across = nullptr;
  const std::uint32_t* band_col = nullptr;
};

// One pixel blended from the bottom up: the band (its alpha the smaller of
// the column's `across` and the row's `down`, both times the opacity, which
// is the smaller one's times the opacity: products by one positive number
// keep their order), the shadow, the outline and the letters, from their
// masks. A layer whose mask is 0 leaves colour and alpha exactly as they
// were, as if it were not blended. A pixel where no mask reaches is the
// band alone: nothing where the band's alpha byte is 0.
inline std::uint32_t blend_one(float cm, float lm, float sm, float across, float down, const Layers& L) {
  const float ab = lo(across, down);
  float c0 = ab * L.band[0], c1 = ab * L.band[1], c2 = ab * L.band[2], a = ab;
  auto over = [&](float k, const float* col) {
    const float keep = 1.0f - k;
    c0 = c0 * keep + k * col[0];
    c1 = c1 * keep + k * col[1];
    c2 = c2 * keep + k * col[2];
    a = a * keep + k;
  };
  over(unit(kShadowStrength * sm), L.shadow);
  over(unit(lm), L.line);
  over(unit(cm), L.text);
  if (!(a > 0.0f)) return 0;
  const std::uint32_t alpha = to_byte(a);
  if (alpha == 0 && !(sm > 0.0f || lm > 0.0f || cm > 0.0f)) return 0;
  // One division for the three colours: within an ulp of each quotient.
  const float inv = 1.0f / a;
  return pack(to_byte(c0 * inv), to_byte(c1 * inv), to_byte(c2 * inv), alpha);
}

inline void store_px(std::uint8_t* out, std::uint32_t px) { std::memcpy(out, &px, 4); }

#if defined(__SSE2__)
// The same on four pixels at once. Every operation is the scalar one on
// each lane (min and max return the scalar comparisons' operand, the
// conversion truncates as the cast does), so both give the same bytes.
struct Lanes {
  __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(kBelowHalf), k255 = _mm_set1_ps(255.0f);
};
inline __m128 unit4(const Lanes& k, __m128 v) { return _mm_min_ps(_mm_max_ps(v, k.zero), k.one); }
inline __m128i bytes4(const Lanes& k, __m128 v) {
  return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(unit4(k, v), k.k255), k.half));
}
#endif

#if defined(KELVARO_TEXTE_WIDE)
// The loops below on eight floats at once, each returning how many it did
// (a multiple of eight), for the four-at-a-time and one-at-a-time loops to
// finish. Every operation is the one of those loops, lane by lane, in the
// same order (no fused multiply-add), so all give the same bytes.
std::atomic<bool> narrow_only{false};

bool wide() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && !narrow_only.load(std::memory_order_relaxed);
}

#define KELVARO_WIDE __attribute__((target("avx2")))

KELVARO_WIDE inline __m256 unit8(__m256 v) {
  return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
}
KELVARO_WIDE inline __m256i bytes8(__m256 v) {
  const __m256 x = _mm256_mul_ps(unit8(v), _mm256_set1_ps(255.0f));
  return _mm256_cvttps_epi32(_mm256_add_ps(x, _mm256_set1_ps(kBelowHalf)));
}

KELVARO_WIDE int blend8(const float* cm, const float* lm, const float* sm, const float* across,
                        const std::uint32_t* band_col, float down, std::uint32_t band_row, const Layers& L,
                        std::uint8_t* out, int n) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  const __m256 vdown = _mm256_set1_ps(down), strength = _mm256_set1_ps(kShadowStrength);
  const __m256 band[3] = {_mm256_set1_ps(L.band[0]), _mm256_set1_ps(L.band[1]), _mm256_set1_ps(L.band[2])};
  const __m256 layers[3][3] = {{_mm256_set1_ps(L.shadow[0]), _mm256_set1_ps(L.shadow[1]), _mm256_set1_ps(L.shadow[2])},
                               {_mm256_set1_ps(L.line[0]), _mm256_set1_ps(L.line[1]), _mm256_set1_ps(L.line[2])},
                               {_mm256_set1_ps(L.text[0]), _mm256_set1_ps(L.text[1]), _mm256_set1_ps(L.text[2])}};
  const __m256i band_rgb = _mm256_set1_epi32(static_cast<int>(L.band_rgb)), izero = _mm256_setzero_si256();
  const __m256i row_alpha = _mm256_set1_epi32(static_cast<int>(band_row));
  const __m256i text_px =
      _mm256_set1_epi32(static_cast<int>(pack(to_byte(L.text[0]), to_byte(L.text[1]), to_byte(L.text[2]), 255)));
  const __m256i line_px =
      _mm256_set1_epi32(static_cast<int>(pack(to_byte(L.line[0]), to_byte(L.line[1]), to_byte(L.line[2]), 255)));
  // A row of eight or more ends with the last eight, over pixels already
  // drawn if need be: a pixel's bytes come from its masks alone.
  for (int i = 0; i < n && n >= 8; i += 8) {
    if (i + 8 > n) i = n - 8;
    const __m256 ms = _mm256_loadu_ps(sm + i), ml = _mm256_loadu_ps(lm + i), mc = _mm256_loadu_ps(cm + i);
    const __m256 in_s = _mm256_cmp_ps(ms, zero, _CMP_GT_OQ), in_l = _mm256_cmp_ps(ml, zero, _CMP_GT_OQ),
                 in_c = _mm256_cmp_ps(mc, zero, _CMP_GT_OQ);
    const __m256 reached = _mm256_or_ps(_mm256_or_ps(in_s, in_l), in_c);
    __m256i px;
    if (_mm256_movemask_ps(reached) == 0) {
      const __m256i alpha =
          _mm256_min_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(band_col + i)), row_alpha);
      px = _mm256_andnot_si256(_mm256_cmpeq_epi32(alpha, izero),
                               _mm256_or_si256(band_rgb, _mm256_slli_epi32(alpha, 24)));
    } else if (_mm256_movemask_ps(_mm256_cmp_ps(mc, one, _CMP_GE_OQ)) == 0xFF) {
      px = text_px;
    } else {
      const int line_full = _mm256_movemask_ps(_mm256_cmp_ps(ml, one, _CMP_GE_OQ)), text_any = _mm256_movemask_ps(in_c);
      if (line_full == 0xFF && text_any == 0) {
        px = line_px;
      } else {
        const int any[3] = {_mm256_movemask_ps(in_s), _mm256_movemask_ps(in_l), text_any};
        __m256 c[3], a;
        int first = 0;
        if (line_full == 0xFF) {
          for (int j = 0; j < 3; ++j) c[j] = layers[1][j];
          a = one;
          first = 2;
        } else {
          a = _mm256_min_ps(vdown, _mm256_loadu_ps(across + i));
          for (int j = 0; j < 3; ++j) c[j] = _mm256_mul_ps(a, band[j]);
        }
        for (int l = first; l < 3; ++l) {
          if (any[l] == 0) continue;
          const __m256 kl = unit8(l == 0 ? _mm256_mul_ps(strength, ms) : l == 1 ? ml : mc);
          const __m256 keep = _mm256_sub_ps(one, kl);
          for (int j = 0; j < 3; ++j)
            c[j] = _mm256_add_ps(_mm256_mul_ps(c[j], keep), _mm256_mul_ps(kl, layers[l][j]));
          a = _mm256_add_ps(_mm256_mul_ps(a, keep), kl);
        }
        const __m256i alpha = bytes8(a);
        const __m256 inv = _mm256_div_ps(one, a);
        px = _mm256_or_si256(
            _mm256_or_si256(bytes8(_mm256_mul_ps(c[0], inv)), _mm256_slli_epi32(bytes8(_mm256_mul_ps(c[1], inv)), 8)),
            _mm256_or_si256(_mm256_slli_epi32(bytes8(_mm256_mul_ps(c[2], inv)), 16), _mm256_slli_epi32(alpha, 24)));
        const __m256i drawn =
            _mm256_andnot_si256(_mm256_andnot_si256(_mm256_castps_si256(reached), _mm256_cmpeq_epi32(alpha, izero)),
                                _mm256_castps_si256(_mm256_cmp_ps(a, zero, _CMP_GT_OQ)));
        px = _mm256_and_si256(px, drawn);
      }
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), px);
  }
  return n >= 8 ? n : 0;
}

// from_row's loop.
KELVARO_WIDE int from_row8(float* row, const float* nb, int n, const float* inside) {
  const __m256 one = _mm256_set1_ps(1.0f), diag = _mm256_set1_ps(kDiagonal);
  const __m256 half = _mm256_set1_ps(kInside), far = _mm256_set1_ps(kFar);
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    __m256 v = inside ? _mm256_andnot_ps(_mm256_cmp_ps(_mm256_loadu_ps(inside + x), half, _CMP_GE_OQ), far)
                      : _mm256_loadu_ps(row + x);
    v = _mm256_min_ps(_mm256_add_ps(_mm256_loadu_ps(nb + x), one), v);
    v = _mm256_min_ps(_mm256_add_ps(_mm256_min_ps(_mm256_loadu_ps(nb + x - 1), _mm256_loadu_ps(nb + x + 1)), diag), v);
    _mm256_storeu_ps(row + x, v);
  }
  return x;
}

// The outline mask from a row's coverage and distances.
KELVARO_WIDE int outline_row8(const float* c, const float* dist, float* o, int n, float width) {
  const __m256 reach = _mm256_set1_ps(width), half = _mm256_set1_ps(0.5f), zero = _mm256_setzero_ps(),
               one = _mm256_set1_ps(1.0f);
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256 u = _mm256_min_ps(
        one, _mm256_max_ps(zero, _mm256_add_ps(_mm256_sub_ps(reach, _mm256_loadu_ps(dist + x)), half)));
    _mm256_storeu_ps(o + x, _mm256_max_ps(u, _mm256_loadu_ps(c + x)));
  }
  return x;
}

// One pass of the column blur on a row: s += add - sub, and dst (where
// given) the sum times inv, cleared below kInvisible on the last pass.
KELVARO_WIDE int column_pass8(float* s, const float* add, const float* sub, float* dst, bool last, float inv, int n) {
  const __m256 vinv = _mm256_set1_ps(inv), invisible = _mm256_set1_ps(kInvisible);
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256 t =
        _mm256_add_ps(_mm256_loadu_ps(s + x), _mm256_sub_ps(_mm256_loadu_ps(add + x), _mm256_loadu_ps(sub + x)));
    _mm256_storeu_ps(s + x, t);
    if (!dst) continue;
    const __m256 m = _mm256_mul_ps(t, vinv);
    _mm256_storeu_ps(dst + x, last ? _mm256_and_ps(m, _mm256_cmp_ps(m, invisible, _CMP_GT_OQ)) : m);
  }
  return x;
}

// The three column passes in one sweep along the row.
KELVARO_WIDE int column_passes8(float* const sums[3], const float* add0, const float* const subs[3], float* ring0,
                                float* ring1, float* dst, float inv, int n) {
  const __m256 vinv = _mm256_set1_ps(inv), invisible = _mm256_set1_ps(kInvisible);
  float *s0 = sums[0], *s1 = sums[1], *s2 = sums[2];
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256 t0 =
        _mm256_add_ps(_mm256_loadu_ps(s0 + x), _mm256_sub_ps(_mm256_loadu_ps(add0 + x), _mm256_loadu_ps(subs[0] + x)));
    _mm256_storeu_ps(s0 + x, t0);
    const __m256 m0 = _mm256_mul_ps(t0, vinv);
    _mm256_storeu_ps(ring0 + x, m0);
    const __m256 t1 = _mm256_add_ps(_mm256_loadu_ps(s1 + x), _mm256_sub_ps(m0, _mm256_loadu_ps(subs[1] + x)));
    _mm256_storeu_ps(s1 + x, t1);
    const __m256 m1 = _mm256_mul_ps(t1, vinv);
    _mm256_storeu_ps(ring1 + x, m1);
    const __m256 t2 = _mm256_add_ps(_mm256_loadu_ps(s2 + x), _mm256_sub_ps(m1, _mm256_loadu_ps(subs[2] + x)));
    _mm256_storeu_ps(s2 + x, t2);
    const __m256 m = _mm256_mul_ps(t2, vinv);
    _mm256_storeu_ps(dst + x, _mm256_and_ps(m, _mm256_cmp_ps(m, invisible, _CMP_GT_OQ)));
  }
  return x;
}

// coverage_max's loop.
KELVARO_WIDE int coverage_max8(const std::uint8_t* src, float* dst, int n) {
  const __m256 k255 = _mm256_set1_ps(255.0f);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    std::int64_t eight;
    std::memcpy(&eight, src + i, 8);
    const __m256 v = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(eight))), k255);
    _mm256_storeu_ps(dst + i, _mm256_max_ps(_mm256_loadu_ps(dst + i), v));
  }
  return i;
}

// band_alone's loop.
KELVARO_WIDE int band_alone8(const std::uint32_t* col_alpha, std::uint32_t row_alpha, std::uint32_t band_rgb,
                             std::uint8_t* out, int n) {
  const __m256i row = _mm256_set1_epi32(static_cast<int>(row_alpha));
  const __m256i rgb = _mm256_set1_epi32(static_cast<int>(band_rgb));
  const __m256i izero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i a = _mm256_min_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(col_alpha + i)), row);
    const __m256i px =
        _mm256_andnot_si256(_mm256_cmpeq_epi32(a, izero), _mm256_or_si256(rgb, _mm256_slli_epi32(a, 24)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), px);
  }
  return i;
}

// Eight rows of eight columns into eight columns of eight rows.
KELVARO_WIDE inline void transpose8(__m256 r[8]) {
  __m256 t[8], u[8];
  for (int k = 0; k < 4; ++k) {
    t[2 * k] = _mm256_unpacklo_ps(r[2 * k], r[2 * k + 1]);
    t[2 * k + 1] = _mm256_unpackhi_ps(r[2 * k], r[2 * k + 1]);
  }
  for (int k = 0; k < 2; ++k) {
    u[4 * k] = _mm256_shuffle_ps(t[4 * k], t[4 * k + 2], _MM_SHUFFLE(1, 0, 1, 0));
    u[4 * k + 1] = _mm256_shuffle_ps(t[4 * k], t[4 * k + 2], _MM_SHUFFLE(3, 2, 3, 2));
    u[4 * k + 2] = _mm256_shuffle_ps(t[4 * k + 1], t[4 * k + 3], _MM_SHUFFLE(1, 0, 1, 0));
    u[4 * k + 3] = _mm256_shuffle_ps(t[4 * k + 1], t[4 * k + 3], _MM_SHUFFLE(3, 2, 3, 2));
  }
  for (int k = 0; k < 4; ++k) {
    r[k] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x20);
    r[k + 4] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x31);
  }
}

// to_lanes and from_lanes eight columns at a time (from_lanes on full
// blocks only): column x's rows 8o to 8o + 7 at t[16x + 8o].
KELVARO_WIDE int to_lanes_wide(float* const rows[kLaneRows], int n, float* t) {
  int x = 0;
  for (; x + 8 <= n; x += 8)
    for (int o = 0; o < 2; ++o) {
      __m256 r[8];
      for (int k = 0; k < 8; ++k) r[k] = _mm256_loadu_ps(rows[8 * o + k] + x);
      transpose8(r);
      for (int j = 0; j < 8; ++j) _mm256_storeu_ps(t + 16 * (x + j) + 8 * o, r[j]);
    }
  return x;
}

KELVARO_WIDE int from_lanes_wide(const float* t, int n, float* const rows[kLaneRows]) {
  int x = 0;
  for (; x + 8 <= n; x += 8)
    for (int o = 0; o < 2; ++o) {
      __m256 r[8];
      for (int j = 0; j < 8; ++j) r[j] = _mm256_loadu_ps(t + 16 * (x + j) + 8 * o);
      transpose8(r);
      for (int k = 0; k < 8; ++k) _mm256_storeu_ps(rows[8 * o + k] + x, r[k]);
    }
  return x;
}

// One pass of the row blur on lanes: a column's kLaneRows floats lie one
// after the other (F4 by F4), here two vectors of eight.
static_assert(kLaneRows == 16 && sizeof(F4) == 4 * sizeof(float));
KELVARO_WIDE void row_pass8(const float* in, float* out, int w, int r, float inv) {
  const __m256 vinv = _mm256_set1_ps(inv);
  __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps();
  for (int x = -r - 1; x < r; ++x) {  // the window of x = -1
    s0 = _mm256_add_ps(s0, _mm256_loadu_ps(in + 16 * x));
    s1 = _mm256_add_ps(s1, _mm256_loadu_ps(in + 16 * x + 8));
  }
  for (int x = 0; x < w; ++x) {
    const float* a = in + 16 * (x + r);
    const float* b = in + 16 * (x - r - 1);
    s0 = _mm256_add_ps(s0, _mm256_sub_ps(_mm256_loadu_ps(a), _mm256_loadu_ps(b)));
    s1 = _mm256_add_ps(s1, _mm256_sub_ps(_mm256_loadu_ps(a + 8), _mm256_loadu_ps(b + 8)));
    _mm256_storeu_ps(out + 16 * x, _mm256_mul_ps(s0, vinv));
    _mm256_storeu_ps(out + 16 * x + 8, _mm256_mul_ps(s1, vinv));
  }
}
#undef KELVARO_WIDE
#else
constexpr bool wide() { return false; }
inline int blend8(const float*, const float*, const float*, const float*, const std::uint32_t*, float, std::uint32_t,
                  const Layers&, std::uint8_t*, int) { return 0; }
inline int from_row8(float*, const float*, int, const float*) { return 0; }
inline int outline_row8(const float*, const float*, float*, int, float) { return 0; }
inline int column_pass8(float*, const float*, const float*, float*, bool, float, int) { return 0; }
inline int column_passes8(float* const*, const float*, const float* const*, float*, float*, float*, float, int) {
  return 0;
}
inline void row_pass8(const float*, float*, int, int, float) {}
inline int coverage_max8(const std::uint8_t*, float*, int) { return 0; }
inline int band_alone8(const std::uint32_t*, std::uint32_t, std::uint32_t, std::uint8_t*, int) { return 0; }
#endif

int to_lanes8(float* const rows[kLaneRows], int n, float* t) {
#if defined(KELVARO_TEXTE_WIDE)
  if (wide()) return to_lanes_wide(rows, n, t);
#endif
  (void)rows, (void)n, (void)t;
  return 0;
}

int from_lanes8(const float* t, int n, float* const rows[kLaneRows], int count) {
#if defined(KELVARO_TEXTE_WIDE)
  if (wide() && count == kLaneRows) return from_lanes_wide(t, n, rows);
#endif
  (void)rows, (void)n, (void)t, (void)count;
  return 0;
}

// n pixels of a row from column x: masks given from the row's first pixel
// (a row of zeros where a mask does not reach), the row's band alpha as a
// float and as a byte, written as bytes to `out`.
void blend_row(const float* cm, const float* lm, const float* sm, int x, float down, std::uint32_t band_row,
               const Layers& L, std::uint8_t* out, int n) {
  const float* across = L.across + x;
  int i = wide() ? blend8(cm, lm, sm, across, L.band_col + x, down, band_row, L, out, n) : 0;
#if defined(__SSE2__)
  const Lanes k;
  const __m128 vdown = _mm_set1_ps(down), strength = _mm_set1_ps(kShadowStrength);
  const __m128 band[3] = {_mm_set1_ps(L.band[0]), _mm_set1_ps(L.band[1]), _mm_set1_ps(L.band[2])};
  const __m128 layers[3][3] = {{_mm_set1_ps(L.shadow[0]), _mm_set1_ps(L.shadow[1]), _mm_set1_ps(L.shadow[2])},
                               {_mm_set1_ps(L.line[0]), _mm_set1_ps(L.line[1]), _mm_set1_ps(L.line[2])},
                               {_mm_set1_ps(L.text[0]), _mm_set1_ps(L.text[1]), _mm_set1_ps(L.text[2])}};
  const __m128i band_rgb = _mm_set1_epi32(static_cast<int>(L.band_rgb)), izero = _mm_setzero_si128();
  const __m128i row_alpha = _mm_set1_epi32(static_cast<int>(band_row));
  const __m128i text_px =
      _mm_set1_epi32(static_cast<int>(pack(to_byte(L.text[0]), to_byte(L.text[1]), to_byte(L.text[2]), 255)));
  const __m128i line_px =
      _mm_set1_epi32(static_cast<int>(pack(to_byte(L.line[0]), to_byte(L.line[1]), to_byte(L.line[2]), 255)));
  const std::uint32_t* band_col = L.band_col + x;
  for (; i + 4 <= n; i += 4) {
    const __m128 ms = _mm_loadu_ps(sm + i), ml = _mm_loadu_ps(lm + i), mc = _mm_loadu_ps(cm + i);
    const __m128 in_s = _mm_cmpgt_ps(ms, k.zero), in_l = _mm_cmpgt_ps(ml, k.zero), in_c = _mm_cmpgt_ps(mc, k.zero);
    const __m128 reached = _mm_or_ps(_mm_or_ps(in_s, in_l), in_c);
    __m128i px;
    if (_mm_movemask_ps(reached) == 0) {
      // The band alone on all four: the smaller of the column's and the
      // row's byte (bytes in 32-bit lanes: the 16-bit minimum is theirs).
      const __m128i alpha = _mm_min_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(band_col + i)), row_alpha);
      px = _mm_andnot_si128(_mm_cmpeq_epi32(alpha, izero), _mm_or_si128(band_rgb, _mm_slli_epi32(alpha, 24)));
    } else if (_mm_movemask_ps(_mm_cmpge_ps(mc, k.one)) == 0xF) {
      px = text_px;  // inside the letters on all four: their colour, opaque
    } else {
      const int line_full = _mm_movemask_ps(_mm_cmpge_ps(ml, k.one)), text_any = _mm_movemask_ps(in_c);
      if (line_full == 0xF && text_any == 0) {
        px = line_px;  // an opaque outline alone on all four
      } else {
        // Layers whose mask is 0 on all four are left out: blending them
        // would give back exactly what lies below.
        const int any[3] = {_mm_movemask_ps(in_s), _mm_movemask_ps(in_l), text_any};
        __m128 c[3], a;
        int first = 0;
        if (line_full == 0xF) {
          // Under an opaque outline on all four: the outline's colour, alpha
          // 1, whatever lies below.
          for (int j = 0; j < 3; ++j) c[j] = layers[1][j];
          a = k.one;
          first = 2;
        } else {
          a = _mm_min_ps(vdown, _mm_loadu_ps(across + i));
          for (int j = 0; j < 3; ++j) c[j] = _mm_mul_ps(a, band[j]);
        }
        for (int l = first; l < 3; ++l) {
          if (any[l] == 0) continue;
          const __m128 kl = unit4(k, l == 0 ? _mm_mul_ps(strength, ms) : l == 1 ? ml : mc);
          const __m128 keep = _mm_sub_ps(k.one, kl);
          for (int j = 0; j < 3; ++j) c[j] = _mm_add_ps(_mm_mul_ps(c[j], keep), _mm_mul_ps(kl, layers[l][j]));
          a = _mm_add_ps(_mm_mul_ps(a, keep), kl);
        }
        const __m128i alpha = bytes4(k, a);
        const __m128 inv = _mm_div_ps(k.one, a);
        px = _mm_or_si128(
            _mm_or_si128(bytes4(k, _mm_mul_ps(c[0], inv)), _mm_slli_epi32(bytes4(k, _mm_mul_ps(c[1], inv)), 8)),
            _mm_or_si128(_mm_slli_epi32(bytes4(k, _mm_mul_ps(c[2], inv)), 16), _mm_slli_epi32(alpha, 24)));
        // Drawn where a > 0, but not where the band alone has alpha 0.
        const __m128i drawn =
            _mm_andnot_si128(_mm_andnot_si128(_mm_castps_si128(reached), _mm_cmpeq_epi32(alpha, izero)),
                             _mm_castps_si128(_mm_cmpgt_ps(a, k.zero)));
        px = _mm_and_si128(px, drawn);
      }
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), px);
  }
#else
  (void)band_row;
#endif
  for (; i < n; ++i) store_px(out + 4 * i, blend_one(cm[i], lm[i], sm[i], across[i], down, L));
}

// The band alone on n pixels: the smaller of each column's alpha byte and
// the row's, in the band's colour; nothing where it is 0.
void band_alone(const std::uint32_t* col_alpha, std::uint32_t row_alpha, std::uint32_t band_rgb, std::uint8_t* out,
                int n) {
  int i = wide() ? band_alone8(col_alpha, row_alpha, band_rgb, out, n) : 0;
#if defined(__SSE2__)
  // Bytes in 32-bit lanes: the 16-bit minimum of the halves is theirs.
  const __m128i row = _mm_set1_epi32(static_cast<int>(row_alpha)), rgb = _mm_set1_epi32(static_cast<int>(band_rgb));
  const __m128i izero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i a = _mm_min_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col_alpha + i)), row);
    const __m128i px = _mm_andnot_si128(_mm_cmpeq_epi32(a, izero), _mm_or_si128(rgb, _mm_slli_epi32(a, 24)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), px);
  }
#endif
  for (; i < n; ++i) {
    const std::uint32_t a = std::min(col_alpha[i], row_alpha);
    store_px(out + 4 * i, a ? band_rgb | pack(0, 0, 0, a) : 0u);
  }
}

// dst[i] = max(dst[i], src[i] / 255) for i in [0, n): a glyph's row of
// coverage bytes into the coverage mask, four divisions at once (each as
// exact as one alone).
void coverage_max(const std::uint8_t* src, float* dst, int n) {
  int i = wide() ? coverage_max8(src, dst, n) : 0;
#if defined(__SSE2__)
  const __m128i izero = _mm_setzero_si128();
  const __m128 k255 = _mm_set1_ps(255.0f);
  for (; i + 4 <= n; i += 4) {
    std::int32_t four;
    std::memcpy(&four, src + i, 4);
    const __m128i b = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), izero), izero);
    const __m128 v = _mm_div_ps(_mm_cvtepi32_ps(b), k255);
    _mm_storeu_ps(dst + i, _mm_max_ps(_mm_loadu_ps(dst + i), v));
  }
#endif
  for (; i < n; ++i) dst[i] = hi(dst[i], src[i] / 255.0f);
}

// Lays out one line's code points [begin, end) of `cps`.
Line shape_line(Fonts& fonts, const project::Style& style, Face* primary, const std::u32string& cps, std::size_t begin,
                std::size_t end, float spacing) {
  Line line;
  // The face of each code point.
  std::vector<Face*> faces(end - begin, nullptr);
  Face* previous = nullptr;
  for (std::size_t i = begin; i < end; ++i) {
    const char32_t c = cps[i];
    Face* f = nullptr;
    if (previous && (follows(c) || (i > begin && cps[i - 1] == 0x200D)))
      f = previous;
    else if (primary && primary->has(c))
      f = primary;
    else if (c != U' ')
      f = fonts.fallback(c, style);
    if (!f) f = primary;  // nothing has it: it draws nothing
    faces[i - begin] = f;
    previous = f;
  }
  float pen = 0.0f;
  std::size_t run = begin;
  while (run < end) {
    Face* face = faces[run - begin];
    std::size_t stop = run + 1;
    while (stop < end && faces[stop - begin] == face) ++stop;
    if (face) {
      if (!line.has_metrics) {
        line.ascent = face->ascent;
        line.descent = face->descent;
        line.has_metrics = true;
      } else {
        line.ascent = std::fmax(line.ascent, face->ascent);
        line.descent = std::fmax(line.descent, face->descent);
      }
      hb_buffer_t* buf = shaping_buffer();
      hb_buffer_add_utf32(buf, reinterpret_cast<const std::uint32_t*>(cps.data()) + begin,
                          static_cast<int>(end - begin), static_cast<unsigned>(run - begin),
                          static_cast<int>(stop - run));
      hb_buffer_guess_segment_properties(buf);
      hb_shape(face->hb, buf, nullptr, 0);
      unsigned n = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
      for (unsigned g = 0; g < n; ++g) {
        line.glyphs.push_back({face, info[g].codepoint, pen + pos[g].x_offset / 64.0f, -pos[g].y_offset / 64.0f});
        pen += pos[g].x_advance / 64.0f;
        if (g + 1 == n || info[g + 1].cluster != info[g].cluster) {
          pen += spacing;  // letter spacing, once per cluster
          if (!core::is_unicode_space(cps[begin + info[g].cluster])) line.width = pen;
        }
      }
    } else {
      // No font at all: the characters take no room.
    }
    run = stop;
  }
  line.width = std::fmax(line.width, 0.0f);
  return line;
}

// The shadow's blur: three passes of a box of radius r along rows and along
// columns, each value becoming the sum of those within r of it, the window
// cut at the edges, divided by 2r + 1. Each pass is linear and acts along
// one direction only, so the row passes and the column passes may be taken
// in any order: the three along rows first, then the three along columns.
// Running sums in float: over a 4096-pixel row their drift stays far below
// one 8-bit step.
//
// Along rows, on lanes of kLaneRows rows with margins of zeros beyond the
// edges (so the window needs no tests). The mask comes as `src`, sw x sh
// (rows `stride` apart), lying at column `left` and row `top` of the w x h
// result `v`, zeros around it: rows of zeros blur to zeros, and only the
// mask's rows are read and blurred, straight from where they are.
void blur_rows(const float* src, int sw, int stride, int sh, int left, int top, std::vector<float>& v,
               std::vector<F4>& lanes, int w, int h, int r, int passes) {
  const F4 inv = f4(1.0f / static_cast<float>(2 * r + 1));
  const int margin = r + 1, pw = w + 2 * margin;
  v.resize(static_cast<std::size_t>(w) * h);
  std::fill_n(v.data(), static_cast<std::size_t>(w) * top, 0.0f);
  std::fill(v.begin() + static_cast<std::ptrdiff_t>(w) * (top + sh), v.end(), 0.0f);
  lanes.resize(static_cast<std::size_t>(2 * kQuads) * pw);
  F4* bufs[2] = {lanes.data() + kQuads * margin, lanes.data() + kQuads * (pw + margin)};
  for (F4* b : bufs) {  // the margins; the rows themselves are written before they are read
    std::fill(b - kQuads * margin, b, f4(0.0f));
    std::fill(b + kQuads * w, b + kQuads * (w + margin), f4(0.0f));
  }
  float* rows[kLaneRows];
  for (int y0 = 0; y0 < sh; y0 += kLaneRows) {
    const int count = std::min(kLaneRows, sh - y0);
    block_rows(const_cast<float*>(src), stride, y0, count, rows);
    // The columns beside the mask's, which the passes of the block above
    // wrote.
    std::fill_n(bufs[0], kQuads * left, f4(0.0f));
    std::fill(bufs[0] + kQuads * (left + sw), bufs[0] + kQuads * w, f4(0.0f));
    to_lanes(rows, sw, bufs[0] + kQuads * left);
    int from = 0;
    for (int pass = 0; pass < passes; ++pass, from ^= 1) {
      const F4* in = bufs[from];
      F4* out = bufs[from ^ 1];
      if (wide()) {
        row_pass8(reinterpret_cast<const float*>(in), reinterpret_cast<float*>(out), w, r,
                  1.0f / static_cast<float>(2 * r + 1));
        continue;
      }
      F4 sum[kQuads];
      for (F4& v : sum) v = f4(0.0f);
      for (int x = -r - 1; x < r; ++x)  // the window of x = -1
        for (int q = 0; q < kQuads; ++q) sum[q] = sum[q] + in[kQuads * x + q];
      for (int x = 0; x < w; ++x)
        for (int q = 0; q < kQuads; ++q) {
          sum[q] = sum[q] + (in[kQuads * (x + r) + q] - in[kQuads * (x - r - 1) + q]);
          out[kQuads * x + q] = sum[q] * inv;
        }
    }
    block_rows(v.data(), w, top + y0, count, rows);
    from_lanes(bufs[from], w, rows, count);
  }
}

// Along columns, whole rows at a time, all passes in one sweep down the
// rows: each pass keeps a running sum per column, and each but the last the
// last 2r + 2 rows it made (a ring), which the next pass adds and takes off
// r rows later. Before it gives row y, a pass adds its input's row y + r
// and takes off row y - r - 1 (rows beyond the edges are zeros).
void blur_columns(std::vector<float>& v, std::vector<float>& tmp, std::vector<float>& work, const float* zeros, int w,
                  int h, int r, int passes) {
  const float inv = 1.0f / static_cast<float>(2 * r + 1);
  const int slots = 2 * r + 2;
  const std::size_t sw = static_cast<std::size_t>(w);
  tmp.resize(v.size());
  // The sums of every pass, then the rings of all passes but the last (a
  // ring's row is made before it is read).
  work.resize(sw * passes + sw * slots * (passes - 1));
  std::fill_n(work.data(), sw * passes, 0.0f);
  auto sums = [&](int p) { return work.data() + sw * p; };
  auto made = [&](int p, int y) -> float* {  // row y made by pass p, or null beyond the edges
    if (y < 0 || y >= h) return nullptr;
    if (p == passes - 1) return tmp.data() + sw * y;
    return work.data() + sw * passes + sw * (static_cast<std::size_t>(p) * slots + y % slots);
  };
  auto input = [&](int p, int y) -> const float* {
    if (y < 0 || y >= h) return zeros;
    return p == 0 ? v.data() + sw * y : made(p - 1, y);
  };
  for (int j = -r; j < h + (passes - 1) * r; ++j) {
    if (passes == 3 && j >= 2 * r && j + r < h) {
      // Every pass has its rows inside: the three in one sweep along the
      // row, each pass adding the row the one before has just made (the
      // same sums, in the same order, as pass after pass).
      const float* add0 = input(0, j + r);
      const float* subs[3] = {input(0, j - r - 1), input(1, j - 2 * r - 1), input(2, j - 3 * r - 1)};
      float* ring0 = made(0, j);
      float* ring1 = made(1, j - r);
      float* dst = made(2, j - 2 * r);
      float *s0 = sums(0), *s1 = sums(1), *s2 = sums(2);
      const F4 vinv = f4(inv);
      float* const all[3] = {s0, s1, s2};
      int x = wide() ? column_passes8(all, add0, subs, ring0, ring1, dst, inv, w) : 0;
      for (; x + 4 <= w; x += 4) {
        const F4 t0 = load4(s0 + x) + (load4(add0 + x) - load4(subs[0] + x));
        store4(s0 + x, t0);
        const F4 m0 = t0 * vinv;
        store4(ring0 + x, m0);
        const F4 t1 = load4(s1 + x) + (m0 - load4(subs[1] + x));
        store4(s1 + x, t1);
        const F4 m1 = t1 * vinv;
        store4(ring1 + x, m1);
        const F4 t2 = load4(s2 + x) + (m1 - load4(subs[2] + x));
        store4(s2 + x, t2);
        store4(dst + x, above(t2 * vinv, kInvisible));
      }
      for (; x < w; ++x) {
        s0[x] += add0[x] - subs[0][x];
        ring0[x] = s0[x] * inv;
        s1[x] += ring0[x] - subs[1][x];
        ring1[x] = s1[x] * inv;
        s2[x] += ring1[x] - subs[2][x];
        const float m = s2[x] * inv;
        dst[x] = m > kInvisible ? m : 0.0f;
      }
      continue;
    }
    for (int p = 0; p < passes; ++p) {
      const int y = j - p * r;
      if (y < -r || y >= h) continue;
      const float* add = input(p, y + r);
      const float* sub = input(p, y - r - 1);
      float* s = sums(p);
      float* dst = made(p, y);
      int x = wide() ? column_pass8(s, add, sub, dst, p == passes - 1, inv, w) : 0;
      if (dst && p == passes - 1) {
        // The last pass clears what the sums' drift leaves where nothing
        // is: far below a byte's step, it would still make every pixel of
        // the region blend a shadow.
        for (; x + 4 <= w; x += 4) {
          const F4 t = load4(s + x) + (load4(add + x) - load4(sub + x));
          store4(s + x, t);
          store4(dst + x, above(t * f4(inv), kInvisible));
        }
        for (; x < w; ++x) {
          s[x] += add[x] - sub[x];
          const float m = s[x] * inv;
          dst[x] = m > kInvisible ? m : 0.0f;
        }
      } else if (dst) {
        for (; x + 4 <= w; x += 4) {
          const F4 t = load4(s + x) + (load4(add + x) - load4(sub + x));
          store4(s + x, t);
          store4(dst + x, t * f4(inv));
        }
        for (; x < w; ++x) {
          s[x] += add[x] - sub[x];
          dst[x] = s[x] * inv;
        }
      } else {
        for (; x + 4 <= w; x += 4) store4(s + x, load4(s + x) + (load4(add + x) - load4(sub + x)));
        for (; x < w; ++x) s[x] += add[x] - sub[x];
      }
    }
  }
  v.swap(tmp);
}

// Work buffers kept on the worker's thread from job to job, so that usual
// pictures touch no fresh memory; very large ones are given back after use.
struct Scratch {
  std::vector<float> cov, outline, shade, tmp, sums, dist, block, band_x, zeros;
  std::vector<std::uint32_t> band_col;
  std::vector<F4> lanes;
  void trim() {
    constexpr std::size_t kKeep = std::size_t(1) << 22;  // floats: 16 MB each
    for (std::vector<float>* v : {&cov, &outline, &shade, &tmp, &sums, &dist, &block})
      if (v->capacity() > kKeep) std::vector<float>().swap(*v);
    if (lanes.capacity() > kKeep / 4) std::vector<F4>().swap(lanes);
  }
};

// row[x] = min(row[x], nb[x] + 1, nb[x - 1] + diagonal, nb[x + 1] + diagonal)
// for x in [0, n): a row's distances from its neighbour row's. Given the
// row's coverage `inside`, row[x] starts instead from 0 inside the letters
// and far outside.
void from_row(float* row, const float* nb, int n, const float* inside = nullptr) {
  int x = wide() ? from_row8(row, nb, n, inside) : 0;
#if defined(__SSE2__)
  const __m128 one = _mm_set1_ps(1.0f), diag = _mm_set1_ps(kDiagonal);
  const __m128 half = _mm_set1_ps(kInside), far = _mm_set1_ps(kFar);
  for (; x + 4 <= n; x += 4) {
    __m128 v = inside ? _mm_andnot_ps(_mm_cmpge_ps(_mm_loadu_ps(inside + x), half), far) : _mm_loadu_ps(row + x);
    v = _mm_min_ps(_mm_add_ps(_mm_loadu_ps(nb + x), one), v);
    // The smaller diagonal neighbour plus the step: the same as the
    // smaller of each plus the step (a sum keeps the order of its terms).
    v = _mm_min_ps(_mm_add_ps(_mm_min_ps(_mm_loadu_ps(nb + x - 1), _mm_loadu_ps(nb + x + 1)), diag), v);
    _mm_storeu_ps(row + x, v);
  }
#endif
  for (; x < n; ++x) {
    float v = inside ? (inside[x] >= kInside ? 0.0f : kFar) : row[x];
    v = lo(v, nb[x] + 1.0f);
    v = lo(v, nb[x - 1] + kDiagonal);
    row[x] = lo(v, nb[x + 1] + kDiagonal);
  }
}

// Outline mask from coverage: max(coverage, clamp(width - distance + 0.5,
// 0, 1)), the distance to the inside that of the two-pass chamfer map
// (steps of 1 to a side neighbour, 1.4142135 to a diagonal one). That map
// holds for each pixel the shortest path of such steps from an inside
// pixel. A shortest path takes steps along one diagonal and one axis only,
// which may come in any order: the diagonal or vertical ones first, then
// the horizontal ones. So the map is made by a sweep down the rows (each
// row from the finished row above, a vector at a time, starting from the
// coverage), a sweep up, then along each row both ways, on lanes of
// kLaneRows rows. The map has a border column of far pixels each side.
// Each block of rows goes along its rows, into `block`, and out as the mask
// as soon as the sweep up has passed it, while it is at hand; the map itself
// keeps the sweep up's distances, which the rows above it start from.
void outline_mask(const std::vector<float>& cov, std::vector<float>& out, std::vector<float>& d,
                  std::vector<float>& block, std::vector<F4>& lanes, int w, int h, float width) {
  const int pw = w + 2;
  d.resize(static_cast<std::size_t>(pw) * h);
  auto row = [&](int y) { return d.data() + static_cast<std::size_t>(y) * pw + 1; };
  auto coverage = [&](int y) { return cov.data() + static_cast<std::size_t>(y) * w; };
  for (int y = 0; y < h; ++y) {
    float* r = row(y);
    r[-1] = r[w] = kFar;
    if (y == 0)
      for (int x = 0; x < w; ++x) r[x] = coverage(0)[x] >= kInside ? 0.0f : kFar;
    else
      from_row(r, row(y - 1), w, coverage(y));
  }
  out.resize(cov.size());
  std::vector<F4>& t = lanes;
  t.resize(static_cast<std::size_t>(kQuads) * w);
  block.resize(static_cast<std::size_t>(kLaneRows) * w);
  const F4 one = f4(1.0f), far = f4(kFar), reach = f4(width), half = f4(0.5f);
  float* rows[kLaneRows];
  int swept = h - 1;  // rows from here down are done with the sweep up (the last one has none)
  for (int y0 = (h - 1) / kLaneRows * kLaneRows; y0 >= 0; y0 -= kLaneRows) {
    const int count = std::min(kLaneRows, h - y0);
    for (int y = swept - 1; y >= y0; --y) from_row(row(y), row(y + 1), w);
    swept = y0;
    for (int k = 0; k < kLaneRows; ++k) rows[k] = row(y0 + std::min(k, count - 1));
    to_lanes(rows, w, t.data());
    F4 p[kQuads];
    for (F4& v : p) v = far;
    for (int x = 0; x < w; ++x)
      for (int q = 0; q < kQuads; ++q) t[kQuads * x + q] = p[q] = lo(t[kQuads * x + q], p[q] + one);
    for (F4& v : p) v = far;
    for (int x = w - 1; x >= 0; --x)
      for (int q = 0; q < kQuads; ++q) t[kQuads * x + q] = p[q] = lo(t[kQuads * x + q], p[q] + one);
    block_rows(block.data(), w, 0, count, rows);
    from_lanes(t.data(), w, rows, count);
    for (int k = 0; k < count; ++k) {
      const float* c = coverage(y0 + k);
      const float* dist = rows[k];
      float* o = out.data() + static_cast<std::size_t>(y0 + k) * w;
      int x = wide() ? outline_row8(c, dist, o, w, width) : 0;
      for (; x + 4 <= w; x += 4) store4(o + x, hi(load4(c + x), unit(reach - load4(dist + x) + half)));
      for (; x < w; ++x) o[x] = hi(c[x], unit(width - dist[x] + 0.5f));
    }
  }
}

}  // namespace

void draw_narrow_for_testing(bool narrow) {
#if defined(KELVARO_TEXTE_WIDE)
  narrow_only.store(narrow, std::memory_order_relaxed);
#else
  (void)narrow;
#endif
}

project::Style bounded(const project::Style& in) {
  const project::Style def;
  project::Style s = in;
  auto length = [](float v, float fallback, float lo, float hi) { return std::clamp(finite_or(v, fallback), lo, hi); };
  s.interligne = length(s.interligne, def.interligne, 0.5f, 3.0f);
  s.interlettrage = length(s.interlettrage, def.interlettrage, -1.0f, 1.0f);
  s.contour = length(s.contour, def.contour, -kMaxLength, kMaxLength);
  s.ombre = length(s.ombre, def.ombre, -kMaxLength, kMaxLength);
  s.ombre_flou = length(s.ombre_flou, def.ombre_flou, -kMaxLength, kMaxLength);
  s.bandeau_marge = length(s.bandeau_marge, def.bandeau_marge, -kMaxLength, kMaxLength);
  s.bandeau_opacite = length(s.bandeau_opacite, def.bandeau_opacite, 0.0f, 1.0f);
  return s;
}

TextImage layout(Fonts& fonts, std::string_view text, const project::Style& raw) {
  const project::Style s = bounded(raw);
  std::u32string cps = code_points(text);
  if (std::all_of(cps.begin(), cps.end(), [](char32_t c) { return core::is_unicode_space(c); })) {
    cps.clear();
    cps.push_back(U' ');
  }

  Face* primary = fonts.primary(s);
  const float line_height = kLineFactor * s.interligne * kFontSize;
  const float spacing = s.interlettrage * kFontSize;

  std::vector<Line> lines;
  for (std::size_t begin = 0;;) {
    std::size_t end = begin;
    while (end < cps.size() && !is_break(cps[end])) ++end;
    lines.push_back(shape_line(fonts, s, primary, cps, begin, end, spacing));
    if (end >= cps.size()) break;
    begin = end + 1;
    if (cps[end] == U'\r' && begin < cps.size() && cps[begin] == U'\n') ++begin;
    if (begin >= cps.size()) {
      lines.push_back(shape_line(fonts, s, primary, cps, begin, begin, spacing));
      break;
    }
  }

  float widest = 0.0f;
  for (const Line& l : lines) widest = std::fmax(widest, l.width);
  const float W = std::fmax(widest, 1.0f);
  const float H = std::fmax(static_cast<float>(lines.size()) * line_height, 1.0f);

  const float outline = std::fmax(s.contour * kFontSize, 0.0f);
  const float band = s.bandeau ? std::fmax(s.bandeau_marge * kFontSize, 0.0f) : 0.0f;
  const float offset = std::fmax(s.ombre * kFontSize, 0.0f);
  const float blur = std::fmax(s.ombre_flou * kFontSize, 0.0f);
  const bool shadow = offset > 0.0f || blur > 0.0f;
  const float mf = std::ceil(outline + band + (shadow ? 2.0f * blur + offset : 0.0f) + kMarginBase);
  const int w = static_cast<int>(std::fmin(std::ceil(W + 2.0f * mf), static_cast<float>(kMaxSide)));
  const int h = static_cast<int>(std::fmin(std::ceil(2.0f * mf + H), static_cast<float>(kMaxSide)));
  const std::size_t count = static_cast<std::size_t>(w) * h;

  // Where each glyph goes.
  struct Blit {
    const GlyphMask* g;
    long x0, y0;
  };
  std::vector<Blit> blits;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const Line& l = lines[li];
    const float ascent = l.has_metrics ? l.ascent : (primary ? primary->ascent : 0.8f * kFontSize);
    const float descent = l.has_metrics ? l.descent : (primary ? primary->descent : 0.2f * kFontSize);
    // Half-leading: the room the line height leaves (or takes) is split
    // above and below the font's ascent and descent.
    const float top = static_cast<float>(li) * line_height;
    const float baseline = top + (line_height - (ascent + descent)) / 2.0f + ascent;
    float shift = 0.0f;
    if (s.alignement == 0)
      shift = 0.0f;
    else if (s.alignement == 2)
      shift = widest - l.width;
    else
      shift = (widest - l.width) / 2.0f;
    if (mf + baseline - 2.0f * kFontSize > static_cast<float>(h)) break;  // lines below the picture
    for (const Placed& p : l.glyphs) {
      if (p.glyph == 0) continue;  // no glyph for it anywhere: nothing drawn
      const long ox = std::lround(mf + shift + p.x);
      const long oy = std::lround(mf + baseline + p.y);
      if (ox > w + 2 * static_cast<long>(kFontSize)) break;  // the rest of the line is cut off
      const GlyphMask& g = p.face->glyph(p.glyph);
      if (g.width > 0 && g.height > 0) blits.push_back({&g, ox + g.left, oy - g.top});
    }
  }
  // Calls f(row, first column, source row, count) for each glyph row's part
  // inside the picture's columns [x0, x1).
  auto each_span_in = [&](long x0, long x1, auto&& f) {
    for (const Blit& b : blits) {
      const long from = std::max({0l, x0, b.x0}), to = std::min({static_cast<long>(w), x1, b.x0 + b.g->width});
      if (from >= to) continue;
      for (int gy = 0; gy < b.g->height; ++gy) {
        const long y = b.y0 + gy;
        if (y < 0 || y >= h) continue;
        if (from >= to) continue;
        f(static_cast<int>(y), static_cast<int>(from),
          b.g->alpha.data() + static_cast<std::size_t>(gy) * b.g->width + (from - b.x0), static_cast<int>(to - from));
      }
    }
  };
  auto each_span = [&](auto&& f) { each_span_in(0, w, f); };

  TextImage out;
  out.width = static_cast<std::uint32_t>(w);
  out.height = static_cast<std::uint32_t>(h);
  out.pixels.assign(count * 4, 0);
  if (!s.bandeau && !shadow && outline <= 0.0f) {
    // Letters alone: their colour wherever they cover anything, the alpha
    // of the most covering glyph.
    each_span([&](int y, int x, const std::uint8_t* src, int n) {
      std::uint8_t* px = out.pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      for (int i = 0; i < n; ++i, px += 4) {
        if (src[i] == 0) continue;
        px[0] = s.couleur[0];
        px[1] = s.couleur[1];
        px[2] = s.couleur[2];
        px[3] = std::max(px[3], src[i]);
      }
    });
    return out;
  }

  thread_local Scratch scratch;
  struct Trim {
    Scratch& s;
    ~Trim() { s.trim(); }
  } trim{scratch};
  // The masks cover only where something can be: the letters' box grown by
  // the outline (coverage and outline), and that grown by the blur's reach
  // (shadow). Everything outside is 0, which the full-picture passes would
  // compute as well: the blur always divides by 2r + 1, and the distance
  // map only matters within the outline's width of the letters.
  long ix0 = w, iy0 = h, ix1 = 0, iy1 = 0;
  each_span([&](int y, int x, const std::uint8_t*, int n) {
    ix0 = std::min<long>(ix0, x);
    ix1 = std::max<long>(ix1, x + n);
    iy0 = std::min<long>(iy0, y);
    iy1 = std::max<long>(iy1, y + 1);
  });
  if (ix0 >= ix1) ix0 = iy0 = ix1 = iy1 = 0;
  struct Region {
    int x0 = 0, y0 = 0, w = 0, h = 0;
  };
  auto grow = [&](long x0, long y0, long x1, long y1, long by) {
    if (x0 >= x1 || y0 >= y1) return Region{};
    Region r;
    r.x0 = static_cast<int>(std::max(0l, x0 - by));
    r.y0 = static_cast<int>(std::max(0l, y0 - by));
    r.w = static_cast<int>(std::min<long>(w, x1 + by)) - r.x0;
    r.h = static_cast<int>(std::min<long>(h, y1 + by)) - r.y0;
    return r;
  };
  const int mo = outline > 0.0f ? static_cast<int>(std::ceil(outline)) + 2 : 0;
  const Region ro = grow(ix0, iy0, ix1, iy1, mo);
  Region rs;
  int r = 0, s_off = 0;
  if (shadow) {
    r = static_cast<int>(std::lround(blur / kBlurDivisor));
    rs = grow(ro.x0, ro.y0, ro.x0 + ro.w, ro.y0 + ro.h, r > 0 ? 3l * r : 0);
    s_off = static_cast<int>(std::lround(offset));
  }

  // Compositing, a row at a time. Only the columns the masks reach on a
  // row are blended; the band alone is a byte per column and per row.
  Layers L;
  auto colour = [](const project::Rgb& c, float* out3) {
    for (int k = 0; k < 3; ++k) out3[k] = c[k] / 255.0f;
  };
  colour(s.couleur, L.text);
  colour(s.contour_couleur, L.line);
  colour(s.ombre_couleur, L.shadow);
  colour(s.bandeau_couleur, L.band);
  L.opacity = s.bandeau ? s.bandeau_opacite : 0.0f;
  L.band_rgb = pack(s.bandeau_couleur[0], s.bandeau_couleur[1], s.bandeau_couleur[2], 0);
  const float b0 = mf - band, b1x = mf + W + band, b1y = mf + H + band;

  // The band's coverage is clamp(d + 0.5, 0, 1) with d the smaller of the
  // distances inside the left or right edge (per column) and the top or
  // bottom edge (per row). The clamp keeps order, so it is the smaller of
  // a column's and a row's clamped coverage; times the opacity, and the byte
  // conversion keeps order too: the byte of the band alone is the smaller
  // of a column's byte and a row's byte.
  const std::size_t sw = static_cast<std::size_t>(w);
  std::vector<float>& across = scratch.band_x;
  std::vector<std::uint32_t>& band_col = scratch.band_col;
  across.assign(sw, 0.0f);
  band_col.assign(sw, 0);
  if (s.bandeau)
    for (int x = 0; x < w; ++x) {
      across[x] = unit(lo(x + 0.5f - b0, b1x - (x + 0.5f)) + 0.5f) * s.bandeau_opacite;
      band_col[x] = to_byte(across[x]);
    }
  L.across = across.data();
  L.band_col = band_col.data();
  // Where a mask does not reach.
  std::vector<float>& zeros = scratch.zeros;
  zeros.assign(sw, 0.0f);

  // The picture is drawn in tiles of columns, each with its masks over only
  // the columns it needs: the masks of a tile stay in the cache from one
  // pass to the next. A tile's shadow needs the outline 3r columns beyond
  // its own (the blur's reach), the outline needs the coverage mo columns
  // beyond that (no distance that shows comes from further). The tiles are
  // wide enough that the overlap stays a small share of the work, and share
  // the columns the masks reach equally; the columns on either side, where
  // no mask reaches, are a tile each.
  const int overlap = s_off + 6 * r + 2 * mo;
  int span0 = ro.w > 0 ? ro.x0 : 0, span1 = ro.w > 0 ? ro.x0 + ro.w : 0;
  if (shadow && rs.w > 0) {
    const int a = std::clamp(rs.x0 + s_off, 0, w), b = std::clamp(rs.x0 + rs.w + s_off, 0, w);
    if (a < b) {
      span0 = span1 > span0 ? std::min(span0, a) : a;
      span1 = std::max(span1, b);
    }
  }
  std::vector<int> edges{0};
  if (span0 < span1) {
    const long rows = std::max(1, std::max(ro.h, rs.h));
    const int most = static_cast<int>(std::max<long>(kTileFloats / rows, 8l * overlap));
    const int n = std::max(1, (span1 - span0 + most / 2) / most);
    edges.push_back(span0);
    for (int k = 1; k < n; ++k) edges.push_back(span0 + static_cast<int>(static_cast<long>(span1 - span0) * k / n));
    edges.push_back(span1);
  }
  edges.push_back(w);
  auto clip = [](int a, int b, int lo_, int hi_) {
    a = std::max(a, lo_);
    b = std::min(b, hi_);
    return a < b ? std::pair{a, b} : std::pair{0, 0};
  };
  std::vector<float>& cov = scratch.cov;
  std::vector<float>& outlined = scratch.outline;
  std::vector<float>& shade = scratch.shade;
  for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
    const int X0 = edges[e], X1 = edges[e + 1];
    if (X0 >= X1) continue;
    // The letters' columns blended here, the shadow's (before its offset),
    // the columns its row blur runs over, the outline's and the coverage's.
    const auto [oc0, oc1] = ro.w > 0 ? clip(X0, X1, ro.x0, ro.x0 + ro.w) : std::pair{0, 0};
    std::pair<int, int> sc{0, 0}, ts{0, 0};
    if (shadow && rs.w > 0) {
      sc = clip(X0 - s_off, X1 - s_off, rs.x0, rs.x0 + rs.w);
      if (sc.first < sc.second) ts = clip(sc.first - 3 * r, sc.second + 3 * r, rs.x0, rs.x0 + rs.w);
    }
    const auto [q0, q1] = ts.first < ts.second ? clip(ts.first, ts.second, ro.x0, ro.x0 + ro.w) : std::pair{0, 0};
    int n0 = oc0, n1 = oc1;
    if (q0 < q1) {
      n0 = n0 < n1 ? std::min(n0, q0) : q0;
      n1 = std::max(n1, q1);
    }
    const auto [tc0, tc1] = n0 < n1 ? clip(n0 - mo, n1 + mo, ro.x0, ro.x0 + ro.w) : std::pair{0, 0};
    const int tw = tc1 - tc0;
    if (tw > 0) {
      cov.assign(static_cast<std::size_t>(tw) * ro.h, 0.0f);
      each_span_in(tc0, tc1, [&](int y, int x, const std::uint8_t* src, int n) {
        coverage_max(src, cov.data() + static_cast<std::size_t>(y - ro.y0) * tw + (x - tc0), n);
      });
      if (outline > 0.0f) outline_mask(cov, outlined, scratch.dist, scratch.block, scratch.lanes, tw, ro.h, outline);
    }
    const int tsw = ts.second - ts.first;
    if (tsw > 0) {
      // The mask in the shadow's columns, zeros around it.
      const float* from = (outline > 0.0f ? outlined : cov).data() + (q0 - tc0);
      const int left = q0 - ts.first, top = ro.y0 - rs.y0;
      if (r > 0 && q0 < q1 && ro.h > 0) {
        blur_rows(from, q1 - q0, tw, ro.h, left, top, shade, scratch.lanes, tsw, rs.h, r, kBlurPasses);
        blur_columns(shade, scratch.tmp, scratch.sums, zeros.data(), tsw, rs.h, r, kBlurPasses);
      } else {
        shade.assign(static_cast<std::size_t>(tsw) * rs.h, 0.0f);
        for (int y = 0; y < ro.h && q0 < q1; ++y)
          std::copy_n(from + static_cast<std::size_t>(y) * tw, q1 - q0,
                      shade.data() + static_cast<std::size_t>(y + top) * tsw + left);
      }
    }

    for (int y = 0; y < h; ++y) {
      std::uint8_t* orow = out.pixels.data() + static_cast<std::size_t>(y) * sw * 4;
      const float down = s.bandeau ? unit(lo(y + 0.5f - b0, b1y - (y + 0.5f)) + 0.5f) * s.bandeau_opacite : 0.0f;
      const std::uint32_t band_row = to_byte(down);
      auto band_only = [&](int from, int to) {
        if (s.bandeau && from < to)
          band_alone(band_col.data() + from, band_row, L.band_rgb, orow + 4 * static_cast<std::size_t>(from),
                     to - from);
      };
      // The columns each mask covers on this row: [o0, o1) the letters' and
      // the outline's, [s0, s1) the shadow's (shifted), empty when none.
      int o0 = 0, o1 = 0, s0 = 0, s1 = 0;
      if (y >= ro.y0 && y < ro.y0 + ro.h && oc0 < oc1) {
        o0 = oc0;
        o1 = oc1;
      }
      const int sy = y - s_off;
      if (sc.first < sc.second && sy >= rs.y0 && sy < rs.y0 + rs.h) {
        s0 = sc.first + s_off;
        s1 = sc.second + s_off;
      }
      int x_lo = X1, x_hi = X0;
      for (auto [from, to] : {std::pair{o0, o1}, std::pair{s0, s1}})
        if (from < to) {
          x_lo = std::min(x_lo, from);
          x_hi = std::max(x_hi, to);
        }
      if (x_lo >= x_hi) {
        band_only(X0, X1);
        continue;
      }
      band_only(X0, x_lo);
      band_only(x_hi, X1);
      // The blended columns cut where a mask starts or ends.
      int cuts[6] = {x_lo, x_hi, o0, o1, s0, s1};
      std::sort(std::begin(cuts), std::end(cuts));
      const std::size_t o_at = static_cast<std::size_t>(y - ro.y0) * tw;  // used only where o0 < o1
      const std::size_t s_at = static_cast<std::size_t>(sy - rs.y0) * tsw;  // used only where s0 < s1
      for (int c = 0; c + 1 < 6; ++c) {
        const int from = std::max(cuts[c], x_lo), to = std::min(cuts[c + 1], x_hi);
        if (from >= to) continue;
        const bool in_o = from >= o0 && to <= o1, in_s = from >= s0 && to <= s1;
        const float* cm = in_o ? cov.data() + o_at + (from - tc0) : zeros.data();
        const float* lm = in_o && outline > 0.0f ? outlined.data() + o_at + (from - tc0) : zeros.data();
        const float* sm = in_s ? shade.data() + s_at + (from - s_off - ts.first) : zeros.data();
        blend_row(cm, lm, sm, from, down, band_row, L, orow + 4 * static_cast<std::size_t>(from), to - from);
      }
    }
  }
  return out;
}

}  // namespace texte

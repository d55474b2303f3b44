#include "thumbs/shot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>

#if defined(__SSE2__) || defined(_M_X64)
#include <immintrin.h>
#endif

#include <spdlog/spdlog.h>

#include "chemins/chemins.h"
#include "dossier/fichier.h"
#include "gfx/window_plugin.h"
#include "thumbs/paths.h"

namespace thumbs {

namespace fs = std::filesystem;

std::optional<PixelRect> crop_16_9(std::uint32_t width, std::uint32_t height, PixelRect viewport) {
  // 64-bit products: a viewport side near 2^32 must not wrap the comparison.
  std::uint32_t x = viewport.x, y = viewport.y;
  std::uint32_t cw = std::min(x > width ? 0u : width - x, viewport.width);
  std::uint32_t ch = std::min(y > height ? 0u : height - y, viewport.height);
  if (std::uint64_t{cw} * 9 > std::uint64_t{ch} * 16) {
    const auto nw = static_cast<std::uint32_t>(std::uint64_t{ch} * 16 / 9);
    x += (cw - nw) / 2;
    cw = nw;
  } else {
    const auto nh = static_cast<std::uint32_t>(std::uint64_t{cw} * 9 / 16);
    y += (ch - nh) / 2;
    ch = nh;
  }
  if (cw == 0 || ch == 0) return std::nullopt;
  return PixelRect{x, y, cw, ch};
}

namespace {

// The taps of one output sample along one axis: the first source index and
// the normalised weights of the following ones.
struct Taps {
  std::uint32_t first = 0;
  std::vector<float> weights;
};

std::vector<Taps> axis_taps(std::uint32_t source, std::uint32_t target) {
  std::vector<Taps> out(target);
  const double scale = static_cast<double>(source) / static_cast<double>(target);
  const double radius = std::max(1.0, scale);
  for (std::uint32_t i = 0; i < target; ++i) {
    const double centre = (static_cast<double>(i) + 0.5) * scale;
    const double lo = std::ceil(centre - radius - 0.5);
    const double hi = std::floor(centre + radius - 0.5);
    const auto first = static_cast<std::int64_t>(std::max(0.0, lo));
    const auto last = std::min(static_cast<std::int64_t>(source) - 1, static_cast<std::int64_t>(hi));
    Taps& t = out[i];
    t.first = static_cast<std::uint32_t>(first);
    double sum = 0.0;
    for (std::int64_t j = first; j <= last; ++j) {
      const double d = std::fabs(static_cast<double>(j) + 0.5 - centre);
      const double w = std::max(0.0, 1.0 - d / radius);
      t.weights.push_back(static_cast<float>(w));
      sum += w;
    }
    if (t.weights.empty() || sum <= 0.0) {
      // The nearest pixel alone (cannot happen with radius >= 1; kept safe).
      t.first = static_cast<std::uint32_t>(std::min<std::int64_t>(
          static_cast<std::int64_t>(source) - 1, static_cast<std::int64_t>(centre)));
      t.weights.assign(1, 1.0f);
      continue;
    }
    for (float& w : t.weights) w = static_cast<float>(static_cast<double>(w) / sum);
  }
  return out;
}

// Rounded to the nearest level (the sums are finite: weighted means of bytes).
[[maybe_unused]] std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

// Weights of the pass down the rows in 1/16384ths: two source rows at a time
// fit the 16-bit products of one multiply-add, exactly in 32-bit sums (at
// most 255 x 16384 and a little more for the rounding of the weights).
constexpr float kFixedOne = 16384.0f;

std::int16_t fixed_weight(float w) { return static_cast<std::int16_t>(std::lround(w * kFixedOne)); }

#if defined(__GNUC__) && defined(__x86_64__)
#define KELVARO_THUMBS_AVX2 1
// The pass down with 256-bit vectors where the processor has them: the same
// integer sums as below, sixteen bytes of each row widened in one step.
[[gnu::target("avx2")]] std::size_t down_row_avx2(const std::vector<const std::uint8_t*>& rows,
                                                  const std::vector<std::int32_t>& pair_weights, float* out,
                                                  std::size_t n) {
  const std::size_t taps = rows.size();
  const __m256 scale = _mm256_set1_ps(1.0f / kFixedOne);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
    for (std::size_t k = 0; k < taps; k += 2) {
      const __m256i va = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i)));
      const __m256i vb = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i)));
      const __m256i w = _mm256_set1_epi32(pair_weights[k / 2]);
      // Per 128-bit lane: lo holds bytes 0-3 and 8-11, hi bytes 4-7 and 12-15.
      lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(va, vb), w));
      hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(va, vb), w));
    }
    _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_permute2x128_si256(lo, hi, 0x20)), scale));
    _mm256_storeu_ps(out + i + 8, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_permute2x128_si256(lo, hi, 0x31)), scale));
  }
  return i;
}
#endif

// One output row of the pass down: out[i] = the sum over the taps of
// weight * rows[k][i], taps taken two at a time (`rows` and `weights` hold an
// even count, a missing partner repeating a row with weight 0), summed in
// integers kept in registers over all taps, then scaled back once.
void down_row(const std::vector<const std::uint8_t*>& rows, const std::vector<std::int16_t>& weights, float* out,
              std::size_t n) {
  const std::size_t taps = rows.size();
  std::size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
  // Each pair's two weights side by side, as the multiply-add takes them.
  std::vector<std::int32_t> pair_weights(taps / 2);
  for (std::size_t k = 0; k < taps; k += 2)
    pair_weights[k / 2] = static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(weights[k + 1])) << 16) |
        static_cast<std::uint16_t>(weights[k]));
#ifdef KELVARO_THUMBS_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) i = down_row_avx2(rows, pair_weights, out, n);
#endif
  const __m128i zero = _mm_setzero_si128();
  const __m128 scale = _mm_set1_ps(1.0f / kFixedOne);
  for (; i + 16 <= n; i += 16) {
    __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
    for (std::size_t k = 0; k < taps; k += 2) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
      const __m128i w = _mm_set1_epi32(pair_weights[k / 2]);
      const __m128i al = _mm_unpacklo_epi8(va, zero), ah = _mm_unpackhi_epi8(va, zero);
      const __m128i bl = _mm_unpacklo_epi8(vb, zero), bh = _mm_unpackhi_epi8(vb, zero);
      s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(al, bl), w));
      s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(al, bl), w));
      s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi16(ah, bh), w));
      s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi16(ah, bh), w));
    }
    _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(s0), scale));
    _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(s1), scale));
    _mm_storeu_ps(out + i + 8, _mm_mul_ps(_mm_cvtepi32_ps(s2), scale));
    _mm_storeu_ps(out + i + 12, _mm_mul_ps(_mm_cvtepi32_ps(s3), scale));
  }
#endif
  for (; i < n; ++i) {
    std::int32_t sum = 0;
    for (std::size_t k = 0; k < taps; ++k) sum += std::int32_t{weights[k]} * rows[k][i];
    out[i] = static_cast<float>(sum) * (1.0f / kFixedOne);
  }
}

// One output pixel of the pass across: its four channels weighted over the
// taps of the row of floats, rounded as to_byte does.
void across_pixel(const float* p, const std::vector<float>& weights, std::uint8_t* dst) {
#if defined(__SSE2__) || defined(_M_X64)
  __m128 sum = _mm_setzero_ps();
  for (const float wt : weights) {
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(wt), _mm_loadu_ps(p)));
    p += 4;
  }
  sum = _mm_min_ps(_mm_max_ps(sum, _mm_setzero_ps()), _mm_set1_ps(255.0f));
  const __m128i levels = _mm_cvttps_epi32(_mm_add_ps(sum, _mm_set1_ps(0.5f)));
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(levels, levels), levels);
  const auto packed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
  std::memcpy(dst, &packed, 4);
#else
  float sum[4] = {0, 0, 0, 0};
  for (const float wt : weights) {
    for (int c = 0; c < 4; ++c) sum[c] += wt * p[c];
    p += 4;
  }
  for (int c = 0; c < 4; ++c) dst[c] = to_byte(sum[c]);
#endif
}

}  // namespace

gfx::Image resample_triangle(const gfx::Image& picture, PixelRect rect, std::uint32_t w, std::uint32_t h) {
  gfx::Image out(w, h);
  if (rect.width == 0 || rect.height == 0 || w == 0 || h == 0) return out;
  if (rect.width == w && rect.height == h) {
    for (std::uint32_t row = 0; row < h; ++row)
      std::copy_n(picture.pixel(rect.x, rect.y + row), std::size_t{w} * 4, out.pixel(0, row));
    return out;
  }
  const std::vector<Taps> across = axis_taps(rect.width, w);
  const std::vector<Taps> down = axis_taps(rect.height, h);
  // Down first, whole rows at a time, two source rows per pass in fixed
  // point (the bytes widened once, one multiply-add per pair), then across
  // that one row in floats; both rows are small enough to stay in the cache.
  const std::size_t row_len = std::size_t{rect.width} * 4;
  std::vector<float> row(row_len);
  std::vector<const std::uint8_t*> rows;
  std::vector<std::int16_t> weights;
  for (std::uint32_t j = 0; j < h; ++j) {
    const Taps& t = down[j];
    rows.clear();
    weights.clear();
    for (std::size_t k = 0; k < t.weights.size(); ++k) {
      rows.push_back(picture.pixel(rect.x, rect.y + t.first + static_cast<std::uint32_t>(k)));
      weights.push_back(fixed_weight(t.weights[k]));
    }
    if (rows.size() % 2 != 0) {
      rows.push_back(rows.back());
      weights.push_back(0);
    }
    down_row(rows, weights, row.data(), row_len);
    const float* acc = row.data();
    std::uint8_t* dst = out.pixel(0, j);
    for (std::uint32_t i = 0; i < w; ++i) {
      const Taps& ta = across[i];
      across_pixel(acc + std::size_t{ta.first} * 4, ta.weights, dst + std::size_t{i} * 4);
    }
  }
  return out;
}

std::optional<gfx::Image> thumbnail_of(const gfx::Image& window, PixelRect viewport) {
  if (!window.valid()) return std::nullopt;
  const std::optional<PixelRect> crop = crop_16_9(window.width, window.height, viewport);
  if (!crop) return std::nullopt;
  return resample_triangle(window, *crop, kThumbWidth, kThumbHeight);
}

core::Status write_thumbnail(const fs::path& file, const std::vector<std::uint8_t>& png) {
  std::error_code ignored;
  const fs::path folder = file.parent_path();
  fs::create_directories(folder.empty() ? chemins::thumbnails_dir() : folder, ignored);
  return dossier::write_atomic(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                               dossier::Backup::None);
}

bool shoot(const gfx::Image& window, PixelRect viewport, const std::vector<std::string>& keys,
           std::atomic<std::uint64_t>& saved) {
  const std::optional<gfx::Image> thumb = thumbnail_of(window, viewport);
  if (!thumb) return false;
  auto png = gfx::encode_png_rgb(*thumb);
  for (const std::string& key : keys) {
    if (!png) {
      spdlog::warn("vignette non enregistrée : {}", png.error());
      continue;
    }
    if (auto st = write_thumbnail(thumb_path(key), *png); !st) spdlog::warn("vignette non enregistrée : {}", st.error());
  }
  saved.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void spawn_shot(ecs::Commands& commands, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                std::uint32_t height, std::vector<std::string> keys, SavedCounter saved) {
  const ecs::Entity e = commands.spawn(gfx::ScreenshotCapture{});
  commands.insert(e, gfx::ScreenshotObserver{[rect = PixelRect{x, y, width, height}, keys = std::move(keys),
                                              saved = std::move(saved)](ecs::World&, const gfx::ScreenshotCaptured& s) {
    std::atomic<std::uint64_t> none{0};
    shoot(s.image, rect, keys, saved ? *saved : none);
  }});
}

}  // namespace thumbs

#include "thumbs/shot.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <system_error>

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

std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0l, 255l));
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
  // Down first, whole rows at a time (one weight over a contiguous row: the
  // compiler vectorises it), then across that one row; the row of floats is
  // small enough to stay in the cache.
  const std::size_t row_len = std::size_t{rect.width} * 4;
  std::vector<float> row(row_len);
  for (std::uint32_t j = 0; j < h; ++j) {
    const Taps& t = down[j];
    std::fill(row.begin(), row.end(), 0.0f);
    float* __restrict acc = row.data();
    for (std::size_t k = 0; k < t.weights.size(); ++k) {
      const std::uint8_t* __restrict src = picture.pixel(rect.x, rect.y + t.first + static_cast<std::uint32_t>(k));
      const float wt = t.weights[k];
      for (std::size_t i = 0; i < row_len; ++i) acc[i] += wt * static_cast<float>(src[i]);
    }
    std::uint8_t* dst = out.pixel(0, j);
    for (std::uint32_t i = 0; i < w; ++i) {
      const Taps& ta = across[i];
      float sum[4] = {0, 0, 0, 0};
      const float* p = acc + std::size_t{ta.first} * 4;
      for (const float wt : ta.weights) {
        sum[0] += wt * p[0];
        sum[1] += wt * p[1];
        sum[2] += wt * p[2];
        sum[3] += wt * p[3];
        p += 4;
      }
      for (int c = 0; c < 4; ++c) dst[std::size_t{i} * 4 + static_cast<std::size_t>(c)] = to_byte(sum[c]);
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

#pragma once
// Thumbnails made from a screenshot of the window: the largest centred 16:9
// part of a viewport, resampled to 320 x 180 and written as RGB PNG files
// under their thumbnail keys.
//
//   thumbs::spawn_shot(ctx.commands(), x, y, w, h, {key}, thumbs.saved);
//   // the screenshot arrives at the frame's present step; its observer
//   // writes one PNG per key and adds 1 to `saved` (written or not)
//
// The work on the picture (crop, resample, encode) runs on the main thread,
// once per captured source, on a 320 x 180 result.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "ecs/commands.h"
#include "gfx/image.h"

namespace thumbs {

inline constexpr std::uint32_t kThumbWidth = 320;
inline constexpr std::uint32_t kThumbHeight = 180;

// A rectangle of the window picture in physical pixels, from the top left.
struct PixelRect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The count of screenshots turned into thumbnail files, shared with every
// pending observer (the interface reloads its pictures when it grows).
using SavedCounter = std::shared_ptr<std::atomic<std::uint64_t>>;

// The largest centred 16:9 rectangle inside the part of the viewport that
// lies within a W x H picture; none when that is empty.
std::optional<PixelRect> crop_16_9(std::uint32_t width, std::uint32_t height, PixelRect viewport);

// The rectangle of the picture resampled to w x h with a separable triangle
// filter (radius max(1, scale) source pixels, weights 1 - d / radius,
// normalised over the taps inside the rectangle). The rectangle must lie
// inside the picture; a rectangle of exactly w x h is copied unchanged.
gfx::Image resample_triangle(const gfx::Image& picture, PixelRect rect, std::uint32_t w, std::uint32_t h);

// The thumbnail picture of a window picture and a viewport (crop, then
// resample to 320 x 180); none when the crop is empty.
std::optional<gfx::Image> thumbnail_of(const gfx::Image& window, PixelRect viewport);

// Writes a thumbnail's PNG bytes to its file: through a temporary name in
// the same folder, renamed over the target (a crash never leaves a cut file
// that would count as present), no backup kept. The folder and its parents
// are made first; a path without a folder makes the thumbnails folder.
core::Status write_thumbnail(const std::filesystem::path& file, const std::vector<std::uint8_t>& png);

// The observer's work once the window picture arrived: the thumbnail under
// every key (a failure logs "vignette non enregistrée : …" and goes on to
// the next key), then `saved` + 1. Nothing is written and `saved` is left
// when the crop is empty. True when `saved` grew.
bool shoot(const gfx::Image& window, PixelRect viewport, const std::vector<std::string>& keys,
           std::atomic<std::uint64_t>& saved);

// Queues a screenshot of the main window whose observer runs shoot() with
// this rectangle, these keys and a share of `saved`.
void spawn_shot(ecs::Commands& commands, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                std::uint32_t height, std::vector<std::string> keys, SavedCounter saved);

}  // namespace thumbs

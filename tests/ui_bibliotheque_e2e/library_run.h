#pragma once
// What the library's program runs share: where a column's cards start and a
// colour probe at a point of the picture.
#include <array>
#include <cstdint>
#include <cstdlib>

#include "gfx/image.h"

namespace library_run {

using Rgb = std::array<int, 3>;

// The cards under a column's header row (22 high, then the spacing of 8).
inline constexpr float kCardsBelowHeader = 30.0f;

// Whether the pixel holding the point (x, y) is `want` within `tolerance` on
// each channel.
inline bool near(const gfx::Image& img, float x, float y, Rgb want, int tolerance = 2) {
  const std::uint8_t* p = img.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  for (std::size_t c = 0; c < 3; ++c)
    if (std::abs(int(p[c]) - want[c]) > tolerance) return false;
  return true;
}

}  // namespace library_run

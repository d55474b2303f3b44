#pragma once
// Probes of a captured picture for the end-to-end tests: rectangles, pixel
// counts and colours within a tolerance.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "gfx/image.h"

namespace testing_support {

using Rgb = std::array<int, 3>;

struct Box {
  int x0, y0, x1, y1;  // pixels, the end excluded
};

// Pixels of `b` that pass `test` (given the pixel's RGBA bytes).
inline int count(const gfx::Image& img, Box b, const std::function<bool(const std::uint8_t*)>& test) {
  int n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) n += test(img.pixel(x, y)) ? 1 : 0;
  return n;
}

// Whether the pixel at (x, y) is `want` within `tolerance` on each channel.
inline bool near(const gfx::Image& img, int x, int y, Rgb want, int tolerance = 1) {
  const std::uint8_t* p = img.pixel(x, y);
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(p[c]) - want[static_cast<std::size_t>(c)]) > tolerance) return false;
  return true;
}

}  // namespace testing_support

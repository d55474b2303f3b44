/*
 * Computes the dark placeholder picture and the crop rectangle of the main view, both from their
 * arguments alone.
 */
#include "media/stream.h"

#include <algorithm>
#include <cmath>

namespace media {

gfx::Texture dark_texture(std::uint32_t width, std::uint32_t height) {
  gfx::Texture t = gfx::streamed_texture(width, height, gfx::TextureFormat::Rgba8Srgb);
  for (std::size_t i = 0; i + 3 < t.pixels.size(); i += 4)
    std::copy(std::begin(kDark), std::end(kDark), t.pixels.begin() + static_cast<std::ptrdiff_t>(i));
  return t;
}

glm::vec4 crop_rect(float format_w, float format_h, float view_aspect, float x, float y, float zoom) {
  const float f = format_w / std::fmax(format_h, 1.0f);
  const float v = std::fmax(view_aspect, 0.01f);
  // fmax returns the other operand for a NaN, so a NaN zoom becomes 0.15.
  const float z = std::fmin(std::fmax(zoom, 0.15f), 1.0f);
  float w = 0.0f, h = 0.0f;
  // The tighter side takes the zoom: 1920 × 1080 in a view of aspect 2 at zoom 0.9 gives w 0.8 and
  // h 0.9.
  if (f < v) {
    w = z * f / v;
    h = z;
  } else {
    w = z;
    h = z * v / f;
  }
  const float cx = std::fmin(std::fmax(x, 0.0f), 1.0f);
  const float cy = std::fmin(std::fmax(y, 0.0f), 1.0f);
  return glm::vec4(cx * (1.0f - w), cy * (1.0f - h), w, h);
}

}  // namespace media

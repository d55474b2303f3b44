#pragma once
// The sRGB curves, exactly, as the tests expect the effects pass's colours.
#include <cmath>

namespace fxtest {

// Linear to display-encoded (0..1).
inline float srgb_encode(float v) {
  v = std::fmin(std::fmax(v, 0.0f), 1.0f);
  return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// Display-encoded to linear (0..1).
inline float srgb_decode(float v) {
  v = std::fmin(std::fmax(v, 0.0f), 1.0f);
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

}  // namespace fxtest

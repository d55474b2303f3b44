/*
 * Turns scene-linear light into display values: a camera's exposure scale, the filmic curve, the
 * sRGB transfer pair, and the final byte that chains them. Exposure is not applied inside
 * tonemapped_byte(), so its input must already be scaled.
 */
#include "gfx/render/tonemap.h"

#include <cmath>

#include "core/num.h"

namespace gfx {

namespace {
constexpr float kGrey = 0.18f;
constexpr float kLowStops = -10.0f;
constexpr float kHighStops = 6.5f;
constexpr float kSlope = 0.626f;
constexpr float kPivot = 0.256f;

float look(float stops) { return 1.0f / (1.0f + std::exp(-kSlope * (stops - kPivot))); }
}  // namespace

float exposure_scale(float ev100) {
  if (!std::isfinite(ev100)) return 1.0f;
  // EV100 0 gives 1 / 1.2, about 0.83; each further stop halves it.
  return 1.0f / (1.2f * std::exp2(ev100));
}

float filmic(float x) {
  if (std::isnan(x) || x <= 0.0f) return 0.0f;
  // 0.18 is stop 0 and 0.36 is stop 1.
  const float stops = core::clamp_f(std::log2(x / kGrey), kLowStops, kHighStops);
  const float lo = look(kLowStops);
  const float hi = look(kHighStops);
  return core::clamp01((look(stops) - lo) / (hi - lo));
}

float srgb_encode(float c) {
  c = core::clamp01(c);
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

float srgb_decode(float c) {
  c = core::clamp01(c);
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

std::uint8_t tonemapped_byte(float x, bool use_filmic) {
  float display;
  if (use_filmic) {
    display = srgb_encode(srgb_decode(filmic(x)));
  } else {
    // NaN and both infinities become black on this path.
    const float v = std::isfinite(x) ? core::clamp01(x) : 0.0f;
    display = srgb_encode(v);
  }
  return static_cast<std::uint8_t>(core::sat_round<int>(display * 255.0f));
}

}  // namespace gfx

/*
 * Finds the duration in ffmpeg's log text by narrowing one view step by step to the clock text,
 * then converting its three pieces in a single loop.
 */
#include "media/duration.h"

#include <cmath>

#include "core/ascii.h"
#include "core/number_text.h"

namespace media {

namespace {

constexpr std::string_view kDuration = "Duration:";

}  // namespace

std::optional<float> parse_duration(std::string_view log) {
  const std::size_t at = log.find(kDuration);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = log.substr(at + kDuration.size());
  rest = rest.substr(0, rest.find(kDuration));
  rest = core::trim_ascii(rest);
  rest = rest.substr(0, rest.find(','));
  float parts[3] = {0.0f, 0.0f, 0.0f};
  for (float& part : parts) {
    // After a piece without a colon the rest is a null view, which tells a missing piece here:
    // "12:30" fails on its third turn, while "00:01:30.50" gives 90.5.
    if (rest.data() == nullptr) return std::nullopt;
    const std::size_t colon = rest.find(':');
    const std::string_view piece = core::trim_ascii(rest.substr(0, colon));
    if (piece.empty()) return std::nullopt;
    const std::optional<double> v = core::parse_decimal(piece);
    if (!v) return std::nullopt;
    part = static_cast<float>(*v);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  const float total = parts[0] * 3600.0f + parts[1] * 60.0f + parts[2];
  if (!std::isfinite(total)) return std::nullopt;
  return total;
}

}  // namespace media

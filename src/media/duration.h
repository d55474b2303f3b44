#pragma once
// The duration of a media file as ffmpeg's log tells it.
#include <optional>
#include <string_view>

namespace media {

// The first "Duration:" of the text: what follows it (up to the next
// "Duration:" or the end), trimmed and cut at its first ",", split at ":"
// into hours, minutes and seconds read as decimal numbers; hours × 3600 +
// minutes × 60 + seconds in f32. None without "Duration:", when a piece is
// missing or does not read ("N/A"), or when the sum is not finite.
std::optional<float> parse_duration(std::string_view log);

}  // namespace media

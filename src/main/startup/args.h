#pragma once
// Values the program takes from its environment at start, as pure
// functions of the variable's text (nullptr: the variable is unset).
#include <cstdint>
#include <optional>
#include <string_view>

namespace startup {

inline constexpr std::uint32_t kDefaultWidth = 1600;
inline constexpr std::uint32_t kDefaultHeight = 900;
// Larger windows cannot be drawn (GL framebuffer limits); a side of 0 or
// above this is refused like any malformed size.
inline constexpr std::uint32_t kMaxWindowSide = 16384;

struct WindowSize {
  std::uint32_t width = kDefaultWidth;
  std::uint32_t height = kDefaultHeight;
  bool from_env = false;  // came from TIRLUNE_TAILLE (the window then ignores display scaling)
  bool operator==(const WindowSize&) const = default;
};

// An unsigned 32-bit decimal: an optional "+" then digits only.
std::optional<std::uint32_t> parse_u32(std::string_view text);

// "WxH" with a lowercase "x": the parts before and after the first "x",
// each trimmed of Unicode white space, are unsigned 32-bit decimals in
// 1..kMaxWindowSide. Nothing when malformed.
std::optional<WindowSize> parse_window_size(std::string_view text);
// TIRLUNE_TAILLE's value (text that is not valid UTF-8 counts as unset):
// the parsed size, else 1600 x 900 not marked as coming from it.
WindowSize window_size(const char* env_value);

inline constexpr double kDefaultCaptureAt = 5.0;
// A finite decimal number of seconds, zero or more. Nothing otherwise
// ("nan", "inf", negative values, text).
std::optional<double> parse_seconds(std::string_view text);
// TIRLUNE_CAPTURE_AT's value: the seconds it holds, else `fallback`.
double capture_time(const char* env_value, double fallback = kDefaultCaptureAt);

}  // namespace startup

/*
 * Parses environment text strictly: the whole text must fit the expected form, or the parser
 * returns nothing. The functions taking a raw pointer sit on top, turning null, invalid UTF-8 and
 * failed parses into a default, so their callers always get a usable value.
 */
#include "main/startup/args.h"

#include <limits>

#include "core/number_text.h"
#include "core/utf8.h"

namespace startup {

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so v * 10 + 9 stays far below the 64-bit limit however long the
    // text is. "4294967296" is refused at its last digit.
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<WindowSize> parse_window_size(std::string_view text) {
  // "800x600x2" splits into "800" and "600x2", and parse_u32 refuses the second part.
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = parse_u32(core::trim_unicode(text.substr(0, x)));
  const auto h = parse_u32(core::trim_unicode(text.substr(x + 1)));
  if (!w || !h) return std::nullopt;
  if (*w == 0 || *h == 0 || *w > kMaxWindowSide || *h > kMaxWindowSide) return std::nullopt;
  return WindowSize{*w, *h, true};
}

WindowSize window_size(const char* env_value) {
  if (!env_value || !core::utf8::is_valid(env_value)) return {};
  if (auto s = parse_window_size(env_value)) return *s;
  return {};
}

std::optional<double> parse_seconds(std::string_view text) {
  // parse_decimal refuses "inf", "nan" and overflow: only finite values come back.
  const auto v = core::parse_decimal(text);
  if (!v || *v < 0.0) return std::nullopt;
  return *v == 0.0 ? 0.0 : *v;  // "-0" is 0
}

double capture_time(const char* env_value, double fallback) {
  if (!env_value || !core::utf8::is_valid(env_value)) return fallback;
  return parse_seconds(env_value).value_or(fallback);
}

}  // namespace startup

#include "core/commun.h"

#include <cstddef>
#include <optional>

namespace commun {
namespace {

// A field of ASCII digits only (a sign or a byte of a multi-byte character
// makes it unreadable).
std::optional<std::int64_t> field(std::string_view s, std::size_t at, std::size_t len) {
  if (at + len > s.size()) return std::nullopt;
  std::int64_t v = 0;
  for (std::size_t i = at; i < at + len; ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar (years
// start in March; eras of 400 years). Works for out-of-range months and days.
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = m > 2 ? m - 3 : m + 9;
  const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::int64_t parse_timestamp(std::string_view s) {
  if (s.size() < 19) return -1;
  const auto year = field(s, 0, 4), month = field(s, 5, 2), day = field(s, 8, 2);
  const auto hour = field(s, 11, 2), minute = field(s, 14, 2), second = field(s, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return -1;

  std::size_t p = 19;
  while (p < s.size() && ((s[p] >= '0' && s[p] <= '9') || s[p] == '.')) ++p;

  std::int64_t offset = 0;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
    const auto oh = field(s, p + 1, 2), om = field(s, p + 4, 2);
    if (!oh || !om) return -1;
    const std::int64_t secs = *oh * 3600 + *om * 60;
    // "+01:00" is one hour ahead of UTC: subtract it to get UTC.
    offset = s[p] == '-' ? secs : -secs;
  }

  const std::int64_t t = days_from_civil(*year, *month, *day) * 86400 + *hour * 3600 +
                         *minute * 60 + *second + offset;
  return t < 0 ? -1 : t;
}

Rgb8 parse_hex_colour(std::string_view s) {
  std::size_t p = 0;
  while (p < s.size() && s[p] == '#') ++p;
  if (p < s.size() && s[p] == '+') ++p;  // one sign, as a number text may have
  if (p == s.size()) return {};
  std::uint64_t v = 0;
  for (; p < s.size(); ++p) {
    const char c = s[p];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return {};
    v = v * 16 + static_cast<std::uint64_t>(digit);
    if (v > 0xffffffffULL) return {};
  }
  return Rgb8{static_cast<std::uint8_t>((v >> 16) & 0xff), static_cast<std::uint8_t>((v >> 8) & 0xff),
              static_cast<std::uint8_t>(v & 0xff)};
}

}  // namespace commun

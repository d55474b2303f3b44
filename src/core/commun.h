#pragma once
// Small text readers shared by the interface and the scene code: RFC 3339 time
// stamps (library and catalogue cards, file dialogs) and "#rrggbb" colours
// (palettes, swatches, scene sources). One implementation each, here.
#include <cstdint>
#include <string_view>

namespace commun {

// Seconds since 1970-01-01T00:00:00Z of an RFC 3339 text ("2024-03-01T01:00:00+01:00",
// "2024-03-01T00:00:00.123Z"), or -1 when the text is malformed or before 1970.
// Fields are read at fixed byte positions; the separators are not checked, and
// month and day are not range-checked (out-of-range values carry over).
std::int64_t parse_timestamp(std::string_view text);

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// "#ff4d2e" (any number of leading "#", or none, then one optional "+") read
// as a 32-bit hexadecimal number whose low 24 bits are red, green and blue.
// Anything unreadable gives black. A three-digit form is not expanded:
// "#abc" is (0x00, 0x0a, 0xbc).
Rgb8 parse_hex_colour(std::string_view text);
// The palettes' name for the same reader.
inline Rgb8 colour_from_hex(std::string_view text) { return parse_hex_colour(text); }

}  // namespace commun

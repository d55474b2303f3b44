#pragma once
// Number text shared by every module: a strict reader of finite decimal
// numbers and the shortest round-trip text of a 32-bit float.
#include <optional>
#include <string>
#include <string_view>

namespace core {

// Reads a whole text as a finite decimal number:
//   [+|-] digits [. digits] [(e|E) [+|-] digits]   or   [+|-] . digits [...]
// At least one digit before the exponent; no white space, no hexadecimal,
// no "inf", no "nan". A value that overflows a double (such as "1e999") is
// refused; one that underflows reads as a (signed) zero.
std::optional<double> parse_decimal(std::string_view text);

// The shortest decimal text that reads back to the same float.
// Plain notation for ordinary magnitudes ("0.1", "250.0", "0.00012"), with an
// exponent for very large or very small ones ("1e20", "1.5e-7"). Integral
// values keep ".0" so the text still reads as a float. Non-finite values give
// "NaN", "inf" or "-inf": callers that write JSON must never pass one.
std::string f32_text(float value);

// Appends f32_text(value) to out without a temporary string.
void append_f32_text(std::string& out, float value);

// The same rules for a 64-bit float (shortest text that reads back to the
// same double).
std::string f64_text(double value);
void append_f64_text(std::string& out, double value);

}  // namespace core

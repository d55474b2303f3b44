#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace core {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// For a text of the checked grammar without sign: the power of ten of its
// first non-zero digit (0 for "1.5", -3 for "0.001", 2 + e for "100e<e>").
// Only the sign of the result matters, so the exponent is clamped.
long long leading_exponent(std::string_view t) {
  std::size_t j = 0;
  long long int_digits = 0;      // significant digits before the point
  long long frac_zeros = 0;      // zeros after the point before the first non-zero
  bool seen_nonzero = false, after_point = false;
  for (; j < t.size() && t[j] != 'e' && t[j] != 'E'; ++j) {
    const char c = t[j];
    if (c == '.') {
      after_point = true;
      continue;
    }
    if (!seen_nonzero && c == '0') {
      if (after_point) ++frac_zeros;
      continue;
    }
    seen_nonzero = true;
    if (!after_point) ++int_digits;
  }
  long long e = 0;
  if (j < t.size()) {
    ++j;
    bool neg = false;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) neg = t[j++] == '-';
    for (; j < t.size(); ++j)
      if (e < 1000000000) e = e * 10 + (t[j] - '0');
    if (neg) e = -e;
  }
  if (!seen_nonzero) return -1;
  return int_digits > 0 ? e + int_digits - 1 : e - frac_zeros - 1;
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t body = i;
  std::size_t digits = 0;
  while (i < n && is_digit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && is_digit(text[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != n) return std::nullopt;

  // from_chars takes no leading '+' and, with the grammar checked above,
  // never sees "inf", "nan" or hexadecimal text.
  double value = 0.0;
  const char* first = text.data() + body;
  const char* last = text.data() + n;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Either an overflow (refused) or an underflow (reads as zero): the
    // decimal exponent of the first significant digit tells them apart.
    if (leading_exponent(text.substr(body)) >= 0) return std::nullopt;
    value = 0.0;
  } else if (ec != std::errc() || ptr != last) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

namespace {

template <class F>
void append_float_text(std::string& out, F value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  // The shortest digits and the decimal exponent, from the scientific form
  // "d.ddde[+-]XX" that to_chars gives without a precision.
  char sci[48];
  auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const char* p = sci;
  const char* end = res.ptr;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  char digits[24];
  int nd = 0;
  while (p < end && *p != 'e') {
    if (*p != '.') digits[nd++] = *p;
    ++p;
  }
  int exp = 0;
  if (p < end) {
    ++p;  // 'e'
    bool eneg = *p == '-';
    ++p;  // sign
    for (; p < end; ++p) exp = exp * 10 + (*p - '0');
    if (eneg) exp = -exp;
  }
  // value = 0.d1d2...dn * 10^kk
  const int kk = exp + 1;
  if (nd <= kk && kk <= 16) {
    // Integral: the digits, trailing zeros, then ".0".
    out.append(digits, static_cast<std::size_t>(nd));
    out.append(static_cast<std::size_t>(kk - nd), '0');
    out += ".0";
  } else if (0 < kk && kk <= 16) {
    out.append(digits, static_cast<std::size_t>(kk));
    out += '.';
    out.append(digits + kk, static_cast<std::size_t>(nd - kk));
  } else if (-5 < kk && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out.append(digits, static_cast<std::size_t>(nd));
  } else {
    out += digits[0];
    if (nd > 1) {
      out += '.';
      out.append(digits + 1, static_cast<std::size_t>(nd - 1));
    }
    out += 'e';
    char eb[8];
    auto er = std::to_chars(eb, eb + sizeof eb, kk - 1);
    out.append(eb, er.ptr);
  }
}

}  // namespace

void append_f32_text(std::string& out, float value) { append_float_text(out, value); }
void append_f64_text(std::string& out, double value) { append_float_text(out, value); }

std::string f64_text(double value) {
  std::string s;
  append_f64_text(s, value);
  return s;
}

std::string f32_text(float value) {
  std::string s;
  append_f32_text(s, value);
  return s;
}

}  // namespace core

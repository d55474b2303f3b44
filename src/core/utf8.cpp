/*
 * Reads, checks, writes and trims UTF-8 that may be damaged. The reading functions rest on decode,
 * which reports how many bytes to step over as well as whether they formed a code point. That
 * length is at least 1 for a position inside the text, which is what lets the loops here end on
 * damaged input. Trimming uses the same decoder at both ends and hands back a view into the
 * caller's text.
 */
#include "core/utf8.h"

namespace core {
namespace utf8 {

Decoded decode(std::string_view text, std::size_t pos) {
  Decoded d;
  if (pos >= text.size()) return d;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t avail = text.size() - pos;
  const unsigned char b0 = s[0];
  // Set before the lead byte is judged, so a bad one still moves the caller on by one byte.
  d.length = 1;
  if (b0 < 0x80) {
    d.code_point = b0;
    d.valid = true;
    return d;
  }
  std::size_t need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;        // no overlong forms
    if (b0 == 0xED) hi = 0x9F;        // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;        // no overlong forms
    if (b0 == 0xF4) hi = 0x8F;        // nothing above U+10FFFF
  } else {
    return d;  // continuation byte or a byte that never starts a sequence
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (k >= avail) return d;
    const unsigned char b = s[k];
    const unsigned char l = k == 1 ? lo : 0x80;
    const unsigned char h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return d;
    // Each continuation byte adds six low bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
    // Counts accepted bytes only: E2 82 followed by 41 returns length 2, leaving 41 to be read on
    // its own.
    d.length = k + 1;
  }
  d.code_point = cp;
  d.valid = true;
  return d;
}

bool is_valid(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const Decoded d = decode(text, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

void append(std::string& out, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The view points into the caller's text, which must outlive it; the cut never falls inside a
// valid sequence.
std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size() && seen < count; ++seen) i += decode(text, i).length;
  return text.substr(0, i);
}

std::string sanitize(std::string_view text) {
  std::string out;
  // A lone bad byte grows to the three bytes of U+FFFD, so the result may outgrow this
  // reservation.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const Decoded d = decode(text, i);
    if (d.valid)
      out.append(text.substr(i, d.length));
    else
      append(out, 0xFFFD);
    i += d.length;
  }
  return out;
}

}  // namespace utf8

bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_unicode(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const utf8::Decoded d = utf8::decode(text, begin);
    if (!d.valid || !is_unicode_space(d.code_point)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last code point (at most 4 bytes).
    std::size_t start = end - 1;
    // Bytes of the form 10xxxxxx are continuations: a trailing E3 80 80 steps back twice, to E3.
    while (start > begin && end - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      --start;
    const utf8::Decoded d = utf8::decode(text, start);
    // The decoded length must reach end exactly; otherwise a stray byte after a space, as in 41 20
    // 80, would be trimmed along with it.
    if (!d.valid || start + d.length != end || !is_unicode_space(d.code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace core

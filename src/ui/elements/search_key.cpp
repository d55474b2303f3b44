#include "ui/elements/search_key.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "i18n/i18n.h"

namespace ui::elements {

namespace {

// The lower case of a text made only of ASCII and well-formed U+0080..U+00FF
// sequences, as the root locale gives it (A-Z and U+00C0..U+00DE but U+00D7
// move by 0x20; nothing else changes), without the round trip through
// UTF-16; false for any other text. Lists filter every title every frame.
bool latin1_lower(std::string_view text, std::string& lower) {
  lower.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      lower[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
      continue;
    }
    if ((c != 0xc2 && c != 0xc3) || i + 1 >= text.size()) return false;
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (next < 0x80 || next > 0xbf) return false;
    lower[i] = static_cast<char>(c);
    lower[i + 1] = static_cast<char>(c == 0xc3 && next <= 0x9e && next != 0x97 ? next + 0x20 : next);
    ++i;
  }
  return true;
}

}  // namespace

std::string search_key(std::string_view text) {
  std::string lower;
  if (!latin1_lower(text, lower)) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    u.toLower(icu::Locale::getRoot());
    lower.clear();
    u.toUTF8String(lower);
  }

  std::string out;
  out.reserve(lower.size());
  for (std::size_t i = 0; i < lower.size(); ++i) {
    // Every folded letter is U+00E0..U+00FC: 0xC3 then one byte.
    if (static_cast<unsigned char>(lower[i]) == 0xc3 && i + 1 < lower.size()) {
      char folded = 0;
      switch (static_cast<unsigned char>(lower[i + 1])) {
        case 0xa0: case 0xa2: case 0xa4: folded = 'a'; break;              // à â ä
        case 0xa7: folded = 'c'; break;                                    // ç
        case 0xa8: case 0xa9: case 0xaa: case 0xab: folded = 'e'; break;   // è é ê ë
        case 0xae: case 0xaf: folded = 'i'; break;                         // î ï
        case 0xb4: case 0xb6: folded = 'o'; break;                         // ô ö
        case 0xb9: case 0xbb: case 0xbc: folded = 'u'; break;              // ù û ü
        default: break;
      }
      if (folded != 0) {
        out += folded;
        ++i;
        continue;
      }
    }
    out += lower[i];
  }
  return out;
}

bool compare_labels(std::string_view a, std::string_view b) {
  const std::string ka = search_key(i18n::tr(a));
  const std::string kb = search_key(i18n::tr(b));
  return ka < kb;  // byte order, shorter prefix first
}

}  // namespace ui::elements

#include "ui/elements/search_key.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "i18n/i18n.h"

namespace ui::elements {

std::string search_key(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string lower;
  u.toUTF8String(lower);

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

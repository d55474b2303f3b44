/*
 * Decodes UTF-8 one code point at a time and filters each in turn, keeping line breaks for the
 * caller to act on.
 */
#include "texte/clean_text.h"

#include <algorithm>
#include <atomic>

#include <hb.h>
#include <spdlog/spdlog.h>

#include "core/utf8.h"

namespace texte {

bool is_break(char32_t c) {
  return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::u32string code_points(std::string_view text) {
  std::u32string out;
  out.reserve(std::min(text.size(), kMaxChars));
  std::size_t pos = 0, count = 0;
  while (pos < text.size()) {
    if (count == kMaxChars) {
      static std::atomic<bool> said{false};
      if (!said.exchange(true)) spdlog::info("texte : texte limité à ses {} premiers caractères", kMaxChars);
      break;
    }
    const core::utf8::Decoded d = core::utf8::decode(text, pos);
    // Moves on by at least one byte, so the loop ends whatever decode reports.
    pos += std::max<std::size_t>(d.length, 1);
    // Control characters dropped below count towards the limit too.
    ++count;
    char32_t c = d.code_point;
    if (c == U'\t') c = U' ';
    // Line breaks are tested first because several, such as LF, are control characters themselves.
    if (!is_break(c) &&
        hb_unicode_general_category(hb_unicode_funcs_get_default(), c) == HB_UNICODE_GENERAL_CATEGORY_CONTROL)
      continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace texte

/*
 * Folds names one code point at a time so that listings ignore case.
 */
#include "project/text_order.h"

#include "core/utf8.h"
#include "dossier/chemin.h"

namespace project {

std::string lower_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const core::utf8::Decoded d = core::utf8::decode(text, i);
    core::utf8::append(out, dossier::fold_case(d.code_point));
    // A decoded length of 0 still advances by one byte, so the loop ends.
    i += d.length ? d.length : 1;
  }
  return out;
}

bool name_less(std::string_view a, std::string_view b) { return lower_text(a) < lower_text(b); }

}  // namespace project

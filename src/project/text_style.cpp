/*
 * Finds a key's place in Style by running describe with a visitor that counts fields, so the
 * numbering follows the order of the opt calls.
 */
#include "project/text_style.h"

namespace project {

namespace {

struct IndexOf : core::json::detail::Visitor<IndexOf> {
  std::string_view key;
  int index = 0;
  int found = 16;
  template <class C, class T, class M>
  void on_field(std::string_view k, M T::*, bool, core::json::Flags) {
    if (k == key && found == 16) found = index;
    ++index;
  }
  template <class T>
  void on_rest(core::json::Object T::*) {}
};

}  // namespace

int Style::field_index(std::string_view key) {
  IndexOf v;
  v.key = key;
  describe(v);
  return v.found;
}

KELVARO_JSON_CONVERSIONS_IMPL(Style)

}  // namespace project

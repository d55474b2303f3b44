#pragma once
// Folding of names for filtering and sorting: "Écho" and "echo" give the same key.
#include <string>
#include <string_view>

namespace ui::elements {

// The text in lower case (full Unicode lower-casing), then à â ä → a, ç → c,
// è é ê ë → e, î ï → i, ô ö → o, ù û ü → u; every other character unchanged.
std::string search_key(std::string_view text);

// Whether label a sorts before label b in the current language: both are
// translated (i18n::tr), folded with search_key and compared byte by byte,
// a prefix first. The effects library sorts its rows by their labels with it.
bool compare_labels(std::string_view a, std::string_view b);

}  // namespace ui::elements

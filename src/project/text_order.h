#pragma once
// Ordering names for listings: lower-cased (Unicode simple case mapping),
// then compared byte by byte.
#include <string>
#include <string_view>

namespace project {

// The text lower-cased (invalid bytes become U+FFFD).
std::string lower_text(std::string_view text);

// a before b by their lower-cased forms.
bool name_less(std::string_view a, std::string_view b);

}  // namespace project

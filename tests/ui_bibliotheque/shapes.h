#pragma once
// What the library's widget tests read from a frame's record of shapes.
#include <optional>
#include <string>

#include "gui/testing.h"

namespace bibliotheque_testing {

// Whether the frame drew exactly `text` (in `colour`, when given).
inline bool text_shown(const gui::testing::Harness& h, const std::string& text,
                       std::optional<gui::Colour> colour = std::nullopt) {
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == text && (!colour || s.colour == *colour)) return true;
  return false;
}

}  // namespace bibliotheque_testing

#pragma once
// Small pieces the live panel's files share: an icon's glyph by name, a
// plain hover text, and a hand-drawn widget's entry in the test record.
#include <string>
#include <string_view>

#include "gui/ui.h"

namespace ui::panneau_live {

// The glyph of an icon of the pinned font, by its name.
std::string glyph(gui::Ui& ui, const char* name);
// The text at 12.5 in a tooltip while the response is hovered (nothing for an empty text).
void tip(gui::Ui& ui, const gui::Response& r, std::string_view text);
// The widget of a response in the test record, when the record is on.
void record_widget(gui::Ui& ui, const gui::Response& r, std::string_view label, const char* kind = "button",
                   bool enabled = true);

}  // namespace ui::panneau_live

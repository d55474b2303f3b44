#pragma once
// The content of a text layer's "Insérer" menu: the live fields the text
// worker fills while the show runs, each appended to the text as its key
// between braces.
//
//   gui::menu_button(ui, i18n::tr("Insérer"), [&] { ui::habillage::insert_field_menu(layer.texte, changed, ui); });
#include <array>
#include <string>
#include <string_view>

#include "gui/ui.h"

namespace ui::habillage {

struct LiveField {
  std::string_view tag;    // "{heure}", ...
  std::string_view label;  // French
};
// In menu order: heure, date, titre, bpm, scene.
const std::array<LiveField, 5>& live_fields();

// Appends the field's tag at the text's very end (not at the cursor).
void insert_field(std::string& text, const LiveField& field, bool& changed);

// At least 200 wide; an entry reads the translated label, three spaces and
// the tag; a click appends the tag and raises `changed`.
void insert_field_menu(std::string& text, bool& changed, gui::Ui& ui);

}  // namespace ui::habillage

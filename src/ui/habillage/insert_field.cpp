/*
 * Lists the live fields and appends the tag of a clicked one to a layer's text, raising the
 * caller's change flag.
 */
#include "ui/habillage/insert_field.h"

#include "gui/widgets.h"
#include "i18n/i18n.h"

namespace ui::habillage {

const std::array<LiveField, 5>& live_fields() {
  // Static, so the returned reference stays valid; the views point to string literals.
  static const std::array<LiveField, 5> fields = {{
      {"{heure}", "Heure"},
      {"{date}", "Date"},
      {"{titre}", "Titre du morceau"},
      {"{bpm}", "Tempo (BPM)"},
      {"{scene}", "Nom de la scène"},
  }};
  return fields;
}

void insert_field(std::string& text, const LiveField& field, bool& changed) {
  text.append(field.tag);
  changed = true;
}

void insert_field_menu(std::string& text, bool& changed, gui::Ui& ui) {
  // Takes width but no height.
  ui.allocate({200.0f, 0.0f});
  for (const LiveField& f : live_fields()) {
    const std::string label = std::string(i18n::tr(f.label)) + "   " + std::string(f.tag);
    if (gui::menu_item(ui, gui::MenuItem{label})) insert_field(text, f, changed);
  }
}

}  // namespace ui::habillage

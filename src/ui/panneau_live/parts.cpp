/*
 * Helpers that look up an icon's text, show a tooltip and log a hand-drawn widget.
 */
#include "ui/panneau_live/parts.h"

#include "gui/widgets.h"
#include "ui/elements/look.h"

namespace ui::panneau_live {

std::string glyph(gui::Ui& ui, const char* name) { return gui::icon_text(ui.fonts().icon_table().code(name)); }

void tip(gui::Ui& ui, const gui::Response& r, std::string_view text) {
  if (!r.hovered || text.empty()) return;
  gui::tooltip(ui, [&] { gui::label(ui, text, gui::TextStyle{gui::Family::Ui, 12.5f, ui::elements::kText}); });
}

// Leaves before building anything when the record is off. The label is copied, so the entry
// doesn't depend on the caller's text staying alive.
void record_widget(gui::Ui& ui, const gui::Response& r, std::string_view label, const char* kind, bool enabled) {
  if (!ui.record().enabled()) return;
  gui::WidgetRecord w;
  w.id = r.id.value;
  w.kind = kind;
  w.label = std::string(label);
  w.rect = r.rect;
  w.hovered = r.hovered;
  w.enabled = enabled;
  ui.record().widget(std::move(w));
}

}  // namespace ui::panneau_live

#include "ui/dialogues/window_capture.h"

#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/dialogues/button_row.h"
#include "ui/dialogues/help.h"
#include "ui/elements/look.h"

namespace ui::dialogues {

void window_capture(gui::Ui& ui, const std::optional<std::vector<std::string>>& names,
                    std::optional<std::string>& picked, bool& refresh, bool& cancel) {
  const gui::TextStyle text{gui::Family::Ui, 13.0f, elements::kText};
  if (!names) {
    dialog_text(ui, i18n::tr("Recherche des fenêtres ouvertes…"), text);
  } else if (names->empty()) {
    dialog_text(ui, i18n::tr("Aucune fenêtre trouvée."), text);
  } else {
    dialog_text(ui, i18n::tr("La fenêtre doit rester ouverte (pas réduite) pendant la capture."),
                {gui::Family::Ui, 12.0f, elements::kHint});
    gui::scroll_area(ui, gui::Id::of("ui::dialogues::window_capture"), 300.0f, [&] {
      for (const std::string& name : *names) {
        ui.push_id(gui::Id::of(name));
        if (gui::selectable(ui, name, false).clicked) picked = name;
        ui.pop_id();
      }
    });
  }
  ui.space(4.0f);
  button_row(ui, Row::WindowCapture, {&refresh, &cancel});
}

}  // namespace ui::dialogues

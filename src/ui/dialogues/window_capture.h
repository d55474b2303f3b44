#pragma once
// Body of the window "Capturer une fenêtre" (380 wide): the open windows'
// names, one list row each in a scroll area at most 320 high, then
// "Actualiser" and "Annuler".
//
//   std::optional<std::string> picked;  bool refresh = false, cancel = false;
//   ui::dialogues::window_capture(ui, names, picked, refresh, cancel);
//
// `names` is none while the listing runs ("Recherche des fenêtres
// ouvertes…"); an empty list says "Aucune fenêtre trouvée.".
#include <optional>
#include <string>
#include <vector>

#include "gui/ui.h"

namespace ui::dialogues {

void window_capture(gui::Ui& ui, const std::optional<std::vector<std::string>>& names,
                    std::optional<std::string>& picked, bool& refresh, bool& cancel);
// The rows of the listing, in its order; a click picks that name.
void window_rows(gui::Ui& ui, const std::vector<std::string>& names, std::optional<std::string>& picked);

}  // namespace ui::dialogues

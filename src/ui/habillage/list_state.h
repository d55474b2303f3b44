#pragma once
// The dressing lists' cached listings in the toolkit's memory, forgotten
// after a dressing template was stored or removed, so the next list drawn
// reads the library again.
//
//   ui::habillage::reset_list_state(ui);
#include "gui/ui.h"

namespace ui::habillage {

// The entries ("lu_a_l_ouverture", x) of the three lists: "modeles_habillages"
// (the library's panel), "modeles_habillages_atelier" (the workshop's list)
// and "noms_habillages" (the panel's header).
void reset_list_state(gui::Ui& ui);

}  // namespace ui::habillage

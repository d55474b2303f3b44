#pragma once
// The dressing lists' cached listings in the toolkit's memory, forgotten
// after a dressing template was stored or removed, so the next list drawn
// reads the library again.
//
//   ui::habillage::reset_list_state(ui);
#include "gui/ui.h"

namespace ui::habillage {

// The entry ("lu_a_l_ouverture", "modeles_habillages").
void reset_list_state(gui::Ui& ui);

}  // namespace ui::habillage

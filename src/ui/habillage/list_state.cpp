#include "ui/habillage/list_state.h"

namespace ui::habillage {

void reset_list_state(gui::Ui& ui) { ui.memory().forget(gui::Id::of("lu_a_l_ouverture", "modeles_habillages")); }

}  // namespace ui::habillage

/*
 * Forgets three cached entries in the toolkit's memory, all filed under one shared salt.
 */
#include "ui/habillage/list_state.h"

namespace ui::habillage {

void reset_list_state(gui::Ui& ui) {
  for (const char* list : {"modeles_habillages", "modeles_habillages_atelier", "noms_habillages"})
    ui.memory().forget(gui::Id::of("lu_a_l_ouverture", list));
}

}  // namespace ui::habillage

/*
 * Drops two entries from the toolkit's memory, their ids differing only in the second part.
 */
#include "ui/elements/template_lists.h"

namespace ui {

void reset_style_template_lists(gui::Ui& ui) {
  ui.memory().forget(gui::Id::of("lu_a_l_ouverture", "modeles_styles"));
  ui.memory().forget(gui::Id::of("lu_a_l_ouverture", "modeles_styles_atelier"));
}

}  // namespace ui

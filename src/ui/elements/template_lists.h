#pragma once
// The template listings the panels keep in the toolkit's memory while they
// are on screen, forgotten after a template was stored or removed so the
// next panel drawn reads the library again.
//
//   ui::reset_style_template_lists(ui);
#include "gui/ui.h"

namespace ui {

// The entries ("lu_a_l_ouverture", "modeles_styles") and (…, "modeles_styles_atelier").
void reset_style_template_lists(gui::Ui& ui);

}  // namespace ui

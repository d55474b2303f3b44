/*
 * Draws nothing yet: the panel leaves the interface and state untouched.
 */
#include "ui/habillage/workshop.h"

namespace ui::habillage {

void workshop_panel(gui::Ui&, UiState&) {}

}  // namespace ui::habillage

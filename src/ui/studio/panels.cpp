#include "ui/studio/panels.h"

namespace ui::studio {

PanelReport left_panel(gui::Ui&, UiState&) { return {}; }
PanelReport right_panel(gui::Ui&, UiState&) { return {}; }
void style_column(gui::Ui&, UiState&) {}
bool viewport_overlay(gui::Ui&, const model::Edit&, bool own_camera, UiState&) { return own_camera; }

}  // namespace ui::studio

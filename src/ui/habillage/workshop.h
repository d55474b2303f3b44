#pragma once
// The dressing workshop's bottom panel, drawn inside the frame the main
// window lays out while the workshop is open. Empty so far.
#include "gui/ui.h"
#include "ui/state/ui_state.h"

namespace ui::habillage {

void workshop_panel(gui::Ui& ui, UiState& state);

}  // namespace ui::habillage

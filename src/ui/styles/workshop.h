#pragma once
// The bottom panel's content of the Live screen (the live panel) and of the
// styles workshop, drawn inside the frame the main window lays out. With
// neither workshop open it is the live panel; the workshop itself is empty
// so far.
#include "gui/ui.h"
#include "ui/panneau_live/panel.h"
#include "ui/state/ui_state.h"

namespace ui::styles {

void workshop(gui::Ui& ui, UiState& state, const panneau_live::Resources& live);

}  // namespace ui::styles

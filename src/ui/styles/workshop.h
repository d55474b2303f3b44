#pragma once
// The bottom panel's content of the Live screen (the live panel) and of the
// styles workshop, drawn inside the frame the main window lays out. Empty so
// far.
#include "gui/ui.h"
#include "ui/state/ui_state.h"

namespace ui::styles {

void workshop(gui::Ui& ui, UiState& state);

}  // namespace ui::styles

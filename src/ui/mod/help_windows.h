#pragma once
// The four help and information windows of the main window, drawn every
// frame after the main panels, each open while its flag of ui::UiState is
// raised: "Raccourcis clavier", "Diffuser vers OBS" (also opened once by
// TIRLUNE_AIDE=obs, the first time this step runs, and by the live panel's
// request), "À propos de kelvaro" and "Licences" (its "Licences…" button
// closes the about window and opens the notices in the same frame).
#include "gui/ui.h"
#include "ui/mod/setup.h"
#include "ui/state/ui_state.h"

namespace ui {

// `aide_read`: whether TIRLUNE_AIDE was read already (kept by the caller
// for the life of the process).
void help_windows(gui::Ui& ui, UiState& state, bool& aide_read, const EnvReader& env);

}  // namespace ui

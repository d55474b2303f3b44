#pragma once
// The window "Capturer une fenêtre" of the main window: while
// UiState::window_capture holds a listing of the open windows, it shows the
// names; a pick adds a scene capturing that window to the active playlist,
// at UiState::window_capture_at (clamped to its end) or at its end, and closes it, "Actualiser" lists again, "Annuler" closes it.
//
//   state.window_capture = ui::list_open_windows();                  // an opener
//   f.project_changed |= ui::window_capture_window(ui, state, project, ui::list_open_windows);
//
// There is no time-out: a listing that never ends keeps "Recherche des
// fenêtres ouvertes…" until the user refreshes or cancels.
#include <functional>
#include <memory>

#include "gui/ui.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

namespace ui {

// media::list_windows on a detached worker (none when no thread could be made).
std::shared_ptr<InputListing> list_open_windows();

// Step 18, every frame. `relist` starts the listing "Actualiser" asks for.
// Returns whether the project changed. A project without playlists gets
// nothing: the pick only closes the window.
bool window_capture_window(gui::Ui& ui, UiState& state, project::Project& project,
                           const std::function<std::shared_ptr<InputListing>()>& relist);

}  // namespace ui

#pragma once
// Start-of-frame work of the main window that follows the open project:
// for each project shown (a new `serial`) its favourites are taken over from
// the settings and mirrored, and the recent projects are read again; every
// frame the show state is worked out.
#include <cstdint>

#include "project/project.h"
#include "ui/state/ui_state.h"

namespace ui {

// When the project's serial differs from favourites_for: the settings'
// favourites "scn:", "fxs:" and "hab:" naming a scene, style or dressing of
// this project move into the project (settings saved once, under the
// settings lock), then the mirror keeps the global keys and receives the
// project's. True when the project was changed.
bool take_project_favourites(UiState& state, project::Project& project);

// When the serial differs from recent_projects_for: the recent projects
// whose file exists, read from the settings.
void read_recent_projects(UiState& state, const project::Project& project);

// The show runs while the output window is open, the stream's share is on,
// or a music file is playing.
bool show_running(bool output_window, bool obs_streaming, bool file_source, bool playing);

}  // namespace ui

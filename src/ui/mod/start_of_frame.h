#pragma once
// Start-of-frame work of the main window that follows the open project:
// for each project shown (a new `serial`) its favourites are taken over from
// the settings and mirrored, and the recent projects are read again; every
// frame the show state is worked out.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// When the serial differs from palettes_for: the project's palettes are
// published for the controls and the random scene maker.
void publish_palettes(UiState& state, const project::Project& project);

// The sound host's listing of input device names (none when it failed).
// It is a blocking round trip to the sound server, so it runs on a worker.
using InputLister = std::function<std::optional<std::vector<std::string>>()>;
// Starts a listing on a worker thread (false when no thread could be made).
using WorkerStarter = std::function<bool(std::function<void()>)>;

// Starts `list` on a worker through `start`: the job the frame polls, none
// when no thread could be made. A listing that throws ends as failed.
std::shared_ptr<InputListing> start_listing(const InputLister& list, const WorkerStarter& start);

// Step 2: takes a finished listing (its names become input_devices and
// first_input); while the list is empty and no listing runs, starts one,
// at most once a second of `now` (seconds).
void poll_input_devices(UiState& state, double now, const InputLister& list, const WorkerStarter& start);

// The show runs while the output window is open, the stream's share is on,
// or a music file is playing.
bool show_running(bool output_window, bool obs_streaming, bool file_source, bool playing);

}  // namespace ui

#pragma once
// The command step of the main window: the menu commands queued in
// UiState::actions this frame, carried out in order right after the top bar
// (a Quit first, as one close request), then the queue is emptied. Each
// command works out the scene it applies to just before it runs, so a
// command sees the effects of the ones queued before it (NextScene then
// ShowStudio opens the scene the jump asked for).
//
//   CommandTargets t{state, project, edit, overlay, live, midi, library, open_folder};
//   const CommandReport r = run_commands(t);   // r.close: ask to close the main window
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "audio/engine.h"
#include "gfx/display.h"
#include "live/live.h"
#include "record/record.h"
#include "midi/input.h"
#include "model/view.h"
#include "overlay/overlay.h"
#include "project/library.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

namespace ui {

struct CommandTargets {
  UiState& state;
  project::Project& project;
  const model::Edit& edit;
  overlay::Overlay& overlay;
  live::Live* live = nullptr;       // none: the live position is 0 and live commands do nothing
  midi::Midi* midi = nullptr;       // none: learn commands do nothing
  project::Library* library = nullptr;
  // Shows a folder in the file manager, not waited for (liens::open_folder
  // in the program; tests record the path).
  std::function<void(const std::filesystem::path&)> open_folder;
  audio::AudioEngine* audio = nullptr;   // none: sound commands do nothing
  record::Recorder* recorder = nullptr;  // none: the recording command does nothing
  gfx::Display* display = nullptr;       // none: the output window is not opened
};

struct CommandReport {
  bool close = false;            // one close request for the main window
  bool project_changed = false;  // the project resource was changed
};

// The scene the commands apply to: in the Live screen the id at the live
// position (the pending scene, else the one shown, 0 before the show
// started) of the active playlist; in the Studio the studio's scene.
std::optional<std::string> current_scene(const UiState& state, const project::Project& project,
                                         const model::Edit& edit, const live::Live* live);

// Carries out state.actions and empties it.
CommandReport run_commands(CommandTargets& t);

// Learn mode toggles shared by the menu and Ctrl+M / Ctrl+K: the mode
// becomes `mode`, or off when it already is; the chosen path is cleared.
void toggle_learn(midi::Midi& midi, midi::Learn mode);

}  // namespace ui

#pragma once
// The main window's confirmations: the playlist questions and removals
// after the name prompt (step 16), "Spectacle en cours" among the windows
// (step 18). Each is shown every frame while its request is in
// ui::UiState, and carried out by the main window once confirmed; a
// request whose target went away meanwhile is dropped without a window.
//
//   ConfirmTargets t{state, project, live, overlay, nullptr};
//   if (ui::deletion_confirmations(ui, t)) project_changed = true;
//   const ShowRunningAnswer a = ui::show_running_window(ui, t);
//   if (a.close) ctx.send(gfx::WindowCloseRequested{main_window});
#include <filesystem>
#include <string>

#include "gui/ui.h"
#include "live/live.h"
#include "overlay/overlay.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

namespace ui {

struct ConfirmTargets {
  UiState& state;
  project::Project& project;
  live::Live* live = nullptr;        // none: the live mode is left alone
  overlay::Overlay* overlay = nullptr;  // none: no dressing workshop to follow a removal
};

// The file's name without its last extension, for "Ouvrir le projet « {projet} » ?".
std::string project_stem(const std::filesystem::path& file);

// Carries out a confirmed playlist question. True when the project changed.
bool carry_out_playlist(const PlaylistConfirm& c, ConfirmTargets& t);

// The playlist question (and later the other removals) of this frame. True
// when the project changed.
bool deletion_confirmations(gui::Ui& ui, ConfirmTargets& t);

struct ShowRunningAnswer {
  bool project_changed = false;  // a confirmed open replaced the project
  bool close = false;            // a confirmed quit: close the main window
};

// "Spectacle en cours" while a project action is held back.
ShowRunningAnswer show_running_window(gui::Ui& ui, ConfirmTargets& t);

}  // namespace ui

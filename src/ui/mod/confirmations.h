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

// The removal questions of this frame, in this order: dressing, dressing
// template, playlist, style (removed at once when used nowhere), style
// template, scene template. True when the project changed. Template files
// are removed ignoring errors; a style template id outside the id grammar
// or a scene template folder outside the library removes nothing (logged).
bool deletion_confirmations(gui::Ui& ui, ConfirmTargets& t);

// Removes a style from the project: from the playlists' live styles and
// selections, the scenes, the bindings under "style/{id}/"; the styles
// workshop showing it stays open on no style.
void delete_style(project::Project& project, UiState& state, const std::string& id);

// Removes a dressing from the project, its playlists and the bindings under
// "hab/{id}/"; the workshop showing it shows the first one left, no layer selected.
void delete_habillage(project::Project& project, overlay::Overlay* workshop, const std::string& id);

struct ShowRunningAnswer {
  bool project_changed = false;  // a confirmed open replaced the project
  bool close = false;            // a confirmed quit: close the main window
};

// "Spectacle en cours" while a project action is held back.
ShowRunningAnswer show_running_window(gui::Ui& ui, ConfirmTargets& t);

}  // namespace ui

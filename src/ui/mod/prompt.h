#pragma once
// The main window's name prompt: while `UiState::name_prompt` holds one,
// its window is shown once a frame (after the panels, before the deletion
// questions); a validated name is carried out by its kind, Escape or
// "Annuler" drops it. At most one prompt: whoever opens one replaces the
// one open before, and the new one starts with its proposed name selected.
//
//   state.name_prompt = ui::NamePrompt{ui::prompt::RenameScene{"s1"}, "Ville"};
//   PromptTargets t{state, project, live, live_view, edit};
//   if (ui::name_prompt_window(ui, t)) project_changed = true;
#include <string>

#include "gui/ui.h"
#include "live/live.h"
#include "model/view.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

namespace ui {

struct PromptTargets {
  UiState& state;
  project::Project& project;
  live::Live* live = nullptr;                 // none: a new project leaves the live mode alone
  model::ModelState* live_view = nullptr;     // the Live screen's view (its shown name)
  model::Edit* studio = nullptr;              // the Studio's view
  gui::Ui* ui = nullptr;                      // none: no cached list to forget
};

// Whether the prompt's target is still there (a scene, style, dressing,
// playlist or layer removed meanwhile closes it without effect).
bool prompt_target_exists(const PromptKind& kind, const project::Project& project);

// Carries out a validated kind with its trimmed, non-empty name. True when
// the project resource changed (replaced or edited).
bool carry_out(const PromptKind& kind, const std::string& name, PromptTargets& t);

// Step 16's prompt: shows it, carries out a validation. True when the
// project changed.
bool name_prompt_window(gui::Ui& ui, PromptTargets& t);

}  // namespace ui

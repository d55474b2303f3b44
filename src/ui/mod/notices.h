#pragma once
// What the main window tells the user over the picture, and its undo:
//   - the notice queue window ("Attention", one notice per "OK", step 18);
//   - the removed-scene clean-up and the preview status message, then undo
//     and redo over historique::run_frame, then the short notice (step 20).
// Each is a plain function over the resources it changes, so tests drive
// them through the toolkit's harness without the whole interface.
//
//   ui::notice_queue(ui, state);                              // step 18
//   ui::clean_removed_scenes(project, state, studio);         // step 20
//   ui::preview_status(ui, shown, layout.picture);
//   ui::undo_and_redo(ui, {state, project, ...});
//   ui::short_notice(ui, state, layout.picture);   // after the live captions
#include <functional>
#include <optional>
#include <string>

#include "gui/ui.h"
#include "midi/input.h"
#include "model/view.h"
#include "overlay/overlay.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

namespace ui {

// The short notice lives this long from its last write, the last 0.4 s fading.
inline constexpr float kNoticeSeconds = 2.0f;
inline constexpr float kNoticeFade = 0.4f;

// Takes every text of project::NOTICES into pending_notices (in push order)
// and shows the first in the "Attention" window; its "OK" or Escape drops it.
void notice_queue(gui::Ui& ui, UiState& state);

// The Studio's scene when it is shown with no workshop (null otherwise).
struct StudioScene {
  model::Edit* edit = nullptr;
};
// Takes the project's removed-scene ids: their bindings ("scene/<id>/…")
// go, their thumbnails are deleted (a failure ignored), and the scene open
// in the Studio sends it back to Live with a notice. True when the project
// changed.
bool clean_removed_scenes(project::Project& project, UiState& state, StudioScene studio);

// The load error (untranslated) or the interrupted source of the shown
// scene, in red over the middle of the picture; none without either.
std::optional<std::string> status_message(const model::ModelState& shown);
void preview_status(gui::Ui& ui, const model::ModelState& shown, gui::Rect picture);

struct UndoTargets {
  UiState& state;
  project::Project& project;
  overlay::Overlay* overlay = nullptr;  // the dressing workshop's dressing
  midi::Midi* midi = nullptr;           // values written by controllers, scenes to reload
  bool studio_shown = false;
  bool studio_edits = false;      // the Studio's scene has unsaved object edits
  bool name_prompt_open = false;  // the name prompt holds the keys
  std::function<void()> save_studio_edits;
};
struct UndoReport {
  bool applied = false;  // an undo or redo changed the project
};
// The shortcuts (Ctrl+Shift+Z, Ctrl+Y, Ctrl+Z, consumed in that order) and
// the menu's requests, the frame's activity, then the history's driver;
// an undo or redo shows its notice and is followed up (palette forgotten and
// colours published by the driver, touched scenes reloaded now, effect
// selection cleared, card pictures asked again). `last_buttons`: whether a
// pointer button was down in the previous frame (a release is activity),
// kept by the caller.
UndoReport undo_and_redo(gui::Ui& ui, const UndoTargets& t, bool& last_buttons);

// Ages the short notice by dt (dropped past 2 s); undo_and_redo does it
// first in its frame.
void age_notice(UiState& state, float dt);
// Draws the short notice, unless a thumbnail capture is pending, centred 40
// points above the picture's bottom.
void short_notice(gui::Ui& ui, const UiState& state, gui::Rect picture);

}  // namespace ui

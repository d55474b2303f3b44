#pragma once
// The history's once-a-frame driver. The main window fills a `FrameInput`
// from its toolkit and its state and calls `run_frame` after the panels and
// the queued actions; the driver takes snapshots on its own schedule
// (every 0.5 s when idle, every frame for four frames after activity, every
// frame while a typed change waits or a new project arrived), records steps,
// carries out undo and redo, and says what the caller must follow up.
//
//   historique::FrameInput in{.dt = dt, .user_input = any_event, ...};
//   historique::FrameResult r = historique::run_frame(ui.history, project, in);
//   if (r.status) show(*r.status);
//   for (const auto& id : r.touched_scenes) rebuild(id);
#include <optional>
#include <string>
#include <vector>

#include "historique/apply.h"
#include "historique/history.h"
#include "project/project.h"

namespace historique {

struct FrameInput {
  float dt = 0.0f;                // the frame's duration, seconds
  bool user_input = false;        // input other than passive pointer events, or files dropped
  bool controllers_wrote = false; // MIDI controls or key bindings wrote values this frame
  bool pointer_held = false;      // a pointer button is held (a drag is under way)
  bool keyboard_focus = false;    // a widget holds the keyboard focus (a text field is edited)
  bool studio_shown = false;      // the studio is shown (camera moves count)
  bool undo = false;              // undo asked (shortcut or menu)
  bool redo = false;              // redo asked
  WorkshopSelection* workshop = nullptr;                  // the dressing workshop's selection
  std::optional<std::string>* selected_palette = nullptr; // the palette selected in the interface
};

struct FrameResult {
  std::optional<std::string> status;        // the text to show, while it lasts
  std::vector<std::string> touched_scenes;  // scenes an undo or redo rewrote: rebuild them now
  bool applied = false;                     // an undo or redo ran (thumbnails to reload)
  bool recorded = false;                    // a step was recorded or merged this frame
};

FrameResult run_frame(History& h, project::Project& p, const FrameInput& in);

}  // namespace historique

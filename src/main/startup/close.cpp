/*
 * Settles what each window close request of the frame leads to. close_requests hands the
 * recorder's and the interface's state to decide_close, a rule without side effects, and carries
 * out its answer. A close held for a recording leaves only a flag on the recorder;
 * quit_when_recorded ends the program in a later run, once quit_after is set, which neither system
 * does itself.
 */
#include "main/startup/close.h"

#include "gfx/display.h"
#include "gfx/events.h"

namespace startup {

CloseDecision decide_close(bool primary, record::RecState recorder, bool show_running, bool quit_confirmed) {
  if (!primary) return CloseDecision::Close;
  // Tested before the show, so with both running the recording wins and no quit confirmation is
  // asked for.
  if (recorder == record::RecState::Capturing || recorder == record::RecState::Finishing)
    return CloseDecision::HoldForRecording;
  if (show_running && !quit_confirmed) return CloseDecision::AskToQuit;
  return CloseDecision::Close;
}

void close_requests(ecs::SystemContext& ctx) {
  auto requests = ctx.read<gfx::WindowCloseRequested>();
  if (requests.empty()) return;
  auto m = ctx.res_mut<gfx::Display>();
  if (!m) return;
  gfx::Display& display = m.bypass_change_detection();
  for (const gfx::WindowCloseRequested& r : requests) {
    // A second request for a window closed earlier in this loop stops here.
    if (!display.has_window(r.window)) continue;
    const bool primary = r.window == display.main_window();
    const record::Recorder* rec = ctx.res<record::Recorder>();
    const ui::UiState* show = ctx.res<ui::UiState>();
    switch (decide_close(primary, rec ? rec->state : record::RecState::Idle, show && show->show_running,
                         show && show->quit_confirmed)) {
      // The pointer needs no check: without a recorder the state passed is Idle, which never gives
      // HoldForRecording.
      case CloseDecision::HoldForRecording: ctx.res_mut<record::Recorder>()->close_asked = true; break;
      case CloseDecision::AskToQuit: ctx.res_mut<ui::UiState>()->pending_project_action = ui::ProjectAction::quit(); break;
      case CloseDecision::Close:
        display.close_window(r.window);
        // The main window gone ends the program: the exit message lets this
        // frame's Last systems (pending edits saved) know it.
        if (primary) ctx.send(ecs::AppExit{0});
        break;
    }
  }
}

void quit_when_recorded(ecs::SystemContext& ctx) {
  const record::Recorder* rec = ctx.res<record::Recorder>();
  bool& sent = ctx.local<bool>();
  if (sent || !rec || !rec->quit_after || rec->state != record::RecState::Idle) return;
  sent = true;
  ctx.send(ecs::AppExit{0});
}

}  // namespace startup

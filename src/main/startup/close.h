#pragma once
// What a click on a window's close button does, and the quit after a
// recording stopped for quitting. The output window (and every secondary
// window) closes at once. The main window is held while a recording runs or
// is being written (the recorder gets a close request), and while a show is
// running until the quit is confirmed (the quit confirmation is asked for);
// otherwise it closes, which ends the program.
#include "ecs/app.h"
#include "record/record.h"
#include "ui/state/ui_state.h"

namespace startup {

// The recorder's `close_asked` is raised instead of closing; without a
// record::Recorder resource the recorder counts as idle.

// The show state comes from ui::UiState (show_running, quit_confirmed); a
// quit held back for the confirmation becomes its pending project action,
// replacing any other. Without the interface state no show counts as running.

enum class CloseDecision { Close, HoldForRecording, AskToQuit };
// The rule for one close request.
CloseDecision decide_close(bool primary, record::RecState recorder, bool show_running, bool quit_confirmed);

// The Update system "close_requests".
void close_requests(ecs::SystemContext& ctx);
// The Update system "quit_when_recorded": one exit message (success) once
// the quit-after-recording flag is set and the recorder is idle again.
void quit_when_recorded(ecs::SystemContext& ctx);

}  // namespace startup

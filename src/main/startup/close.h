#pragma once
// What a click on a window's close button does, and the quit after a
// recording stopped for quitting. The output window (and every secondary
// window) closes at once. The main window is held while a recording runs or
// is being written (the recorder gets a close request), and while a show is
// running until the quit is confirmed (the quit confirmation is asked for);
// otherwise it closes, which ends the program.
#include "ecs/app.h"
#include "record/record.h"

namespace startup {

// The recorder's `close_asked` is raised instead of closing; without a
// record::Recorder resource the recorder counts as idle.

// What close handling needs of the interface state (the same arrangement).
enum class Confirmation { None, OpenProject, NewProject, Quit };
struct ShowStatus {
  bool show_running = false;  // full-screen output, stream output or a music file playing
  bool quit_confirmed = false;
  Confirmation pending = Confirmation::None;
};

enum class CloseDecision { Close, HoldForRecording, AskToQuit };
// The rule for one close request.
CloseDecision decide_close(bool primary, record::RecState recorder, bool show_running, bool quit_confirmed);

// The Update system "close_requests".
void close_requests(ecs::SystemContext& ctx);
// The Update system "quit_when_recorded": one exit message (success) once
// the quit-after-recording flag is set and the recorder is idle again.
void quit_when_recorded(ecs::SystemContext& ctx);

}  // namespace startup

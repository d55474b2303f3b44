#pragma once
// The two windows of the main window that protect recordings, drawn every
// frame at step 18 in this order:
//  - "Enregistrement interrompu": while the recorder is idle, the first
//    interrupted recording of an earlier run is offered: "Récupérer" starts
//    its recovery on a thread of its own (the recorder finishes it like a
//    recording, then the next one is offered), "Supprimer" deletes its raw
//    files, "Plus tard" leaves every one on disk for the next start.
//  - "Enregistrement en cours": the main window was closed during a
//    recording (the recorder's close_asked) or while the file is written
//    (quit_after): stop and keep it, then quit; quit without it (abandoned
//    at once, raw files deleted); or cancel the closing.
//
//   if (ui::interrupted_recording_window(ui, recorder)) recorder_changed = true;
//   if (ui::quit_while_recording_window(ui, recorder, tap)) recorder_changed = true;
//
// The answer is whether the recorder was changed. Each second step
// ("Supprimer…", "Quitter sans le garder…") survives from frame to frame in
// the toolkit's widget memory.
#include "audio/tap.h"
#include "gui/ui.h"
#include "record/record.h"

namespace ui {

bool interrupted_recording_window(gui::Ui& ui, record::Recorder& recorder);
bool quit_while_recording_window(gui::Ui& ui, record::Recorder& recorder, audio::Tap* tap);

}  // namespace ui

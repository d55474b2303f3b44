#pragma once
// The window "Mise à jour disponible" of the main window (step 18, after
// the help windows, before the crash notice): opened by the top bar's
// update notice (UiState::update_open) while a newer version is offered.
// "Installer la mise à jour" starts the verified download; its progress
// shows while it runs, also after the window was closed and opened again;
// a verified installer's button opens its folder (nothing downloaded is run
// here), disabled while a recording, the output window or the stream is
// on. The close button and Escape close the window; "Plus tard" also
// dismisses the update (and the top-bar notice) for the run.
//
//   ui::update_window(ui, state, maj, busy, [](const auto& folder) { liens::open_folder(folder); });
#include "gui/ui.h"
#include "maj/maj.h"
#include "maj/window.h"
#include "ui/state/ui_state.h"

namespace ui {

// Whether the installer's button must wait: the recorder not idle, the
// output window open or the stream's share on.
bool update_busy(bool recorder_idle, bool output_window, bool stream_share);

void update_window(gui::Ui& ui, UiState& state, ::maj::Maj* maj, bool busy, const ::maj::FolderOpener& open_folder);

}  // namespace ui

/*
 * Shows the update dialog while a manifest is present and the window is open, then lets
 * window_step decide from the frame's clicks whether it stays open.
 */
#include "ui/mod/update_window.h"

#include "ui/dialogues/update.h"
#include "ui/elements/look.h"
#include "ui/mod/style.h"

namespace ui {

bool update_busy(bool recorder_idle, bool output_window, bool stream_share) {
  return !recorder_idle || output_window || stream_share;
}

void update_window(gui::Ui& ui, UiState& state, ::maj::Maj* m, bool busy, const ::maj::FolderOpener& open_folder) {
  if (!m || !m->manifest || !state.update_open) return;
  ::maj::Clicks clicks;
  bool open = true;
  const ::maj::Version& v = *m->manifest;
  modal_window(ui, "Mise à jour disponible", dialogues::Raise::Information, &open,
               [&] { ui::maj::update_dialog(ui, v.version, v.notes, m->download, busy, clicks); });
  // Escape is asked for only when neither the close button nor "later" has already ended the
  // window this frame.
  const bool escape = open && !clicks.later && elements::dialog_escape(ui);
  state.update_open = ::maj::window_step(*m, busy, clicks, open, escape, open_folder);
}

}  // namespace ui

/*
 * Draws two modal windows and turns the answer given in them into a call on the recorder. The
 * dialogue code only fills local flags; once the window has been drawn, at most one flag is acted
 * on, in a fixed order. The confirmation step has to outlast the frame, so it is read from widget
 * memory before drawing and written back after. The result tells the caller whether the recorder
 * was changed.
 */
#include "ui/mod/recordings_at_risk.h"

#include <optional>

#include "record/leftovers.h"
#include "record/update.h"
#include "ui/dialogues/recording.h"
#include "ui/mod/style.h"

namespace ui {

namespace {

gui::Id confirm_delete_id() { return gui::Id::of("ui::enregistrement::confirm_delete"); }
gui::Id confirm_quit_without_id() { return gui::Id::of("ui::enregistrement::confirm_quit_without"); }

}  // namespace

bool interrupted_recording_window(gui::Ui& ui, record::Recorder& rec) {
  const std::optional<std::filesystem::path> stem = record::offered(rec);
  if (!stem) return false;
  const std::string name = record::offered_date(*stem);
  bool confirm = ui.memory().get_or_insert_temp(confirm_delete_id(), false);
  bool confirmed = false, recover = false, later = false;
  modal_window(ui, "Enregistrement interrompu", dialogues::Raise::Question, nullptr,
               [&] { dialogues::interrupted_recording(ui, name, confirm, confirmed, recover, later); });
  // A confirmed deletion stores false, so the next recording offered starts again at the first
  // step.
  ui.memory().insert_temp(confirm_delete_id(), confirm && !confirmed);
  if (recover) {
    record::recover_offered(rec);
    return true;
  }
  if (confirmed) {
    record::delete_offered(rec);
    return true;
  }
  if (later) {
    record::later(rec);
    return true;
  }
  return false;
}

bool quit_while_recording_window(gui::Ui& ui, record::Recorder& rec, audio::Tap* tap) {
  bool changed = false;
  // The file is already being written: nothing to choose, the program ends
  // once it is.
  if (rec.close_asked && rec.state == record::RecState::Finishing) {
    // Turns the question into a wait: quit_after alone keeps the window up on the next frames, and
    // the dialogue receives it as `writing`.
    rec.close_asked = false;
    rec.quit_after = true;
    changed = true;
  }
  if (!rec.close_asked && !rec.quit_after) return changed;
  bool confirm = ui.memory().get_or_insert_temp(confirm_quit_without_id(), false);
  bool quit_without = false, keep = false, cancel = false;
  const bool writing = rec.quit_after;
  modal_window(ui, "Enregistrement en cours", dialogues::Raise::Question, nullptr,
               [&] { dialogues::quit_while_recording(ui, writing, confirm, quit_without, keep, cancel); });
  // Any of the three answers clears the second step, so a later closing starts from the first
  // question.
  ui.memory().insert_temp(confirm_quit_without_id(), confirm && !(keep || quit_without || cancel));
  if (keep) {
    record::close_keep(rec);
    return true;
  }
  if (quit_without) {
    record::close_discard(rec, tap);
    return true;
  }
  if (cancel) {
    record::close_cancel(rec);
    return true;
  }
  return changed;
}

}  // namespace ui

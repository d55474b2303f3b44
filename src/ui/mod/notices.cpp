/*
 * Tells the user what happened over the picture, and carries out undo and redo. Texts travel two
 * ways: queued ones wait in `s.pending_notices` for a modal window, while a short one sits in
 * `s.notice` and fades with `s.notice_age`. The scene clean-up and the undo step both post short
 * ones through `s.show_notice`. undo_and_redo ages the current notice before it may post its own,
 * so a fresh undo notice is not aged in the frame that made it; short_notice only draws.
 */
#include "ui/mod/notices.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include "gui/painter.h"
#include "historique/frame.h"
#include "i18n/i18n.h"
#include "project/notices.h"
#include "thumbs/paths.h"
#include "ui/dialogues/message.h"
#include "ui/elements/look.h"
#include "ui/elements/thumbnails.h"
#include "ui/mod/style.h"

namespace ui {

namespace {

namespace el = ui::elements;

}  // namespace

void notice_queue(gui::Ui& ui, UiState& s) {
  // The shared queue is drained even while a window is open, so later texts line up behind the one
  // being read.
  for (std::string& text : project::NOTICES.drain()) s.pending_notices.push_back(std::move(text));
  if (s.pending_notices.empty()) return;
  bool ok = false;
  modal_window(ui, "Attention", dialogues::Raise::Question, nullptr,
               [&] { dialogues::message(ui, s.pending_notices.front(), ok); });
  // The erase waits until modal_window has returned, because the body reads front() during the
  // call. At most one text goes per frame: with A and B queued, OK on A leaves B for the next
  // frame.
  if (ok) s.pending_notices.erase(s.pending_notices.begin());
}

bool clean_removed_scenes(project::Project& p, UiState& s, StudioScene studio) {
  // Swapping in an empty list means each removal is handled once, not again next frame.
  std::vector<std::string> removed = std::exchange(p.removed_scenes, {});
  bool changed = false;
  for (const std::string& id : removed) {
    // The closing slash keeps id "1" from matching the bindings of id "12".
    const std::string prefix = "scene/" + id + "/";
    const auto before = p.midi.size();
    std::erase_if(p.midi, [&](const auto& b) { return b.chemin.starts_with(prefix); });
    // Only a dropped binding marks the project modified; deleting a thumbnail or leaving the
    // Studio does not.
    if (p.midi.size() != before) {
      p.modified = true;
      changed = true;
    }
    // An id outside the id grammar has no thumbnail path: nothing outside
    // the project's thumbnail folder is ever deleted.
    if (const std::optional<std::string> key = thumbs::vignette_path(p.path, id)) {
      std::error_code ec;
      std::filesystem::remove(thumbs::thumb_path(*key), ec);
    }
    if (studio.edit && studio.edit->scene_id == id) {
      // The edits belong to a scene that is gone, so they must no longer count as waiting to be
      // saved.
      studio.edit->edited = false;
      s.studio_request = StudioRequest::go_live();
      s.show_notice(i18n::tr_args("La scène « {nom} » a été supprimée", {{"nom", studio.edit->name}}));
    }
  }
  return changed;
}

std::optional<std::string> status_message(const model::ModelState& shown) {
  // A failure wins when both flags are set.
  if (shown.failed) return shown.status;
  if (shown.interrupted) return std::string(i18n::tr("Source interrompue : nouvelle tentative…"));
  return std::nullopt;
}

void preview_status(gui::Ui& ui, const model::ModelState& shown, gui::Rect picture) {
  const std::optional<std::string> text = status_message(shown);
  if (!text) return;
  const gui::TextStyle style{gui::Family::Ui, 13.0f, el::kRed};
  const gui::Vec2 size = ui.text_size(style, *text);
  // The box starts at a fixed offset from the centre and grows right and down with the text: a
  // 312-point text gives a 340-point box, exactly centred across.
  const float x = picture.cx() - 170.0f, y = picture.cy() - 16.0f;
  const gui::Rect box{x, y, x + size.x + 28.0f, y + size.y + 16.0f};
  gui::Painter p = ui.painter(gui::Layer::Foreground);
  p.rect_filled(box, gui::Colour(0, 0, 0, 190), gui::Rounding::all(8.0f));
  p.text({x + 14.0f, y + 8.0f}, *text, style);
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.kind = "label";
    w.label = *text;
    w.rect = box;
    ui.record().widget(std::move(w));
  }
}

UndoReport undo_and_redo(gui::Ui& ui, const UndoTargets& t, bool& last_buttons) {
  UiState& s = t.state;
  gui::Input& in = ui.input();
  // 1. Shortcuts, Ctrl+Shift+Z first so that it is not read as Ctrl+Z.
  bool key_undo = false, key_redo = false;
  // While a text field or the name prompt has the keyboard, the keys are left unconsumed for it.
  if (!ui.wants_keyboard() && !t.name_prompt_open) {
    key_redo = in.consume_key(SDLK_z, gui::Mods::Ctrl | gui::Mods::Shift);
    if (!key_redo) key_redo = in.consume_key(SDLK_y, gui::Mods::Ctrl);
    key_undo = in.consume_key(SDLK_z, gui::Mods::Ctrl);
  }
  // 2. The Studio's unsaved object edits join the project before it moves.
  if ((key_undo || key_redo) && t.studio_shown && t.studio_edits && t.save_studio_edits) t.save_studio_edits();
  // 3. The menu's requests are taken this frame whatever happens to them.
  const bool undo = key_undo || s.undo_requested;
  const bool redo = key_redo || s.redo_requested;
  s.undo_requested = false;
  s.redo_requested = false;
  // 4. Values written by controllers and key bindings.
  bool written = false;
  // Reading also clears the flag, so one write is reported to the history in one frame only.
  if (t.midi) written = std::exchange(t.midi->changed, false);
  // 5. Activity: anything but passive pointer movement.
  const bool buttons = in.any_button_down();
  const gui::Vec2 wheel = in.wheel();
  const bool activity = !in.presses().empty() || !in.text().empty() || wheel.x != 0.0f || wheel.y != 0.0f ||
                        in.zoom() != 1.0f || !in.dropped_files().empty() || buttons != last_buttons;
  last_buttons = buttons;
  // 6. The notice ages.
  age_notice(s, ui.dt());

  historique::WorkshopSelection workshop;
  if (t.overlay) workshop.dressing = t.overlay->habillage;
  historique::FrameInput fi;
  fi.dt = ui.dt();
  fi.user_input = activity;
  fi.controllers_wrote = written;
  fi.pointer_held = buttons;
  fi.keyboard_focus = ui.wants_keyboard();
  fi.studio_shown = t.studio_shown;
  fi.undo = undo;
  fi.redo = redo;
  fi.workshop = t.overlay ? &workshop : nullptr;
  fi.selected_palette = &s.edited_palette;
  historique::FrameResult r = historique::run_frame(s.history, t.project, fi);
  UndoReport out;
  // Everything below is the follow-up to an applied step; on ordinary frames the effect selection
  // and the thumbnails stay untouched.
  if (!r.applied) return out;
  out.applied = true;
  if (t.overlay) t.overlay->habillage = workshop.dressing;
  if (r.status) {
    s.show_notice(std::move(*r.status));
  }
  if (t.midi)
    for (const std::string& id : r.touched_scenes) t.midi->rebuilds[id] = 0.0f;
  s.selected_effect.reset();
  el::reload_thumbnails(s);
  return out;
}

void age_notice(UiState& s, float dt) {
  if (!s.notice) return;
  // A NaN added here would make the age fail the limit test for good, and the notice would never
  // leave.
  if (std::isfinite(dt) && dt > 0.0f) s.notice_age += dt;
  if (s.notice_age > kNoticeSeconds) {
    s.notice.reset();
    s.notice_age = 0.0f;
  }
}

void short_notice(gui::Ui& ui, const UiState& s, gui::Rect picture) {
  if (!s.notice || CAPTURE_PENDING.load()) return;
  // Full strength holds until 1.6 s; at 1.8 s the fade is 0.2 / 0.4 = 0.5.
  const float fade = std::clamp((kNoticeSeconds - s.notice_age) / kNoticeFade, 0.0f, 1.0f);
  const gui::TextStyle style{gui::Family::Ui, 13.0f, el::kText.scaled(fade)};
  const gui::Vec2 size = ui.text_size(style, *s.notice);
  const float cx = picture.cx(), cy = picture.y1 - 40.0f;
  const float w = size.x + 28.0f, h = size.y + 14.0f;
  const gui::Rect box{cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f};
  gui::Painter p = ui.painter(gui::Layer::Foreground);
  p.rect_filled(box, gui::Colour(18, 18, 20).scaled(0.92f * fade), gui::Rounding::all(8.0f));
  p.rect_stroke(box, gui::Stroke{1.0f, gui::Colour(52, 52, 58).scaled(fade)}, gui::Rounding::all(8.0f));
  p.text({cx - size.x * 0.5f, cy - size.y * 0.5f}, *s.notice, style);
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.kind = "label";
    w.label = *s.notice;
    w.rect = box;
    ui.record().widget(std::move(w));
  }
}

}  // namespace ui

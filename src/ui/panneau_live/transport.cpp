/*
 * Draws the transport controls of the timeline, the two questions that belong to it and the
 * picture shown during the analysis. The play and stop buttons act by storing into the transport's
 * playing and seek values. The restore button changes no marker itself: it sets a flag in the ui
 * memory, and strip_questions, which has to run on each frame, shows the question while the flag
 * is there and resets the markers on a yes. The playlist question starts from the wave's
 * pending_playlist instead and only leaves an answer in the wave.
 */
#include "ui/panneau_live/transport.h"

#include <algorithm>
#include <cmath>

#include "audio/transport.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "project/style_ops.h"
#include "ui/dialogues/button_row.h"
#include "ui/dialogues/live_questions.h"
#include "ui/elements/look.h"
#include "ui/panneau_live/panel.h"
#include "wave/wave.h"

namespace ui::panneau_live {

namespace {

namespace el = ui::elements;
namespace dl = ui::dialogues;

// Side of the square that takes the clicks; the disc drawn in it is 26 wide, so the reach goes
// slightly past the drawing.
constexpr float kButton = 28.0f;

gui::Rect around(gui::Point c, float size) {
  return {c.x - size * 0.5f, c.y - size * 0.5f, c.x + size * 0.5f, c.y + size * 0.5f};
}

// The round light button of play/pause and stop; its response.
gui::Response disc(gui::Ui& ui, gui::Point c, const char* id) {
  const gui::Response r = ui.interact(around(c, kButton), gui::Id::of("panneau_live", id), gui::Sense::Click);
  ui.painter().circle_filled(c, 13.0f, r.hovered ? el::kWhite : el::kText);
  return r;
}

}  // namespace

void strip_tooltip(gui::Ui& ui, const gui::Response& strip, const std::string& text) {
  if (text.empty() || !strip.hovered) return;
  gui::tooltip(ui, [&] { gui::label(ui, text, gui::TextStyle{gui::Family::Ui, 12.5f, el::kText}); });
}

void play_button(gui::Ui& ui, gui::Point c, audio::Transport& t) {
  const gui::Response r = disc(ui, c, "lecture");
  // Read once, so that the icon, the tooltip and the value stored on a click agree even if playing
  // changes meanwhile.
  const bool playing = t.playing.load();
  gui::Painter p = ui.painter();
  if (playing) {
    for (float dx : {-3.0f, 3.0f})
      p.rect_filled({c.x + dx - 1.4f, c.y - 5.0f, c.x + dx + 1.4f, c.y + 5.0f}, el::kInk, gui::Rounding::all(1.0f));
  } else {
    // Runs from 3 points left to 6 points right of c, which puts the triangle's centre of gravity,
    // not its box, on the middle of the disc.
    p.triangle_filled({c.x - 3.0f, c.y - 5.5f}, {c.x + 6.0f, c.y}, {c.x - 3.0f, c.y + 5.5f}, el::kInk);
  }
  if (r.hovered) strip_tooltip(ui, r, std::string(i18n::tr(playing ? "Pause (Espace)" : "Lecture (Espace)")));
  if (r.clicked) t.playing.store(!playing);
}

void stop_button(gui::Ui& ui, gui::Point c, audio::Transport& t, const wave::Wave& w) {
  const gui::Response r = disc(ui, c, "stop");
  ui.painter().rect_filled({c.x - 4.5f, c.y - 4.5f, c.x + 4.5f, c.y + 4.5f}, el::kInk, gui::Rounding::all(2.0f));
  const std::optional<wave::Range>& loop = w.loop_region;
  if (r.hovered)
    strip_tooltip(ui, r,
                  std::string(i18n::tr(loop ? "Stop : retour au début de la boucle" : "Stop : retour au début du morceau")));
  if (!r.clicked) return;
  t.playing.store(false);
  // No loop, or a start that is not finite, means 0, and a negative start is raised to 0. A loop
  // from 42.5 s seeks to 42.5.
  double to = 0.0;
  if (loop && std::isfinite(loop->start)) to = std::max(0.0, static_cast<double>(loop->start));
  t.seek.store(to);
}

void restore_button(gui::Ui& ui, gui::Point c, bool enabled) {
  // Disabled, it still senses hovering, so that the tooltip can tell why it does nothing.
  const gui::Response r =
      ui.interact(around(c, kButton), gui::Id::of("panneau_live", "retablir"), enabled ? gui::Sense::Click : gui::Sense::Hover);
  gui::Painter p = ui.painter();
  if (enabled && r.hovered) p.circle_filled(c, 14.0f, el::kVeil14);
  const std::string glyph = gui::icon_text(ui.fonts().icon_table().code("refresh-cw"));
  p.text_centred({c.x, c.y + 1.8f}, glyph, gui::TextStyle{gui::Family::Ui, 15.0f, enabled ? el::kText : el::kOutline});
  if (ui.record().enabled()) {
    gui::WidgetRecord rec;
    rec.id = r.id.value;
    rec.kind = "button";
    rec.label = "retablir";
    rec.rect = r.rect;
    rec.hovered = r.hovered;
    rec.enabled = enabled;
    ui.record().widget(std::move(rec));
  }
  if (r.hovered)
    strip_tooltip(ui, r,
                  std::string(i18n::tr(enabled ? "Rétablir les ruptures détectées"
                                               : "Rétablir les ruptures détectées : aucune retouche sur ce morceau")));
  if (enabled && r.clicked) ui.memory().insert_temp(restore_flag_id(), true);
}

void strip_questions(gui::Ui& ui, wave::Wave& w, project::Project& project) {
  if (ui.memory().get<bool>(restore_flag_id())) {
    // Both stay false while the question is unanswered; the flag then survives and the dialog is
    // drawn again on the next frame.
    bool confirm = false, cancel = false;
    dl::dialog_frame(ui, i18n::tr("Rétablir les ruptures détectées"), dl::Raise::Question,
                     [&] { dl::restore_ruptures(ui, confirm, cancel); });
    if (confirm) wave::reset_markers(w, project);
    if (confirm || cancel) ui.memory().remove<bool>(restore_flag_id());
  }
  if (w.pending_playlist) {
    const project::PlaylistDef* active = project::active_playlist(project);
    const std::string name = active ? active->name : std::string();
    bool yes = false, no = false;
    dl::dialog_frame(ui, i18n::tr("Changer de playlist"), dl::Raise::Question,
                     [&] { dl::change_playlist(ui, name, yes, no); });
    // Until one of the two is chosen playlist_answer is left as it was. pending_playlist is not
    // cleared here.
    if (yes) w.playlist_answer = true;
    else if (no) w.playlist_answer = false;
  }
}

void waiting_animation(gui::Ui& ui, gui::Rect w) {
  gui::Painter p = ui.painter();
  const float t = static_cast<float>(ui.time());
  const float centre = w.cy();
  const float width = std::max(w.width(), 1.0f);
  constexpr gui::Colour kLine{67, 66, 70, 128};
  for (float x = w.x0 + 1.0f; x < w.x1; x += 4.0f) {
    const float u = (x - w.x0) / width;
    // a runs from 0 to 0.55 and the factor made from b from 0.2 to 1, so h stays between 24 x 0.15
    // = 3.6 and 24 x 0.7 = 16.8 points.
    const float a = (0.5f + 0.5f * std::sin(18.0f * u - 4.0f * t)) * 0.55f;
    const float b = std::sin(1.3f * t + 7.0f * u);
    const float h = 24.0f * (a * (0.4f * b + 0.6f) + 0.15f);
    p.line({x, centre - h}, {x, centre + h}, gui::Stroke{1.5f, kLine});
  }
  const gui::TextStyle style{gui::Family::Ui, 12.5f, el::kText};
  const std::string_view text = i18n::tr("Analyse du morceau…");
  const gui::Vec2 s = ui.text_size(style, text);
  const gui::Rect pill{w.cx() - s.x * 0.5f - 10.0f, centre - s.y * 0.5f - 4.0f, w.cx() + s.x * 0.5f + 10.0f,
                       centre + s.y * 0.5f + 4.0f};
  // Drawn after the lines, so that it dims them behind the text.
  p.rect_filled(pill, gui::Colour(9, 9, 10, 217), gui::Rounding::all(6.0f));
  p.text_centred({w.cx(), centre}, text, style);
}

}  // namespace ui::panneau_live

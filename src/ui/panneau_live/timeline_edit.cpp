/*
 * Turns pointer and key input on the timeline into edits of the loop and the section breaks.
 * drag_start notes in the ui memory what the press took hold of, a loop edge or a break;
 * drag_loop_edge and drag_break pick that note up on this and later calls and drop it on release,
 * so drag_start comes first in a call. Loop edits go straight into the wave's loop_region, whereas
 * a dragged break is written only on release and the secondary button changes the song's markers
 * entry.
 */
#include "ui/panneau_live/timeline_edit.h"

#include <algorithm>
#include <cmath>

#include "audio/transport.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/elements/look.h"

namespace ui::panneau_live {

namespace {

namespace el = ui::elements;

constexpr float kHold = 8.0f;     // taking and snapping, points
constexpr float kRemove = 6.0f;   // the secondary button's reach on a break
constexpr float kMinLoop = 0.5f;  // seconds
constexpr float kSame = 0.05f;    // an added break is this one

// Under this key the ui memory holds the held break's original time as a float; under edge_id it
// holds a bool, true for the loop's start and false for its end.
gui::Id break_id() { return gui::Id::of("panneau_live", "rupture_tenue"); }
gui::Id edge_id() { return gui::Id::of("panneau_live", "bord_boucle"); }

// The break nearest to x among those closer than kHold points (the earlier on a tie).
std::optional<float> break_near(const TimelineFrame& f, const std::vector<float>& breaks, float x) {
  std::optional<float> best;
  float dist = kHold;
  for (float b : breaks) {
    // Measured on screen, so the reach in seconds follows the zoom: on a band 800 points wide, 8
    // points are 1 s over a 100 s span and 0.1 s over 10 s.
    const float d = std::fabs(f.x(b) - x);
    if (d < dist) {
      dist = d;
      best = b;
    }
  }
  return best;
}

// The nearer loop end closer than kHold points to x (the start on a tie).
std::optional<float> loop_end_near(const TimelineFrame& f, const std::optional<wave::Range>& loop, float x) {
  if (!loop) return std::nullopt;
  const float da = std::fabs(f.x(loop->start) - x), db = std::fabs(f.x(loop->end) - x);
  if (da < kHold && da <= db) return loop->start;
  if (db < kHold) return loop->end;
  return std::nullopt;
}

// The handle boxes (10 x 16, grown by 3): which edge a point is on.
std::optional<bool> handle_at(const TimelineFrame& f, const std::optional<wave::Range>& loop, gui::Vec2 p) {
  if (!loop || !(p.y >= f.W.y0 - 3.0f && p.y <= f.W.y0 + 19.0f)) return std::nullopt;
  const float xa = f.x(loop->start), xb = f.x(loop->end);
  // The start's box lies to the right of its edge and the end's box to the left, both inside the
  // loop. On a loop so short that they overlap, the start is taken.
  if (p.x >= xa - 3.0f && p.x <= xa + 13.0f) return true;
  if (p.x >= xb - 13.0f && p.x <= xb + 3.0f) return false;
  return std::nullopt;
}

}  // namespace

std::optional<float> held_break(gui::Ui& ui) {
  const float* v = ui.memory().get<float>(break_id());
  return v ? std::optional<float>(*v) : std::nullopt;
}

void drag_start(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl) {
  if (!tl.sense.drag_started) return;
  // Where the button went down, not where the pointer is now: it may have left the target by the
  // time the drag is recognised.
  const std::optional<gui::Vec2> origin = ui.input().press_origin(0);
  if (!origin) return;
  if (const std::optional<bool> edge = handle_at(f, tl.w.loop_region, *origin)) {
    ui.memory().insert_temp(edge_id(), *edge);
    return;
  }
  if (const std::optional<float> b = break_near(f, tl.w.ruptures, origin->x)) ui.memory().insert_temp(break_id(), *b);
}

bool drag_loop_edge(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl) {
  const bool* edge = ui.memory().get<bool>(edge_id());
  if (!edge) return false;
  const bool start_edge = *edge;
  std::optional<wave::Range>& loop = tl.w.loop_region;
  if (loop && (tl.sense.dragging || tl.sense.drag_started || tl.sense.drag_stopped)) {
    const float x = ui.input().pointer().x;
    const float p = break_near(f, tl.w.ruptures, x).value_or(std::clamp(f.time(x), 0.0f, f.D));
    // An edge stops 0.5 s before the other one: with the end at 10 s, a pointer at 9.8 s gives a
    // start of 9.5 s. The bound to the song is applied last and so wins over the minimum length.
    if (start_edge)
      loop->start = std::max(0.0f, std::min(p, loop->end - kMinLoop));
    else
      loop->end = std::min(f.D, std::max(p, loop->start + kMinLoop));
  }
  // The button test also ends the hold when no drag_stopped arrives, so an edge cannot stay stuck
  // to the pointer.
  if (tl.sense.drag_stopped || !ui.input().any_button_down()) ui.memory().remove<bool>(edge_id());
  return true;
}

bool drag_break(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl, std::string& tooltip) {
  const std::optional<float> from = held_break(ui);
  if (!from) return false;
  const float x = ui.input().pointer().x;
  if (tl.sense.drag_stopped || !ui.input().any_button_down()) {
    ui.memory().remove<float>(break_id());
    const std::optional<float> end = loop_end_near(f, tl.w.loop_region, x);
    const float q = end.value_or(std::clamp(f.time(x), 0.0f, f.D));
    wave::move_rupture(tl.w, tl.project, *from, q, end.has_value());
    return true;
  }
  const std::optional<float> end = loop_end_near(f, tl.w.loop_region, x);
  const float q = end.value_or(std::clamp(f.time(std::clamp(x, f.W.x0, f.W.x1)), 0.0f, f.D));
  // Only a preview: the break keeps its old time in the wave until the release.
  ui.painter().line({f.x(q), f.top}, {f.x(q), f.bottom}, gui::Stroke{1.5f, kBreak});
  tooltip = i18n::tr_args("déplacer la rupture : {de} → {vers}", {{"de", time_text(*from)}, {"vers", time_text(q)}});
  return true;
}

void band_edits(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl, std::string& tooltip) {
  if (!tl.sense.hovered) return;
  const gui::Vec2 p = ui.input().pointer();
  if (handle_at(f, tl.w.loop_region, p)) {
    ui.set_cursor_shape(gui::Cursor::ResizeHorizontal);
    tooltip = i18n::tr("glisser : début ou fin du passage en boucle · Échap : plus de boucle");
  }
  if (!tl.sense.secondary_clicked) return;
  if (!wave::shared_analysis(*tl.w.analysis, tl.w.song)) return;
  const float tp = std::clamp(f.time(p.x), 0.0f, f.D);
  const float reach = kRemove / f.W.width() * f.span;
  const auto hit = std::find_if(tl.w.ruptures.begin(), tl.w.ruptures.end(), [&](float b) { return std::fabs(b - tp) < reach; });
  wave::Morceau& entry = wave::markers_entry(tl.w, tl.project);
  if (hit != tl.w.ruptures.end()) {
    const float b = *hit;
    const auto added = std::find_if(entry.ajouts.begin(), entry.ajouts.end(), [&](float a) { return std::fabs(a - b) < kSame; });
    if (added != entry.ajouts.end())
      entry.ajouts.erase(added);
    else
      entry.retraits.push_back(b);
    // Triggers belonging to the break go with it: for a break at 60 s, one at 60.2 s is dropped
    // and one at 60.4 s stays.
    std::erase_if(entry.declencheurs, [&](const wave::Declencheur& d) { return std::fabs(d.t - b) < kOnBreak; });
  } else {
    entry.ajouts.push_back(wave::snap_to_onset(tl.analysis.onset, tp));
  }
}

void loop_remove_button(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl) {
  std::optional<wave::Range>& loop = tl.w.loop_region;
  if (!loop) return;
  const float xb = f.x(loop->end);
  // Shown only while the loop's end is in view and more than 40 points of the loop are visible.
  // The tests are negated so that a NaN position hides the button too.
  if (!(xb <= f.W.x1 + 1.0f) || !(xb - std::max(f.x(loop->start), f.W.x0) > 40.0f)) return;
  const gui::Rect r{xb - 18.0f, tl.strip.y0 + 6.0f, xb, tl.strip.y0 + 21.0f};
  const gui::Response b = ui.interact(r, gui::Id::of("panneau_live", "sans_boucle"), gui::Sense::Click, true);
  gui::Painter p = ui.painter();
  p.rect_filled(r, b.hovered ? gui::Colour(255, 255, 255) : el::kAccent, gui::Rounding{0.0f, 2.0f, 4.0f, 0.0f});
  p.text_centred({r.cx(), r.cy() + 1.2f}, gui::icon_text(ui.fonts().icon_table().code("x")),
                 gui::TextStyle{gui::Family::Ui, 10.0f, el::kInk});
  if (ui.record().enabled()) {
    gui::WidgetRecord w;
    w.id = b.id.value;
    w.kind = "button";
    w.label = "sans_boucle";
    w.rect = r;
    ui.record().widget(std::move(w));
  }
  if (b.hovered)
    gui::tooltip(ui, [&] { gui::label(ui, i18n::tr("Supprimer la boucle (Échap)"), gui::TextStyle{gui::Family::Ui, 12.5f, el::kText}); });
  if (b.clicked) loop.reset();
}

void loop_keys(gui::Ui& ui, const TimelineFrame& f, const Timeline& tl) {
  if (ui.wants_keyboard()) return;
  std::optional<wave::Range>& loop = tl.w.loop_region;
  const gui::Input& in = ui.input();
  bool i_key = false, o_key = false;
  for (const gui::KeyPress& k : in.presses()) {
    if (k.consumed) continue;
    i_key |= k.key == SDLK_i;
    o_key |= k.key == SDLK_o;
  }
  if (i_key) {
    // An end at most 0.5 s after the playhead is given up for the song's end: with the playhead at
    // 30 s, a loop of 10 to 20 s becomes 30 s to the end, and one of 10 to 60 s becomes 30 to 60
    // s.
    const float e = loop && loop->end > f.t + kMinLoop ? loop->end : f.D;
    loop = wave::Range{std::max(0.0f, std::min(f.t, e - kMinLoop)), e};
  }
  if (o_key) {
    const float s = loop && loop->start < f.t - kMinLoop ? loop->start : 0.0f;
    loop = wave::Range{s, std::min(f.D, std::max(f.t, s + kMinLoop))};
  }
  // escape_back is asked only while there is a loop to remove.
  if (loop && el::escape_back(ui)) loop.reset();
}

}  // namespace ui::panneau_live

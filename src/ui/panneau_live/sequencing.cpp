/*
 * Draws the controls that start, stop and tune the automatic change of scenes, and writes the
 * choices straight into the live state. sequencing_block holds the everyday controls and
 * advanced_settings a folding block of finer ones; both return true when they changed something,
 * so the caller can react. The choice functions supply a small drawing object to a shared row of
 * tiles, while the advanced rows go through thin helpers that set a path before they draw their
 * widget. The status functions only read the live state and turn it into a word and a colour.
 */
#include "ui/panneau_live/sequencing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "live/detector.h"
#include "live/live.h"
#include "ui/apprentissage/widgets.h"
#include "ui/dialogues/button_row.h"
#include "ui/elements/look.h"
#include "ui/panneau_live/parts.h"
#include "wave/wave.h"

namespace ui::panneau_live {

namespace {

namespace el = ui::elements;
namespace ap = ui::apprentissage;

// The position is the stored reactivity value, 0 to 2, so the order must not change. The texts are
// translation keys and go through i18n::tr where they are shown.
constexpr std::array<const char*, 3> kReactivity{"Douce", "Normale", "Intense"};

// A number rounded to a whole one, as text: 127.6 gives "128". NaN and infinity give "0", and the
// clamp to a thousand million either way keeps the text well within the 32 bytes.
std::string whole(float v) {
  const double d = std::isfinite(v) ? std::clamp(static_cast<double>(v), -1e9, 1e9) : 0.0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", d);
  return buf;
}

// The tile's contents colour: accent when selected, light text otherwise.
gui::Colour ink(bool selected) { return selected ? el::kAccent : el::kText; }

// A row of tiles drawn through learnable_choice, the whole row marked under `path`.
template <typename Draw>
std::optional<int> tiles(gui::Ui& ui, const char* path, float spacing, int count, float width, float height,
                         const Draw& draw) {
  // `draw` must offer selected(i), label(i) and contents(i, rect, selected). The contents are
  // drawn after learnable_choice because they need its rectangle and must lie over the tile.
  std::optional<int> clicked;
  const gui::Vec2 at = ui.cursor();
  ui.row(height, false, [&] {
    ui.with_spacing({spacing, ui.style().item_spacing.y}, [&] {
      for (int i = 0; i < count; ++i) {
        ap::set_current_str("");
        const bool selected = draw.selected(i);
        const gui::Response resp = ap::learnable_choice(ui, width, height, selected);
        draw.contents(i, resp.rect, selected);
        record_widget(ui, resp, draw.label(i), "choice");
        if (resp.clicked) clicked = i;
      }
    });
  });
  // The marked width counts the gaps only between tiles: three tiles of 121 with a spacing of 8
  // give 3 * 121 + 2 * 8 = 379. A null path leaves the row unmarked.
  const float w = static_cast<float>(count) * width + static_cast<float>(std::max(count - 1, 0)) * spacing;
  if (path) ap::mark(ui, {at.x, at.y, at.x + w, at.y + height}, path);
  return clicked;
}

// The wave pictogram: 81 points, `periods` periods, `height` peak to peak,
// the last one modulated along its length.
void wave_picture(gui::Painter& p, gui::Point centre, float width, int periods, float height, bool modulated,
                  gui::Colour c) {
  std::array<gui::Point, 81> pts;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    // The 81 points make 80 equal steps, so t runs from 0 to 1 inclusive and the curve reaches
    // both ends of its width. Five periods still get 16 steps each.
    const float t = static_cast<float>(i) / 80.0f;
    float a = 0.5f * height;
    // The factor swings between 0.55 and 1 in three humps along the width. With a height of 20,
    // the amplitude goes from 5.5 to 10.
    if (modulated) a *= 0.55f + 0.45f * std::fabs(std::sin(3.0f * std::numbers::pi_v<float> * t));
    pts[i] = {centre.x - 0.5f * width + t * width,
              centre.y - a * std::sin(2.0f * std::numbers::pi_v<float> * static_cast<float>(periods) * t)};
  }
  p.polyline(pts, gui::Stroke{1.5f, c});
}

// The start/stop button: red with a white disc and a red square while running,
// orange with a dark disc and a play triangle while stopped.
gui::Response start_stop(gui::Ui& ui, bool running) {
  // The button only draws itself and reports its response; sequencing_block does the toggling. The
  // fixed id doesn't depend on the label, which changes between the two states.
  const gui::Id id = gui::Id::of("panneau_live", "enchainement");
  const gui::Rect r = ui.allocate({std::fmax(ui.available().x, 1.0f), 50.0f}, id);
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  gui::Colour fill = running ? el::kRed : el::kAccent;
  if (resp.hovered) fill = gui::brightened(fill);
  gui::Painter p = ui.painter();
  p.rect_filled(r, fill, gui::Rounding::all(9.0f));
  const std::string_view label = running ? i18n::tr("Arrêter l'enchaînement") : i18n::tr("Lancer l'enchaînement");
  const gui::TextStyle text{gui::Family::Semi, 16.0f, running ? gui::Colour(255, 255, 255) : el::kInk};
  const gui::Vec2 ts = ui.text_size(text, label);
  // Disc and label are centred as one block: 28 for the disc, 12 of gap, then the text. A label
  // 160 wide makes a block of 200 that starts 100 left of the centre.
  const float x0 = r.cx() - (ts.x + 40.0f) * 0.5f;
  const gui::Point c{x0 + 14.0f, r.cy()};
  if (running) {
    p.circle_filled(c, 14.0f, gui::Colour(255, 255, 255));
    p.rect_filled({c.x - 4.5f, c.y - 4.5f, c.x + 4.5f, c.y + 4.5f}, el::kRed, gui::Rounding::all(2.0f));
  } else {
    p.circle_filled(c, 14.0f, el::kInk);
    // The tip reaches further right than the base reaches left, which puts the triangle's centre
    // of mass almost on the disc's centre.
    const gui::Point tri[3] = {{c.x - 3.5f, c.y - 6.0f}, {c.x + 6.5f, c.y}, {c.x - 3.5f, c.y + 6.0f}};
    p.convex_filled(tri, el::kAccent);
  }
  p.text({x0 + 40.0f, r.cy() - ts.y * 0.5f}, label, text);
  record_widget(ui, resp, label);
  return resp;
}

// The reactivity's confirmation under its row.
bool reactivity_question(gui::Ui& ui, wave::Wave& w) {
  // Draws nothing unless the wave holds a request. It returns true only in the frame where one of
  // the two buttons was pressed.
  if (!w.reactivity_request) return false;
  // The cap at 2 keeps the index inside kReactivity whatever number was requested.
  const std::uint8_t r = std::min<std::uint8_t>(*w.reactivity_request, 2);
  bool change = false, cancel = false;
  el::framed(ui, gui::Id::of("panneau_live", "question_reactivite"), {8.0f, 8.0f, 8.0f, 8.0f}, gui::Colour(18, 18, 20),
             gui::Stroke{1.0f, el::kAccent}, 12.0f, [&] {
               gui::label(ui, i18n::tr_args("Passer en « {reactivite} » ?", {{"reactivite", std::string(i18n::tr(kReactivity[r]))}}),
                          {gui::Family::Ui, 13.0f, el::kText}, true);
               el::hint(ui, i18n::tr("Les ruptures du morceau seront choisies à nouveau : vos ajouts, retraits et choix de "
                                     "scène et de style sur ce morceau seront supprimés."));
               ui.space(4.0f);
               ui::dialogues::button_row(ui, ui::dialogues::Row::Reactivity, {&change, &cancel});
             });
  if (!change && !cancel) return false;
  // True stands for the change and false for cancelling, so the answer is written in both cases.
  // The request itself is not cleared here.
  w.reactivity_answer = change;
  return true;
}

// A choice row of the advanced block: the index clicked within its labels sets the value.
template <typename T>
bool choice_row(gui::Ui& ui, const char* path, std::initializer_list<const char*> labels, T& value) {
  // The labels must stand in the order of the stored values, because the clicked index is cast
  // straight to T. The translated strings are built for each draw.
  std::vector<std::string> shown;
  for (const char* l : labels) shown.emplace_back(i18n::tr(l));
  ap::set_current_str(path);
  const std::optional<std::size_t> i =
      ap::learnable_row(ui, path, shown, static_cast<std::size_t>(value), static_cast<unsigned>(shown.size()));
  // Clicking the choice already held counts as no change, and an index beyond the labels is
  // ignored.
  if (!i || *i >= shown.size() || static_cast<std::size_t>(value) == *i) return false;
  value = static_cast<T>(*i);
  return true;
}

// The path is set as current just before the widget is drawn, as the other helpers do. Returns
// what the widget returns.
bool switch_at(gui::Ui& ui, const char* path, const char* label, bool& value) {
  ap::set_current_str(path);
  return ap::learnable_switch(ui, i18n::tr(label), std::nullopt, value);
}

// `lo` and `hi` bound the slider in the setting's own unit, and `decimals` is handed to the slider
// unchanged.
bool slider_at(gui::Ui& ui, const char* path, const char* label, float& value, float lo, float hi, unsigned decimals) {
  ap::set_current_str(path);
  return ap::learnable_slider(ui, i18n::tr(label), value, {lo, hi}, decimals);
}

void group_label(gui::Ui& ui, const char* text) { gui::label(ui, i18n::tr(text), {gui::Family::Ui, 12.5f, el::kText}); }

// The gauge of the details view: the change level against the threshold.
void gauge(gui::Ui& ui, const live::Live& live, bool listening) {
  const gui::Id id = gui::Id::of("panneau_live", "jauge");
  const gui::Rect r = ui.allocate({std::fmax(ui.available().x, 14.0f), 18.0f}, id);
  const gui::Response resp = ui.interact(r, id, gui::Sense::Hover);
  // The track is 14 narrower than the row, 7 on each side, so the round mark of radius 5.5 stays
  // inside the row at both ends.
  const float tw = std::fmax(r.width() - 14.0f, 0.0f);
  const gui::Rect track{r.cx() - tw * 0.5f, r.cy() - 3.0f, r.cx() + tw * 0.5f, r.cy() + 3.0f};
  // A value of 18 fills the track: 9 gives half, and 25 is held at the right end. NaN and infinity
  // count as zero.
  auto part = [](float v) { return std::isfinite(v) ? std::clamp(v / 18.0f, 0.0f, 1.0f) : 0.0f; };
  gui::Painter p = ui.painter();
  p.rect_filled(track, gui::Colour(38, 38, 42), gui::Rounding::all(3.0f));
  const float level = std::isfinite(live.gauge) ? live.gauge : 0.0f;
  const float threshold = std::isfinite(live.pressure) ? live.pressure : 0.0f;
  // While listening, the bar stays empty and only the mark is drawn. The colour compares the
  // unclamped values, so a level of 25 against a threshold of 20 is red although both sit at the
  // right end.
  if (!listening && part(level) > 0.0f)
    p.rect_filled({track.x0, track.y0, track.x0 + tw * part(level), track.y1}, level > threshold ? el::kRed : el::kAccent,
                  gui::Rounding::all(3.0f));
  const float mx = track.x0 + tw * part(threshold);
  p.line({mx, track.y0 - 5.0f}, {mx, track.y1 + 5.0f}, gui::Stroke{2.0f, el::kText});
  p.circle_filled({mx, track.cy()}, 5.5f, el::kText);
  record_widget(ui, resp, "jauge", "gauge");
  tip(ui, resp, i18n::tr("La barre montre combien la musique change. Quand elle monte au-dessus du repère, la scène "
                         "change (une fois par rupture). Le repère est réglé tout seul selon la réactivité."));
}

// The state word, the gauge and two lines of figures. The gauge is told to listen by the same
// readiness test that details_state uses, so the word and the empty bar agree.
void details_view(gui::Ui& ui, const live::Live& live) {
  const Status s = details_state(live);
  music_changes(ui, s.text, s.colour);
  gauge(ui, live, live::readiness(live) < 1.0f);
  std::string line;
  // A missing or non-finite tempo gives the "pas de beat net" text. Otherwise a tempo of 127.6
  // marked sure reads "tempo 128 BPM · fiable".
  if (live.tempo && std::isfinite(*live.tempo))
    line = i18n::tr_args("tempo {bpm} BPM · {fiabilite}",
                         {{"bpm", whole(*live.tempo)},
                          {"fiabilite", std::string(live.tempo_sure ? i18n::tr("fiable") : i18n::tr("incertain"))}});
  else
    line = std::string(i18n::tr("tempo : pas de beat net"));
  if (live.shown_reason && **live.shown_reason)
    line += " · " + i18n::tr_args("dernier changement : {raison}, il y a {s} s",
                                  {{"raison", std::string(live::reason_label(*live.shown_reason))},
                                   {"s", whole(live.since_change)}});
  el::hint_string(ui, line);
  el::hint_string(ui, i18n::tr_args("cadence visée : une scène toutes les {s} s", {{"s", whole(live.scene_length)}}));
}

}  // namespace

// The tests run by priority and the first that holds wins. A stopped sequence shows "Prêt" even
// during silence, and listening hides both silence and the wait for the drop.
Status sequencing_status(const live::Live& live) {
  if (!live.automatic) return {std::string(i18n::tr("Prêt")), el::kAccent};
  if (live::readiness(live) < 1.0f) return {std::string(i18n::tr("Écoute…")), el::kHint};
  if (live.silent) return {std::string(i18n::tr("Silence")), el::kHint};
  if (live.rise_state == 2) return {std::string(i18n::tr("Attend le drop")), el::kWarning};
  return {std::string(i18n::tr("En cours")), el::kAccent};
}

// Unlike sequencing_status, this ignores whether the sequence is running. With a pressure of 8 and
// the detector armed, a gauge of 5 is "ça bouge" while 4 or less is "calme"; once it is not armed,
// the word is "rupture".
Status details_state(const live::Live& live) {
  if (live::readiness(live) < 1.0f) return {std::string(i18n::tr("écoute…")), el::kHint};
  if (live.silent) return {std::string(i18n::tr("silence")), el::kHint};
  if (live.armed)
    return live.gauge > 0.5f * live.pressure ? Status{std::string(i18n::tr("ça bouge")), el::kAccent}
                                             : Status{std::string(i18n::tr("calme")), el::kHint};
  return {std::string(i18n::tr("rupture")), el::kRed};
}

void section_header(gui::Ui& ui, std::string_view g, std::string_view title, std::string_view status, gui::Colour colour) {
  ui.row(26.0f, false, [&] {
    gui::label(ui, g, {gui::Family::Ui, 17.0f, el::kAccent});
    gui::label(ui, title, {gui::Family::Semi, 15.5f, el::kText});
    // Text and colour come in separately, so a caller should take both from the same Status.
    el::progress_pill(ui, status, colour);
  });
}

bool reactivity_choice(gui::Ui& ui, float spacing, int count, std::uint8_t& value, float width, float height) {
  // The object keeps a copy of the value from before the click, so the tiles show the old choice
  // in that frame and the new one when drawn next.
  struct {
    gui::Ui& ui;
    std::uint8_t v;
    // A stored value above 2 is shown as the last tile. Clicking that tile then writes 2, since
    // the comparison below uses the uncapped value.
    bool selected(int i) const { return std::min<std::uint8_t>(v, 2) == i; }
    std::string_view label(int i) const { return i18n::tr(kReactivity[i % 3]); }
    void contents(int i, gui::Rect r, bool on) const {
      gui::Painter p = ui.painter();
      // More periods and more height stand for a stronger reaction; only the third picture is
      // modulated.
      const int periods[] = {1, 2, 5};
      const float heights[] = {8.0f, 16.0f, 20.0f};
      wave_picture(p, {r.cx(), r.cy() - 9.0f}, std::fmin(r.width() * 0.5f, 64.0f), periods[i % 3], heights[i % 3], i == 2,
                   ink(on));
      p.text_centred({r.cx(), r.cy() + 17.0f}, i18n::tr(kReactivity[i % 3]), {gui::Family::Ui, 12.5f, ink(on)});
    }
  } draw{ui, value};
  const std::optional<int> i = tiles(ui, "live/reactivite", spacing, std::min(count, 3), width, height, draw);
  if (!i || *i == value) return false;
  value = static_cast<std::uint8_t>(*i);
  return true;
}

bool order_choice(gui::Ui& ui, float spacing, int count, bool& random, float width, float height) {
  struct {
    gui::Ui& ui;
    bool random;
    // Tile 0 is lit when `random` is false and tile 1 when it is true, so exactly one of the two
    // is lit.
    bool selected(int i) const { return (i == 1) == random; }
    std::string_view label(int i) const { return i18n::tr(i == 0 ? "Dans l'ordre" : "Aléatoire"); }
    void contents(int i, gui::Rect r, bool on) const {
      gui::Painter p = ui.painter();
      const gui::Colour c = ink(on);
      const float y = r.cy() - 9.0f;
      if (i == 0) {
        // Three numbered boxes joined by arrows.
        const gui::TextStyle small{gui::Family::Ui, 11.0f, c};
        for (int k = 0; k < 3; ++k) {
          // Box centres lie at -26, 0 and 26 from the tile's middle. Each box is 16 wide, which
          // leaves gaps of 10, and the arrow at +13 falls in the middle of its gap.
          const float cx = r.cx() + static_cast<float>(k - 1) * 26.0f;
          p.rect_stroke({cx - 8.0f, y - 8.0f, cx + 8.0f, y + 8.0f}, gui::Stroke{1.2f, c}, gui::Rounding::all(3.0f), true);
          p.text_centred({cx, y}, std::to_string(k + 1), small);
          if (k < 2) p.text_centred({cx + 13.0f, y}, "\xe2\x86\x92", small);
        }
      } else {
        p.text_centred({r.cx(), y}, glyph(ui, "shuffle"), {gui::Family::Ui, 20.0f, c});
      }
      p.text_centred({r.cx(), r.cy() + 17.0f}, i18n::tr(i == 0 ? "Dans l'ordre" : "Aléatoire"), {gui::Family::Ui, 12.5f, c});
    }
  } draw{ui, random};
  const std::optional<int> i = tiles(ui, "live/ordre", spacing, std::min(count, 2), width, height, draw);
  if (!i || (*i == 1) == random) return false;
  random = *i == 1;
  return true;
}

bool change_now_buttons(gui::Ui& ui, float spacing, int count, live::Live& live, float width, float height) {
  struct Entry {
    const char* label;
    const char* icon;
    const char* path;
    const char* tooltip;
  };
  // The order is tied to the branches on `i` below: scene, style, then both. An entry moved here
  // alone would run another action than its label says.
  static constexpr Entry kEntries[] = {{"Scène", "image", "action/hasard", "Touche 1"},
                                       {"Style", "wand-sparkles", "action/effets", "Touche 2"},
                                       {"Les deux", "sparkles", "action/les_deux", "Touche 0"}};
  bool wrote = false;
  ui.row(height, false, [&] {
    ui.with_spacing({spacing, ui.style().item_spacing.y}, [&] {
      for (int i = 0; i < std::min(count, 3); ++i) {
        const Entry& e = kEntries[i];
        ap::set_current_str(e.path);
        // These tiles are actions and not choices, so they are never drawn as selected.
        const gui::Response r = ap::learnable_choice(ui, width, height, false);
        gui::Painter p = ui.painter();
        p.text_centred({r.rect.cx(), r.rect.cy() - 9.0f}, glyph(ui, e.icon), {gui::Family::Ui, 20.0f, el::kText});
        p.text_centred({r.rect.cx(), r.rect.cy() + 17.0f}, i18n::tr(e.label), {gui::Family::Ui, 12.5f, el::kText});
        record_widget(ui, r, i18n::tr(e.label));
        tip(ui, r, i18n::tr(e.tooltip));
        // The tile is complete before this test, so a click skips no drawing. The action then runs
        // at once, within the same frame.
        if (!r.clicked) continue;
        wrote = true;
        if (i == 0) live::random_scene(live, live::reason::MANUAL);
        else if (i == 1) live::random_style(live);
        else live::random_scene_and_style(live);
      }
    });
  });
  return wrote;
}

void music_changes(gui::Ui& ui, std::string_view word, gui::Colour colour) {
  ui.row(20.0f, false, [&] {
    gui::label(ui, i18n::tr("Changements dans la musique"), {gui::Family::Ui, 12.5f, el::kText});
    gui::label(ui, word, {gui::Family::Mono, 10.5f, colour});
  });
}

bool sequencing_block(gui::Ui& ui, live::Live& live, wave::Wave* wave) {
  bool wrote = false;
  // Taken before anything is drawn, so the tile rows below share one width.
  const float width = std::fmax(ui.available().x, 1.0f);
  // The status is read before the button is handled, so the header shows the effect of a click
  // from the next draw on.
  const Status s = sequencing_status(live);
  section_header(ui, glyph(ui, "repeat"), i18n::tr("Enchaînement"), s.text, s.colour);
  const gui::Response b = start_stop(ui, live.automatic);
  ap::mark(ui, b.rect, "live/auto");
  tip(ui, b, i18n::tr("Touche A"));
  if (b.clicked) {
    live::toggle_automatic(live);
    wrote = true;
  }
  el::semi_label(ui, i18n::tr("Réactivité"));
  // Two gaps of 8 are taken off and the rest is rounded down so the row can't overflow: 380 gives
  // (380 - 16) / 3 = 121, and the row then takes 379.
  const float third = std::fmax(std::floor((width - 16.0f) / 3.0f), 1.0f);
  if (reactivity_choice(ui, 8.0f, 3, live.reactivity, third, 66.0f)) wrote = true;
  // Without a wave there is no question to show. Each control has its own `if`, because joining
  // them with || would leave out the later ones as soon as one had changed.
  if (wave && reactivity_question(ui, *wave)) wrote = true;
  el::semi_label(ui, i18n::tr("Ordre"));
  if (order_choice(ui, 8.0f, 2, live.random, std::fmax(std::floor((width - 8.0f) / 2.0f), 1.0f), 60.0f)) wrote = true;
  el::semi_label(ui, i18n::tr("Changer maintenant"));
  if (change_now_buttons(ui, 8.0f, 3, live, third, 60.0f)) wrote = true;
  ui.space(10.0f);
  return wrote;
}

bool advanced_settings(gui::Ui& ui, live::Live& live) {
  bool wrote = false;
  const gui::Id open_id = gui::Id::of("panneau_live", "reglages_avances");
  // The open state lives in the toolkit's persisted memory, not in the live state. Being a
  // reference, it is changed in place by the toggle below.
  bool& open = ui.memory().get_or_insert_persisted(open_id, false);
  ap::set_current_str("");
  const gui::Response h = ap::learnable_choice(ui, std::fmax(ui.available().x, 1.0f), 40.0f, false);
  {
    gui::Painter p = ui.painter();
    p.text_centred({h.rect.x0 + 20.0f, h.rect.cy()}, glyph(ui, "settings"), {gui::Family::Ui, 16.0f, el::kText});
    const gui::TextStyle t{gui::Family::Ui, 13.0f, el::kText};
    const std::string_view title = i18n::tr("Réglages avancés");
    p.text({h.rect.x0 + 38.0f, h.rect.cy() - ui.text_size(t, title).y * 0.5f}, title, t);
    p.text_centred({h.rect.x1 - 18.0f, h.rect.cy()}, glyph(ui, open ? "chevron-down" : "chevron-right"),
                   {gui::Family::Ui, 14.0f, el::kHint});
    record_widget(ui, h, title);
  }
  if (h.clicked) open = !open;
  // Folding or unfolding alone changes no setting, so the closed block reports false.
  if (!open) return false;
  ui.space(4.0f);
  ui.with_spacing({ui.style().item_spacing.x, 8.0f}, [&] {
    group_label(ui, "Durée d'une scène");
    // The |= operator evaluates its right side even when `wrote` is already true, so the control
    // is still drawn. A short-circuiting || would make it vanish for that frame.
    wrote |= switch_at(ui, "live/duree_auto", "Auto (selon la réactivité et le tempo)", live.auto_length);
    if (!live.auto_length) {
      // Below 2 seconds the value gets one decimal, as in 1.5; from 2 on it gets none. The bounds
      // by hand appear only while the automatic length is off.
      wrote |= slider_at(ui, "live/min_gap", "Au moins (s)", live.min_gap, 0.5f, 60.0f, live.min_gap < 2.0f ? 1 : 0);
      wrote |= switch_at(ui, "live/limiter", "Limiter la durée", live.timer);
      if (live.timer) wrote |= slider_at(ui, "live/max_gap", "Au plus (s)", live.max_gap, 5.0f, 300.0f, 0);
    }
    group_label(ui, "En cas de silence");
    wrote |= choice_row(ui, "live/silence", {"Garder", "Assombrir", "Noir"}, live.silence_mode);
    group_label(ui, "Style du live");
    wrote |= choice_row(ui, "live/fx_auto", {"Ne change pas", "À chaque scène", "Tout seul"}, live.fx_auto);
    // The value is the index in the row above. At 0 the style settings are hidden, at 1 the order
    // and "Aucun style" appear, and at 2 the minimum gap joins them.
    if (live.fx_auto != 0) {
      wrote |= choice_row(ui, "live/fx_ordre", {"Dans l'ordre", "Aléatoire"}, live.fx_order);
      wrote |= switch_at(ui, "live/fx_aucun", "Inclure « Aucun style »", live.fx_none);
    }
    if (live.fx_auto == 2)
      wrote |= slider_at(ui, "live/fx_gap", "Pas plus d'un changement toutes les (s)", live.fx_gap, 1.0f, 60.0f, 0);
    group_label(ui, "Transition");
    // The setting is a bool while the row works on an index, so it goes through a local number and
    // is written back only on a change.
    std::uint8_t kind = live.through_black ? 1 : 0;
    if (choice_row(ui, "live/transition", {"Fondu enchaîné", "Passage au noir"}, kind)) {
      live.through_black = kind == 1;
      wrote = true;
    }
    wrote |= slider_at(ui, "live/fondu", "Durée (s)", live.fade, 0.0f, 4.0f, 1);
    // The variable only has to exist; even an empty value shows the switch. Without it the details
    // stay hidden, even if live.details is on.
    if (std::getenv("KELVARO_DETAILS") != nullptr) {
      ui.space(8.0f);
      wrote |= switch_at(ui, "live/details", "Afficher les détails", live.details);
      if (live.details) details_view(ui, live);
    }
  });
  return wrote;
}

}  // namespace ui::panneau_live

// The sequencing blocks of the LIVE section: the start/stop button and its
// status, the reactivity with its confirmation, the order, the hand changes,
// the advanced settings and the details view, over a show and a wave set by
// the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gui/panels.h"
#include "gui/testing.h"
#include "fixture.h"
#include "i18n/i18n.h"
#include "live/detector.h"
#include "live/live.h"
#include "ui/apprentissage/window.h"
#include "ui/elements/look.h"
#include "ui/panneau_live/sequencing.h"
#include "wave/wave.h"

namespace {

namespace pl = ui::panneau_live;
using gui::testing::Harness;

using panneau_live_testing::keep_picture;
using panneau_live_testing::text_shape;
using panneau_live_testing::tr;

// The listening history full: the automaton can judge.
void listened(live::Live& l) {
  // Fills levels with fifty default entries more than window_entries gives for the current window,
  // so l.window has to be set before the call. Entries are appended, never replaced.
  const std::size_t need = live::window_entries(l.window) + 50;
  for (std::size_t i = 0; i < need; ++i) l.levels.push_back({});
}

// Holds the show and the wave across frames, so a test changes a field between two frames and the
// next drawing reads it. Both blocks are drawn in one panel, as some checks need the sequencing
// block and the advanced settings side by side.
struct Blocks {
  Harness h;
  live::Live live;
  wave::Wave wave;
  bool learning = false;
  float width;
  // The window is 40 points wider than the blocks and tall enough to hold them with the settings
  // open. The constructor clears KELVARO_DETAILS so that the tester's own environment changes
  // nothing; a test that wants the variable must set it after building its Blocks.
  explicit Blocks(float w = 300.0f) : h({static_cast<std::uint32_t>(w) + 40, 1400}), width(w) {
    ::unsetenv("KELVARO_DETAILS");
  }
  // The callback keeps a pointer to this object, so it must not outlive it. The learn view is
  // published on every frame before the panel, because the blocks look at it while they draw.
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      ui::apprentissage::LearnView v;
      if (learning) v.mode = midi::Learn::Keyboard;
      ui::apprentissage::publish_view(ui, v);
      // Minimum, initial and maximum width are equal, and the 10-point margins on both sides use
      // up the extra 20, which leaves exactly `width` for the blocks.
      gui::PanelSpec spec{gui::Side::Right, "panneau_droit", width + 20.0f, width + 20.0f, width + 20.0f, false,
                          gui::Colour(18, 18, 20), gui::Vec2{10.0f, 10.0f}, std::nullopt};
      gui::panel(ui, spec, [&] {
        pl::sequencing_block(ui, live, &wave);
        pl::advanced_settings(ui, live);
      });
    };
  }
  void frames(int n = 1) { h.frames(n, body()); }
  // Draws two frames before looking the label up, so the rectangle belongs to the state the test
  // has just set and not to an earlier layout. The rectangle is returned by value.
  std::optional<gui::Rect> rect_of(const std::string& label) {
    frames(2);
    const gui::WidgetRecord* w = h.record().find(label);
    if (!w) return std::nullopt;
    return w->rect;
  }
  // A missing label fails the test here, but the assertion only leaves this helper: the calling
  // test goes on. The frame after the click lets the blocks act on it.
  void click(const std::string& label) {
    const std::optional<gui::Rect> r = rect_of(label);
    ASSERT_TRUE(r) << label;
    h.click(*r);
    frames(1);
  }
  // Accepts painted text as well as a widget's label. It reads the last frame drawn, so a change
  // to the show needs a call to frames() first.
  bool shows(const std::string& text) const { return text_shape(h, text) || h.record().find(text); }
};

TEST(Sequencing, TheStartButtonAndItsStatus) {
  Blocks b;
  ASSERT_TRUE(b.h.ok());
  b.frames(2);
  EXPECT_TRUE(b.shows(tr("Lancer l'enchaînement")));
  EXPECT_EQ(text_shape(b.h, tr("Prêt"))->colour, ui::elements::kAccent);
  // A non-zero age makes the reset visible: starting the automaton has to bring it back to 0.
  b.live.since_change = 12.0f;
  b.click(tr("Lancer l'enchaînement"));
  EXPECT_TRUE(b.live.automatic);
  EXPECT_EQ(b.live.since_change, 0.0f);
  b.frames(1);
  EXPECT_TRUE(b.shows(tr("Arrêter l'enchaînement")));
  // Running with an empty listening history, the automaton has nothing to judge yet, so the status
  // says it listens.
  ASSERT_TRUE(text_shape(b.h, tr("Écoute…")));
  // Once the automaton can judge, the status follows what it hears.
  struct Row {
    bool silent;
    std::uint32_t rise;
    const char* text;
    gui::Colour colour;
  } rows[] = {{false, 0, "En cours", ui::elements::kAccent},
              {true, 0, "Silence", ui::elements::kHint},
              {false, 2, "Attend le drop", ui::elements::kWarning}};
  listened(b.live);
  for (const Row& r : rows) {
    b.live.silent = r.silent;
    b.live.rise_state = r.rise;
    const pl::Status s = pl::sequencing_status(b.live);
    EXPECT_EQ(s.text, tr(r.text));
    EXPECT_EQ(s.colour, r.colour) << r.text;
  }
  // Stopping wins over everything heard: the history is still full and rise_state is still 2 from
  // the last row, yet the status goes back to ready.
  b.live.automatic = false;
  EXPECT_EQ(pl::sequencing_status(b.live).text, tr("Prêt"));
}

// Tile widths share out the 300 points with gaps of 8: three in a row get (300 - 16) / 3 = 94.67,
// cut to 94, and two in a row get (300 - 8) / 2 = 146.
TEST(Sequencing, TilesAreSizedFromTheWidth) {
  Blocks b(300.0f);
  b.frames(2);
  std::vector<gui::Rect> choices, changes;
  for (const auto& w : b.h.record().widgets()) {
    if (w.kind == "choice") choices.push_back(w.rect);
    if (w.label == tr("Scène") || w.label == tr("Style") || w.label == tr("Les deux")) changes.push_back(w.rect);
  }
  // The record keeps drawing order, so the first three choices are the row of three and the last
  // two the row below. The settings stay closed here; open, they could add choices of their own.
  ASSERT_EQ(choices.size(), 5u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(choices[i].width(), 94.0f);
    EXPECT_FLOAT_EQ(choices[i].height(), 66.0f);
  }
  for (int i = 3; i < 5; ++i) {
    EXPECT_FLOAT_EQ(choices[i].width(), 146.0f);
    EXPECT_FLOAT_EQ(choices[i].height(), 60.0f);
  }
  ASSERT_EQ(changes.size(), 3u);
  for (const gui::Rect& r : changes) {
    EXPECT_FLOAT_EQ(r.width(), 94.0f);
    EXPECT_FLOAT_EQ(r.height(), 60.0f);
  }
  EXPECT_NEAR(choices[1].x0 - choices[0].x1, 8.0f, 0.01f);
}

TEST(Sequencing, ReactivityAndItsConfirmation) {
  Blocks b;
  // An old project's 5 reads as "Intense".
  b.live.reactivity = 5;
  b.frames(2);
  // The accent colour is what marks the selected tile; the others keep the plain text colour.
  EXPECT_EQ(text_shape(b.h, tr("Intense"))->colour, ui::elements::kAccent);
  EXPECT_EQ(text_shape(b.h, tr("Douce"))->colour, ui::elements::kText);
  b.live.reactivity = 1;
  // With no question pending on the wave, a press writes the level straight into the show:
  // "Intense" is stored as 2.
  b.click(tr("Intense"));
  EXPECT_EQ(b.live.reactivity, 2);
  // The wave asks before dropping the song's edits: the box until an answer.
  b.live.reactivity = 1;
  // The request holds the level asked for, which the question quotes. The show itself stays at 1
  // meanwhile, so "Normale" must remain the highlighted tile.
  b.wave.reactivity_request = 2;
  b.frames(2);
  EXPECT_TRUE(b.shows("Passer en « " + tr("Intense") + " » ?"));
  EXPECT_EQ(text_shape(b.h, tr("Normale"))->colour, ui::elements::kAccent);
  b.click(tr("Changer"));
  // The block only writes the answer. The request stays in place until it is cleared from outside,
  // which is why the loop below can answer the same question again.
  EXPECT_EQ(b.wave.reactivity_answer, std::optional<bool>(true));
  // Escape and the cancel button must both give an explicit false, which differs from an empty
  // answer, meaning none yet.
  for (bool escape : {false, true}) {
    // Without this reset, the answer of the previous round could satisfy the check.
    b.wave.reactivity_answer.reset();
    b.frames(1);
    if (escape) {
      b.h.key(SDLK_ESCAPE);
      b.frames(1);
    } else {
      b.click(tr("Annuler"));
    }
    EXPECT_EQ(b.wave.reactivity_answer, std::optional<bool>(false)) << escape;
  }
  b.wave.reactivity_request.reset();
  b.frames(2);
  EXPECT_FALSE(b.shows("Passer en « " + tr("Intense") + " » ?"));
}

TEST(Sequencing, OrderAndHandChanges) {
  Blocks b;
  b.click(tr("Dans l'ordre"));
  EXPECT_FALSE(b.live.random);
  b.click(tr("Aléatoire"));
  EXPECT_TRUE(b.live.random);
  // "Les deux" with one scene changes the style only; with two, a scene with the style bound to it.
  b.live.scenes = {"a"};
  // With a single scene there is no other one to go to, so pending stays empty and only the style
  // change is asked for.
  b.click(tr("Les deux"));
  EXPECT_TRUE(b.live.fx_change_manual);
  EXPECT_FALSE(b.live.pending);
  b.live.fx_change_manual = false;
  b.live.scenes = {"a", "b"};
  // From scene 0 of two, the only other scene is 1, so the result is certain although the random
  // order is still on from the press above.
  b.live.current = 0;
  b.click(tr("Les deux"));
  EXPECT_EQ(b.live.pending, std::optional<std::size_t>(1));
  // Only the bit of value 2 is tested; other bits of the field are left free. The style waits for
  // the switch, so the immediate change must not be raised as well.
  EXPECT_TRUE(b.live.fx_at_switch & 2);
  EXPECT_FALSE(b.live.fx_change_manual);
  b.live.pending.reset();
  b.click(tr("Scène"));
  EXPECT_EQ(b.live.pending, std::optional<std::size_t>(1));
  b.click(tr("Style"));
  EXPECT_TRUE(b.live.fx_change_manual);
}

TEST(Sequencing, LearnPaths) {
  Blocks b;
  b.learning = true;
  const struct {
    const char* label;
    const char* path;
  } rows[] = {{"Lancer l'enchaînement", "live/auto"}, {"Douce", "live/reactivite"}, {"Aléatoire", "live/ordre"},
              {"Scène", "action/hasard"},           {"Style", "action/effets"},  {"Les deux", "action/les_deux"}};
  // A path names the whole setting and not the tile pressed: "Douce" gives the reactivity's path
  // and "Aléatoire" the order's.
  for (const auto& r : rows) {
    const std::optional<gui::Rect> at = b.rect_of(tr(r.label));
    ASSERT_TRUE(at) << r.label;
    b.h.click(*at);
    b.frames(1);
    EXPECT_EQ(ui::apprentissage::take_chosen(b.h.ui()), std::optional<std::string>(r.path)) << r.label;
  }
  EXPECT_FALSE(b.live.automatic);  // in learn mode a press picks, never moves
}

TEST(AdvancedSettings, WhatIsShownFollowsTheValues) {
  Blocks b;
  b.frames(2);
  EXPECT_FALSE(b.shows(tr("Durée d'une scène")));  // closed when nothing is stored
  b.click(tr("Réglages avancés"));
  b.frames(1);
  EXPECT_TRUE(b.shows(tr("Durée d'une scène")));
  EXPECT_FALSE(b.shows(tr("Au moins (s)")));
  // A fixed length brings out the minimum, the limit switch and, while timer is on, the maximum.
  // Turning timer off hides the maximum alone.
  b.live.auto_length = false;
  b.frames(2);
  EXPECT_TRUE(b.shows(tr("Au moins (s)")));
  EXPECT_TRUE(b.shows(tr("Limiter la durée")));
  EXPECT_TRUE(b.shows(tr("Au plus (s)")));
  b.live.timer = false;
  b.frames(2);
  EXPECT_FALSE(b.shows(tr("Au plus (s)")));
  // The live style's rows by its mode.
  struct Row {
    std::uint8_t mode;
    bool order, gap;
  } rows[] = {{0, false, false}, {1, true, false}, {2, true, true}};
  // Mode 0 shows neither row, mode 1 adds the "no style" option, and mode 2 adds the minimum gap
  // between changes to it.
  for (const Row& r : rows) {
    b.live.fx_auto = r.mode;
    b.frames(2);
    EXPECT_EQ(b.shows(tr("Inclure « Aucun style »")), r.order) << int(r.mode);
    EXPECT_EQ(b.shows(tr("Pas plus d'un changement toutes les (s)")), r.gap) << int(r.mode);
  }
  b.live.through_black = true;
  b.frames(2);
  EXPECT_TRUE(b.shows(tr("Durée (s)")));
  keep_picture(b.h, "live-reglages-avances");
  // A silence mode past the choices selects none and draws.
  b.live.silence_mode = 9;
  b.frames(2);
  EXPECT_EQ(b.h.bad_vertices(), 0u);
  // The details switch only with KELVARO_DETAILS, whatever its value.
  b.live.details = true;
  b.frames(2);
  EXPECT_FALSE(b.shows(tr("Afficher les détails")));
  EXPECT_FALSE(b.shows(tr("Changements dans la musique")));
  ::setenv("KELVARO_DETAILS", "", 1);
  // The same Blocks now shows the rows, so the variable is looked up again while drawing and not
  // once at the start.
  b.frames(2);
  EXPECT_TRUE(b.shows(tr("Afficher les détails")));
  EXPECT_TRUE(b.shows(tr("Changements dans la musique")));
  ::unsetenv("KELVARO_DETAILS");
}

TEST(AdvancedSettings, TheDetailsView) {
  // The state word.
  struct Row {
    bool listened, silent, armed;
    float gauge, pressure;
    const char* word;
    gui::Colour colour;
  } rows[] = {{false, false, true, 5.0f, 4.0f, "écoute…", ui::elements::kHint},
              {true, true, true, 5.0f, 4.0f, "silence", ui::elements::kHint},
              {true, false, true, 3.0f, 4.0f, "ça bouge", ui::elements::kAccent},
              {true, false, true, 1.5f, 4.0f, "calme", ui::elements::kHint},
              {true, false, false, 1.0f, 4.0f, "rupture", ui::elements::kRed}};
  // The order of the tests matters: the first two rows have a gauge of 5 over a pressure of 4, yet
  // listening and silence win. After that a disarmed state reads as a break even with the gauge
  // down at 1, and otherwise 3 of 4 is moving while 1.5 of 4 is calm.
  for (const Row& r : rows) {
    live::Live l;
    if (r.listened) listened(l);
    l.silent = r.silent;
    l.armed = r.armed;
    l.gauge = r.gauge;
    l.pressure = r.pressure;
    const pl::Status s = pl::details_state(l);
    EXPECT_EQ(s.text, tr(r.word));
    EXPECT_EQ(s.colour, r.colour) << r.word;
  }
  // The gauge and the texts.
  Blocks b;
  ::setenv("KELVARO_DETAILS", "1", 1);
  b.live.details = true;
  listened(b.live);
  b.live.gauge = 20.0f;
  b.live.pressure = 9.0f;
  // Both numbers are rounded for display and not cut: 127.6 becomes 128 BPM, and a scene length of
  // 24.6 becomes 25 s.
  b.live.tempo = 127.6f;
  b.live.tempo_sure = true;
  b.live.scene_length = 24.6f;
  b.click(tr("Réglages avancés"));
  b.frames(2);
  EXPECT_TRUE(b.shows("tempo 128 BPM · " + tr("fiable")));
  EXPECT_TRUE(b.shows("cadence visée : une scène toutes les 25 s"));
  const gui::WidgetRecord* g = b.h.record().find("jauge");
  ASSERT_TRUE(g);
  // The track is the widget's rectangle less 7 points at each end, centred. Both shapes below are
  // looked for from these two values.
  const float tx0 = g->rect.cx() - (g->rect.width() - 14.0f) * 0.5f, tw = g->rect.width() - 14.0f;
  bool filled = false, marker = false;
  // Shapes carry no name, so the fill is recognised by its colour and its two corners, and the
  // marker by its radius and centre.
  for (const auto& s : b.h.record().shapes()) {
    if (s.kind == gui::ShapeRecord::Kind::RectFilled && s.points.size() == 2 && s.colour == ui::elements::kRed &&
        std::abs(s.points[0].x - tx0) < 0.01f && std::abs(s.points[1].x - (tx0 + tw)) < 0.01f)
      filled = true;
    if (s.kind == gui::ShapeRecord::Kind::CircleFilled && s.radius == 5.5f && !s.points.empty() &&
        std::abs(s.points[0].x - (tx0 + 0.5f * tw)) < 0.01f)
      marker = true;
  }
  EXPECT_TRUE(filled) << "a level of 20 fills the track, red above the threshold";
  EXPECT_TRUE(marker) << "a threshold of 9 at the track's middle";
  keep_picture(b.h, "live-details");
  // No tempo, a last change: the reason's text and the seconds.
  b.live.tempo.reset();
  b.live.shown_reason = live::reason::MANUAL;
  b.live.since_change = 3.4f;
  b.frames(2);
  EXPECT_TRUE(b.shows(tr("tempo : pas de beat net") + " · " + "dernier changement : " +
                      std::string(live::reason_label(live::reason::MANUAL)) + ", il y a 3 s"));
  // Bad values draw.
  b.live.gauge = std::numeric_limits<float>::quiet_NaN();
  b.live.pressure = std::numeric_limits<float>::infinity();
  b.live.tempo = std::numeric_limits<float>::infinity();
  // The minimum gap is above the maximum here, so drawing must also cope with a reversed range.
  b.live.min_gap = 50.0f;
  b.live.max_gap = 10.0f;
  b.frames(2);
  EXPECT_EQ(b.h.bad_vertices(), 0u);
  ::unsetenv("KELVARO_DETAILS");
}

TEST(AdvancedSettings, ANarrowPanelDraws) {
  // At 40 points, the gaps and margins take most of the width, so tile sizes come close to zero or
  // below. Running the automaton draws the stop state too.
  Blocks b(40.0f);
  b.live.automatic = true;
  b.frames(3);
  EXPECT_EQ(b.h.bad_vertices(), 0u);
}

}  // namespace

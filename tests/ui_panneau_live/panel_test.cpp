// The live panel's frame, transport strip and level history through the
// toolkit's harness.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"
#include "gui/painter.h"
#include "i18n/i18n.h"
#include "ui/panneau_live/history.h"

namespace {

using panneau_live_testing::Panel;
namespace pl = ui::panneau_live;
using Kind = gui::ShapeRecord::Kind;

using panneau_live_testing::near;

// Checks the panel around the timeline over the fake engine: its strip and columns for each kind
// of source, the transport buttons, the two questions it can ask and the level history. A test
// sets the source, the wave or the project, runs a few frames so that pop-ups and tooltips settle,
// then compares the recorded shapes and widgets with places worked out by `geometry`. Shapes are
// picked by kind and exact colour. The effect of a click is read where the panel leaves it: in the
// transport, the project or the wave.
std::vector<gui::ShapeRecord> shapes_of(const gui::Record& r, Kind kind, gui::Colour c) {
  std::vector<gui::ShapeRecord> out;
  for (const auto& s : r.shapes())
    if (s.kind == kind && s.colour == c) out.push_back(s);
  return out;
}

// A vertical line drawn at x (within a hundredth) of the colour.
bool vertical_line_at(const gui::Record& r, float x, gui::Colour c) {
  for (const auto& s : shapes_of(r, Kind::Line, c))
    if (s.points.size() == 2 && near(s.points[0].x, x) && near(s.points[1].x, x)) return true;
  return false;
}

// Both ends must lie at `y`, so a slanted line that merely crosses that height does not count.
bool horizontal_line_at(const gui::Record& r, float y, gui::Colour c) {
  for (const auto& s : shapes_of(r, Kind::Line, c))
    if (s.points.size() == 2 && near(s.points[0].y, y) && near(s.points[1].y, y)) return true;
  return false;
}

constexpr gui::Colour kSeam{38, 38, 42};

TEST(LivePanelFrame, StripAndColumnsFollowTheSource) {
  Panel p;
  p.file();
  p.frames(2);
  // Taken once for all the cases: the source changes what lies inside the panel, not the panel's
  // own rectangle.
  const gui::Rect R = p.rect;
  ASSERT_TRUE(near(R.height(), 400.0f)) << R.height();
  struct Row {
    bool file;
    float strip;
  };
  // Goes from file to live and back, so the strip is seen to shrink and to grow again on one and
  // the same panel.
  for (const Row row : {Row{true, 124.0f}, Row{false, 52.0f}, Row{true, 124.0f}}) {
    if (row.file) p.file();
    else p.demo();
    p.frame();  // the source switched between two frames: the next frame moves everything
    const pl::Geometry g = pl::geometry(R, row.file);
    EXPECT_EQ(g.strip_height, row.strip);
    if (row.file) {
      // In a panel 1000 wide this leaves 1000 - 104 - 48 = 848 points for the waveform. The
      // buttons are centred at 64, halfway between its top at 40 and its bottom at 88.
      EXPECT_EQ(g.wave, (gui::Rect{R.x0 + 104, R.y0 + 40, R.x1 - 48, R.y0 + 88}));
      EXPECT_EQ(g.play, (gui::Point{R.x0 + 36, R.y0 + 64}));
      EXPECT_EQ(g.stop, (gui::Point{R.x0 + 68, R.y0 + 64}));
      EXPECT_EQ(g.restore, (gui::Point{R.x1 - 26, R.y0 + 64}));
    } else {
      EXPECT_EQ(g.history, (gui::Rect{R.x0 + 16, R.y0 + 6, R.x1 - 16, R.y0 + 46}));
    }
    const float y0 = R.y0 + row.strip;
    EXPECT_TRUE(horizontal_line_at(p.h.record(), y0, kSeam)) << row.strip;
    EXPECT_TRUE(horizontal_line_at(p.h.record(), y0 + 44, kSeam)) << row.strip;
    bool band = false;
    // The band's rectangle is read from its two corner points, top left then bottom right; it must
    // fill the 44 points between the two seams.
    for (const auto& s : shapes_of(p.h.record(), Kind::RectFilled, gui::Colour(0, 0, 0)))
      band |= near(s.points[0].y, y0) && near(s.points[1].y, y0 + 44) && near(s.points[0].x, R.x0);
    EXPECT_TRUE(band) << row.strip;
    // The content keeps 16 points from the sides and 7 from the band's top and bottom: 44 - 7 =
    // 37.
    EXPECT_EQ(g.band_content, (gui::Rect{R.x0 + 16, y0 + 7, R.x1 - 16, y0 + 37}));
  }
}

TEST(LivePanelFrame, ColumnsOfAThousandPoints) {
  Panel p({1000, 600});
  p.demo();
  p.frames(2);
  const gui::Rect R = p.rect;
  ASSERT_TRUE(near(R.width(), 1000.0f));
  const pl::Geometry g = pl::geometry(R, false);
  // The columns have whole widths, so the seams fall on whole points: two of 333, and the last
  // takes the remaining 334.
  EXPECT_EQ(g.columns[0].width(), 333.0f);
  EXPECT_EQ(g.columns[1].width(), 333.0f);
  EXPECT_EQ(g.columns[2].width(), 334.0f);
  // The second column runs from 333 to 666. Its content keeps 16 points on each side, hence 349 to
  // 650, and 10 above and below.
  EXPECT_EQ(g.column_content[1], (gui::Rect{R.x0 + 349, g.columns[1].y0 + 10, R.x0 + 650, R.y1 - 10}));
  EXPECT_TRUE(vertical_line_at(p.h.record(), R.x0 + 333, kSeam));
  EXPECT_TRUE(vertical_line_at(p.h.record(), R.x0 + 666, kSeam));
}

TEST(LivePanelTransport, PlayPauseAndItsTooltip) {
  struct Row {
    bool playing_before;
    bool playing_after;
    const char* tooltip_after;
  };
  for (const Row row : {Row{true, false, "Lecture (Espace)"}, Row{false, true, "Pause (Espace)"}}) {
    Panel p;
    p.file();
    // Set straight on the transport, since no engine thread runs; the click must turn it to the
    // opposite value.
    p.engine.transport->playing = row.playing_before;
    p.frames(2);
    const pl::Geometry g = pl::geometry(p.rect, true);
    p.h.click_at(g.play.x, g.play.y);
    EXPECT_EQ(p.playing(), row.playing_after);
    p.frames(2);  // the pointer stays over the button
    // The tooltip names what the next click will do, so after a pause it offers to play.
    EXPECT_TRUE(p.h.record().find(row.tooltip_after)) << row.tooltip_after;
  }
}

TEST(LivePanelTransport, StopSeeksToTheLoopStartOrTheBeginning) {
  struct Row {
    std::optional<wave::Range> loop;
    bool playing;
    double seek;
    const char* tooltip;
  };
  // A loop that starts before the song, at -3 s, must send the position to 0 and not to a negative
  // time.
  const Row rows[] = {
      {wave::Range{-3.0f, 8.0f}, true, 0.0, "Stop : retour au début de la boucle"},
      {wave::Range{4.0f, 8.0f}, true, 4.0, "Stop : retour au début de la boucle"},
      {std::nullopt, false, 0.0, "Stop : retour au début du morceau"},
  };
  for (const Row& row : rows) {
    Panel p;
    p.file();
    p.wave.loop_region = row.loop;
    p.engine.transport->playing = row.playing;
    p.frames(2);
    const pl::Geometry g = pl::geometry(p.rect, true);
    p.h.move(g.stop.x, g.stop.y);
    // The tooltip is read before the click, while the state that chose its words is still the one
    // set above.
    p.frames(2);
    EXPECT_TRUE(p.h.record().find(row.tooltip)) << row.tooltip;
    p.h.click_at(g.stop.x, g.stop.y);
    // Holds for the case that was not playing too: Stop then leaves playback off and still asks
    // for the seek.
    EXPECT_FALSE(p.playing());
    ASSERT_TRUE(p.seek());
    EXPECT_EQ(*p.seek(), row.seek);
  }
}

// The record lists the button as `retablir`, apart from its tooltip's words, so the same lookup
// serves whether it is enabled or not. The result is null when the button was not drawn.
const gui::WidgetRecord* restore_button(const gui::Record& r) { return r.find("retablir"); }

TEST(LivePanelTransport, RestoreButtonNeedsAnAnalysisAndAnEdit) {
  struct Row {
    const char* name;
    bool analysed;
    project::Morceau markers;
    bool enabled;
  };
  project::Morceau added;
  added.ajouts = {12.0f};
  project::Morceau trigger;
  // A trigger with neither scene nor style is enough to count as an edit.
  trigger.declencheurs.push_back(project::Declencheur{});
  const Row rows[] = {
      {"no analysis", false, added, false},
      {"analysis, no edit", true, {}, false},
      {"one added break", true, added, true},
      {"one trigger only", true, trigger, true},
  };
  for (const Row& row : rows) {
    Panel p;
    p.file();
    if (row.analysed) p.analysed();
    // The edits are set on the wave alone, which is where the button looks to decide whether there
    // is something to restore.
    p.wave.markers = row.markers;
    p.frames(2);
    const pl::Geometry g = pl::geometry(p.rect, true);
    p.h.move(g.restore.x, g.restore.y);
    p.frames(2);
    const gui::WidgetRecord* b = restore_button(p.h.record());
    ASSERT_TRUE(b) << row.name;
    EXPECT_EQ(b->enabled, row.enabled) << row.name;
    const char* tip = row.enabled ? "Rétablir les ruptures détectées"
                                  : "Rétablir les ruptures détectées : aucune retouche sur ce morceau";
    EXPECT_TRUE(p.h.record().find(tip)) << row.name;
    // The icon is a text shape, found by its place: the one whose rectangle holds a point just
    // below the button's centre. Its colour must agree with the enabled state.
    bool glyph_colour = false;
    for (const auto& s : p.h.record().shapes())
      if (s.kind == Kind::Text && s.rect.contains(g.restore.x, g.restore.y + 1.8f))
        glyph_colour = s.colour == (row.enabled ? gui::Colour(233, 231, 226) : gui::Colour(52, 52, 58));
    EXPECT_TRUE(glyph_colour) << row.name;
    // The click is sent in the disabled cases as well, where it must not open the question.
    p.h.click_at(g.restore.x, g.restore.y);
    p.frames(2);
    EXPECT_EQ(p.h.record().find("Rétablir les ruptures détectées ?") != nullptr, row.enabled) << row.name;
  }
}

// The restore question opened on a song with one added break.
struct RestoreOpen : Panel {
  RestoreOpen() {
    file();
    analysed();
    wave.key = "cle";
    project::Morceau m;
    m.ajouts = {12.0f};
    // The edit is put in the project and in the wave's copy, because a confirmed restore has to
    // clear both.
    project.reperes["cle"] = m;
    wave.markers = m;
    frames(2);
    const pl::Geometry g = pl::geometry(rect, true);
    h.click_at(g.restore.x, g.restore.y);
    frames(2);
  }
  void answer(const std::string& label) {
    // The button is looked up again after each frame, and once more for the click, so it is still
    // hit if the window moves while settling. A failed assertion here ends this helper, not the
    // test that called it.
    for (int i = 0; i < 2; ++i) {
      const gui::WidgetRecord* w = h.record().find(label);
      ASSERT_TRUE(w) << label;
      h.move(w->rect.cx(), w->rect.cy());
      frame();
    }
    h.click(h.record().find(label)->rect);
    frame();
  }
};

TEST(LivePanelQuestions, RestoreAnswers) {
  {
    RestoreOpen p;
    ASSERT_TRUE(p.h.record().find("Rétablir les ruptures détectées ?"));
    EXPECT_TRUE(p.h.record().find("Vos ajouts, retraits et choix de scène et de style sur ce morceau seront supprimés."));
    p.answer("Rétablir");
    // The song's whole entry goes, not just its lists, so the project keeps no empty record of it.
    EXPECT_TRUE(p.project.reperes.empty());
    EXPECT_TRUE(p.project.modified);
    EXPECT_TRUE(p.wave.markers.empty());
    EXPECT_FALSE(p.h.record().find("Rétablir les ruptures détectées ?"));
    // With the edits gone there is nothing left to restore, so the button is disabled in the very
    // frame that takes the answer.
    EXPECT_FALSE(restore_button(p.h.record())->enabled);
  }
  {
    RestoreOpen p;
    p.answer("Annuler");
    EXPECT_FALSE(p.h.record().find("Rétablir les ruptures détectées ?"));
    EXPECT_EQ(p.project.reperes.size(), 1u);
    EXPECT_FALSE(p.project.modified);
  }
  {
    RestoreOpen p;
    // Escape counts as a refusal: the window closes and the edits stay.
    p.h.key(SDLK_ESCAPE);
    p.frame();
    p.frame();
    EXPECT_FALSE(p.h.record().find("Rétablir les ruptures détectées ?"));
    EXPECT_EQ(p.project.reperes.size(), 1u);
  }
  {
    // In English the same window with its texts translated.
    struct Back {
      // Puts the language back even when an assertion leaves the block early, so the tests that
      // look for French texts are not affected.
      ~Back() { i18n::LANGUE = i18n::FR; }
    } back;
    i18n::LANGUE = i18n::EN;
    RestoreOpen p;
    const std::string title(i18n::tr("Rétablir les ruptures détectées ?"));
    // Without a translation the lookup below would find the French title and prove nothing.
    EXPECT_NE(title, "Rétablir les ruptures détectées ?");
    EXPECT_TRUE(p.h.record().find(title));
    EXPECT_TRUE(p.h.record().find(std::string(i18n::tr("Rétablir"))));
    panneau_live_testing::keep_picture(p.h, "live-retablir-en");
  }
}

TEST(LivePanelQuestions, ChangePlaylistAnswers) {
  const std::string question =
      "Attention : vous avez déjà défini des scènes et des styles pour la playlist « Set A » sur ce morceau. Si vous "
      "changez de playlist, ils seront supprimés.";
  struct Row {
    const char* answer;  // a button, or "" for Escape
    bool yes;
  };
  for (const Row row : {Row{"Oui", true}, Row{"Non", false}, Row{"", false}}) {
    Panel p;
    p.file();
    // A pending playlist is what makes the panel ask; no click is needed to open this question.
    p.wave.pending_playlist = "p2";
    p.frames(2);
    ASSERT_TRUE(p.h.record().find(question)) << row.answer;
    EXPECT_TRUE(p.h.record().find("Voulez-vous vraiment changer de playlist ?"));
    if (*row.answer) {
      const gui::WidgetRecord* b = p.h.record().find(row.answer);
      ASSERT_TRUE(b);
      p.h.move(b->rect.cx(), b->rect.cy());
      p.frame();
      // Looked up anew, as a frame has passed since the pointer moved.
      p.h.click(p.h.record().find(row.answer)->rect);
    } else {
      p.h.key(SDLK_ESCAPE);
      p.frame();
    }
    // The panel just leaves the answer here. Switching the playlist is not its job, so the active
    // one must still be the first even after a yes.
    ASSERT_TRUE(p.wave.playlist_answer) << row.answer;
    EXPECT_EQ(*p.wave.playlist_answer, row.yes) << row.answer;
    EXPECT_EQ(p.project.active, 0u);
    EXPECT_EQ(p.wave.pending_playlist, std::optional<std::string>("p2"));  // wave::update's to clear
  }
}

TEST(LivePanelQuestions, AProjectWithoutPlaylistsAsksWithAnEmptyName) {
  Panel p;
  p.file();
  // There is no active playlist to take a name from, so the question must come out with nothing
  // between the quotation marks instead of reading past the empty list.
  p.project.playlists.clear();
  p.wave.pending_playlist = "p2";
  p.frames(3);
  EXPECT_TRUE(p.h.record().find(
      "Attention : vous avez déjà défini des scènes et des styles pour la playlist «  » sur ce morceau. Si vous "
      "changez de playlist, ils seront supprimés."));
  EXPECT_EQ(p.h.bad_vertices(), 0u);
}

TEST(LevelHistory, ReferenceLevel) {
  struct Row {
    float peak;
    std::vector<float> levels;
    float reference;
  };
  // A peak above zero is used as it is, even below the levels: 0.2 against 0.9. Otherwise the
  // highest finite level counts, with a floor of 0.05 so that near silence is not blown up to full
  // height.
  const Row rows[] = {
      {0.0f, {0.01f, 0.04f, 0.02f}, 0.05f},
      {0.0f, {0.01f, 0.3f}, 0.3f},
      {0.2f, {0.9f}, 0.2f},
      {0.0f, {}, 0.05f},
      {0.0f, {NAN, INFINITY, 0.1f}, 0.1f},
  };
  for (const Row& row : rows) {
    wave::Wave w;
    w.history_peak = row.peak;
    for (float l : row.levels) w.history.push_back({0.0f, l, 0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(pl::history_reference(w), row.reference);
  }
  EXPECT_FLOAT_EQ(pl::bar_half_height(0.05f, 0.05f), 20.0f);
  EXPECT_FLOAT_EQ(pl::bar_half_height(0.0f, 0.05f), 0.5f);
  EXPECT_FLOAT_EQ(pl::bar_half_height(NAN, 0.05f), 0.5f);
  // The height is 20 times the level's share of the reference, raised to 1.4: half the reference
  // gives about 7.6 points and not 10. Silence and values that are not numbers keep half a point,
  // so a bar is still drawn.
  EXPECT_NEAR(pl::bar_half_height(0.025f, 0.05f), 20.0f * std::pow(0.5f, 1.4f), 1e-4f);
}

TEST(LevelHistory, BandColours) {
  struct Row {
    float low, mid, high;
    gui::Colour colour;
  };
  // The colour is the mean of the three band colours weighted by each band's share, so a lone band
  // gives its own colour at any strength. Equal bass and mid give green (61 + 154) / 2 = 107.5,
  // rounded to 108. Values that are not finite count as zero, and no signal gives black.
  const Row rows[] = {
      {1.0f, 0.0f, 0.0f, {255, 61, 46}},
      {0.0f, 2.0f, 0.0f, {255, 154, 31}},
      {0.0f, 0.0f, 0.5f, {255, 214, 90}},
      {0.0f, 0.0f, 0.0f, {0, 0, 0}},
      {1.0f, 1.0f, 0.0f, {255, 108, 39}},  // halfway between bass and mid, rounded
      {NAN, 1.0f, INFINITY, {255, 154, 31}},
  };
  for (const Row& r : rows) {
    const gui::Colour c = pl::band_colour(r.low, r.mid, r.high);
    EXPECT_EQ(c, r.colour) << r.low << " " << r.mid << " " << r.high << " -> " << int(c.r) << "," << int(c.g) << ","
                           << int(c.b);
  }
}

// A live panel whose history clock stands at 100 s.
struct History : Panel {
  History() {
    demo();
    // A fixed clock keeps a sample's place the same from frame to frame, so positions can be
    // worked out beforehand.
    wave.now = 100.0f;
  }
  pl::Geometry g() const { return pl::geometry(rect, false); }
  float x_of(float t) const {
    const gui::Rect hr = g().history;
    // The right edge is now and the left edge 20 s earlier. With the history 968 wide, a second is
    // 48.4 points, so 90 s lies 484 points from the right.
    return hr.x1 - hr.width() * (100.0f - t) / 20.0f;
  }
};

TEST(LevelHistory, BarsScaledAgainstTheReference) {
  History p;
  // The samples run from 79 s to 99.98 s; the first 50 are older than 80 s, which leaves 1000
  // bars. The limits below allow one more or less for rounding at the edge. Bass alone gives the
  // bars one colour to search for.
  for (int i = 0; i < 1050; ++i) p.wave.history.push_back({79.0f + 0.02f * i, 0.025f, 1.0f, 0.0f, 0.0f});
  p.frames(2);
  const auto bars = shapes_of(p.h.record(), Kind::Line, gui::Colour(255, 61, 46));
  // Samples older than 20 s are left out.
  EXPECT_GE(bars.size(), 999u);
  EXPECT_LE(bars.size(), 1001u);
  // The level of 0.025 is below the floor of 0.05, so the bars are scaled against the floor and
  // reach about 7.6 points either side of the middle.
  const float half = 20.0f * std::pow(0.5f, 1.4f);
  const gui::Rect hr = p.g().history;
  for (const auto& b : bars) {
    EXPECT_NEAR(b.points[1].y - b.points[0].y, 2.0f * half, 1e-3f);
    EXPECT_GE(b.points[0].x, hr.x0);
    EXPECT_LE(b.points[0].x, hr.x1 + 1e-3f);
    EXPECT_NEAR(b.points[0].y + half, hr.cy(), 1e-3f);
  }
}

TEST(LevelHistory, MarkersAndTheirTooltips) {
  struct Row {
    std::vector<wave::ChangeEntry> changes;
    float pointer_time;
    std::string tooltip;
    gui::Colour colour;  // of the first marker
  };
  const std::string drop = i18n::tr_args("changement de scène : {raison}", {{"raison", std::string(i18n::tr("drop"))}});
  const std::string build =
      i18n::tr_args("changement de scène : {raison}", {{"raison", std::string(i18n::tr("repère du morceau"))}});
  // "Later" means later in the list and not in time: in the fourth case the change at 90 s was
  // added after the one at 90.06 s, and its tooltip shows.
  const Row rows[] = {
      {{{"manuel", 90.0f}}, 90.0f, "changement de scène à la main", gui::Colour(133, 131, 140)},
      {{{"drop", 90.0f}}, 90.0f, drop, gui::Colour(255, 154, 31)},
      // Two markers about 3 points apart (H is 968 wide: 0.06 s is 2.9 points): the later wins.
      {{{"manuel", 90.0f}, {"drop", 90.06f}}, 90.03f, drop, gui::Colour(133, 131, 140)},
      {{{"drop", 90.06f}, {"manuel", 90.0f}}, 90.03f, "changement de scène à la main", gui::Colour(255, 154, 31)},
      {{{"repère du morceau", 50.0f}, {"repère du morceau", 95.0f}}, 95.0f, build, gui::Colour(255, 154, 31)},
  };
  for (const Row& row : rows) {
    History p;
    for (const auto& c : row.changes) p.wave.changes.push_back(c);
    p.frames(2);
    // Between the two close markers the pointer is about 1.5 points from each, near enough to both
    // for the order to decide.
    p.h.move(p.x_of(row.pointer_time), p.g().history.cy());
    p.frames(2);
    EXPECT_TRUE(p.h.record().find(row.tooltip)) << row.tooltip;
    // The first change is checked whichever tooltip is shown. At 50 s it would lie far to the left
    // of the history, which is the case that must draw nothing.
    const float x = p.x_of(row.changes[0].time);
    if (x >= p.g().history.x0) {
      EXPECT_TRUE(vertical_line_at(p.h.record(), x, row.colour)) << row.tooltip;
      bool triangle = false;
      for (const auto& s : shapes_of(p.h.record(), Kind::Triangle, row.colour))
        triangle |= s.points.size() == 3 && near(s.points[2].x, x) && near(s.points[2].y, p.g().history.y0 + 6.0f);
      EXPECT_TRUE(triangle) << row.tooltip;
    } else {
      // A marker older than 20 s is not drawn.
      EXPECT_FALSE(vertical_line_at(p.h.record(), x, row.colour));
    }
  }
}

TEST(LivePanelTransport, WaitingAnimationWhileTheSongIsAnalysed) {
  Panel p;
  // A file with no analysis published is what puts the strip in its waiting state.
  p.file();
  p.frames(2);
  const pl::Geometry g = pl::geometry(p.rect, true);
  const auto lines = shapes_of(p.h.record(), Kind::Line, gui::Colour(67, 66, 70, 128));
  ASSERT_FALSE(lines.empty());
  EXPECT_NEAR(lines.front().points[0].x, g.wave.x0 + 1.0f, 1e-3f);
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_NEAR(lines[i].points[0].x - lines[i - 1].points[0].x, 4.0f, 1e-3f);
  // The lines stand 4 points apart from the left edge on; the last one must be inside the waveform
  // and within 4 points of its right edge, so no gap is left at the end.
  EXPECT_LT(lines.back().points[0].x, g.wave.x1);
  EXPECT_GE(lines.back().points[0].x, g.wave.x1 - 4.0f);
  bool text = false, pill = false;
  for (const auto& s : p.h.record().shapes()) {
    if (s.kind == Kind::Text && s.text == "Analyse du morceau…")
      text = near(s.rect.cx(), g.wave.cx()) && std::fabs(s.rect.cy() - g.wave.cy()) < 1.0f;
    if (s.kind == Kind::RectFilled && s.colour == gui::Colour(9, 9, 10, 217))
      pill = near((s.points[0].x + s.points[1].x) * 0.5f, g.wave.cx());
  }
  EXPECT_TRUE(text);
  EXPECT_TRUE(pill);
}

TEST(LivePanelBadInputs, DrawnWithoutABadVertex) {
  struct Row {
    const char* name;
    gfx::Size window;
    float height;
    bool file;
    bool no_playlists;
    std::vector<wave::HistoryEntry> history;
  };
  // The bad values are spread over the levels, the bands and the times, because the times place
  // the bars across and the others set their height and colour.
  const std::vector<wave::HistoryEntry> bad = {
      {99.0f, NAN, NAN, 1.0f, 0.0f}, {99.5f, INFINITY, 1.0f, INFINITY, 0.0f}, {NAN, 0.1f, 0.1f, 0.1f, 0.1f},
      {-INFINITY, 0.1f, 0.0f, 0.0f, 0.0f}, {INFINITY, 0.1f, 0.0f, 0.0f, 0.0f}};
  // The small windows are narrower than the strip's fixed margins, 152 points for the waveform,
  // and 1 x 1 is also lower than the 400 points the panel asks for, so rectangles can come out
  // empty or reversed.
  const Row rows[] = {
      {"non-finite levels", {1000, 600}, 400.0f, false, false, bad},
      {"empty history", {1000, 600}, 400.0f, false, false, {}},
      {"100 wide, live", {100, 600}, 400.0f, false, false, bad},
      {"100 wide, file", {100, 600}, 400.0f, true, false, {}},
      {"1 x 1, live", {1, 1}, 400.0f, false, false, bad},
      {"1 x 1, file", {1, 1}, 400.0f, true, false, {}},
      {"no playlists", {1000, 600}, 400.0f, true, true, {}},
  };
  for (const Row& row : rows) {
    Panel p(row.window, row.height);
    if (row.file) p.file();
    else p.demo();
    if (row.no_playlists) p.project.playlists.clear();
    p.wave.now = 100.0f;
    // A change one second old falls within the history, so its marker is drawn as well in the live
    // cases.
    p.wave.changes.push_back({"drop", 99.0f});
    for (const auto& e : row.history) p.wave.history.push_back(e);
    p.frames(3);
    EXPECT_EQ(p.h.bad_vertices(), 0u) << row.name;
  }
}

}  // namespace

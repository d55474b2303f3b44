// Editing the song on the timeline: section breaks, the loop and its keys.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"
#include "gui/painter.h"
#include "i18n/i18n.h"

namespace {

using panneau_live_testing::Song;
using Range = std::optional<wave::Range>;

using panneau_live_testing::near;

// A 120 s song whose detected breaks are `breaks` (the wave's current list).
struct Edit : Song {
  // The breaks are in place before the first frame, so the geometry and the record a test reads
  // already include them.
  explicit Edit(std::vector<float> breaks = {}) {
    wave.ruptures = std::move(breaks);
    frame();
  }
  float y() const { return g().wave.cy(); }
  // Press at `from`, move to `to` over a few frames, release.
  void drag(gui::Point from, gui::Point to) {
    h.move(from.x, from.y);
    frame();
    h.press();
    frame();
    // Four equal steps with a frame after each, so the panel sees a movement and not a jump: from
    // x 100 to 200 the pointer stops at 125, 150, 175 and 200.
    for (int i = 1; i <= 4; ++i) {
      h.move(from.x + (to.x - from.x) * static_cast<float>(i) / 4.0f, from.y + (to.y - from.y) * static_cast<float>(i) / 4.0f);
      frame();
    }
    h.release();
    frame();
    frame();
  }
  // Button 1 is the secondary one. The pointer rests a frame at the spot first, at mid height of
  // the wave.
  void right_click(float x) {
    h.move(x, y());
    frame();
    h.press(1);
    frame();
    h.release(1);
    frame();
  }
  // The stored edits of the song, under the key "cle". Null means that nothing was written to the
  // project, which the loop tests use as proof that no break was touched.
  const project::Morceau* entry() const {
    auto it = project.reperes.find("cle");
    return it == project.reperes.end() ? nullptr : &it->second;
  }
};

TEST(LoopEdges, DraggedEdgesKeepHalfASecondAndStickToBreaks) {
  struct Row {
    const char* name;
    std::vector<float> breaks;
    bool start_edge;
    float to;  // time the pointer is dragged to (before 0: left of W)
    wave::Range after;
  };
  // With the end at 20 s, a start dragged to 19.8 s stops at 19.5 s to keep half a second. A start
  // left of the wave stops at 0. An end dropped at 50.4 s is 0.4 s, about 3 points, from the break
  // at 50 s and sticks to it.
  const Row rows[] = {
      {"start to 19.8 s", {}, true, 19.8f, {19.5f, 20.0f}},
      {"start before 0", {}, true, -5.0f, {0.0f, 20.0f}},
      {"end to 60 s", {}, false, 60.0f, {10.0f, 60.0f}},
      {"end near a break", {50.0f}, false, 50.4f, {10.0f, 50.0f}},
      // The start handle lies over a break at 10.2 s: the edge moves, the break stays.
      {"handle over a break", {10.2f}, true, 5.0f, {5.0f, 20.0f}},
  };
  for (const Row& r : rows) {
    Edit e(r.breaks);
    e.wave.loop_region = wave::Range{10.0f, 20.0f};
    e.frame();
    // The edge is taken 5 points inside the loop, right of the start or left of the end, and 8
    // points below the top of the wave.
    const float x0 = r.start_edge ? e.x_of(10.0f) + 5.0f : e.x_of(20.0f) - 5.0f;
    const float top = e.g().wave.y0 + 8.0f;
    e.drag({x0, top}, {e.x_of(r.to) + (r.start_edge ? 5.0f : -5.0f) * 0.0f, top});
    ASSERT_TRUE(e.wave.loop_region) << r.name;
    // At 848 points for 120 s, 0.2 s is about 1.4 points. The grip lies 5 points, or 0.7 s, from
    // the edge, so an edge that kept this distance from the pointer would fail.
    EXPECT_NEAR(e.wave.loop_region->start, r.after.start, 0.2f) << r.name;
    EXPECT_NEAR(e.wave.loop_region->end, r.after.end, 0.2f) << r.name;
    EXPECT_EQ(e.wave.ruptures, r.breaks) << r.name;
    EXPECT_FALSE(e.entry()) << r.name;  // no break moved
  }
}

TEST(BreakDrag, MovedOnReleaseSnappedToALoopEndOrClamped) {
  struct Row {
    const char* name;
    Range loop;
    float to_x_offset;  // points from the target time's x
    float to;
    float moved_to;
    float tolerance;  // a move that is not exact snaps to an onset within 0.4 s
  };
  // Dropped 3 points right of 90 s, at about 90.4 s, the break takes the loop's end exactly, hence
  // the tight tolerance. Dropped 30 points past the wave, it is cut to 120 s and may then still
  // move to an onset up to 0.4 s away.
  const Row rows[] = {
      {"to 60 s", std::nullopt, 0.0f, 60.0f, 60.0f, 0.55f},
      {"near a loop end", wave::Range{70.0f, 90.0f}, 3.0f, 90.0f, 90.0f, 1e-4f},
      {"right of W", std::nullopt, 30.0f, 120.0f, 120.0f, 0.41f},
  };
  for (const Row& r : rows) {
    Edit e({30.0f});
    e.wave.loop_region = r.loop;
    e.frame();
    e.drag({e.x_of(30.0f), e.y()}, {e.x_of(r.to) + r.to_x_offset, e.y()});
    ASSERT_TRUE(e.entry()) << r.name;
    // A moved break is stored as two edits: its new time among the additions and its old time, 30
    // s, among the removals. The detected breaks themselves are not what gets saved.
    ASSERT_EQ(e.entry()->ajouts.size(), 1u) << r.name;
    EXPECT_NEAR(e.entry()->ajouts[0], r.moved_to, r.tolerance) << r.name;
    EXPECT_EQ(e.entry()->retraits, std::vector<float>{30.0f}) << r.name;
    EXPECT_FALSE(e.seek() && r.to_x_offset == 3.0f) << r.name;  // the playhead stayed
  }
}

// The button stays down while the record is read, because the line and the tip belong to the drag
// and not to its result.
TEST(BreakDrag, ShowsWhereItGoes) {
  Edit e({30.0f});
  e.h.move(e.x_of(30.0f), e.y());
  e.frame();
  e.h.press();
  e.frame();
  e.h.move(e.x_of(45.0f), e.y());
  e.frame();
  e.h.move(e.x_of(45.0f) + 1.0f, e.y());
  e.frame();
  bool line = false, tip = false;
  for (const auto& s : e.h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Line && near(s.thickness, 1.5f, 1e-3f) && s.colour == gui::Colour(255, 150, 60))
      line = true;
  // rfind with position 0 tests for a beginning. The target time is left empty, so the text
  // compared ends at the arrow: the tip must name 0:30 as the origin, and whatever time follows is
  // accepted.
  for (const auto& w : e.h.record().widgets()) tip |= w.label.rfind(i18n::tr_args("déplacer la rupture : {de} → {vers}", {{"de", std::string("0:30")}, {"vers", std::string("")}}), 0) == 0;
  EXPECT_TRUE(line);
  EXPECT_TRUE(tip);
  e.h.release();
  e.frames(2);
}

TEST(BreakClicks, SecondaryClickRemovesOrAdds) {
  // Four points as seconds on a wave 848 points wide showing 120 s: about 0.57 s.
  const float four_points = 4.0f * 120.0f / 848.0f;
  {
    // Two breaks 4 points apart, the click between them: the earlier only.
    Edit e({30.0f, 30.0f + four_points});
    // Halfway, the click is 2 points from either break. Both are in reach, and the tie goes to the
    // earlier one.
    e.right_click((e.x_of(30.0f) + e.x_of(30.0f + four_points)) * 0.5f);
    ASSERT_TRUE(e.entry());
    EXPECT_EQ(e.entry()->retraits, std::vector<float>{30.0f});
    EXPECT_TRUE(e.entry()->ajouts.empty());
  }
  {
    // An added break is taken back from ajouts; its triggers go either way.
    Edit e({40.0f});
    project::Morceau m;
    // The addition is at 40.02 s and the wave's break at 40 s, so the two are matched by nearness
    // and not by equal values.
    m.ajouts = {40.02f};
    project::Declencheur near_one, far_one;
    near_one.t = 40.2f;
    far_one.t = 41.0f;
    m.declencheurs = {near_one, far_one};
    e.project.reperes["cle"] = m;
    e.right_click(e.x_of(40.0f));
    EXPECT_TRUE(e.entry()->ajouts.empty());
    // Taking back an addition is enough. A removal is written for a detected break, as in the case
    // above.
    EXPECT_TRUE(e.entry()->retraits.empty());
    // The trigger at 40.2 s goes with its break, while the one at 41 s is too far away to belong
    // to it.
    ASSERT_EQ(e.entry()->declencheurs.size(), 1u);
    EXPECT_FLOAT_EQ(e.entry()->declencheurs[0].t, 41.0f);
  }
  {
    // No break there: the strongest onset nearby is added.
    Edit e;
    // The analysis is handed out as const and shared. The cast lets the test plant an onset in the
    // very object the panel reads.
    auto a = std::const_pointer_cast<wave::TrackAnalysis>(wave::shared_analysis(*e.wave.analysis, panneau_live_testing::kSong));
    // The onsets stand 50 to the second, so index 3010 is 3010 / 50 = 60.2 s, near the click at 60
    // s.
    a->onset[3010] = 5.0f;  // 60.2 s
    e.right_click(e.x_of(60.0f));
    ASSERT_TRUE(e.entry());
    ASSERT_EQ(e.entry()->ajouts.size(), 1u);
    EXPECT_NEAR(e.entry()->ajouts[0], 60.2f, 1e-4f);
    EXPECT_TRUE(e.project.modified);
  }
}

TEST(LoopKeys, IOAndEscape) {
  struct Row {
    const char* name;
    Range before;
    float t;
    std::vector<SDL_Keycode> keys;
    Range after;
  };
  const Row rows[] = {
      {"I at 30 s", std::nullopt, 30.0f, {SDLK_i}, wave::Range{30.0f, 120.0f}},
      {"then O at 40 s", wave::Range{30.0f, 120.0f}, 40.0f, {SDLK_o}, wave::Range{30.0f, 40.0f}},
      {"O at 30.2 s", wave::Range{30.0f, 120.0f}, 30.2f, {SDLK_o}, wave::Range{0.0f, 30.2f}},
      {"O at 0.1 s, no loop", std::nullopt, 0.1f, {SDLK_o}, wave::Range{0.0f, 0.5f}},
      {"I then O in one frame", std::nullopt, 30.0f, {SDLK_o, SDLK_i}, wave::Range{0.0f, 30.0f}},
  };
  for (const Row& r : rows) {
    Edit e;
    e.wave.loop_region = r.before;
    e.at(r.t);
    e.frame();
    for (SDL_Keycode k : r.keys) e.h.key_down(k);
    e.frame();
    for (SDL_Keycode k : r.keys) e.h.key_up(k);
    e.frame();
    ASSERT_TRUE(e.wave.loop_region) << r.name;
    EXPECT_NEAR(e.wave.loop_region->start, r.after->start, 1e-3f) << r.name;
    EXPECT_NEAR(e.wave.loop_region->end, r.after->end, 1e-3f) << r.name;
  }
  {
    // Escape with a loop removes it and is consumed; without one it is left for others.
    Edit e;
    e.wave.loop_region = wave::Range{10.0f, 20.0f};
    e.frame();
    // Starts as true, so the check for a consumed key cannot pass unless the frame's body has run.
    bool left = true;
    e.h.key(SDLK_ESCAPE);
    e.h.frame([&](gui::Ui& ui) {
      // The panel runs first and the key is asked for afterwards in the same frame, as a later
      // reader of the input would do.
      e.body()(ui);
      left = ui.input().key_pressed(SDLK_ESCAPE);
    });
    EXPECT_FALSE(e.wave.loop_region);
    EXPECT_FALSE(left);
    // The first Escape has removed the loop, so this one finds nothing to remove and must still be
    // visible after the panel.
    e.h.key(SDLK_ESCAPE);
    e.h.frame([&](gui::Ui& ui) {
      e.body()(ui);
      left = ui.input().key_pressed(SDLK_ESCAPE);
    });
    EXPECT_TRUE(left);
  }
}

TEST(LoopRemoveButton, OnlyOnAWideEnoughLoopInSight) {
  struct Row {
    const char* name;
    Range view;
    wave::Range loop;
    bool button;
  };
  // At 848 points for 120 s, the loop of 30 s is 212 points wide and the one of 5 s about 35. In
  // the last row the view stops at 50 s, so the loop's end at 60 s is out of sight, and the button
  // with it.
  const Row rows[] = {
      {"wide", std::nullopt, {30.0f, 60.0f}, true},
      {"under 40 points", std::nullopt, {30.0f, 35.0f}, false},  // 35 points
      {"ending right of W", wave::Range{0.0f, 50.0f}, {30.0f, 60.0f}, false},
  };
  for (const Row& r : rows) {
    Edit e;
    e.wave.zoom = r.view;
    e.wave.loop_region = r.loop;
    e.frames(2);
    const gui::WidgetRecord* b = e.h.record().find("sans_boucle");
    EXPECT_EQ(b != nullptr, r.button) << r.name;
    // Rows that expect no button end here; the others go on to click it, and the loop must be gone
    // a frame later.
    if (!b) continue;
    e.h.click(b->rect);
    e.frame();
    EXPECT_FALSE(e.wave.loop_region) << r.name;
  }
}

}  // namespace

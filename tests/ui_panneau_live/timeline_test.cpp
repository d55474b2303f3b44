// The song's timeline: its arithmetic as tables, its drawing and gestures
// through the harness.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "gui/painter.h"
#include "i18n/i18n.h"
#include "support/temp_dir.h"
#include "ui/panneau_live/waveform.h"

namespace {

using panneau_live_testing::Panel;
namespace pl = ui::panneau_live;
using Kind = gui::ShapeRecord::Kind;
using Range = std::optional<wave::Range>;

using panneau_live_testing::near;

// Only for failure messages, where an optional range could not be printed directly.
std::string text_of(const Range& r) {
  if (!r) return "none";
  return std::to_string(r->start) + " to " + std::to_string(r->end);
}
// Two empty ranges are equal and an empty one never equals a set one. Otherwise both ends must
// agree to a thousandth of a second, which absorbs float rounding in the zoom arithmetic.
bool same(const Range& a, const Range& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return near(a->start, b->start, 1e-3f) && near(a->end, b->end, 1e-3f);
}

// Seconds are cut to whole ones, and the hour appears only from 3600 on: 3599 is 59:59, while 3725
// is 1:02:05 with its minutes padded to two digits. Negative, NaN and infinite times all read
// 0:00.
TEST(TimelineArithmetic, TimeTexts) {
  const std::pair<float, const char*> rows[] = {{0.0f, "0:00"},    {59.9f, "0:59"},       {61.0f, "1:01"},
                                                {3599.0f, "59:59"}, {3725.0f, "1:02:05"}, {-4.0f, "0:00"},
                                                {NAN, "0:00"},     {INFINITY, "0:00"}};
  for (const auto& [t, text] : rows) EXPECT_EQ(pl::time_text(t), text) << t;
}

TEST(TimelineArithmetic, ZoomRequests) {
  struct Row {
    float D, width, start;
    Range view;
  };
  // A request is made valid rather than refused: the width is raised to 1 s, and the start is
  // moved so that the view stays in the song, as when 60 s from 100 becomes 60 to 120. An empty
  // result means the whole song, which is also the answer to a NaN width.
  const Row rows[] = {
      {0.5f, 0.25f, 0.0f, std::nullopt},          // under 1 s: never zoomed
      {0.8f, 0.4f, 0.1f, std::nullopt},
      {120.0f, 60.0f, 15.0f, wave::Range{15, 75}},
      {120.0f, 0.2f, 50.0f, wave::Range{50, 51}},  // at least 1 s wide
      {120.0f, 119.995f, 0.0f, std::nullopt},      // the whole song
      {120.0f, 60.0f, -10.0f, wave::Range{0, 60}},
      {120.0f, 60.0f, 100.0f, wave::Range{60, 120}},
      {120.0f, NAN, 0.0f, std::nullopt},
  };
  for (const Row& r : rows) {
    const Range got = pl::zoom_to(r.D, r.width, r.start);
    EXPECT_TRUE(same(got, r.view)) << r.D << " " << r.width << " " << r.start << ": " << text_of(got);
  }
}

TEST(TimelineArithmetic, PagingFollowsAPlayingPlayhead) {
  struct Row {
    Range view;
    float D, t;
    bool playing;
    Range after;
  };
  // Paging keeps the view's width and puts its start 1 s before the playhead in these 10 s views:
  // at 20.5 the view becomes 19.5 to 29.5. At 118 that would be 117 to 127, so it is pushed back
  // to end at 120. A playhead behind the view pages too.
  const Row rows[] = {
      {wave::Range{10, 20}, 120.0f, 20.5f, true, wave::Range{19.5f, 29.5f}},
      {wave::Range{10, 20}, 120.0f, 15.0f, true, wave::Range{10, 20}},      // in sight
      {wave::Range{10, 20}, 120.0f, 20.5f, false, wave::Range{10, 20}},     // paused
      {wave::Range{100, 110}, 120.0f, 118.0f, true, wave::Range{110, 120}},  // stops at D
      {wave::Range{10, 20}, 120.0f, 5.0f, true, wave::Range{4, 14}},
      {std::nullopt, 120.0f, 50.0f, true, std::nullopt},
  };
  for (const Row& r : rows) {
    const Range got = pl::paged(r.view, r.D, r.t, r.playing);
    EXPECT_TRUE(same(got, r.after)) << r.t << ": " << text_of(got);
  }
}

TEST(TimelineArithmetic, ColumnColoursAndHeights) {
  struct Row {
    wave::Frame f;
    gui::Colour bright;
  };
  const Row rows[] = {
      {{1.0f, 1.0f, 0.0f, 0.0f}, {255, 61, 46}},
      {{1.0f, 0.0f, 1.0f, 0.0f}, {255, 154, 31}},
      {{1.0f, 0.0f, 0.0f, 1.0f}, {255, 214, 90}},
      {{0.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0}},
      {{NAN, NAN, 1.0f, NAN}, {255, 154, 31}},
  };
  std::vector<pl::Column> out;
  for (const Row& r : rows) {
    const std::vector<wave::Frame> frames(100, r.f);
    // The view is 0 to 2 s over 100 columns. The playhead at 10 s lies past the end, so every
    // column counts as played and keeps its bright colour.
    pl::reduce_columns({frames}, 0.0f, 2.0f, 2.0f, 10.0f, 100.0f, 24.0f, out);
    ASSERT_EQ(out.size(), 100u);
    EXPECT_EQ(out[10].colour, r.bright) << int(out[10].colour.r) << "," << int(out[10].colour.g) << ","
                                        << int(out[10].colour.b);
    // A NaN total counts as silence, although the frame's finite band still decides the colour.
    const float level = std::isfinite(r.f.total) ? r.f.total : 0.0f;
    // The half height is 24 times the level to the power 1.4, never under 0.5, so silence still
    // leaves a thin line.
    EXPECT_FLOAT_EQ(out[10].half, std::max(24.0f * std::pow(level, 1.4f), 0.5f));
  }
  // Around the playhead: bright up to and including its column, 45 % after.
  const std::vector<wave::Frame> frames(100, wave::Frame{1.0f, 1.0f, 0.0f, 0.0f});
  // 1.01 s of 2 s falls at 50.5 of 100 columns, so column 50 holds the playhead and 51 is the
  // first dimmed one. Dimming multiplies colour and alpha by 0.45: 255 becomes 115, 61 becomes 27
  // and 46 becomes 21.
  pl::reduce_columns({frames}, 0.0f, 2.0f, 2.0f, 1.01f, 100.0f, 24.0f, out);
  EXPECT_EQ(out[50].colour, gui::Colour(255, 61, 46));
  EXPECT_EQ(out[51].colour, gui::Colour(115, 27, 21, 115));
  // The analysis frames are raw: the level divides them.
  const std::vector<wave::Frame> raw(100, wave::Frame{0.2f, 0.2f, 0.0f, 0.0f});
  // The last member is a factor on the raw level: 0.2 times 1 / 0.2 is 1, so the column reaches
  // the full 24.
  pl::reduce_columns({raw, 0.0f, wave::FRAME_SECONDS, 1.0f / 0.2f}, 0.0f, 2.0f, 2.0f, 0.0f, 100.0f, 24.0f, out);
  EXPECT_FLOAT_EQ(out[0].half, 24.0f);
  // No record at all: flat columns.
  pl::reduce_columns({}, 0.0f, 2.0f, 2.0f, 0.0f, 10.0f, 24.0f, out);
  // The column count follows the width even without frames, so drawing never meets an empty list
  // here.
  EXPECT_EQ(out.size(), 10u);
  EXPECT_FLOAT_EQ(out[3].half, 0.5f);
}

using panneau_live_testing::Song;

TEST(TimelineView, ZoomButtons) {
  {
    Song s(0.3f);
    s.press_button("+");
    EXPECT_FALSE(s.wave.zoom);
    // A song of 0.3 s is treated as 0.5 s long, a lower limit that keeps later divisions by the
    // duration away from zero.
    EXPECT_NEAR(pl::song_duration(*wave::shared_analysis(*s.wave.analysis, panneau_live_testing::kSong)), 0.5f, 1e-6f);
  }
  {
    Song s(0.8f);
    s.press_button("+");
    EXPECT_FALSE(s.wave.zoom);
    // The wheel must obey the same limit as the button: a song under 1 s cannot be zoomed either
    // way.
    s.ctrl_wheel(s.g().wave.cx(), s.g().wave.cy(), 1.0f);
    EXPECT_FALSE(s.wave.zoom);
  }
  {
    Song s;
    s.at(30.0);
    s.frame();
    s.press_button("+");
    // Zooming in halves the 120 s to 60 and keeps the playhead at the same share of the view: 30 s
    // is a quarter of the song, so the view starts 60 / 4 = 15 s before it.
    EXPECT_TRUE(same(s.wave.zoom, wave::Range{15, 75})) << text_of(s.wave.zoom);
    EXPECT_TRUE(s.h.record().find(std::string(i18n::tr("Tout")))->enabled);
    // The label is the minus sign U+2212, not a hyphen. The count limits the presses, so a zoom
    // that never ends fails the next check instead of looping for ever.
    for (int i = 0; i < 4 && s.wave.zoom; ++i) s.press_button("\u2212");
    EXPECT_FALSE(s.wave.zoom);
    EXPECT_FALSE(s.h.record().find(std::string(i18n::tr("Tout")))->enabled);
    s.press_button("+");
    ASSERT_TRUE(s.wave.zoom);
    s.press_button(std::string(i18n::tr("Tout")));
    EXPECT_FALSE(s.wave.zoom);
  }
}

TEST(TimelineView, WheelZoomsAboutThePointerAndPans) {
  struct Row {
    const char* name;
    Range view;
    bool ctrl;
    float dx, dy;            // notches
    float px_time;           // pointer over W at this time, or < 0 for elsewhere
    float py_offset;         // from the strip's top
    float elsewhere_x;       // pointer x from the panel's left when px_time < 0
    Range after;
  };
  // One notch takes the width from 120 to 105 s, and the time under the pointer stays put: 60 in
  // the middle gives 7.5 to 112.5. The marker rows zoom like the band, but other places do not.
  // Without ctrl the wheel pans a zoomed view, 50 points a notch, by whichever of dx and dy is
  // larger, and leaves the whole song alone.
  const Row rows[] = {
      {"ctrl + one notch at 60 s", std::nullopt, true, 0, 1, 60.0f, 64.0f, 0, wave::Range{7.5f, 112.5f}},
      {"over the scene marker row", std::nullopt, true, 0, 1, 60.0f, 20.0f, 0, wave::Range{7.5f, 112.5f}},
      {"over the style marker row", std::nullopt, true, 0, 1, 60.0f, 105.0f, 0, wave::Range{7.5f, 112.5f}},
      {"over the zoom row", std::nullopt, true, 0, 1, -1.0f, 105.0f, 50.0f, std::nullopt},
      {"over the transport", std::nullopt, true, 0, 1, -1.0f, 64.0f, 36.0f, std::nullopt},
      {"left of W", std::nullopt, true, 0, 1, -1.0f, 64.0f, 100.0f, std::nullopt},
      {"plain wheel unzoomed", std::nullopt, false, 0, 1, 60.0f, 64.0f, 0, std::nullopt},
      // 50 points of a 848-point view of 10 s: 0.5896 s.
      {"zoomed, equal dx and dy", wave::Range{50, 60}, false, 1, 1, 55.0f, 64.0f, 0,
       wave::Range{50.0f - 500.0f / 848.0f, 60.0f - 500.0f / 848.0f}},
      {"zoomed, dx larger", wave::Range{50, 60}, false, -2, 1, 55.0f, 64.0f, 0,
       wave::Range{50.0f + 1000.0f / 848.0f, 60.0f + 1000.0f / 848.0f}},
  };
  for (const Row& r : rows) {
    Song s;
    s.wave.zoom = r.view;
    s.frame();
    // x_of needs the row's view, as the same time lies at another x once the view is zoomed.
    const float x = r.px_time >= 0.0f ? s.x_of(r.px_time, r.view) : s.rect.x0 + r.elsewhere_x;
    const float y = s.rect.y0 + r.py_offset;
    if (r.ctrl) s.ctrl_wheel(x, y, r.dy);
    else s.plain_wheel(x, y, r.dx, r.dy);
    EXPECT_TRUE(same(s.wave.zoom, r.after)) << r.name << ": " << text_of(s.wave.zoom);
  }
}

TEST(TimelineView, PagesWhilePlaying) {
  Song s;
  s.wave.zoom = wave::Range{10, 20};
  // Paging needs the playing flag: a paused playhead may leave the view without moving it.
  s.engine.transport->playing = true;
  // 19.9 is still inside the view, which must not move early. At 20.1 the playhead has passed the
  // end, and the view restarts 1 s before it, at 19.1.
  s.at(19.9);
  s.frame();
  EXPECT_TRUE(same(s.wave.zoom, wave::Range{10, 20}));
  s.at(20.1);
  s.frame();
  EXPECT_TRUE(same(s.wave.zoom, wave::Range{19.1f, 29.1f})) << text_of(s.wave.zoom);
}

// Finds a vertical line, both ends at the same x, of the given colour and thickness in the last
// frame drawn. Null when there is none.
const gui::ShapeRecord* line_at(const gui::Record& r, float x, gui::Colour c, float width) {
  for (const auto& s : r.shapes())
    if (s.kind == Kind::Line && s.colour == c && near(s.thickness, width) && s.points.size() == 2 &&
        near(s.points[0].x, x) && near(s.points[1].x, x))
      return &s;
  return nullptr;
}

TEST(TimelineDrawing, BreaksAtTheEdgesAndUnderThePointer) {
  Song s;
  const gui::Rect W = s.g().wave;
  const float per_point = 120.0f / W.width();
  // One break lies just under a point left of the band and another two points right of it, to test
  // from which distance a line is dropped. The middle one is at 0.3 x 100 = 30 s.
  const float inside = 0.3f, left1 = -0.99f * per_point, right2 = 120.0f + 2.0f * per_point;
  s.wave.ruptures = {left1, inside * 100.0f, right2};
  s.frame();
  // The break's colour 255, 150, 60 at 70 %, alpha included: 255 becomes 179, 150 becomes 105 and
  // 60 becomes 42.
  const gui::Colour dim{179, 105, 42, 179};
  EXPECT_TRUE(line_at(s.h.record(), W.x0 - 0.99f, dim, 1.0f));
  EXPECT_TRUE(line_at(s.h.record(), s.x_of(30.0f), dim, 1.0f));
  EXPECT_FALSE(line_at(s.h.record(), W.x1 + 2.0f, dim, 1.0f));
  // The pointer lands on whole points: offsets from the break's x rounded.
  const float bx = s.x_of(30.0f);
  // The break's x is seldom whole, so these offsets are chosen to stay clear of the 8-point limit:
  // round plus or minus 7 is at most 7.5 away, while floor + 9 and ceil - 9 are always more than 8
  // away.
  for (const float px : {std::round(bx) + 7.0f, std::round(bx) - 7.0f, std::floor(bx) + 9.0f, std::ceil(bx) - 9.0f,
                         std::round(bx) + 12.0f}) {
    const bool lit_expected = std::fabs(px - bx) < 8.0f;
    struct {
      float dx;
      bool lit;
    } r{px - bx, lit_expected};
    s.h.move(px, W.cy());
    s.frames(2);
    // Under the pointer the line turns to its full colour and to 2 points thick, and the hover
    // text must appear and vanish together with it.
    const gui::ShapeRecord* lit = line_at(s.h.record(), s.x_of(30.0f), gui::Colour(255, 150, 60), 2.0f);
    EXPECT_EQ(lit != nullptr, r.lit) << r.dx;
    const std::string tip = i18n::tr_args("rupture du morceau ({temps}) · glisser : déplacer · clic droit : retirer",
                                          {{"temps", std::string("0:30")}});
    EXPECT_EQ(s.h.record().find(tip) != nullptr, r.lit) << r.dx;
  }
}

TEST(TimelineDrawing, LoopShadingAndLabel) {
  struct Row {
    const char* name;
    Range view;
    wave::Range loop;
    bool label;
    bool whole_shaded;
  };
  // The label needs room: 60 s of 120 over 848 points is 424 wide, but 10 s is only about 70, so
  // no label. A loop wholly outside the view leaves the whole band outside the loop.
  const Row rows[] = {
      {"wide loop", std::nullopt, {30, 90}, true, false},
      {"narrow loop", std::nullopt, {30, 40}, false, false},  // 70 points
      {"loop before the view", wave::Range{60, 100}, {10, 20}, false, true},
  };
  for (const Row& r : rows) {
    Song s;
    s.wave.zoom = r.view;
    s.wave.loop_region = r.loop;
    s.frames(2);
    const gui::Rect W = s.g().wave;
    const std::string label = pl::time_text(r.loop.start) + " \u2192 " + pl::time_text(r.loop.end);
    bool found = false, whole = false;
    for (const auto& sh : s.h.record().shapes()) {
      if (sh.kind == Kind::Text && sh.text == label) found = true;
      // The part outside the loop is darkened. One such rectangle reaching from edge to edge of
      // the band means that nothing in view belongs to the loop.
      if (sh.kind == Kind::RectFilled && sh.colour == gui::Colour(0, 0, 0, 150) && near(sh.points[0].x, W.x0) &&
          near(sh.points[1].x, W.x1))
        whole = true;
    }
    EXPECT_EQ(found, r.label) << r.name;
    EXPECT_EQ(whole, r.whole_shaded) << r.name;
  }
}

TEST(TimelineGestures, ClickAndDragSeek) {
  Song s;
  const gui::Rect W = s.g().wave;
  s.h.click_at(s.x_of(30.0f), W.cy());
  ASSERT_TRUE(s.seek());
  // One point is about 120 / 848 = 0.14 s, so a tolerance of 0.2 allows for the pointer landing on
  // a whole point.
  EXPECT_NEAR(*s.seek(), 30.0, 0.2);
  // The request stays in the transport until taken. Left here, it would be counted as the drag's
  // first seek.
  s.engine.transport->seek.store(std::nullopt);
  // A drag across the band: a seek on every frame, clamped to the song.
  s.h.move(s.x_of(60.0f), W.cy());
  // The pointer is drawn once in place before the press, so the drag starts on the band and not
  // wherever the pointer was.
  s.frame();
  s.h.press();
  s.frame();
  std::vector<double> seen;
  for (float x : {s.x_of(70.0f), s.x_of(80.0f), W.x1 + 6.0f}) {
    s.h.move(x, W.cy());
    s.frame();
    // Taking the value after each frame shows that every move made its own seek; a single read at
    // the end would see only the last one.
    if (auto v = s.engine.transport->seek.exchange(std::nullopt)) seen.push_back(*v);
  }
  s.h.release();
  s.frame();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NEAR(seen[0], 70.0, 0.2);
  EXPECT_NEAR(seen[1], 80.0, 0.2);
  // The pointer is 6 points past the band's end, yet the drag goes on and gives exactly the song's
  // length.
  EXPECT_DOUBLE_EQ(seen[2], 120.0);
  // The band's hover text names the time under the pointer.
  s.h.move(s.x_of(61.5f), W.cy());
  s.frames(2);
  EXPECT_TRUE(s.h.record().find(i18n::tr_args("{temps} · clic : aller à cet endroit · clic droit : ajouter une rupture · "
                                              "I / O : début / fin d'un passage en boucle",
                                              {{"temps", std::string("1:01")}})));
}

TEST(TimelineDrawing, ThePlayheadAndTheColumnsAroundIt) {
  Song s;
  s.at(60.0);
  s.frame();
  const gui::Rect W = s.g().wave;
  EXPECT_TRUE(line_at(s.h.record(), s.x_of(60.0f), gui::Colour(233, 231, 226), 2.0f));
  // With 848 columns and the playhead halfway, columns 0 to 424 are bright, which is 425, and the
  // 423 others are dim. The playhead's own column belongs to the bright side.
  int bright = 0, dim = 0;
  for (const auto& sh : s.h.record().shapes()) {
    // The thickness keeps the 2-point playhead out of the count, and the next test drops lines
    // outside the band or starting above it.
    if (sh.kind != Kind::Line || !near(sh.thickness, 1.0f) || sh.points.size() != 2) continue;
    if (sh.points[0].x < W.x0 || sh.points[0].x > W.x1 || sh.points[0].y < W.y0 - 0.1f) continue;
    if (sh.colour.a == 255) ++bright;
    else if (sh.colour.a == 115) ++dim;
  }
  EXPECT_NEAR(bright, 425, 2);
  EXPECT_NEAR(dim, 423, 2);
}

// A fine view of a song whose fine waveform cannot be decoded: the ffmpeg
// given fails at once and counts its starts.
TEST(TimelineDetail, AFailingWorkerIsNotRestartedEveryFrame) {
  testing_support::TempDir dir;
  const std::filesystem::path count = dir.path() / "starts";
  const std::filesystem::path fake = dir.path() / "ffmpeg";
  {
    std::ofstream f(fake);
    // Each start appends one line to the file, so the number of lines is the number of starts,
    // even across separate processes.
    f << "#!/bin/sh\necho x >> '" << count.string() << "'\nexit 1\n";
  }
  // The script must be executable, or it could not run at all and no start would be counted.
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  Song s;
  s.wave.options.ffmpeg = fake;
  s.wave.zoom = wave::Range{50, 55};  // 0.006 s a point
  // At 0.1 s a frame, the 100 frames stand for 10 s of the harness's time. A restart on every
  // frame would give about 100 starts.
  s.h.set_dt(0.1);
  for (int i = 0; i < 100; ++i) {
    // The loop waits for detail_busy to fall before the next frame, so a running worker never
    // hides a restart. The deadline keeps a stuck worker from hanging the test.
    s.frame();
    // Each worker ends before the next frame, as a quick failure does on an idle machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (s.wave.detail_busy->load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }
  std::ifstream in(count);
  int starts = 0;
  for (std::string line; std::getline(in, line);) ++starts;
  // The lower bound matters as much as the upper one: if the worker were never started, the limit
  // of 6 would prove nothing.
  EXPECT_GE(starts, 1);
  EXPECT_LE(starts, 6);
  EXPECT_EQ(s.h.bad_vertices(), 0u);
}

TEST(TimelineDetail, AFittingDetailIsUsedAndAnotherSongsNever) {
  struct Row {
    const char* name;
    std::string path;
    float start, end, hop;
    bool used;
  };
  // The view is 50 to 55 s, so a detail starting at 52 leaves a hole and is refused. A hop of 0.01
  // is wider than a point, about 0.006 s, but is still accepted because it beats the analysis.
  const Row rows[] = {
      {"fits", panneau_live_testing::kSong, 40.0f, 65.0f, 0.003f, true},
      {"another song", "/autre.mp3", 40.0f, 65.0f, 0.003f, false},
      {"does not cover", panneau_live_testing::kSong, 52.0f, 65.0f, 0.003f, false},
      {"too coarse but finer than the analysis", panneau_live_testing::kSong, 40.0f, 65.0f, 0.01f, true},
  };
  for (const Row& r : rows) {
    Song s;  // analysis frames at half level
    auto d = std::make_shared<wave::DetailWave>();
    d->path = r.path;
    d->start = r.start;
    d->end = r.end;
    d->hop = r.hop;
    // Only the last band is set, which gives the yellow looked for below, so these frames can be
    // told from the analysis ones. For 25 s at 0.003 that makes about 8333 frames.
    d->frames.assign(static_cast<std::size_t>((r.end - r.start) / r.hop), wave::Frame{1.0f, 0.0f, 0.0f, 1.0f});
    {
      // The detail is shared with the worker's thread, so it is written under its mutex.
      std::lock_guard lock(s.wave.detail->mutex);
      s.wave.detail->value = d;
    }
    s.wave.detail_busy->store(true);  // no worker of our own
    s.wave.zoom = wave::Range{50, 55};
    // 60 s lies past the view's end, so no column is dimmed and the yellow keeps its red value of
    // 255.
    s.at(60.0);  // every column bright
    s.frames(2);
    bool high = false;
    for (const auto& sh : s.h.record().shapes())
      if (sh.kind == Kind::Line && sh.colour.r == 255 && sh.colour.g == 214) high = true;
    EXPECT_EQ(high, r.used) << r.name;
  }
}

TEST(TimelineBadInputs, DrawnWithoutABadVertex) {
  struct Row {
    const char* name;
    std::vector<wave::Frame> frames;
    std::uint64_t rate;
    gfx::Size window;
  };
  const std::vector<wave::Frame> nan_frames(500, wave::Frame{NAN, NAN, INFINITY, -INFINITY});
  // The strip leaves W 152 points less than the window: 1000 gives 848, 152 gives 0 and 112 gives
  // -40. The last two must not turn into a division by zero or a reversed shape.
  const Row rows[] = {
      {"no frames", {}, 44100, {1000, 600}},
      {"NaN records", nan_frames, 44100, {1000, 600}},
      {"rate 0", nan_frames, 0, {1000, 600}},
      {"W 0 wide", nan_frames, 44100, {152, 600}},
      {"W -40 wide", nan_frames, 44100, {112, 600}},
  };
  for (const Row& r : rows) {
    Panel p(r.window);
    p.file();
    p.analysed(r.frames);
    // Set before the first frame, so a rate of 0 is already there when positions are turned into
    // seconds.
    p.engine.transport->rate = r.rate;
    p.engine.transport->position = 1000.0;
    p.wave.ruptures = {0.1f, 5.0f};
    p.wave.loop_region = wave::Range{0.2f, 3.0f};
    p.frames(2);
    // The pointer goes where the band would be, then the wheel and a click follow, so the gesture
    // arithmetic runs on the bad sizes as well as the drawing.
    p.h.move(p.rect.cx(), p.rect.y0 + 64.0f);
    p.frame();
    p.h.wheel(0.0f, 1.0f);
    p.frame();
    p.h.click_at(p.rect.cx(), p.rect.y0 + 64.0f);
    EXPECT_EQ(p.h.bad_vertices(), 0u) << r.name;
    // A click may give no seek at all with such inputs; when it does give one, the player must
    // receive a finite time.
    if (auto v = p.seek()) {
      EXPECT_TRUE(std::isfinite(*v)) << r.name;
    }
  }
}

}  // namespace

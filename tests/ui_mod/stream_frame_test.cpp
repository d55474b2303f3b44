// The stream's frame over the Live preview: its place and size in the
// preview, its label's box, and what it paints.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "gui/painter.h"
#include "gui/testing.h"
#include "record/record.h"
#include "stream/stream.h"
#include "ui/mod/stream_frame.h"
#include "ui/state/ui_state.h"
#include "window.h"

namespace {

// Checks where the stream's frame lies over the preview, what it paints and how the pointer moves
// it. The frame is stored as fractions of the preview, in the order left, top, width, height,
// while the stream keeps a zoom and a position from 0 to 1 within the room left free. Framing
// draws that frame in a small harness and keeps it between calls, so a test moves or presses,
// draws a frame, then reads the result. Changes are saved at the release and not while dragging.
// The last test repeats a drag in the main window and reads the settings file.
constexpr float kNoNumber = std::numeric_limits<float>::quiet_NaN();

TEST(StreamFrame, PlaceAndSizeInThePreview) {
  struct Row {
    const char* what;
    std::uint64_t format;
    float aspect, zoom, x, y;
    std::array<float, 4> want;
  };
  const Row rows[] = {
      {"16:9 on 16:9 covers it", 0, 16.0f / 9.0f, 1.0f, 0.3f, 0.9f, {0.0f, 0.0f, 1.0f, 1.0f}},
      {"portrait on a wide preview: as high, narrower", 2, 16.0f / 9.0f, 1.0f, 0.5f, 0.5f,
       {0.5f * (1.0f - 0.31640625f), 0.0f, 0.31640625f, 1.0f}},
      {"square at the left edge", 3, 2.0f, 1.0f, 0.0f, 0.5f, {0.0f, 0.0f, 0.5f, 1.0f}},
      {"zoom far in reads 0.15", 1, 16.0f / 9.0f, 0.01f, 1.0f, 1.0f, {0.85f, 0.85f, 0.15f, 0.15f}},
      {"zoom 0 and a centre past the edge", 1, 16.0f / 9.0f, 0.0f, 7.0f, -3.0f, {0.85f, 0.0f, 0.15f, 0.15f}},
      {"format 7 reads as Carré", 7, 1.0f, 1.0f, 0.5f, 0.5f, {0.0f, 0.0f, 1.0f, 1.0f}},
      {"1e30 and NaN: only finite values", 0, 1e30f, kNoNumber, kNoNumber, 1e30f, {}},
  };
  for (const Row& r : rows) {
    const std::array<float, 4> got = ui::stream_frame_rect(r.format, r.aspect, r.zoom, r.x, r.y);
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(std::isfinite(got[i])) << r.what;
      // The last row has no expected place, only the rule that infinite and NaN inputs never get
      // through, so its empty list must not be compared.
      if (r.aspect < 1e29f) {
        EXPECT_NEAR(got[i], r.want[i], 1e-5f) << r.what << " " << i;
      }
    }
  }
}

TEST(StreamFrame, TheLabelGoesAboveBelowOrInside) {
  const gui::Rect preview{0, 0, 400, 300};
  // The box adds 5 points at each side of the text and 3 above and below, which makes 70 by 18,
  // and keeps 4 points from the frame. With the frame's top at 100 the label starts at 100 - 4 -
  // 18 = 78. With the top at 0 that would be outside, so it goes below, at 200 + 4.
  const gui::Vec2 text{60, 12};
  // Room above; at the preview's top (below the frame); filling its height (inside at 6, 6).
  EXPECT_EQ(ui::stream_label_box(preview, {50, 100, 200, 200}, text), (gui::Rect{50, 78, 120, 96}));
  EXPECT_EQ(ui::stream_label_box(preview, {50, 0, 200, 200}, text), (gui::Rect{50, 204, 120, 222}));
  EXPECT_EQ(ui::stream_label_box(preview, {50, 0, 200, 300}, text), (gui::Rect{56, 6, 126, 24}));
}

TEST(StreamFrame, DimmedOutsideOutlinedInOrangeOrRedWhileRecording) {
  gui::testing::Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  stream::Stream s;
  s.spout = true;
  s.format = 2;  // portrait on a 4:3 preview
  const gui::Rect preview{0, 0, 400, 300};
  ui::UiState state;
  struct Row {
    record::RecState rec;
    std::array<int, 3> outline;
  };
  for (const Row r : {Row{record::RecState::Idle, {255, 154, 31}}, Row{record::RecState::Capturing, {255, 70, 70}}}) {
    record::Recorder rec;
    rec.state = r.rec;
    h.frame([&](gui::Ui& ui) {
      // A known grey under the frame, so that the darkening outside and the untouched inside can
      // be measured.
      ui.painter(gui::Layer::Background).rect_filled(preview, gui::Colour(200, 200, 200));
      ui::stream_framing(ui, state, &s, &rec, preview, true, {});
    });
    ASSERT_TRUE(state.stream_frame);
    // Drawing also stores the shape of the preview in the stream: 400 / 300.
    EXPECT_NEAR(s.view_aspect, 4.0f / 3.0f, 1e-6f);
    const float x0 = 400.0f * (*state.stream_frame)[0], x1 = x0 + 400.0f * (*state.stream_frame)[2];
    // Outside: the grey under black at 150 of 255; inside: the grey.
    EXPECT_NEAR(h.picture().pixel(10, 150)[0], 200 * 105 / 255, 2);
    EXPECT_NEAR(h.picture().pixel(200, 150)[0], 200, 1);
    // One pixel inside the left edge at mid-height, on the outline and away from the corners. The
    // place comes from the stored frame, so it follows the format.
    const std::uint8_t* edge = h.picture().pixel(static_cast<int>(x0) + 1, 150);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(edge[c], r.outline[static_cast<std::size_t>(c)], 2) << c;
    EXPECT_GT(x1, x0);
  }
  // Neither the share nor the record mode, or the Studio: nothing.
  s.spout = false;
  record::Recorder idle;
  h.frame([&](gui::Ui& ui) { ui::stream_framing(ui, state, &s, &idle, preview, true, {}); });
  // The frame of the last drawing must be cleared and not left behind, since other code reads it
  // as the sign that a frame is shown.
  EXPECT_FALSE(state.stream_frame);
  s.spout = true;
  h.frame([&](gui::Ui& ui) { ui::stream_framing(ui, state, &s, &idle, preview, false, {}); });
  EXPECT_FALSE(state.stream_frame);
}

// The frame over a 400 x 300 preview, the recorder idle unless a test
// says otherwise; `saves` counts the settings writes.
struct Framing {
  gui::testing::Harness h{{400, 300}};
  stream::Stream s;
  record::Recorder rec;
  ui::UiState state;
  const gui::Rect preview{0, 0, 400, 300};
  int saves = 0;
  // What the last drawn frame answered: whether the stream's frame took the pointer.
  bool taken = false;
  Framing(std::uint64_t format, float zoom) {
    s.spout = true;
    s.format = format;
    s.crop_zoom = zoom;
    // One frame is drawn at once because rect() dereferences the stored frame, which is empty
    // until then.
    frame();
  }
  void frame() {
    h.frame([&](gui::Ui& ui) {
      taken = ui::stream_framing(ui, state, &s, &rec, preview, true, [&](const stream::Stream&) { ++saves; });
    });
  }
  // The frame in points, as the last frame placed it.
  gui::Rect rect() const {
    const auto& f = *state.stream_frame;
    // From left, top, width and height as fractions to two corners in points.
    return {400 * f[0], 300 * f[1], 400 * (f[0] + f[2]), 300 * (f[1] + f[3])};
  }
  // A whole drag, with a frame after every change of the pointer so that each one is seen. The
  // pointer is brought over the start before the press, then moves in equal steps; at the last one
  // t is 1, so it ends exactly on the target. The save may come only in the frame after the
  // release.
  void drag(gui::Point from, gui::Point to, int steps) {
    const int before = saves;
    h.move(from.x, from.y);
    frame();
    h.press();
    frame();
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      h.move(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
      frame();
      EXPECT_TRUE(taken);
      EXPECT_EQ(saves, before) << "never during a drag";
    }
    h.release();
    frame();
  }
};

TEST(StreamFramePointer, AMoveDragFollowsThePointerAndSavesOnceAtTheRelease) {
  Framing t(2, 0.5f);  // portrait: 0.421875 x 1 at full size, half of it here
  const gui::Rect r = t.rect();
  t.drag({r.cx(), r.cy()}, {r.cx() + 40.0f, r.cy() + 30.0f}, 40);
  EXPECT_EQ(t.saves, 1);
  // At half zoom the width is 0.2109375, which leaves 0.7890625 free, so the left edge starts at
  // half of that. Moving 40 of 400 points adds 0.1, and dividing by the free width turns the edge
  // back into a position, about 0.627. Downwards it is (0.25 + 0.1) / 0.5 = 0.7.
  const float w = 0.5f * 0.421875f;
  EXPECT_NEAR(t.s.crop_x, (0.5f * (1.0f - w) + 0.1f) / (1.0f - w), 1e-4f);
  EXPECT_NEAR(t.s.crop_y, (0.25f + 0.1f) / 0.5f, 1e-4f);
  EXPECT_NEAR(t.s.crop_zoom, 0.5f, 1e-5f);
  // Far past the preview's edge: stopped there.
  t.drag({t.rect().cx(), t.rect().cy()}, {900.0f, -400.0f}, 6);
  // Two saves after two drags, one for each release, even though this one ran into the edge.
  EXPECT_EQ(t.saves, 2);
  EXPECT_NEAR(t.s.crop_x, 1.0f, 1e-5f);
  EXPECT_NEAR(t.s.crop_y, 0.0f, 1e-5f);
}

TEST(StreamFramePointer, CornersResizeKeepingTheShapeWithinTheEdgeAndAboveTheSmallestZoom) {
  struct Row {
    const char* what;
    std::uint64_t format;
    float zoom;
    int corner;  // 0 top-left .. 3 bottom-left
    gui::Point to;
    float want_zoom;
  };
  // At half zoom both shapes are 150 points high, from 75 to 225. With the bottom held at 225 the
  // height can grow to 225 of 300, hence a zoom of 0.75. Dragged far inward, the frame stops at
  // the smallest zoom, 0.15.
  const Row rows[] = {
      // The bottom-left corner stays; the top edge stops at the preview's top.
      {"portrait, top-right dragged up past the edge", 2, 0.5f, 1, {300, -100}, 0.75f},
      // Onto the opposite corner (at 157.8, 225 and 350, 0).
      {"far inward", 2, 0.5f, 1, {158, 224}, 0.15f},
      {"square, bottom-left far inward", 3, 1.0f, 3, {349, 1}, 0.15f},
      // The bottom-right corner stays; the left side has the most room, the top stops it.
      {"square, top-left dragged out", 3, 0.5f, 0, {-500, -500}, 0.75f},
  };
  for (const Row& row : rows) {
    Framing t(row.format, row.zoom);
    const gui::Rect r = t.rect();
    const gui::Point corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
    // Corners are numbered clockwise, so two further on is the opposite one: 1 gives 3, and 3
    // gives 1.
    const gui::Point fixed = corners[(row.corner + 2) % 4];
    t.drag(corners[row.corner], row.to, 8);
    EXPECT_NEAR(t.s.crop_zoom, row.want_zoom, 1e-3f) << row.what;
    EXPECT_EQ(t.saves, 1) << row.what;
    // Drawn once more so that rect() shows the frame as the stored zoom and position place it
    // after the release.
    t.frame();
    const gui::Rect after = t.rect();
    EXPECT_GE(after.y0, -1e-3f) << row.what;
    EXPECT_LE(after.y1, 300.001f) << row.what;
    EXPECT_GE(after.x0, -1e-3f) << row.what;
    EXPECT_LE(after.x1, 400.001f) << row.what;
    // The shape is the format's.
    const stream::Format& f = stream::format_row(row.format);
    EXPECT_NEAR(after.width() / after.height(), static_cast<float>(f.width) / f.height, 1e-2f) << row.what;
    // The opposite corner is compared only in rows that end between the two limits, here the two
    // that reach 0.75.
    if (row.want_zoom > 0.15f && row.want_zoom < 1.0f) {
      const gui::Point now[4] = {{after.x0, after.y0}, {after.x1, after.y0}, {after.x1, after.y1}, {after.x0, after.y1}};
      EXPECT_NEAR(now[(row.corner + 2) % 4].x, fixed.x, 0.05f) << row.what;
      EXPECT_NEAR(now[(row.corner + 2) % 4].y, fixed.y, 0.05f) << row.what;
    }
  }
}

TEST(StreamFramePointer, AFullFrameCannotMoveAndADoubleClickRecentresAtFullSizeSavingOnce) {
  {
    Framing t(0, 1.0f);
    // 16:9 on a 16:9 preview: the frame is the preview.
    stream::Stream& s = t.s;
    ui::UiState& state = t.state;
    int saves = 0;
    // 400 / 225 is 16:9. Framing's own preview is 4:3, where this format would not fill the
    // height, hence the separate drawing function.
    const gui::Rect wide{0, 0, 400, 225};
    auto frame = [&] { t.h.frame([&](gui::Ui& ui) { ui::stream_framing(ui, state, &s, &t.rec, wide, true, [&](const stream::Stream&) { ++saves; }); }); };
    frame();
    t.h.move(200, 100);
    frame();
    t.h.press();
    frame();
    for (int i = 1; i <= 5; ++i) {
      t.h.move(200.0f + 20.0f * i, 100.0f + 10.0f * i);
      frame();
    }
    t.h.release();
    frame();
    ASSERT_TRUE(state.stream_frame);
    // A frame of the full size leaves no free room in either direction, so a drag of 100 by 50
    // points has nothing to move.
    EXPECT_EQ(*state.stream_frame, (std::array<float, 4>{0, 0, 1, 1}));
  }
  Framing t(2, 0.5f);
  // Off centre and at half size, so that the double click has all three values to reset.
  t.s.crop_x = 0.2f;
  t.s.crop_y = 0.9f;
  t.frame();
  const gui::Rect r = t.rect();
  t.h.move(r.cx(), r.cy());
  t.frame();
  t.h.press();
  t.frame();
  t.h.release();
  t.frame();
  EXPECT_EQ(t.saves, 0) << "a click that did not move saves nothing";
  t.h.double_press();
  t.frame();
  t.h.release();
  t.frame();
  EXPECT_EQ(t.s.crop_x, 0.5f);
  EXPECT_EQ(t.s.crop_y, 0.5f);
  EXPECT_EQ(t.s.crop_zoom, 1.0f);
  // The double click saves by itself, and the release that follows must not add a second save.
  EXPECT_EQ(t.saves, 1);
}

// The picture being recorded must not shift, so from the arming on the frame neither reacts nor
// takes the pointer. The frame itself is still drawn, as rect() needs it.
TEST(StreamFramePointer, WhileArmedOrRecordingThePointerIsIgnored) {
  for (record::RecState st : {record::RecState::Armed, record::RecState::Capturing}) {
    Framing t(2, 0.5f);
    t.rec.state = st;
    t.frame();
    const gui::Rect r = t.rect();
    t.h.move(r.cx(), r.cy());
    t.frame();
    // Already false while hovering, before any press.
    EXPECT_FALSE(t.taken);
    t.h.press();
    t.frame();
    t.h.move(r.cx() + 50, r.cy() + 50);
    t.frame();
    EXPECT_FALSE(t.taken);
    t.h.release();
    t.frame();
    EXPECT_EQ(t.s.crop_x, 0.5f);
    EXPECT_EQ(t.s.crop_zoom, 0.5f);
    EXPECT_EQ(t.saves, 0);
  }
}

TEST(StreamFramePointer, CursorsOverTheHandlesTheInsideAndDuringDrags) {
  Framing t(2, 0.5f);
  const gui::Rect r = t.rect();
  struct Row {
    gui::Point at;
    gui::Cursor want;
    bool taken;
  };
  // The first and third points lie 3 and 5 points beyond the frame's edges: a handle reaches
  // outside its corner. Opposite corners share a cursor, since they are pulled along the same
  // diagonal.
  const Row rows[] = {
      {{r.x0 + 3, r.y0 - 3}, gui::Cursor::ResizeNwSe, true}, {{r.x1, r.y0}, gui::Cursor::ResizeNeSw, true},
      {{r.x1 - 5, r.y1 + 5}, gui::Cursor::ResizeNwSe, true}, {{r.x0, r.y1}, gui::Cursor::ResizeNeSw, true},
      {{r.cx(), r.cy()}, gui::Cursor::OpenHand, true},        {{20, 20}, gui::Cursor::Arrow, false},
  };
  for (const Row& row : rows) {
    t.h.move(row.at.x, row.at.y);
    t.frame();
    EXPECT_EQ(t.h.ui().cursors().last_frame(), row.want) << row.at.x << "," << row.at.y;
    EXPECT_EQ(t.taken, row.taken) << row.at.x << "," << row.at.y;
  }
  // During a move drag the closed hand, during a corner drag that corner's.
  for (const auto& [from, want] : {std::pair{gui::Point{r.cx(), r.cy()}, gui::Cursor::ClosedHand},
                                   std::pair{gui::Point{r.x1, r.y0}, gui::Cursor::ResizeNeSw}}) {
    t.h.move(from.x, from.y);
    t.frame();
    t.h.press();
    t.frame();
    t.h.move(from.x - 30, from.y + 20);
    t.frame();
    EXPECT_EQ(t.h.ui().cursors().last_frame(), want);
    t.h.release();
    t.frame();
  }
}

TEST(StreamFramePointer, TheSettingsFileGetsFormatRateFrameAndShare) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelvaro_stream_frame_settings";
  // Leftovers of an earlier run could make the checks pass by themselves. With the folder gone,
  // saving also has to create it.
  std::filesystem::remove_all(dir);
  const std::filesystem::path file = dir / "kelvaro.json";
  stream::Stream s;
  s.format = 2;
  s.fps = 25;
  // Quarters and halves are exact in binary, so the values can be compared for equality after the
  // trip through the file.
  s.crop_x = 0.25f;
  s.crop_y = 0.75f;
  s.crop_zoom = 0.5f;
  s.spout = true;
  ui::save_stream_settings(s, file);
  const project::Config c = project::Config::load(file);
  EXPECT_EQ(c.flux_format, 2u);
  EXPECT_EQ(c.flux_fps, 25u);
  EXPECT_EQ(c.flux_cadre, (std::array<float, 3>{0.25f, 0.75f, 0.5f}));
  EXPECT_TRUE(c.spout);
  std::filesystem::remove_all(dir);
}

// In the main window: the frame over the Live screen's picture takes the
// pointer from the orbit, and its drag reaches the settings file.
TEST(StreamFramePointer, InTheMainWindowTheFrameTakesThePointerAndItsDragIsSaved) {
  // Whatever the file holds at the end must come from this drag.
  std::filesystem::remove(project::Config::path());
  ui_mod_testing::Window win;
  stream::Stream st;
  st.spout = true;
  st.format = 2;
  st.crop_zoom = 0.5f;
  win.h.app().world().insert_resource(std::move(st));
  win.frame();
  win.frame();
  ASSERT_TRUE(win.state().stream_frame);
  const gui::Rect pic = win.layout().picture;
  const auto& f = *win.state().stream_frame;
  // The middle of the frame is its left or top fraction plus half its size, scaled to the picture,
  // whose place depends on the window's layout.
  const gui::Point centre{pic.x0 + pic.width() * (f[0] + f[2] / 2), pic.y0 + pic.height() * (f[1] + f[3] / 2)};
  win.h.move(centre.x, centre.y);
  win.frame();
  win.frame();
  EXPECT_TRUE(win.state().pointer_on_ui);
  win.h.press();
  win.frame();
  for (int i = 1; i <= 4; ++i) {
    win.h.move(centre.x + 10.0f * i, centre.y);
    win.frame();
  }
  EXPECT_TRUE(win.state().pointer_on_ui);
  win.h.release();
  win.frame();
  // Read back from the world, since st was moved into it and no longer holds the values.
  const stream::Stream* now = win.h.app().world().res<stream::Stream>();
  // Only the direction is checked: how far 40 points carry the frame depends on the width of the
  // picture.
  EXPECT_GT(now->crop_x, 0.5f);
  const project::Config c = project::Config::load();
  // The field is optional, and the next line dereferences it.
  ASSERT_TRUE(c.flux_cadre);
  EXPECT_FLOAT_EQ((*c.flux_cadre)[0], now->crop_x);
  EXPECT_EQ(c.flux_format, 2u);
  EXPECT_TRUE(c.spout);
  std::filesystem::remove(project::Config::path());
}

}  // namespace

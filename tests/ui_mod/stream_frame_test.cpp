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

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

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
      {"1e30 and NaN: only finite values", 0, 1e30f, kNaN, kNaN, 1e30f, {}},
  };
  for (const Row& r : rows) {
    const std::array<float, 4> got = ui::stream_frame_rect(r.format, r.aspect, r.zoom, r.x, r.y);
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(std::isfinite(got[i])) << r.what;
      if (r.aspect < 1e29f) {
        EXPECT_NEAR(got[i], r.want[i], 1e-5f) << r.what << " " << i;
      }
    }
  }
}

TEST(StreamFrame, TheLabelGoesAboveBelowOrInside) {
  const gui::Rect preview{0, 0, 400, 300};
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
      ui.painter(gui::Layer::Background).rect_filled(preview, gui::Colour(200, 200, 200));
      ui::stream_framing(ui, state, &s, &rec, preview, true);
    });
    ASSERT_TRUE(state.stream_frame);
    EXPECT_NEAR(s.view_aspect, 4.0f / 3.0f, 1e-6f);
    const float x0 = 400.0f * (*state.stream_frame)[0], x1 = x0 + 400.0f * (*state.stream_frame)[2];
    // Outside: the grey under black at 150 of 255; inside: the grey.
    EXPECT_NEAR(h.picture().pixel(10, 150)[0], 200 * 105 / 255, 2);
    EXPECT_NEAR(h.picture().pixel(200, 150)[0], 200, 1);
    const std::uint8_t* edge = h.picture().pixel(static_cast<int>(x0) + 1, 150);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(edge[c], r.outline[static_cast<std::size_t>(c)], 2) << c;
    EXPECT_GT(x1, x0);
  }
  // Neither the share nor the record mode, or the Studio: nothing.
  s.spout = false;
  record::Recorder idle;
  h.frame([&](gui::Ui& ui) { ui::stream_framing(ui, state, &s, &idle, preview, true); });
  EXPECT_FALSE(state.stream_frame);
  s.spout = true;
  h.frame([&](gui::Ui& ui) { ui::stream_framing(ui, state, &s, &idle, preview, false); });
  EXPECT_FALSE(state.stream_frame);
}

}  // namespace

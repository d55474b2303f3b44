#pragma once
// What the dialog tests read from a harness frame: widgets by kind and
// label, text runs, and the ink of a text in the picture.
#include <gtest/gtest.h>

#include <string_view>

#include "gui/testing.h"

namespace page {

using gui::testing::Harness;

inline constexpr gui::Colour kDialogFill{18, 18, 20};

inline const gui::WidgetRecord* widget(const Harness& h, std::string_view kind, std::string_view label) {
  for (const auto& w : h.record().widgets())
    if (w.kind == kind && w.label == label) return &w;
  return nullptr;
}
inline const gui::WidgetRecord* button(const Harness& h, std::string_view label) { return widget(h, "button", label); }

inline const gui::ShapeRecord* text_shape(const Harness& h, std::string_view text) {
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == text) return &s;
  return nullptr;
}

// The ink of an antialiased text: its most covered pixel over the
// background `under`, which must read as `ink` at that coverage (the
// glyphs of a spaced title sit between pixels, so no pixel is covered
// whole). The coverage found is at least `coverage`.
inline void expect_ink(const Harness& h, gui::Rect r, gui::Colour under, gui::Colour ink, float coverage = 0.9f) {
  const float d[3] = {float(ink.r - under.r), float(ink.g - under.g), float(ink.b - under.b)};
  const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  float best_a = -1.0f;
  const std::uint8_t* best = nullptr;
  for (int y = static_cast<int>(r.y0); y < static_cast<int>(r.y1); ++y)
    for (int x = static_cast<int>(r.x0); x < static_cast<int>(r.x1); ++x) {
      const std::uint8_t* p = h.picture().pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      const float a = ((p[0] - under.r) * d[0] + (p[1] - under.g) * d[1] + (p[2] - under.b) * d[2]) / dd;
      if (a > best_a) {
        best_a = a;
        best = p;
      }
    }
  ASSERT_TRUE(best);
  EXPECT_GE(best_a, coverage);
  EXPECT_NEAR(best[0], under.r + best_a * d[0], 1.0f);
  EXPECT_NEAR(best[1], under.g + best_a * d[1], 1.0f);
  EXPECT_NEAR(best[2], under.b + best_a * d[2], 1.0f);
}

}  // namespace page

#define EXPECT_COLOUR_NEAR(got, want)      \
  do {                                     \
    EXPECT_NEAR((got).r, (want).r, 1);     \
    EXPECT_NEAR((got).g, (want).g, 1);     \
    EXPECT_NEAR((got).b, (want).b, 1);     \
  } while (0)

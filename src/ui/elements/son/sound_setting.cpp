/*
 * Draws a framed slider card, then paints in the strip its left margin of 86 leaves free: a curve
 * that depends on the kind, a separator and, for kind 0, three dots. The slider runs inside the
 * frame's callback and reports an edit through a captured flag, and the rectangle the frame
 * returns places all the painting.
 */
#include "ui/elements/son/sound_setting.h"

#include <cmath>

#include "gui/painter.h"
#include "ui/elements/look.h"

namespace ui::elements {

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// The card's frame: fill and outline, inner margins 86, 12, 10, 8.
constexpr float kLeft = 86.0f, kRight = 12.0f, kTop = 10.0f, kBottom = 8.0f;

}  // namespace

std::span<const gui::Point> sound_pictogram(int kind, gui::Rect r, std::array<gui::Point, 61>& pts) {
  const float cy = (r.y0 + r.y1) * 0.5f;
  // The 61 points run from x0 + 14 to x0 + 58, left of the separator at x0 + 72.
  for (int i = 0; i <= 60; ++i) {
    const float h = static_cast<float>(i) / 60.0f;
    const float x = r.x0 + 14.0f + 44.0f * h;
    float y = 0.0f;
    if (kind == 0) {
      y = cy - 9.0f * h * std::sin(kTwoPi * 1.5f * h);
    } else if (kind == 1) {
      y = cy - 9.0f * std::sin(kTwoPi * 1.2f * h);
    } else {
      // f climbs from 0 to 1 eight times across the width, so the last factor draws eight
      // triangular peaks, zero at f = 0 and full at f = 0.5, growing to the right.
      const float f = 8.0f * h - std::floor(8.0f * h);
      y = cy - 14.0f * (0.3f + 0.7f * h) * (1.0f - 2.0f * std::fabs(f - 0.5f));
    }
    pts[static_cast<std::size_t>(i)] = {x, y};
  }
  // Point 24 has h = 0.4, so x = x0 + 31.6, clear of the last dot at x0 + 24. The span points into
  // pts, which must outlive it.
  return kind == 0 ? std::span<const gui::Point>(pts).subspan(24) : std::span<const gui::Point>(pts);
}

std::array<gui::Point, 3> sensitivity_dots(gui::Rect r) {
  const float cy = (r.y0 + r.y1) * 0.5f;
  return {gui::Point{r.x0 + 12.0f, cy - 4.0f}, gui::Point{r.x0 + 18.0f, cy + 5.0f}, gui::Point{r.x0 + 24.0f, cy - 7.0f}};
}

bool sound_setting(gui::Ui& ui, int kind, std::string_view label, float& value, ui::apprentissage::Bounds range) {
  bool changed = false;
  const gui::Rect r = framed(ui, ui.id(label).with("ui::sound_setting", kind), {kLeft, kRight, kTop, kBottom}, kCardPanel,
                             gui::Stroke{1.0f, kOutline}, 8.0f,
                             [&] { changed = ui::apprentissage::learnable_slider(ui, label, value, range, 2); });
  gui::Painter p = ui.painter();
  p.line({r.x0 + 72.0f, r.y0}, {r.x0 + 72.0f, r.y1}, gui::Stroke{1.0f, kOutline});
  std::array<gui::Point, 61> storage;
  p.polyline(sound_pictogram(kind, r, storage), gui::Stroke{1.6f, kText});
  if (kind == 0)
    for (const gui::Point& d : sensitivity_dots(r)) p.circle_filled(d, 1.3f, kText);
  return changed;
}

}  // namespace ui::elements

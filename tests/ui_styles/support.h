#pragma once
// What the styles tests share: a page to draw on, effects by kind, and
// reading the last frame's record and picture.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/painter.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "project/style.h"

namespace styles_test {

inline void page(gui::Ui& ui, gui::Point at, float width, const std::function<void()>& body) {
  ui.style().interact_size.y = 22.0f;
  ui.painter(gui::Layer::Background).rect_filled({0, 0, 4000, 4000}, gui::Colour(18, 18, 20));
  gui::area(ui, gui::Id::of("page"), at, gui::Layer::Middle, [&] {
    ui.allocate({width, 0});
    body();
  });
}

inline project::EffectDef fx(std::string kind, bool enabled = true) {
  project::EffectDef e;
  e.kind = std::move(kind);
  e.enabled = enabled;
  return e;
}

inline std::vector<const gui::ShapeRecord*> texts(const gui::Record& rec, std::string_view text) {
  std::vector<const gui::ShapeRecord*> out;
  for (const auto& s : rec.shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == text) out.push_back(&s);
  return out;
}

inline bool has_tooltip(const gui::Record& rec, std::string_view text) {
  for (const auto& w : rec.widgets())
    if (w.kind == "hover_text" && w.label == text) return true;
  return false;
}

// A pop-up sized to its content settles in its second frame: the widget is
// found again once the pointer is over it, then clicked.
inline bool click_settled(gui::testing::Harness& h, const std::string& label, const gui::testing::Harness::Body& body) {
  for (int i = 0; i < 2; ++i) {
    const gui::WidgetRecord* w = h.record().find(label);
    if (!w) return false;
    h.move(w->rect.cx(), w->rect.cy());
    h.frame(body);
  }
  const gui::WidgetRecord* w = h.record().find(label);
  if (!w) return false;
  h.click(w->rect);
  return true;
}

struct Rgb {
  int r, g, b;
};
inline Rgb px(const gui::testing::Harness& h, float x, float y) {
  const std::uint8_t* p = h.picture().pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  return {p[0], p[1], p[2]};
}
inline bool near(Rgb a, Rgb b, int tol = 3) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
// Whether some pixel of the rectangle is within `tol` of the colour.
inline bool any_pixel(const gui::testing::Harness& h, gui::Rect r, Rgb want, int tol = 12) {
  for (float y = std::floor(r.y0); y < r.y1; y += 1.0f)
    for (float x = std::floor(r.x0); x < r.x1; x += 1.0f)
      if (near(px(h, x, y), want, tol)) return true;
  return false;
}

}  // namespace styles_test

#pragma once
// The page the settings controls are drawn on in these tests, and what the
// harness's record says about the shapes they drew.
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/panels.h"
#include "gui/painter.h"
#include "gui/record.h"
#include "gui/testing.h"
#include "ui/apprentissage/rules.h"
#include "ui/apprentissage/window.h"

namespace habillage_testing {

namespace ap = ui::apprentissage;
using gui::ShapeRecord;
using gui::testing::Harness;

// A 300-point column at (10, 10) over a (18, 18, 20) page, the learn view
// published first and the pick taken after, as the main window does.
struct Page {
  bool learning = false;
  std::optional<std::string> picked;
  void operator()(gui::Ui& ui, const std::function<void()>& body) {
    ui.style().interact_size.y = 22.0f;
    ap::take_current();
    ap::LearnView v;
    if (learning) v.mode = midi::Learn::Midi;
    ap::publish_view(ui, v);
    ui.painter(gui::Layer::Background).rect_filled({0, 0, 1000, 1000}, gui::Colour(18, 18, 20));
    gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle, [&] {
      ui.allocate({300, 0});
      body();
    });
    if (auto p = ap::take_chosen(ui)) picked = *p;
  }
};

inline std::vector<ShapeRecord> shapes(const Harness& h, ShapeRecord::Kind k) {
  std::vector<ShapeRecord> out;
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == k) out.push_back(s);
  return out;
}

// The first text shape drawn with exactly this text, if any.
inline const ShapeRecord* text_shape(const Harness& h, std::string_view text) {
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::Text && s.text == text) return &s;
  return nullptr;
}

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The grid's cells: stroked rectangles of radius 3 and 30 x 18, in drawing order.
inline std::vector<ShapeRecord> cells(const Harness& h) {
  std::vector<ShapeRecord> out;
  for (const ShapeRecord& s : shapes(h, ShapeRecord::Kind::Rect)) {
    const gui::Rect r = s.rect;
    if (s.radius == 3.0f && std::fabs(r.width() - 30.0f) < 0.01f && std::fabs(r.height() - 18.0f) < 0.01f)
      out.push_back(s);
  }
  return out;
}

}  // namespace habillage_testing

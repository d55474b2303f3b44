#pragma once
// What the studio's interface tests share: a page at a rectangle with the
// studio's spacing, and lookups in what a harness frame recorded.
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

#include "ecs/entity.h"
#include "gui/panels.h"
#include "gui/testing.h"

namespace testing_studio {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An entity of index `i` (generation 1) for object rows.
inline ecs::Entity ent(std::uint32_t i) { return ecs::Entity{i, 1}; }

// `body` in a child window at `r`, with the studio's row height and spacing.
inline void page(gui::Ui& ui, gui::Rect r, const std::function<void()>& body) {
  ui.style().interact_size.y = 22.0f;
  ui.style().item_spacing = {8.0f, 8.0f};
  ui.apply_style();
  gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] { ui.child(gui::Id::of("page-child"), r, body); });
}

// The first text run drawn with exactly `text`, or null.
inline const gui::ShapeRecord* text_shape(const gui::testing::Harness& h, std::string_view text) {
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == text) return &s;
  return nullptr;
}
inline bool has_text(const gui::testing::Harness& h, std::string_view text) { return text_shape(h, text) != nullptr; }

// The widgets recorded of `kind`; the first of `kind` labelled `label`, or null.
inline std::vector<const gui::WidgetRecord*> of_kind(const gui::testing::Harness& h, std::string_view kind) {
  std::vector<const gui::WidgetRecord*> out;
  for (const auto& w : h.record().widgets())
    if (w.kind == kind) out.push_back(&w);
  return out;
}
inline const gui::WidgetRecord* find_kind(const gui::testing::Harness& h, std::string_view kind,
                                          std::string_view label) {
  for (const auto& w : h.record().widgets())
    if (w.kind == kind && w.label == label) return &w;
  return nullptr;
}

}  // namespace testing_studio

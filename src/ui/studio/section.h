#pragma once
// The frame of a settings section: as wide as the panel, no fill or
// outline, inner margins of 16 points left and right, 14 at the top and 16
// at the bottom, closed by a one-point line along its bottom edge.
#include <functional>

#include "gui/painter.h"
#include "gui/widgets.h"

namespace ui::studio {

inline constexpr gui::Colour kSectionLine{38, 38, 42};

inline gui::Rect section_frame(gui::Ui& ui, gui::Vec2 margin_min, gui::Vec2 margin_max,
                               const std::function<void()>& body) {
  const gui::Rect r = gui::inset(ui, margin_min, margin_max, body);
  ui.painter().line({r.x0, r.y1 - 0.5f}, {r.x1, r.y1 - 0.5f}, {1.0f, kSectionLine});
  return r;
}
inline gui::Rect section_frame(gui::Ui& ui, const std::function<void()>& body) {
  return section_frame(ui, {16.0f, 14.0f}, {16.0f, 16.0f}, body);
}

}  // namespace ui::studio

#pragma once
// The frame of a settings section: as wide as the panel, no fill or
// outline, inner margins of 16 points left and right, 14 at the top and 16
// at the bottom, closed by a one-point line along its bottom edge.
#include <functional>
#include <string>
#include <string_view>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "ui/elements/look.h"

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

// A section title's look inside a row, at its own width (the shared title
// takes the whole width of a column): upper case, monospace 10.5 hint grey,
// 1.4 points of letter spacing, on the bottom of a `height`-point item.
inline void inline_title(gui::Ui& ui, std::string_view text, float height) {
  const std::string title = ui::elements::upper_case(text);
  const gui::TextStyle look{gui::Family::Mono, 10.5f, ui::elements::kHint};
  const float w = ui.text_size(look, title).x + 1.4f * static_cast<float>(title.size());
  const gui::Rect r = ui.allocate({w, height});
  ui.painter().text({r.x0, r.cy() + 5.0f}, title, gui::TextRun{look, 1.4f, 0.0f, true});
}

}  // namespace ui::studio

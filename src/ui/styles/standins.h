#pragma once
// Shared widgets this module draws with that are not in src/ui/elements yet.
#include <string>
#include <string_view>

#include "gui/painter.h"
#include "gui/ui.h"
#include "ui/elements/look.h"

namespace ui::styles::standin {

// stand-in until the shared widget lands (ui::elements::icon_button)
inline gui::Response icon_button(gui::Ui& ui, std::string_view glyph, std::string_view tooltip) {
  const gui::Rect r = ui.allocate({26.0f, 26.0f});
  const gui::Response resp = ui.interact(r, ui.id("icon_button").with(glyph, tooltip), gui::Sense::Click);
  gui::Painter p = ui.painter();
  if (resp.hovered) p.rect_filled(r, elements::kVeil12, gui::Rounding::all(6.0f));
  p.text_centred({r.cx(), r.cy()}, glyph, gui::TextStyle{gui::Family::Ui, 17.0f, resp.hovered ? elements::kAccent : elements::kText});
  ui.hover_text(tooltip);
  ui.record().widget(gui::WidgetRecord{resp.id.value, "icon_button", std::string(tooltip), r, resp.hovered, resp.held, resp.clicked});
  return resp;
}

// stand-in until the shared widget lands (ui::elements::switch)
inline gui::Response switch_widget(gui::Ui& ui, gui::Id id, bool& on) {
  const gui::Rect r = ui.allocate({32.0f, 18.0f});
  gui::Response resp = ui.interact(r, id, gui::Sense::Click);
  if (resp.clicked) on = !on, resp.changed = true;
  const float t = ui.animate_bool(id, on, ui.style().animation_time);
  gui::Painter p = ui.painter();
  p.rect_filled(r, on ? elements::kAccent : elements::kOutline, gui::Rounding::all(9.0f));
  p.circle_filled({r.x0 + 9.0f + t * (r.width() - 18.0f), r.cy()}, 6.5f, elements::kText);
  gui::WidgetRecord w{resp.id.value, "switch", "", r, resp.hovered, resp.held, resp.clicked, resp.changed};
  w.on = on;
  ui.record().widget(w);
  return resp;
}

// stand-in until the shared widget lands (ui::elements::dots_button)
inline gui::Response dots_button(gui::Ui& ui, gui::Id id, gui::Point centre, std::string_view tooltip) {
  const gui::Rect r{centre.x - 12.0f, centre.y - 9.0f, centre.x + 12.0f, centre.y + 9.0f};
  const gui::Response resp = ui.interact(r, id, gui::Sense::Click, true);
  gui::Painter p = ui.painter();
  p.rect_filled(r, resp.hovered ? elements::kAccent : elements::kShade190, gui::Rounding::all(9.0f));
  for (int i = -1; i <= 1; ++i)
    p.circle_filled({centre.x + 5.0f * static_cast<float>(i), centre.y}, 1.8f, resp.hovered ? elements::kInk : elements::kText);
  ui.hover_text(tooltip);
  return resp;
}

}  // namespace ui::styles::standin

#pragma once
// Shared widgets this module draws with that are not in src/ui/elements yet.
#include <string>
#include <string_view>
#include <algorithm>
#include <ctime>
#include <vector>

#include "effects/table.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

#include "gui/painter.h"
#include "gui/widgets.h"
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

// stand-in until the shared widget lands (ui::elements::favourite_star)
inline bool favourite_star(gui::Ui& ui, gui::Id salt, bool card_hovered, bool favourite, gui::Point centre) {
  const gui::Rect r{centre.x - 11.0f, centre.y - 11.0f, centre.x + 11.0f, centre.y + 11.0f};
  const gui::Response resp = ui.interact(r, salt.with("etoile"), gui::Sense::Click, true);
  if (favourite || card_hovered || resp.hovered)
    ui.painter().text_centred(centre, "\u2605", gui::TextStyle{gui::Family::Ui, 15.0f, favourite ? elements::kAccent : elements::kText});
  ui.record().widget(gui::WidgetRecord{resp.id.value, "favourite_star", "", r, resp.hovered, resp.held, resp.clicked});
  return resp.clicked;
}

// stand-in until the shared widget lands (ui::elements::search_field)
inline gui::Response search_field(gui::Ui& ui, std::string& text, std::string_view hint, float width) {
  gui::TextFieldOptions o;
  o.hint = std::string(hint);
  o.width = width;
  return gui::text_field(ui, ui.id("search_field").with(hint), text, o);
}

// stand-in until the shared widget lands (ui::elements::toggle_favourite): the mirror only.
inline bool toggle_favourite(UiState& state, project::Project&, std::string key) {
  if (!state.favourites.erase(key)) state.favourites.insert(std::move(key));
  return false;
}

// stand-in until the shared randomiser lands (ui::hasard::random_effects): one
// to three distinct kinds, never "noir", "image", "inversion" or
// "exposition", at most one heavy, at their defaults.
inline std::vector<project::EffectDef> random_effects() {
  static std::uint32_t x = 0x9E3779B9u ^ static_cast<std::uint32_t>(std::time(nullptr));
  auto u = [] {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
  };
  const std::size_t n = 1 + std::min<std::size_t>(2, static_cast<std::size_t>(u() * 3.0f));
  std::vector<project::EffectDef> out;
  bool heavy = false;
  while (out.size() < n) {
    const auto& k = effects::KINDS[std::min(effects::kKindCount - 1, static_cast<std::size_t>(u() * effects::kKindCount))];
    if (k.id == "noir" || k.id == "image" || k.id == "inversion" || k.id == "exposition") continue;
    if (std::any_of(out.begin(), out.end(), [&](const auto& e) { return e.kind == k.id; })) continue;
    const bool h = effects::is_heavy(k.id);
    if (h && heavy) continue;
    heavy = heavy || h;
    out.push_back(effects::new_effect(k.id));
  }
  return out;
}

}  // namespace ui::styles::standin

#include "ui/bibliotheque/stand_ins.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "effects/table.h"
#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "project/style_ops.h"
#include "ui/elements/look.h"
#include "web/params.h"

namespace ui::bibliotheque {

namespace el = ui::elements;

void toggle_favourite(UiState& state, project::Project& p, const std::string& key) {
  const bool project_key = key.starts_with("scn:") || key.starts_with("fxs:") || key.starts_with("hab:") ||
                           key.starts_with("prf:");
  if (!project_key) return;
  auto it = std::find(p.favoris.begin(), p.favoris.end(), key);
  if (it == p.favoris.end()) {
    p.favoris.push_back(key);
    state.favourites.insert(key);
  } else {
    p.favoris.erase(it);
    state.favourites.erase(key);
  }
  p.modified = true;
}

void prompt_style_template(UiState& state, const project::Project& p, const std::string& style_id) {
  const project::StyleDef* s = project::find_style(p.styles, style_id);
  state.name_prompt = NamePrompt{prompt::StyleAsTemplate{style_id}, s ? s->name : std::string()};
}

gui::Response icon_button(gui::Ui& ui, std::string_view icon, std::string_view tooltip, bool enabled) {
  const gui::Id id = ui.id(icon).with(tooltip);
  const gui::Rect r = ui.allocate({26.0f, 26.0f}, id);
  gui::Response resp = ui.interact(r, id, enabled ? gui::Sense::Click : gui::Sense::Hover);
  if (!enabled) resp.clicked = resp.double_clicked = resp.secondary_clicked = false;
  resp.enabled = enabled;
  gui::Painter p = ui.painter();
  const float alpha = enabled ? 1.0f : 0.4f;
  if (enabled && resp.hovered) p.rect_filled(r, el::kVeil12, gui::Rounding::all(6));
  const gui::Colour ink = enabled && resp.hovered ? el::kAccent : el::kText;
  p.text_centred({r.cx(), r.cy()}, ui.fonts().icon(icon), {gui::Family::Ui, 17.0f, el::scaled(ink, alpha)});
  if (resp.hovered || (!enabled && r.contains(ui.input().pointer().x, ui.input().pointer().y))) ui.hover_text(tooltip);
  return resp;
}

namespace {
bool text_button(gui::Ui& ui, std::string_view label, std::string_view tooltip, bool filled) {
  gui::ButtonLook look;
  look.text = {gui::Family::Semi, 11.5f, filled ? el::kInk : el::kAccent};
  look.text_colour = look.text.colour;
  look.fill = filled ? el::kAccent : gui::Colour(18, 18, 20);
  look.stroke = look.hovered_stroke = look.pressed_stroke = gui::Stroke{filled ? 0.0f : 1.0f, el::kAccent};
  look.rounding = 6.0f;
  look.min_size = {0.0f, 24.0f};
  gui::Response r = gui::button(ui, label, look, gui::Id::of("bouton_colonne", label, tooltip));
  if (r.hovered) ui.hover_text(tooltip);
  return r.clicked;
}
}  // namespace

bool add_button(gui::Ui& ui, std::string_view tooltip) { return text_button(ui, i18n::tr("+ AJOUTER"), tooltip, true); }
bool new_button(gui::Ui& ui, std::string_view tooltip) { return text_button(ui, i18n::tr("+ NOUVEAU"), tooltip, false); }

gui::Response dots_button(gui::Ui& ui, gui::Id card, gui::Point centre, std::string_view tooltip) {
  const gui::Rect r{centre.x - 12.0f, centre.y - 9.0f, centre.x + 12.0f, centre.y + 9.0f};
  gui::Response resp = ui.interact(r, card.with("points"), gui::Sense::Click, true);
  gui::Painter p = ui.painter();
  p.rect_filled(r, resp.hovered ? el::kAccent : el::kShade190, gui::Rounding::all(9));
  const gui::Colour dot = resp.hovered ? el::kInk : el::kText;
  for (float dx : {-5.0f, 0.0f, 5.0f}) p.circle_filled({centre.x + dx, centre.y}, 1.8f, dot);
  if (resp.hovered) ui.hover_text(tooltip);
  return resp;
}

bool favourite_star(gui::Ui& ui, gui::Id card, bool card_hovered, bool favourite, gui::Point centre) {
  const gui::Rect r{centre.x - 11.0f, centre.y - 11.0f, centre.x + 11.0f, centre.y + 11.0f};
  gui::Response resp = ui.interact(r, card.with("etoile"), gui::Sense::Click, true);
  if (favourite || card_hovered || resp.hovered) {
    gui::Painter p = ui.painter();
    p.text_centred({r.cx(), r.cy()}, ui.fonts().icon("star"),
                   {gui::Family::Ui, 15.0f, favourite ? el::kAccent : el::kText});
    if (resp.hovered) ui.hover_text(i18n::tr(favourite ? "Retirer des favoris" : "Ajouter aux favoris"));
  }
  return resp.clicked;
}

namespace {
struct MarkedPaths {
  std::uint64_t frame = 0;
  std::vector<std::string> paths;
};
gui::Id marked_id() { return gui::Id::of("bibliotheque", "chemins_marques"); }
}  // namespace

void mark(gui::Ui& ui, const gui::Rect&, const std::string& path) {
  MarkedPaths& m = ui.memory().get_or_insert_temp(marked_id(), MarkedPaths{});
  if (m.frame != ui.frame()) m = MarkedPaths{ui.frame(), {}};
  m.paths.push_back(path);
}

const std::vector<std::string>& marked_paths(gui::Ui& ui) {
  MarkedPaths& m = ui.memory().get_or_insert_temp(marked_id(), MarkedPaths{});
  if (m.frame != ui.frame()) m = MarkedPaths{ui.frame(), {}};
  return m.paths;
}

namespace {
std::mutex hasard_mutex;
std::uint32_t hasard_state = 0;
}  // namespace

float hasard_u() {
  std::lock_guard lock(hasard_mutex);
  if (hasard_state == 0) {
    const auto t = std::chrono::system_clock::now().time_since_epoch().count();
    hasard_state = static_cast<std::uint32_t>(t ^ (t >> 32)) | 1u;
  }
  std::uint32_t x = hasard_state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  hasard_state = x;
  return static_cast<float>(x >> 8) * (1.0f / 16777216.0f);
}

float random_param(const web::ParamSpec& spec) {
  const float u = hasard_u();
  if (!spec.choices.empty()) {
    const auto n = spec.choices.size();
    return static_cast<float>(std::min<std::size_t>(static_cast<std::size_t>(u * static_cast<float>(n)), n - 1));
  }
  float v = spec.default_value + (u - 0.5f) * 0.6f * (spec.max - spec.min);
  v = std::clamp(v, std::fmin(spec.min, spec.max), std::fmax(spec.min, spec.max));
  if (spec.decimals == 0) v = std::round(v);
  return v;
}

std::vector<project::EffectDef> random_effects() {
  std::vector<const effects::EffectKind*> pool;
  for (const effects::EffectKind& k : effects::KINDS)
    if (k.id != "noir" && k.id != "image" && k.id != "inversion" && k.id != "exposition") pool.push_back(&k);
  std::vector<project::EffectDef> chain;
  if (pool.empty()) return chain;
  const std::size_t count = 1 + std::min<std::size_t>(static_cast<std::size_t>(hasard_u() * 3.0f), 2);
  bool heavy = false;
  for (int tries = 0; chain.size() < count && tries < 100; ++tries) {
    const auto* k = pool[std::min(static_cast<std::size_t>(hasard_u() * static_cast<float>(pool.size())), pool.size() - 1)];
    if (std::any_of(chain.begin(), chain.end(), [&](const project::EffectDef& e) { return e.kind == k->id; })) continue;
    if (effects::is_heavy(k->id)) {
      if (heavy) continue;
      heavy = true;
    }
    chain.push_back(effects::new_effect(k->id));
  }
  return chain;
}

}  // namespace ui::bibliotheque

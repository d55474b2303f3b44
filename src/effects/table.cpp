/*
 * Answers questions about effect kinds and builds lists, summaries and new effects from the
 * constant KINDS rows. find_effect is the lookup by id that is_heavy, new_effect and style_summary
 * rely on. class_of and reads_history work from the shader number alone and do not consult the
 * rows.
 */
#include "effects/table.h"

#include <algorithm>
#include <unordered_map>

#include "i18n/i18n.h"
#include "ui/elements/search_key.h"

namespace effects {

const EffectKind* find_effect(std::string_view id) {
  // The packer looks every effect up every frame: an index by id, built
  // once, gives what a scan of the rows in table order would (ids are unique).
  static const std::unordered_map<std::string_view, const EffectKind*> by_id = [] {
    // Keys and pointers refer into KINDS, which is constant, so they stay valid for the whole run.
    std::unordered_map<std::string_view, const EffectKind*> m;
    m.reserve(KINDS.size() * 2);
    for (const EffectKind& k : KINDS) m.emplace(k.id, &k);
    return m;
  }();
  const auto it = by_id.find(id);
  return it != by_id.end() ? it->second : nullptr;
}

bool is_heavy(std::string_view id) {
  const EffectKind* k = find_effect(id);
  // The class comes from class_of, not from the row's klass, so the two must agree.
  return k && class_of(k->shader_kind) == KindClass::Heavy;
}

bool known_shader_kind(std::uint32_t shader_kind) {
  return std::any_of(KINDS.begin(), KINDS.end(), [&](const EffectKind& k) { return k.shader_kind == shader_kind; });
}

// A new Warp, Sampling or Heavy number needs its case here as well as in its row; left out, it
// falls to Plain.
KindClass class_of(std::uint32_t shader_kind) {
  switch (shader_kind) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 10: case 30: case 31: case 35:
    case 36: case 39: case 40: case 41: case 75: case 76: case 77: case 78: case 79: case 80:
    case 81: case 82: case 84: case 110: case 111: case 112: case 113: case 114: case 116:
    case 118: case 136:
      return KindClass::Warp;
    case 32: case 33: case 42: case 44: case 53: case 56: case 73: case 74: case 106: case 107:
    case 108: case 119: case 123:
      return KindClass::Sampling;
    case 34: case 37: case 43: case 45: case 46: case 54: case 55: case 57: case 71: case 83:
    case 85: case 86: case 87: case 88: case 89: case 91: case 120: case 122:
      return KindClass::Heavy;
    default:
      return KindClass::Plain;
  }
}

bool reads_history(std::uint32_t shader_kind) {
  return std::find(kTemporalKinds.begin(), kTemporalKinds.end(), shader_kind) != kTemporalKinds.end();
}

project::EffectDef new_effect(std::string_view kind) {
  project::EffectDef fx;
  fx.kind = std::string(kind);
  fx.enabled = true;
  if (const EffectKind* k = find_effect(kind); k && k->reaction) {
    project::FxReact r;
    r.src = std::string(k->reaction->src);
    r.param = std::string(k->reaction->param);
    r.amt = k->reaction->amt;
    r.smooth = 0.5f;
    r.floor = 0.0f;
    fx.react.push_back(std::move(r));
  }
  return fx;
}

// Each search key is computed once before the sort, so comparisons call neither the translation
// nor the folding.
std::vector<const EffectKind*> library_list_with(const std::function<std::string_view(std::string_view)>& translate) {
  struct Keyed {
    std::string key;
    const EffectKind* kind;
  };
  std::vector<Keyed> rows;
  rows.reserve(KINDS.size());
  for (const EffectKind& k : KINDS)
    if (k.id != "image") rows.push_back({ui::elements::search_key(translate(k.label)), &k});
  // Byte order, a prefix first: what std::string's < does.
  std::stable_sort(rows.begin(), rows.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  std::vector<const EffectKind*> out;
  out.reserve(rows.size());
  for (const Keyed& r : rows) out.push_back(r.kind);
  return out;
}

std::vector<const EffectKind*> library_list() {
  return library_list_with([](std::string_view s) { return i18n::tr(s); });
}

std::string style_summary(std::span<const project::EffectDef> effects) {
  std::string out;
  for (const project::EffectDef& fx : effects) {
    if (!fx.enabled) continue;
    const EffectKind* k = find_effect(fx.kind);
    if (!k) continue;
    // The separator depends on the text so far, not on the position: a disabled Zoom followed by
    // Glitch gives "Glitch" with no leading dot.
    if (!out.empty()) out += " · ";
    out += i18n::tr(k->label);
  }
  if (out.empty()) out = std::string(i18n::tr("vide"));
  return out;
}

}  // namespace effects

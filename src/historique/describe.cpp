/*
 * Puts a recorded step into one short translated phrase for the user. `describe` looks at a single
 * change, the one whose key ranks lowest in `key_kind`, and branches on the key's prefix. Scenes,
 * styles, dressings and playlists go through `item_phrase`, which settles additions and removals
 * by which side is present; a change with both sides is then worded from its names, layers or
 * effects. Lists are compared element by element through their ids. Missing entries and values of
 * another type are read as empty text or an empty list instead of raising an error.
 */
#include "historique/describe.h"

#include <algorithm>

#include "core/ascii.h"
#include "effects/table.h"
#include "historique/snapshot.h"
#include "i18n/i18n.h"
#include "project/habillage.h"
#include "ui/habillage/card.h"

namespace historique {

namespace json = core::json;

namespace {


std::string entry_text(const std::optional<json::Value>& v, std::string_view entry) {
  if (!v) return {};
  const json::Value* e = v->find(entry);
  if (e == nullptr) return {};
  const std::string* s = e->if_string();
  return s ? *s : std::string();
}

// The quotation marks are a translatable text of their own, so a language can supply its own
// marks; in French, Ville becomes « Ville ».
std::string wrapped(std::string_view raw) { return i18n::tr_args("« {nom} »", {{"nom", raw}}); }

std::string phrase(std::string_view french, std::string_view raw_name) {
  return i18n::tr_args(french, {{"nom", wrapped(raw_name)}});
}

// The result can point into `v`, so `v` must outlive it. The static empty array gives the fallback
// cases something that also stays alive after the return.
const json::Array& array_entry(const std::optional<json::Value>& v, std::string_view entry) {
  static const json::Array empty;
  if (!v) return empty;
  const json::Value* e = v->find(entry);
  const json::Array* a = e ? e->if_array() : nullptr;
  return a ? *a : empty;
}

const json::Value kNull;

// Elements without an id yield the same `kNull`, and therefore match one another.
const json::Value& id_of(const json::Value& element) {
  const json::Value* id = element.find("id");
  return id ? *id : kNull;
}

std::string layer_name_of(const json::Value& element) {
  auto r = project::Calque::from_value(element);
  return r ? ui::habillage::layer_name(*r) : std::string();
}

std::string nom_of(const json::Value& element) {
  const json::Value* n = element.find("nom");
  const std::string* s = n ? n->if_string() : nullptr;
  return s ? *s : std::string();
}

// Added / removed / changed phrase of an item by the presence of its sides.
std::optional<std::string> item_phrase(const Change& c, std::string_view added, std::string_view removed) {
  // None covers two cases, no side at all and both sides present. Callers test the first
  // beforehand, so for them none means the item was changed in place.
  if (!c.before && !c.after) return std::nullopt;
  if (!c.before) return phrase(added, entry_text(c.after, "name"));
  if (!c.after) return phrase(removed, entry_text(c.before, "name"));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> describe_list(const json::Array& before, const json::Array& after, const ElementName& name,
                                         std::string_view added, std::string_view removed, std::string_view changed,
                                         std::string_view new_order) {
  if (before == after) return std::nullopt;
  auto has_id = [](const json::Array& list, const json::Value& id) {
    return std::any_of(list.begin(), list.end(), [&](const json::Value& e) { return id_of(e) == id; });
  };
  // The order of the three searches decides the wording, and each stops at its first hit: going
  // from ids a, b to b, c is told as the addition of c, and the removal of a goes unsaid.
  for (const auto& e : after)
    if (!has_id(before, id_of(e))) return phrase(added, name(e));
  for (const auto& e : before)
    if (!has_id(after, id_of(e))) return phrase(removed, name(e));
  for (const auto& old : before) {
    auto it = std::find_if(after.begin(), after.end(), [&](const json::Value& e) { return id_of(e) == id_of(old); });
    // The name comes from the new side, so a renamed element appears under its present name.
    if (it != after.end() && !(*it == old)) return phrase(changed, name(*it));
  }
  return std::string(new_order);
}

std::optional<std::string> changed_effect_label(const json::Array& before, const json::Array& after) {
  const json::Value* changed = nullptr;
  // Whole values are compared, so this finds an effect that is new or edited, while a mere
  // reordering finds nothing.
  for (const auto& e : after)
    if (std::find(before.begin(), before.end(), e) == before.end()) {
      changed = &e;
      break;
    }
  // Removals are looked for only when nothing is new: [e1, e2] becoming [e1] leaves the first
  // search empty and picks e2 here.
  if (changed == nullptr)
    for (const auto& e : before) {
      bool kept = std::any_of(after.begin(), after.end(), [&](const json::Value& n) { return id_of(n) == id_of(e); });
      if (!kept) {
        changed = &e;
        break;
      }
    }
  if (changed == nullptr) return std::nullopt;
  const json::Value* kind = changed->find("kind");
  const std::string* k = kind ? kind->if_string() : nullptr;
  // An empty label, unlike none, still makes `describe` use the effect phrase.
  if (k == nullptr) return std::string();
  if (const effects::EffectKind* row = effects::find_effect(*k)) return std::string(i18n::tr(row->label));
  return *k;
}

std::optional<std::string> describe(const Step& step) {
  if (step.changes.empty()) return std::nullopt;
  const Change* c = &step.changes.front();
  // The strict comparison keeps the earliest change among equal ranks; a step touching a scene
  // (rank 1) and a style (rank 2) is told by the scene.
  for (const Change& x : step.changes)
    if (key_kind(x) < key_kind(*c)) c = &x;
  const std::string_view key = c->key;

  if (core::starts_with(key, "habillage/")) {
    if (!c->before && !c->after) return std::nullopt;
    if (auto p = item_phrase(*c, "ajout de l'habillage {nom}", "suppression de l'habillage {nom}")) return p;
    const std::string name = entry_text(c->after, "name");
    if (entry_text(c->before, "name") != name) return phrase("habillage {nom}", name);
    // With name and layers both unchanged this gives none, and the status then shows only the bare
    // undo or redo word.
    return describe_list(array_entry(c->before, "calques"), array_entry(c->after, "calques"), layer_name_of,
                         "ajout du calque {nom}", "suppression du calque {nom}", "calque {nom}",
                         i18n::tr("ordre des calques"));
  }
  if (key == "palettes") {
    static const json::Array empty;
    auto arr = [&](const std::optional<json::Value>& v) -> const json::Array& {
      const json::Array* a = v ? v->if_array() : nullptr;
      return a ? *a : empty;
    };
    return describe_list(arr(c->before), arr(c->after), nom_of, "ajout de la palette {nom}",
                         "suppression de la palette {nom}", "palette {nom}", i18n::tr("ordre des palettes"));
  }
  if (key == "midi") return std::string(i18n::tr("associations MIDI et clavier"));
  if (key == "playlists") return std::string(i18n::tr("ordre des playlists"));
  if (core::starts_with(key, "reperes/"))
    return phrase("repères du morceau {nom}", c->before ? entry_text(c->before, "nom") : entry_text(c->after, "nom"));
  if (core::starts_with(key, "scene/")) {
    if (!c->before && !c->after) return std::nullopt;
    if (auto p = item_phrase(*c, "ajout de la scène {nom}", "suppression de la scène {nom}")) return p;
    return phrase("réglages de la scène {nom}", entry_text(c->after, "name"));
  }
  if (core::starts_with(key, "style/")) {
    if (!c->before && !c->after) return std::nullopt;
    if (auto p = item_phrase(*c, "ajout du style {nom}", "suppression du style {nom}")) return p;
    const std::string name = entry_text(c->after, "name");
    // Reordered effects give no label, which leads to the general style phrase below.
    if (auto label = changed_effect_label(array_entry(c->before, "effects"), array_entry(c->after, "effects")))
      return i18n::tr_args("effet {effet} du style {nom}", {{"effet", *label}, {"nom", wrapped(name)}});
    return phrase("style {nom}", name);
  }
  if (!c->before && !c->after) return std::nullopt;
  if (auto p = item_phrase(*c, "ajout de la playlist {nom}", "suppression de la playlist {nom}")) return p;
  return phrase("playlist {nom}", entry_text(c->after, "name"));
}

}  // namespace historique

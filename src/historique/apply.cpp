/*
 * Undoes or redoes one recorded step on the live project without discarding what was edited since.
 * For each change, the value now in the project is merged with the two recorded sides, and the
 * result is parsed and installed according to the key's prefix. The current values are all read
 * first, the playlist order is handled last, and the active playlist is found again by id at the
 * end. A value that fails to parse is logged and skipped, while the rest of the step goes on.
 */
#include "historique/apply.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include <spdlog/spdlog.h>

#include "core/ascii.h"
#include "historique/snapshot.h"

namespace historique {

namespace json = core::json;

// Three-way merge: only what differs between `from` and `to` is carried into `current`. With
// current {a:5, b:2}, from {a:1, b:2} and to {a:1, b:3}, the result is {a:5, b:3}. Anything that
// is not an object on all three sides, arrays included, is replaced whole by `to`.
json::Value merge_values(const json::Value& current, const json::Value& from, const json::Value& to) {
  const json::Object* c = current.if_object();
  const json::Object* f = from.if_object();
  const json::Object* t = to.if_object();
  if (c == nullptr || f == nullptr || t == nullptr) return to;
  json::Object out = *c;
  auto visit = [&](std::string_view name) {
    const json::Value* fv = f->find(name);
    const json::Value* tv = t->find(name);
    if (fv == nullptr && tv != nullptr) {
      out.set(std::string(name), *tv);
    } else if (fv != nullptr && tv == nullptr) {
      out.erase(name);
    } else if (fv != nullptr && tv != nullptr && !(*fv == *tv)) {
      // A member changed by the step but since deleted from the current value comes back whole, as
      // there is nothing to merge it with.
      if (const json::Value* cv = c->find(name))
        out.set(std::string(name), merge_values(*cv, *fv, *tv));
      else
        out.set(std::string(name), *tv);
    }
  };
  for (const auto& m : *f) visit(m.key);
  // Names present on both sides are visited twice, harmlessly: the visit reads c, f and t, never
  // `out`, so it writes the same result again.
  for (const auto& m : *t) visit(m.key);
  return json::Value(std::move(out));
}

namespace {


// Replacing in place keeps the item's position in the list; an unknown id goes to the end.
template <class T>
void replace_or_append(std::vector<T>& list, T item) {
  auto it = std::find_if(list.begin(), list.end(), [&](const T& x) { return x.id == item.id; });
  if (it != list.end())
    *it = std::move(item);
  else
    list.push_back(std::move(item));
}

template <class T>
void remove_all(std::vector<T>& list, std::string_view id) {
  std::erase_if(list, [&](const T& x) { return x.id == id; });
}

void skipped(std::string_view key, std::string_view error) {
  spdlog::warn("annulation impossible ({}) : {}", key, error);
}

// Sorts by position in the recorded list of ids. With ["b","a"] and playlists a, x, b, the ranks
// are 1, 3 and 0, which gives b, a, x. A missing value, or a list holding anything but strings,
// leaves the map empty, so the ranks are equal and the stable sort changes nothing. The map's keys
// are views into `value`, which must outlive the sort.
void reorder_playlists(project::Project& p, const json::Value* value) {
  std::unordered_map<std::string_view, std::size_t> position;
  if (value != nullptr)
    if (const json::Array* a = value->if_array()) {
      bool ok = std::all_of(a->begin(), a->end(), [](const json::Value& e) { return e.is_string(); });
      if (ok)
        for (std::size_t i = 0; i < a->size(); ++i) position.emplace(*(*a)[i].if_string(), i);
    }
  auto rank = [&](const project::PlaylistDef& pl) {
    auto it = position.find(pl.id);
    return it == position.end() ? position.size() + 1 : it->second;
  };
  std::stable_sort(p.playlists.begin(), p.playlists.end(),
                   [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
}

// All or nothing: one bad element rejects the whole list, so the caller keeps its present one
// rather than a partial copy.
template <class T>
std::optional<std::vector<T>> read_list(const json::Value& v, std::string_view key) {
  const json::Array* a = v.if_array();
  if (a == nullptr) {
    skipped(key, "une liste est attendue");
    return std::nullopt;
  }
  std::vector<T> out;
  out.reserve(a->size());
  for (const auto& e : *a) {
    auto r = T::from_value(e);
    if (!r) {
      skipped(key, r.error());
      return std::nullopt;
    }
    out.push_back(std::move(*r));
  }
  return out;
}

}  // namespace

Applied apply(const Step& step, Direction direction, project::Project& p, WorkshopSelection* selection) {
  Applied out;
  std::optional<std::string> active_id;
  // Kept as an id because the changes below may remove or reorder playlists, which makes the index
  // point elsewhere.
  if (p.active < p.playlists.size()) active_id = p.playlists[p.active].id;
  // Only the keys of the step are read from the project as it is now; each
  // before any change of the step is installed.
  std::vector<std::optional<json::Value>> current;
  current.reserve(step.changes.size());
  for (const Change& c : step.changes) current.push_back(snapshot_value(p, c.key));

  std::vector<std::size_t> order;
  order.reserve(step.changes.size());
  for (std::size_t i = 0; i < step.changes.size(); ++i) order.push_back(i);
  // "playlists" goes last so that playlists brought back by the same step already exist when the
  // order is applied; the other changes keep their recorded order.
  std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return step.changes[i].key != "playlists"; });

  for (std::size_t index : order) {
    const Change* c = &step.changes[index];
    // An undo travels from `after` to `before`, a redo the other way.
    const std::optional<json::Value>& from = direction == Direction::Undo ? c->after : c->before;
    const std::optional<json::Value>& to = direction == Direction::Undo ? c->before : c->after;
    // Stays empty when the target side has no value, which the branches for single items below
    // read as a removal.
    std::optional<json::Value> value;
    if (const std::optional<json::Value>& now = current[index]) {
      if (!from)
        value = to;
      else if (to)
        value = merge_values(*now, *from, *to);
    } else {
      // The item is gone from the project, so there is nothing to merge and the recorded value is
      // restored whole.
      value = to;
    }
    const std::string& key = c->key;
    if (core::starts_with(key, "scene/")) {
      std::string id = key.substr(6);
      // Noted before parsing, so a scene whose value is refused is listed too.
      out.touched_scenes.push_back(id);
      if (value) {
        auto r = project::SceneDef::from_value(*value);
        if (!r) {
          skipped(key, r.error());
          continue;
        }
        replace_or_append(p.scenes, std::move(*r));
      } else {
        remove_all(p.scenes, id);
      }
    } else if (key == "playlists") {
      reorder_playlists(p, value ? &*value : nullptr);
    } else if (core::starts_with(key, "playlist/")) {
      std::string id = key.substr(9);
      if (value) {
        auto r = project::PlaylistDef::from_value(*value);
        if (!r) {
          skipped(key, r.error());
          continue;
        }
        project::PlaylistDef pl = std::move(*r);
        auto found = std::find_if(p.playlists.begin(), p.playlists.end(), [&](const auto& x) { return x.id == pl.id; });
        // The style and dressing attached to a playlist are not taken from the recorded value: an
        // existing playlist keeps its present ones, and a re-created one starts with neither.
        if (found != p.playlists.end()) {
          pl.style = found->style;
          pl.habillage = found->habillage;
          *found = std::move(pl);
        } else {
          pl.style.reset();
          pl.habillage.reset();
          p.playlists.push_back(std::move(pl));
        }
      } else {
        remove_all(p.playlists, id);
      }
    } else if (core::starts_with(key, "style/")) {
      if (value) {
        auto r = project::StyleDef::from_value(*value);
        if (!r) {
          skipped(key, r.error());
          continue;
        }
        replace_or_append(p.styles, std::move(*r));
      } else {
        remove_all(p.styles, std::string_view(key).substr(6));
      }
    } else if (core::starts_with(key, "habillage/")) {
      std::string id = key.substr(10);
      if (value) {
        auto r = project::Habillage::from_value(*value);
        if (!r) {
          skipped(key, r.error());
          continue;
        }
        replace_or_append(p.habillages, std::move(*r));
      } else {
        remove_all(p.habillages, id);
      }
      // Runs after the install or removal, so the new layer count applies: with layer 2 selected
      // and two layers left, the selection is cleared. A removed dressing counts as zero layers,
      // which clears any index.
      if (selection != nullptr && selection->dressing == id && selection->layer) {
        auto h = std::find_if(p.habillages.begin(), p.habillages.end(), [&](const auto& x) { return x.id == id; });
        std::size_t layers = h == p.habillages.end() ? 0 : h->calques.size();
        if (*selection->layer >= layers) selection->layer.reset();
      }
    } else if (key == "palettes") {
      // Unlike single items, a list without a target value is left alone, not emptied.
      if (!value) continue;
      auto list = read_list<project::PaletteDef>(*value, key);
      if (!list) continue;
      p.palettes = std::move(*list);
      out.palettes_changed = true;
    } else if (key == "midi") {
      if (!value) continue;
      auto list = read_list<project::Assoc>(*value, key);
      if (!list) continue;
      p.midi = std::move(*list);
    } else if (core::starts_with(key, "reperes/")) {
      std::string song = key.substr(8);
      if (value) {
        auto r = project::Morceau::from_value(*value);
        if (!r) {
          skipped(key, r.error());
          continue;
        }
        p.reperes.insert_or_assign(song, std::move(*r));
      } else {
        p.reperes.erase(song);
      }
    }
  }

  if (active_id) {
    auto it = std::find_if(p.playlists.begin(), p.playlists.end(), [&](const auto& x) { return x.id == *active_id; });
    if (it != p.playlists.end()) p.active = static_cast<std::uint64_t>(it - p.playlists.begin());
  }
  // If the active playlist was removed, the old index stays, limited to the last playlist, or 0
  // when none remain.
  if (p.active >= p.playlists.size()) p.active = p.playlists.empty() ? 0 : p.playlists.size() - 1;
  p.modified = true;
  return out;
}

}  // namespace historique

/*
 * Builds snapshots, compares them into steps, and keeps the two stacks with their memory count.
 * `snapshot` gives the keyed values, `diff` lists what changed between two of them, and `record`
 * pushes the result or merges it into the previous camera move. Undo and redo move a step across
 * with `take_top` and `push_applied`. All of these share `held_bytes`, which has to follow every
 * step entering, leaving or changing size, since `record` drops old steps according to it.
 */
#include "historique/snapshot.h"

#include <utility>

#include <spdlog/spdlog.h>

#include "core/ascii.h"
#include "dossier/rebase.h"

namespace historique {

namespace json = core::json;

namespace {


// Searches from the back because `snapshot` lets a later item replace an earlier one of the same
// id; both must settle on the same item. The pointer is valid only while the list is left
// unchanged.
template <class T>
const T* last_with_id(const std::vector<T>& list, std::string_view id) {
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (it->id == id) return &*it;
  return nullptr;
}

// Shared by `snapshot` and `snapshot_value`, so both leave out the same entries. Selecting another
// style or dressing for a playlist thus produces no difference.
json::Value playlist_value(const project::PlaylistDef& pl) {
  json::Value v = pl.to_value();
  if (auto* o = v.if_object()) {
    o->erase("style");
    o->erase("habillage");
  }
  return v;
}

}  // namespace

Snapshot snapshot(const project::ProjectRecord& p) {
  Snapshot s;
  // Later items of one id replace earlier ones, as the key is shared.
  for (const auto& scene : p.scenes) s.insert_or_assign("scene/" + scene.id, scene.to_value());
  // The map sorts its keys, so the playlists' own order would be lost without this list: b then a
  // is stored as ["b","a"], while their items sit under playlist/a and playlist/b.
  json::Array order;
  order.reserve(p.playlists.size());
  for (const auto& pl : p.playlists) {
    s.insert_or_assign("playlist/" + pl.id, playlist_value(pl));
    order.emplace_back(pl.id);
  }
  // The three whole-list keys are written even when their list is empty, so emptying a list
  // appears as a changed value, not as a removed key.
  s.insert_or_assign("playlists", json::Value(std::move(order)));
  for (const auto& st : p.styles) s.insert_or_assign("style/" + st.id, st.to_value());
  for (const auto& h : p.habillages) s.insert_or_assign("habillage/" + h.id, h.to_value());
  json::Array midi;
  midi.reserve(p.midi.size());
  for (const auto& a : p.midi) midi.push_back(a.to_value());
  s.insert_or_assign("midi", json::Value(std::move(midi)));
  json::Array palettes;
  palettes.reserve(p.palettes.size());
  for (const auto& pal : p.palettes) palettes.push_back(pal.to_value());
  s.insert_or_assign("palettes", json::Value(std::move(palettes)));
  for (const auto& [song, m] : p.reperes) s.insert_or_assign("reperes/" + song, m.to_value());
  return s;
}


// Each branch has to build its value exactly as `snapshot` does; a change to one of them must be
// made in the other.
std::optional<json::Value> snapshot_value(const project::ProjectRecord& p, std::string_view key) {
  if (key == "playlists") {
    json::Array order;
    for (const auto& pl : p.playlists) order.emplace_back(pl.id);
    return json::Value(std::move(order));
  }
  if (key == "midi") {
    json::Array a;
    for (const auto& b : p.midi) a.push_back(b.to_value());
    return json::Value(std::move(a));
  }
  if (key == "palettes") {
    json::Array a;
    for (const auto& b : p.palettes) a.push_back(b.to_value());
    return json::Value(std::move(a));
  }
  // The offset passed to `substr` is the prefix length, here 6 for "scene/", leaving the bare id.
  if (core::starts_with(key, "scene/")) {
    if (const auto* s = last_with_id(p.scenes, key.substr(6))) return s->to_value();
  } else if (core::starts_with(key, "playlist/")) {
    if (const auto* s = last_with_id(p.playlists, key.substr(9))) return playlist_value(*s);
  } else if (core::starts_with(key, "style/")) {
    if (const auto* s = last_with_id(p.styles, key.substr(6))) return s->to_value();
  } else if (core::starts_with(key, "habillage/")) {
    if (const auto* s = last_with_id(p.habillages, key.substr(10))) return s->to_value();
  } else if (core::starts_with(key, "reperes/")) {
    auto it = p.reperes.find(std::string(key.substr(8)));
    if (it != p.reperes.end()) return it->second.to_value();
  }
  return std::nullopt;
}

namespace {

// Whether two scene values differ only by their "camera" entry.
bool same_but_camera(const json::Value& older, const json::Value& newer) {
  const json::Object* o = older.if_object();
  const json::Object* n = newer.if_object();
  if (o == nullptr || n == nullptr) return false;
  // Gives a copy of the newer value the older camera, or none if the older had none, and then
  // compares whole objects. Whatever still differs is a real edit.
  json::Object copy = *n;
  if (const json::Value* cam = o->find("camera"))
    copy.set("camera", *cam);
  else
    copy.erase("camera");
  return copy == *o;
}

}  // namespace

Step diff(const Snapshot& older, const Snapshot& newer, bool camera_counts) {
  Step step;
  // From {a, b} to {b, c} with b edited, this loop yields a as removed and b as changed; the
  // second loop adds c.
  for (const auto& [key, value] : older) {
    auto it = newer.find(key);
    if (it == newer.end()) {
      step.changes.push_back(Change{key, value, std::nullopt});
      continue;
    }
    if (it->second == value) continue;
    if (!camera_counts && core::starts_with(key, "scene/") && same_but_camera(value, it->second)) continue;
    step.changes.push_back(Change{key, value, it->second});
  }
  for (const auto& [key, value] : newer)
    if (!older.contains(key)) step.changes.push_back(Change{key, std::nullopt, value});
  return step;
}

std::optional<std::string> camera_only(const Step& step) {
  if (step.changes.size() != 1) return std::nullopt;
  const Change& c = step.changes.front();
  if (c.key.size() <= 5 || !core::starts_with(c.key, "scene/")) return std::nullopt;
  if (!c.before || !c.after) return std::nullopt;
  const json::Object* b = c.before->if_object();
  const json::Object* a = c.after->if_object();
  if (b == nullptr || a == nullptr) return std::nullopt;
  std::optional<std::string_view> differing;
  // Remembers the first entry name that differs and returns false as soon as a second, different
  // name turns up, which ends the comparison early.
  auto note = [&](std::string_view name) {
    if (!differing) differing = name;
    else if (*differing != name) return false;
    return true;
  };
  for (const auto& m : *b) {
    const json::Value* other = a->find(m.key);
    if ((other == nullptr || !(*other == m.value)) && !note(m.key)) return std::nullopt;
  }
  // The second pass is needed for entries found only in the new value, which the first pass cannot
  // see. An entry that differs on both sides is noted twice under one name, which is accepted.
  for (const auto& m : *a) {
    const json::Value* other = b->find(m.key);
    if ((other == nullptr || !(*other == m.value)) && !note(m.key)) return std::nullopt;
  }
  if (differing && *differing == "camera") return c.key;
  return std::nullopt;
}

// The slash keeps the two playlist kinds apart: "playlist/x" ranks 4 and "playlists" ranks 5.
// `describe` relies on these ranks to choose which change it names.
int key_kind(const Change& change) {
  std::string_view k = change.key;
  if (k.size() >= 10 && core::starts_with(k, "habillage/")) return 0;
  if (core::starts_with(k, "scene/")) return 1;
  if (core::starts_with(k, "style/")) return 2;
  if (core::starts_with(k, "palettes")) return 3;
  if (k.size() >= 9 && core::starts_with(k, "playlist/")) return 4;
  if (core::starts_with(k, "playlists")) return 5;
  if (core::starts_with(k, "midi")) return 6;
  if (core::starts_with(k, "reperes/")) return 7;
  return 9;
}

std::size_t value_bytes(const json::Value& v) {
  // The node itself, plus what its strings and children hold on the heap.
  std::size_t n = sizeof(json::Value);
  if (const std::string* s = v.if_string()) {
    // Capacity is counted instead of length, as it reflects what the string has reserved.
    n += s->capacity();
  } else if (const json::Array* a = v.if_array()) {
    for (const auto& e : *a) n += value_bytes(e);
  } else if (const json::Object* o = v.if_object()) {
    // The recursive call already counts the member's value node, so its size is taken off the
    // member's to avoid counting it twice.
    for (const auto& m : *o) n += sizeof(json::Member) - sizeof(json::Value) + m.key.capacity() + value_bytes(m.value);
  }
  return n;
}

std::size_t step_bytes(const Step& s) {
  std::size_t n = sizeof(Step);
  for (const auto& c : s.changes) {
    n += sizeof(Change) + c.key.capacity();
    if (c.before) n += value_bytes(*c.before);
    if (c.after) n += value_bytes(*c.after);
  }
  return n;
}

namespace {

// The undo stack must not be empty. Here and elsewhere, the `std::min` keeps the unsigned total
// from wrapping below zero.
void drop_oldest_undo(History& h) {
  h.held_bytes -= std::min(h.held_bytes, h.undo.front().bytes);
  h.undo.erase(h.undo.begin());
}

}  // namespace

void record(History& h, Step step) {
  if (step.changes.empty()) return;
  // Merging is refused while a redo is possible, because a new edit has to empty the redo stack,
  // and that happens only on the path below.
  if (h.since_record < 1.0f && h.redo.empty() && !h.undo.empty()) {
    std::optional<std::string> key = camera_only(step);
    if (key && camera_only(h.undo.back()) == key) {
      Step& top = h.undo.back();
      // The older `before` stays and only `after` is replaced: a camera going from 1 to 2 and then
      // from 2 to 3 becomes one step from 1 to 3.
      top.changes.front().after = std::move(step.changes.front().after);
      h.held_bytes -= std::min(h.held_bytes, top.bytes);
      top.bytes = step_bytes(top);
      h.held_bytes += top.bytes;
      // Restarting the clock lets a long series of moves stay one step as long as each gap is
      // under a second.
      h.since_record = 0.0f;
      return;
    }
  }
  for (const auto& s : h.redo) h.held_bytes -= std::min(h.held_bytes, s.bytes);
  h.redo.clear();
  // Weighed before the push, since the total and later removals both use this stored figure.
  step.bytes = step_bytes(step);
  h.held_bytes += step.bytes;
  h.undo.push_back(std::move(step));
  // One removal is enough, as each call pushes a single step.
  if (h.undo.size() > kMaxUndoSteps) drop_oldest_undo(h);
  // Stops at one step, so the newest survives even if it alone exceeds the limit. The count is
  // logged once after the loop; shifting by 20 turns the default limit into 64.
  if (h.held_bytes > h.byte_limit && h.undo.size() > 1) {
    std::size_t dropped = 0;
    while (h.held_bytes > h.byte_limit && h.undo.size() > 1) {
      drop_oldest_undo(h);
      ++dropped;
    }
    spdlog::info("historique : {} étape(s) d'annulation les plus anciennes oubliées (plus de {} Mo retenus)",
                 dropped, h.byte_limit >> 20);
  }
  h.since_record = 0.0f;
}

// `to` must be one of the stacks of `h`, because the step's weight is added to the history's
// total.
void push_applied(History& h, std::vector<Step>& to, Step step) {
  step.bytes = step_bytes(step);
  h.held_bytes += step.bytes;
  to.push_back(std::move(step));
}

// The step's weight leaves the total here and returns with `push_applied`, so an undo followed by
// that push keeps the count in balance.
Step take_top(History& h, std::vector<Step>& from) {
  Step s = std::move(from.back());
  from.pop_back();
  h.held_bytes -= std::min(h.held_bytes, s.bytes);
  return s;
}

// Baseline and pending snapshot move along with the steps; otherwise paths already moved in the
// project would show up as edits, and an undo would bring back the old folder.
void History::rebase_paths(std::string_view old_folder, std::string_view new_folder) {
  auto snap = [&](Snapshot& s) {
    for (auto& [key, value] : s) dossier::rebase_paths(value, old_folder, new_folder);
  };
  auto steps = [&](std::vector<Step>& list) {
    for (Step& st : list) {
      for (Change& c : st.changes) {
        if (c.before) dossier::rebase_paths(*c.before, old_folder, new_folder);
        if (c.after) dossier::rebase_paths(*c.after, old_folder, new_folder);
      }
      // Rewritten paths may be longer or shorter, so the old weight is taken out before the step
      // is measured again.
      held_bytes -= std::min(held_bytes, st.bytes);
      st.bytes = step_bytes(st);
      held_bytes += st.bytes;
    }
  };
  if (baseline) snap(baseline->snapshot);
  if (pending) snap(pending->snapshot);
  steps(undo);
  steps(redo);
}

}  // namespace historique

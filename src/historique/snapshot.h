#pragma once
// Pictures of the project and the steps between them. A snapshot turns the
// project into one JSON value per scene, playlist, style, dressing and
// song, plus the playlist order, the bindings and the palettes; comparing
// two gives the keys that differ. What a snapshot leaves out (the name, the
// active playlist, the show settings, each playlist's selected style and
// dressing, whether the dressing is shown) is never undone.
//
//   historique::Step s = historique::diff(before, historique::snapshot(p), studio);
//   if (!s.changes.empty()) historique::record(history, std::move(s));
#include <optional>
#include <string>

#include "historique/history.h"
#include "project/project.h"

namespace historique {

Snapshot snapshot(const project::ProjectRecord& p);
// The value one key of `snapshot(p)` would hold (none when it would be
// missing), without building the rest.
std::optional<core::json::Value> snapshot_value(const project::ProjectRecord& p, std::string_view key);

// Removed and changed keys in key order, then added ones in key order.
// Without `camera_counts` (the live screen is shown) a scene whose value
// differs only by its "camera" entry gives no change.
Step diff(const Snapshot& older, const Snapshot& newer, bool camera_counts);

// The key of the single change of a step that moves one scene's camera and
// nothing else; none otherwise.
std::optional<std::string> camera_only(const Step& step);

// Rank of a change (lower first): dressing 0, scene 1, style 2, palettes 3,
// playlist 4, playlist order 5, bindings 6, song markers 7, anything else 9.
int key_kind(const Change& change);

// Puts a non-empty step on the undo stack: a camera move of the same scene
// less than a second after the previous one (with nothing to redo) extends
// that step; otherwise the redo stack is emptied and the step pushed, the
// oldest going past 100 steps or past the history's byte limit (the newest
// step always stays).
void record(History& h, Step step);

// Moves a step between stacks without merge or limit (undo and redo).
void push_applied(History& h, std::vector<Step>& to, Step step);
// Takes the top step of a stack (which must not be empty).
Step take_top(History& h, std::vector<Step>& from);

// An estimate of the bytes a value holds.
std::size_t value_bytes(const core::json::Value& v);
std::size_t step_bytes(const Step& s);

}  // namespace historique

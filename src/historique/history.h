#pragma once
// The undo history's state: snapshots of the project, the steps between two
// of them and the two stacks. Only types live here (ui::UiState holds one
// `History`); the work is in snapshot.h, apply.h, describe.h and frame.h.
//
//   historique::Snapshot s = historique::snapshot(project);
//   historique::Step step = historique::diff(old, s, studio_shown);
//   historique::record(history, std::move(step));
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"

namespace historique {

// Key text -> JSON value of one item (a scene, a playlist, a style, a
// dressing, a song's markers) or of a whole list ("playlists", "midi",
// "palettes"); keys in byte order.
using Snapshot = std::map<std::string, core::json::Value, std::less<>>;

// One key that differs between two snapshots. At least one side is present;
// when both are, they differ.
struct Change {
  std::string key;
  std::optional<core::json::Value> before;  // none: the key was added
  std::optional<core::json::Value> after;   // none: the key was removed
  bool operator==(const Change&) const = default;
};

// What one undo or redo restores: never empty once recorded.
struct Step {
  std::vector<Change> changes;
  // An estimate of the memory its values hold (kept current by `record`).
  std::size_t bytes = 0;
};

// The last snapshot recorded against, with the serial of its project.
struct Baseline {
  Snapshot snapshot;
  std::uint64_t serial = 0;
};

// A change held back while a text field keeps the keyboard focus, with the
// time it has stood still.
struct Pending {
  Snapshot snapshot;
  float stable = 0.0f;
};

// The text shown after an undo or a redo, with its age.
struct Status {
  std::string text;
  float age = 0.0f;
};

inline constexpr std::size_t kMaxUndoSteps = 100;
// What the values of both stacks may hold together before the oldest undo
// steps go.
inline constexpr std::size_t kDefaultByteLimit = std::size_t{64} << 20;

struct History {
  std::optional<Baseline> baseline;
  std::optional<Pending> pending;
  std::vector<Step> undo;  // newest at the back
  std::vector<Step> redo;  // newest at the back
  float since_snapshot = 0.0f;
  float since_record = 0.0f;
  std::uint8_t countdown = 0;
  std::optional<Status> status;
  // Controllers or key bindings wrote values since the last snapshot: the
  // next snapshot becomes the baseline without a step.
  bool absorb = false;
  std::size_t byte_limit = kDefaultByteLimit;
  // Sum of `bytes` over both stacks.
  std::size_t held_bytes = 0;

  // After the project folder moved: every stored path below `old_folder` in
  // the baseline, the pending snapshot and every step moves below
  // `new_folder` (defined in snapshot.cpp).
  void rebase_paths(std::string_view old_folder, std::string_view new_folder);
};

}  // namespace historique

#pragma once
// Writing a step back into the project (undo) or forward again (redo). Each
// change installs the value it restores by a three-way merge with what the
// project holds now, so entries the step did not touch keep their present
// values (a colour changed after a recorded speed change survives the
// speed's undo).
//
//   historique::Applied r = historique::apply(step, historique::Direction::Undo, project, sel);
//   for (const std::string& id : r.touched_scenes) ...  // reload them
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "historique/history.h"
#include "project/project.h"

namespace historique {

enum class Direction { Undo, Redo };

// The dressing open in the dressing workshop and its selected layer.
struct WorkshopSelection {
  std::optional<std::string> dressing;
  std::optional<std::size_t> layer;
};

struct Applied {
  std::vector<std::string> touched_scenes;  // in the order applied
  bool palettes_changed = false;
};

// Never fails as a whole: a value that no longer reads as its record is
// logged and skipped. Sets the modified flag.
Applied apply(const Step& step, Direction direction, project::Project& p, WorkshopSelection* selection);

// `current` with the entries that differ between `from` and `to` taken from
// `to`, recursively through objects; anything but three objects gives `to`.
core::json::Value merge_values(const core::json::Value& current, const core::json::Value& from,
                               const core::json::Value& to);

}  // namespace historique

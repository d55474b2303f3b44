#pragma once
// Moving a target as a number from 0 to 1 (0 its lowest setting, 1 its
// highest), and what must follow a value a binding wrote: the project marked
// modified, scenes whose shape depends on the value rebuilt 0.2 s after the
// last change, the scene timer restarted for "live/auto", and the views'
// copies of a scene's speed and intensity kept in step.
//
//   float v = midi::read_normalised(*t);
//   midi::write_normalised(*t, v + 1.0f / 128.0f);
//   midi::after_change(path, {&project, &live, &view, &edit, &rebuilds});
#include <map>
#include <string>
#include <string_view>

#include "midi/paths.h"

namespace model {
struct ModelState;
struct Edit;
}  // namespace model

namespace midi {

// Scene id -> seconds left before that scene is reloaded.
using Rebuilds = std::map<std::string, float, std::less<>>;

// Seconds between the last change of a shape value and its scene's reload.
inline constexpr float kRebuildDelay = 0.2f;

// Actions read as 0; a non-finite stored value reads as 0.
float read_normalised(const Target& t);
// The value is clamped to 0..1 first (a non-finite one counts as 0);
// actions are left alone.
void write_normalised(const Target& t, float v);

// Round half away from zero of v × (n − 1), n = max(count, 2).
std::uint32_t choice_index(float v, std::uint32_t count);

// What `after_change` may touch; a missing one is skipped.
struct AfterChange {
  project::Project* project = nullptr;
  live::Live* live = nullptr;
  model::ModelState* view = nullptr;  // the live view
  model::Edit* edit = nullptr;        // the studio
  Rebuilds* rebuilds = nullptr;
};

void after_change(std::string_view path, const AfterChange& what);

}  // namespace midi

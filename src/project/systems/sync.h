#pragma once
// The per-frame project systems: the first three of the main update chain
// (sync, scene_render, edit_render) and the autosave of the last group.
// Each writes a resource only when a value differs, so that change
// detection reports real changes only.
#include <functional>

#include "core/result.h"
#include "project/project.h"

namespace analysis {
struct Settings;
}
namespace live {
struct Live;
}
namespace ecs {
class SystemContext;
}

namespace project {

// What one frame of sync changed (tests and change detection).
struct SyncChanges {
  bool live = false;
  bool analysis = false;
  bool project = false;
};

// One frame of the synchronisation: the active playlist's scene list, its
// id and selection carried into the live state; the live mode's style
// requests carried out; the show settings pushed once after a project is
// installed, and copied back from the live state every frame.
SyncChanges sync_frame(Project& p, live::Live& live, analysis::Settings& a);

void sync(ecs::SystemContext& ctx);
void scene_render(ecs::SystemContext& ctx);
void edit_render(ecs::SystemContext& ctx);
inline constexpr const char* kSync = "project::sync";
inline constexpr const char* kSceneRender = "project::scene_render";
inline constexpr const char* kEditRender = "project::edit_render";

// One frame of the autosave: with the project modified, `sum` grows by the
// frame's duration, and once past 0.5 s the project is saved (`save`) and
// the sum starts again. True when it saved.
using SaveFn = std::function<core::Status(Project&)>;
bool autosave_frame(Project& p, float& sum, float dt, const SaveFn& save);

void autosave(ecs::SystemContext& ctx);
inline constexpr const char* kAutosave = "project::autosave";

}  // namespace project

#pragma once
// What every animator of procedural scenes (the galaxy and the scene
// library) asks of the two views each frame: whether the live picture is
// shown, the cameras the scenes are seen through, and how far a view's
// scenes advance.
//
//   const procedural::SceneViews views = procedural::scene_views(ctx);
//   if (!studio && !views.live_shown) continue;       // nothing shows it
//   const auto& cam = studio ? views.studio : views.live;
//   const float dt = procedural::scene_step(ctx.time().delta(), view.paused);
#include <cstddef>
#include <optional>

#include <glm/glm.hpp>

#include "ecs/system.h"

namespace procedural {

// Frame step of procedural scenes: the frame delta capped at 0.1 s.
inline constexpr float kMaxStep = 0.1f;

struct SceneViews {
  std::size_t live_cameras = 0;   // cameras marked model::MainCam
  bool live_shown = false;        // the live picture is shown somewhere
  std::optional<glm::mat4> live;    // world placement of the first live camera
  std::optional<glm::mat4> studio;  // of the first studio camera
};

// The live picture is shown while the live camera draws. (Output and stream
// cameras will count as well once the outputs exist.)
SceneViews scene_views(ecs::SystemContext& ctx);

// The frame delta capped at kMaxStep; 0 while the view is paused or when the
// delta is not a positive number.
float scene_step(float delta, bool paused);

}  // namespace procedural

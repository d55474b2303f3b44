// The views as procedural animators see them.
#include "procedural/views.h"

#include <cmath>

#include "ecs/query.h"
#include "ecs/transform.h"
#include "gfx/render/camera.h"
#include "model/view.h"

namespace procedural {

SceneViews scene_views(ecs::SystemContext& ctx) {
  SceneViews v;
  bool first = true;
  // The optional transform keeps a camera without one in the loop, so it still counts and can set
  // live_shown.
  for (auto [cam, global] : ctx.query<const gfx::Camera, ecs::Opt<ecs::GlobalTransform>, ecs::With<model::MainCam>>()) {
    ++v.live_cameras;
    if (first) v.live_shown = cam.active;
    first = false;
    if (global && !v.live) v.live = global->matrix;
  }
  for (auto [global] : ctx.query<const ecs::GlobalTransform, ecs::With<gfx::Camera>, ecs::With<model::EditCam>>())
    if (!v.studio) v.studio = global.matrix;
  return v;
}

float scene_step(float delta, bool paused) {
  // The negated test also catches NaN, which fmin would otherwise turn into a full kMaxStep.
  if (paused || !(delta > 0.0f)) return 0.0f;
  // A 0.25 s hitch advances scenes by 0.1 s.
  return std::fmin(delta, kMaxStep);
}

}  // namespace procedural

/*
 * Turns a frame's mouse messages into a new camera pose. `orbit` gathers the input, picks the live
 * or the studio camera, and `move_camera` builds a Pose from that camera's transform and its
 * view's target. `orbit_step` then either pans, or turns and zooms in that order, and the pose is
 * written back only when it reports a move. Held buttons and the drag permission are kept in
 * system-local state between frames and serve both views.
 */
#include "main/startup/orbit.h"

#include <SDL.h>

#include <cmath>

#include "gfx/events.h"
#include "gui/gui_plugin.h"
#include "model/view.h"
#include "ui/state/ui_state.h"

namespace startup {

namespace {

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(glm::quat q) { return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); }
float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// The offset brought back between the smallest and the largest distance; a
// zero offset takes the camera's own backward direction.
glm::vec3 keep_distance(glm::vec3 offset, const glm::quat& rotation) {
  const float len = glm::length(offset);
  // Negated so that a NaN length enters this branch too; it then takes the camera's backward
  // direction, like a zero offset.
  if (!(len >= kMinDistance)) {
    glm::vec3 back = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 dir = len > 0.0f && std::isfinite(len) ? offset / len : back;
    return dir * kMinDistance;
  }
  // An offset of length 2000 is scaled by 0.5, which keeps its direction.
  if (len > kMaxDistance) return offset * (kMaxDistance / len);
  return offset;
}

}  // namespace

std::optional<glm::quat> look_at(glm::vec3 from, glm::vec3 to) {
  const glm::vec3 d = to - from;
  const float len = glm::length(d);
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  const glm::vec3 forward = d / len;
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  glm::vec3 right = glm::cross(forward, up);
  // Forward and up are unit vectors, so this length is the sine of the angle between them and
  // nears zero when looking straight up or down.
  const float rl = glm::length(right);
  // Parallel to the up axis: no rotation is defined by it.
  if (!(rl > 1e-6f)) return std::nullopt;
  right /= rl;
  const glm::vec3 cam_up = glm::cross(right, forward);
  // Columns: local X, Y, Z (the camera looks down -Z).
  const glm::mat3 m(right, cam_up, -forward);
  const glm::quat q = glm::normalize(glm::quat_cast(m));
  if (!finite(q)) return std::nullopt;
  return q;
}

bool orbit_step(OrbitState& state, const OrbitInput& in, Pose& pose) {
  const bool held = in.left || in.right;
  // The press decides for the whole drag: one begun outside the interface goes on when the pointer
  // crosses a panel, and one begun on a panel never moves the camera. Pressing the second button
  // decides again.
  if (in.left_pressed || in.right_pressed)
    state.drag_allowed = !in.pointer_over_gui;
  else if (!held)
    state.drag_allowed = false;

  const float dx = finite_or_zero(in.dx), dy = finite_or_zero(in.dy), wheel = finite_or_zero(in.wheel);
  const bool drag = held && state.drag_allowed && (dx != 0.0f || dy != 0.0f);
  const bool zoom = !in.pointer_over_gui && wheel != 0.0f;
  if (!drag && !zoom) return false;
  if (!finite(pose.position) || !finite(pose.rotation) || !finite(pose.target)) return false;

  glm::vec3 offset = pose.position - pose.target;

  if (drag && in.right) {
    // The pan grows with the distance: at distance 10, k is 0.012, so a motion of 100 to the right
    // slides camera and target 1.2 units to the camera's left. Both get the same delta, so the
    // offset and the rotation stay as they are.
    const float k = glm::length(offset) * kPanFactor;
    const glm::vec3 right = pose.rotation * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 up = pose.rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 delta = k * (dy * up - dx * right);
    if (!finite(delta)) return false;
    pose.target += delta;
    pose.position += delta;
    return true;
  }

  if (drag) {
    // A motion of 100 gives -0.5 radians. Yaw turns about the world's vertical axis and pitch
    // about the camera's own right axis.
    const glm::quat yaw = glm::angleAxis(dx * kTurnFactor, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::vec3 right = pose.rotation * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::quat pitch = glm::angleAxis(dy * kTurnFactor, glm::normalize(right));
    const glm::vec3 turned = (yaw * pitch) * offset;
    const float len = glm::length(turned);
    // Past about 78 degrees above or below the target the pitch is dropped and only the yaw
    // applies, which leaves the height unchanged. This keeps turns away from the vertical, where
    // `look_at` has no answer.
    if (len > 0.0f && std::fabs(turned.y / len) < kVerticalLimit)
      offset = turned;
    else
      offset = yaw * offset;
  }

  if (zoom) {
    // One wheel unit gives 0.9. Ten units would give 0 and put the camera on its target, so the
    // factor stops at 0.5; minus ten would give 2 and stops at 1.5.
    const float factor = std::fmin(std::fmax(1.0f - kZoomStep * wheel, kZoomMin), kZoomMax);
    offset *= factor;
  }

  // Applied after turns as well as zooms, so a pose that starts outside the range is brought back
  // by either.
  offset = keep_distance(offset, pose.rotation);
  const glm::vec3 position = pose.target + offset;
  if (!finite(position)) return false;
  pose.position = position;
  // Rebuilt from the new position rather than accumulated, so no roll builds up; when no rotation
  // is defined the previous one stays.
  if (auto q = look_at(position, pose.target)) pose.rotation = *q;
  return true;
}

namespace {

// The mouse as the frame's messages leave it.
struct MouseInput {
  bool left = false, right = false;
};

OrbitInput gather(ecs::SystemContext& ctx) {
  MouseInput& mouse = ctx.local<MouseInput>();
  OrbitInput in;
  for (const gfx::MouseButtonInput& b : ctx.read<gfx::MouseButtonInput>()) {
    if (b.button == SDL_BUTTON_LEFT) {
      // Messages arrive only when a button changes, so the held state must outlive the frame. The
      // pressed flags belong to this frame alone, and record a press even if its release follows
      // in the same frame.
      mouse.left = b.pressed;
      if (b.pressed) in.left_pressed = true;
    } else if (b.button == SDL_BUTTON_RIGHT) {
      mouse.right = b.pressed;
      if (b.pressed) in.right_pressed = true;
    }
  }
  for (const gfx::PlatformEvent& e : ctx.read<gfx::PlatformEvent>()) {
    if (e.event.type != SDL_MOUSEMOTION) continue;
    in.dx += static_cast<float>(e.event.motion.xrel);
    in.dy += static_cast<float>(e.event.motion.yrel);
  }
  for (const gfx::MouseWheel& w : ctx.read<gfx::MouseWheel>()) in.wheel += w.dy;
  in.left = mouse.left;
  in.right = mouse.right;
  return in;
}

bool gui_wants_mouse(const ecs::World& world) {
  const gui::Gui* g = world.res<gui::Gui>();
  return g && g->ready() && g->input().pointer_over_gui();
}

template <typename View>
void move_camera(ecs::SystemContext& ctx, ecs::Entity cam, OrbitState& state, const OrbitInput& in) {
  auto view = ctx.res_mut<View>();
  const ecs::Transform* t = ctx.get<ecs::Transform>(cam);
  if (!view || !t) return;
  Pose pose{t->translation, t->rotation, view->target};
  if (!orbit_step(state, in, pose)) return;
  // Reached only after a real move, so an idle mouse leaves the view following its file camera.
  view->follow_file_camera = false;
  view->target = pose.target;
  auto tm = ctx.get_mut<ecs::Transform>(cam);
  tm->translation = pose.position;
  tm->rotation = pose.rotation;
}

}  // namespace

void orbit(ecs::SystemContext& ctx) {
  OrbitInput in = gather(ctx);
  // Exactly one camera of each kind, or the orbit does not run.
  auto live = ctx.single<ecs::Entity, ecs::With<model::MainCam>, ecs::With<ecs::Transform>>();
  auto studio = ctx.single<ecs::Entity, ecs::With<model::EditCam>, ecs::With<ecs::Transform>>();
  if (!live || !studio) return;
  const ui::UiState* v = ctx.res<ui::UiState>();
  in.pointer_over_gui = (v && v->pointer_on_ui) || gui_wants_mouse(ctx.world());
  OrbitState& state = ctx.local<OrbitState>();
  // Without a UiState the live camera is the one moved.
  if (!v || v->live_shown)
    move_camera<model::ModelState>(ctx, std::get<0>(*live), state, in);
  else
    move_camera<model::Edit>(ctx, std::get<0>(*studio), state, in);
}

}  // namespace startup

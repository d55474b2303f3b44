// Scene cameras: stored poses, following the scene's own camera, storing
// the user's pose.
#include "model/camera.h"

#include <cmath>
#include <variant>

#include "core/finite.h"
#include "ecs/query.h"
#include "gfx/events.h"
#include "media/source_key.h"
#include "model/save_edits.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

namespace model {

namespace {

bool finite3(const std::array<float, 3>& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Gives the first scene with this id, or null. The pointer leads into the vector, so it holds only
// while the vector is unchanged.
const project::SceneDef* find_scene(const std::vector<project::SceneDef>& scenes, const std::string& id) {
  for (const project::SceneDef& s : scenes)
    if (s.id == id) return &s;
  return nullptr;
}

using core::finite;

// Step 4: a stored pose that has gone (or become unusable) hands the
// camera back to the file camera.
void check_stored(ModelState& view, const std::vector<project::SceneDef>& scenes) {
  if (!view.stored_camera || !takes_pose(view.source)) return;
  if (!view.scene_id || scenes.empty()) return;
  const project::SceneDef* s = find_scene(scenes, *view.scene_id);
  // A scene that is not found leaves the flags alone. Only a scene that is present without a
  // usable pose gives up the stored camera.
  if (!s) return;
  if (!s->camera || !pose_usable(*s->camera)) {
    // apply_camera calls follow right after this check, so the flag takes effect in the same
    // frame.
    view.follow_file_camera = true;
    view.stored_camera = false;
  }
}

// Step 5.
void follow(ModelState& view, ecs::Transform& transform, gfx::Camera& camera, const ecs::World& world) {
  // Copies the file camera's pose and field of view to the view's camera, and derives a target for
  // it. Any missing piece leaves the camera where it was for this frame.
  if (!view.file_camera || !view.follow_file_camera) return;
  const ecs::Entity e = *view.file_camera;
  const ecs::GlobalTransform* global = world.get<ecs::GlobalTransform>(e);
  const gfx::Camera* source = world.get<gfx::Camera>(e);
  if (!global || !source) return;
  // An entity marked as one of the two view cameras is not taken as a source, since its pose is
  // set by this very code.
  if (world.get<MainCam>(e) || world.get<EditCam>(e)) return;
  const std::optional<RigidPose> pose = split_world(global->matrix);
  if (!pose) return;
  transform.rotation = pose->rotation;
  transform.translation = pose->translation;
  transform.scale = glm::vec3(1.0f);
  // Both projections are perspective: the field of view follows.
  if (std::isfinite(source->projection.fov_y) && source->projection.fov_y > 0.0f)
    camera.projection.fov_y = source->projection.fov_y;
  const glm::vec3 forward = pose->rotation * glm::vec3(0.0f, 0.0f, -1.0f);
  // The target is put level with the world origin along the line of sight, at least 2 units ahead.
  // A camera at (0, 0, 10) looking down −z gets d = 10 and targets the origin. At (0, 0, 1) the
  // distance would be 1, so d = 2 and the target is (0, 0, −1).
  const float d = std::fmax(-glm::dot(pose->translation, forward), 2.0f);
  view.target = pose->translation + forward * d;
}

}  // namespace

bool takes_pose(std::string_view source) {
  const project::SceneSource s = media::parse_source_key(source);
  return std::holds_alternative<project::repr::Blender>(s) || std::holds_alternative<project::repr::Procedurale>(s);
}

bool pose_usable(const project::CamPose& pose) {
  if (!finite3(pose.pos) || !finite3(pose.target)) return false;
  // Stored rotations are ordered x, y, z, w, while this constructor takes w first.
  const glm::quat q(pose.rot[3], pose.rot[0], pose.rot[1], pose.rot[2]);
  if (!finite(q)) return false;
  // Finite components do not guarantee a usable length: their squares can overflow to infinity or
  // vanish to 0, and apply_camera divides by this length.
  const float len = glm::length(q);
  return std::isfinite(len) && len > 0.0f;
}

std::optional<project::CamPose> stored_pose(const std::vector<project::SceneDef>& scenes,
                                            const std::optional<std::string>& scene_id) {
  if (!scene_id || scenes.empty()) return std::nullopt;
  const project::SceneDef* s = find_scene(scenes, *scene_id);
  if (!s || !s->camera || !pose_usable(*s->camera)) return std::nullopt;
  return s->camera;
}

// The lengths of the first three columns are the scales. Dividing them out leaves a rotation,
// which becomes a unit quaternion.
std::optional<RigidPose> split_world(const glm::mat4& m) {
  glm::vec3 x(m[0]), y(m[1]), z(m[2]);
  const glm::vec3 t(m[3]);
  float sx = glm::length(x);
  const float sy = glm::length(y);
  const float sz = glm::length(z);
  const float det = glm::determinant(glm::mat3(x, y, z));
  // A zero determinant means the axes lie in one plane or have collapsed, so no rotation can be
  // recovered.
  if (!finite(t) || !std::isfinite(det) || det == 0.0f) return std::nullopt;
  // The negated comparisons also turn away NaN, which a plain "<= 0" test would let through.
  if (!(sx > 0.0f) || !(sy > 0.0f) || !(sz > 0.0f) || !std::isfinite(sx * sy * sz)) return std::nullopt;
  // A negative determinant marks a mirrored matrix, which no quaternion can express. Axes (−2, 0,
  // 0), (0, 2, 0), (0, 0, 2) give −8, so sx becomes −2 and the division yields the identity.
  if (det < 0.0f) sx = -sx;
  const glm::mat3 r(x / sx, y / sy, z / sz);
  glm::quat q = glm::quat_cast(r);
  const float len = glm::length(q);
  if (!finite(q) || !(len > 0.0f)) return std::nullopt;
  q /= len;
  return RigidPose{q, t};
}

void apply_camera(ModelState& view, ecs::Transform& transform, gfx::Camera& camera,
                  const std::vector<project::SceneDef>& scenes, const ecs::World& world) {
  if (!view.ready) return;
  // Only ready frames count: the counter goes 0 to 1, then 1 to 2, and the third ready frame finds
  // it at 2.
  if (view.camera_frames < 2) {
    ++view.camera_frames;
    return;
  }
  if (view.camera_frames == 2) {
    // The counter moves on whether or not a pose is found, so the stored pose is tried once.
    // Reaching 3 also lets pose_to_store begin saving.
    view.camera_frames = 3;
    if (takes_pose(view.source)) {
      if (std::optional<project::CamPose> pose = stored_pose(scenes, view.scene_id)) {
        const glm::quat q(pose->rot[3], pose->rot[0], pose->rot[1], pose->rot[2]);
        // Stored rotations need not have unit length. stored_pose has already ruled out a zero
        // length, so the division is defined.
        transform.rotation = q / glm::length(q);
        transform.translation = glm::vec3(pose->pos[0], pose->pos[1], pose->pos[2]);
        transform.scale = glm::vec3(1.0f);
        view.target = glm::vec3(pose->target[0], pose->target[1], pose->target[2]);
        view.follow_file_camera = false;
        view.stored_camera = true;
        return;
      }
    }
  }
  // The check comes first because it may set follow_file_camera, which follow reads.
  check_stored(view, scenes);
  follow(view, transform, camera, world);
}

// Runs apply_camera for the live view and then the studio. Both cameras must exist, or neither is
// updated.
void sync_camera(ecs::SystemContext& ctx) {
  auto main_cam = ctx.single<ecs::Entity, ecs::With<MainCam>, ecs::With<ecs::Transform>, ecs::With<gfx::Camera>>();
  auto edit_cam = ctx.single<ecs::Entity, ecs::With<EditCam>, ecs::With<ecs::Transform>, ecs::With<gfx::Camera>>();
  if (!main_cam || !edit_cam) return;
  const ecs::Entity cams[2] = {std::get<0>(*main_cam), std::get<0>(*edit_cam)};
  static const std::vector<project::SceneDef> no_scenes;
  const project::Project* project = ctx.res<project::Project>();
  const std::vector<project::SceneDef>& scenes = project ? project->scenes : no_scenes;
  ecs::World& world = ctx.world();

  for (int i = 0; i < 2; ++i) {
    ModelState* view = nullptr;
    // These handles are declared outside the branches because view points into what they hold.
    ecs::Mut<ModelState> live;
    ecs::Mut<Edit> edit;
    if (i == 0) {
      live = ctx.res_mut<ModelState>();
      if (live) view = &*live;
    } else {
      edit = ctx.res_mut<Edit>();
      if (edit) view = &edit->view();
    }
    if (!view) continue;
    // Work on copies: the file camera is read from the world meanwhile.
    ecs::Transform t = *world.get<ecs::Transform>(cams[i]);
    gfx::Camera c = *world.get<gfx::Camera>(cams[i]);
    apply_camera(*view, t, c, scenes, world);
    // Write access is requested only when the pose differs, so a still camera is not written each
    // frame. Of the camera component only the field of view is compared, the one part apply_camera
    // can alter.
    if (!(t == *world.get<ecs::Transform>(cams[i]))) *ctx.get_mut<ecs::Transform>(cams[i]) = t;
    if (c.projection.fov_y != world.get<gfx::Camera>(cams[i])->projection.fov_y)
      ctx.get_mut<gfx::Camera>(cams[i])->projection.fov_y = c.projection.fov_y;
  }
}

std::optional<project::CamPose> pose_to_store(const ModelState& view, const ecs::Transform& camera, bool mouse_held,
                                              const std::vector<project::SceneDef>& scenes) {
  // Before the counter reaches 3 the camera has not been placed yet, and saving it could replace
  // the stored pose with a starting one.
  if (view.follow_file_camera || view.camera_frames < 3 || !takes_pose(view.source)) return std::nullopt;
  // A drag is stored once, after the buttons are released, not at every step of the movement.
  if (mouse_held || !view.scene_id) return std::nullopt;
  const project::SceneDef* s = find_scene(scenes, *view.scene_id);
  if (!s) return std::nullopt;
  project::CamPose pose;
  pose.pos = {camera.translation.x, camera.translation.y, camera.translation.z};
  pose.rot = {camera.rotation.x, camera.rotation.y, camera.rotation.z, camera.rotation.w};
  pose.target = {view.target.x, view.target.y, view.target.z};
  // A pose that could not be used again is not stored.
  if (!pose_usable(pose)) return std::nullopt;
  // Without this comparison an unmoved camera would mark the project modified every frame.
  if (s->camera && *s->camera == pose) return std::nullopt;
  return pose;
}

namespace {

// Kept by the system from one frame to the next, since messages tell of presses and releases, not
// of a button that stays down.
struct Buttons {
  bool left = false;
  bool right = false;
};

}  // namespace

void save_camera(ecs::SystemContext& ctx) {
  // The buttons held, from this frame's button messages.
  Buttons& held = ctx.local<Buttons>();
  // The messages are read before any early return, so a release is still noticed in frames where
  // nothing can be saved.
  for (const gfx::MouseButtonInput& b : ctx.read<gfx::MouseButtonInput>()) {
    if (b.button == 1) held.left = b.pressed;     // left
    if (b.button == 3) held.right = b.pressed;    // right
  }
  auto main_cam = ctx.single<ecs::Entity, const ecs::Transform, ecs::With<MainCam>, ecs::With<gfx::Camera>>();
  auto edit_cam = ctx.single<ecs::Entity, const ecs::Transform, ecs::With<EditCam>, ecs::With<gfx::Camera>>();
  if (!main_cam || !edit_cam) return;
  const ui::UiState* ui = ctx.res<ui::UiState>();
  const bool live_view = !ui || ui->live_shown;
  if (!live_view && ui->styles_workshop) return;

  const ModelState* view = nullptr;
  const ecs::Transform* transform = nullptr;
  if (live_view) {
    view = ctx.res<ModelState>();
    transform = &std::get<1>(*main_cam);
  } else {
    const Edit* edit = ctx.res<Edit>();
    view = edit ? &edit->view() : nullptr;
    transform = &std::get<1>(*edit_cam);
  }
  const project::Project* project = ctx.res<project::Project>();
  if (!view || !project) return;
  // A result implies that the view has a scene id and that the scene exists, which the loop below
  // relies on when it dereferences the id.
  std::optional<project::CamPose> pose = pose_to_store(*view, *transform, held.left || held.right, project->scenes);
  if (!pose) return;
  // Write access to the project is taken only once there is a pose to store.
  auto p = ctx.res_mut<project::Project>();
  for (project::SceneDef& s : p->scenes)
    if (s.id == *view->scene_id) {
      s.camera = *pose;
      break;
    }
  p->modified = true;
}

void add_camera_systems(ecs::App& app) {
  // Running after "orbit" means the pose compared and stored already includes this frame's mouse
  // movement.
  app.add_systems(ecs::Schedule::Update, ecs::system(kSaveCamera, save_camera).after("orbit"));
  app.add_systems(ecs::Schedule::Last, ecs::system(kSaveOnExit, save_on_exit));
}

}  // namespace model

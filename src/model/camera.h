#pragma once
// Scene cameras: each view's camera placed at the pose stored in the
// project (once, on the third ready frame) or following the scene's own
// camera, and the pose the user made stored back into the project.
//
// A stored pose whose position or target is not finite, or whose rotation
// has no length, counts as absent; a scene camera whose world transform
// cannot be split into a rotation (zero or non-finite axes) is not followed
// that frame.
#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "ecs/app.h"
#include "ecs/transform.h"
#include "gfx/render/camera.h"
#include "model/view.h"
#include "project/scene.h"

namespace model {

// Whether a source key takes and stores a pose: a model file path or "proc:".
bool takes_pose(std::string_view source);

// Whether a stored pose can be used (finite position and target, a finite
// rotation of non-zero length).
bool pose_usable(const project::CamPose& pose);

// The scene's pose, when the scene is found and its pose is usable.
std::optional<project::CamPose> stored_pose(const std::vector<project::SceneDef>& scenes,
                                            const std::optional<std::string>& scene_id);

// Rotation and translation of a world matrix (scale removed, the x scale
// taking the sign of the determinant); none when the axes are degenerate or
// not finite.
struct RigidPose {
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 translation{0.0f};
};
std::optional<RigidPose> split_world(const glm::mat4& world);

// One frame of a view's camera (steps: wait two ready frames, apply the
// stored pose on the third, notice a removed pose, follow the file camera).
// `world` is read for the file camera's world transform and projection.
void apply_camera(ModelState& view, ecs::Transform& transform, gfx::Camera& camera,
                  const std::vector<project::SceneDef>& scenes, const ecs::World& world);

// Update systems: sync_camera in the main chain (after
// model::start_animations), save_camera after "orbit".
void sync_camera(ecs::SystemContext& ctx);
void save_camera(ecs::SystemContext& ctx);
inline constexpr const char* kSyncCamera = "model::sync_camera";
inline constexpr const char* kSaveCamera = "model::save_camera";

// Registers what model::add_to_app leaves to its owners' places:
// save_camera (Update, after "orbit", which must exist) and save_on_exit
// (Last). (sync_camera is in the model's own chain.) save_camera reads
// ui::UiState: the live view's pose is stored while the Live screen is
// shown, the studio's otherwise, and nothing while a styles workshop is
// open; without the interface state the Live screen counts as shown.
void add_camera_systems(ecs::App& app);

// The pose to store for a view (none: nothing to store this frame).
// mouse_held: the left or right button is down.
std::optional<project::CamPose> pose_to_store(const ModelState& view, const ecs::Transform& camera,
                                              bool mouse_held, const std::vector<project::SceneDef>& scenes);

}  // namespace model

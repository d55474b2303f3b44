#pragma once
// The mouse orbit of the view's camera: drag with the left button to turn
// about the target point, with the right button (or both) to slide the
// camera and its target sideways, the wheel to come closer or go away. The
// live view moves the live camera, the studio the studio camera.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "ecs/app.h"

namespace startup {

inline constexpr float kPanFactor = 0.0012f;   // per unit of motion and of distance
inline constexpr float kTurnFactor = -0.005f;  // radians per unit of motion
inline constexpr float kVerticalLimit = 0.98f; // of the unit direction
inline constexpr float kZoomStep = 0.1f;       // per unit of wheel
inline constexpr float kZoomMin = 0.5f, kZoomMax = 1.5f;
// Distances kept between the camera and its target: closer, the direction
// is lost in rounding (and at 0 the look-at has none); farther, the scene
// leaves the far plane.
inline constexpr float kMinDistance = 0.01f;
inline constexpr float kMaxDistance = 1000.0f;

// One frame's input.
struct OrbitInput {
  bool left = false, right = false;                  // held
  bool left_pressed = false, right_pressed = false;  // went down this frame
  float dx = 0.0f, dy = 0.0f;                        // motion, y growing downwards
  float wheel = 0.0f;                                // vertical wheel movement
  bool pointer_over_gui = false;
};

struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 target{0.0f};
};

// What the orbit keeps from frame to frame.
struct OrbitState {
  bool drag_allowed = false;
};

// The rotation that looks from `from` at `to` with +Y up (the camera looks
// down its local -Z). Nothing when the direction is zero, parallel to the
// up axis or not finite.
std::optional<glm::quat> look_at(glm::vec3 from, glm::vec3 to);

// One frame of the orbit: true when the pose moved (the view then stops
// following its file camera). Never leaves a non-finite pose: input that
// would is ignored.
bool orbit_step(OrbitState& state, const OrbitInput& in, Pose& pose);

// The Update system "orbit": input from the frame's mouse messages, the
// camera of the shown view (model::MainCam with model::ModelState while
// ui::UiState's live_shown holds, else model::EditCam with model::Edit) and
// its target point. The pointer counts as over a panel when the interface
// says so (pointer_on_ui) or the toolkit wants the mouse.
void orbit(ecs::SystemContext& ctx);
inline constexpr const char* kOrbitName = "orbit";

}  // namespace startup

// The orbit camera: one frame's step on a pose as a table of cases, the
// limits that keep the pose finite, and the system driven by synthetic
// mouse messages through a real (hidden) window.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <limits>

#include "ecs/app.h"
#include "gfx/window_plugin.h"
#include "main/startup/orbit.h"
#include "model/view.h"
#include "ui/state/ui_state.h"

namespace {

using startup::OrbitInput;
using startup::OrbitState;
using startup::Pose;

// The camera is offset from its target by (0, 2, 10), about 10.2 away on the +Z side, so its yaw
// starts at 0. The direction is far from vertical, so look_at has a result to dereference.
Pose start_pose() {
  Pose p;
  p.position = {0.0f, 3.0f, 10.0f};
  p.target = {0.0f, 1.0f, 0.0f};
  p.rotation = *startup::look_at(p.position, p.target);
  return p;
}

// Only the held button is set, not left_pressed. The step turns the camera only with a state that
// has already seen the press, which dragging() supplies.
OrbitInput left_drag(float dx, float dy) {
  OrbitInput in;
  in.left = true;
  in.dx = dx;
  in.dy = dy;
  return in;
}
OrbitInput right_drag(float dx, float dy) {
  OrbitInput in;
  in.right = true;
  in.dx = dx;
  in.dy = dy;
  return in;
}
// The wheel needs neither a button nor a press seen before, so the zoom tests start from a default
// OrbitState.
OrbitInput wheel(float w) {
  OrbitInput in;
  in.wheel = w;
  return in;
}

// A drag is allowed once the press was seen.
OrbitState dragging() { return OrbitState{true}; }

// The angle about the Y axis, counted from +Z towards +X. Height plays no part in it.
float yaw_of(glm::vec3 offset) { return std::atan2(offset.x, offset.z); }

// Checks the position, the rotation and the target together, since a NaN in one of them would
// spread into the others on the next step.
bool finite(const Pose& p) {
  for (float v : {p.position.x, p.position.y, p.position.z, p.rotation.w, p.rotation.x, p.rotation.y,
                  p.rotation.z, p.target.x, p.target.y, p.target.z})
    if (!std::isfinite(v)) return false;
  return true;
}

TEST(Orbit, LookAtFacesTheTargetWithYUp) {
  const Pose p = start_pose();
  // An unrotated camera looks along -Z with +X to its right, so turning these two axes by the
  // rotation gives the view direction and the right side to test.
  const glm::vec3 forward = p.rotation * glm::vec3(0, 0, -1);
  const glm::vec3 want = glm::normalize(p.target - p.position);
  EXPECT_NEAR(glm::distance(forward, want), 0.0f, 1e-5f);
  const glm::vec3 right = p.rotation * glm::vec3(1, 0, 0);
  EXPECT_NEAR(right.y, 0.0f, 1e-6f) << "no roll";
  // The offset is (0, 4, 0), parallel to Y, so no right axis can be derived from it. Two equal
  // points and a NaN leave no direction either, and each case gives an empty result.
  EXPECT_FALSE(startup::look_at({0, 5, 0}, {0, 1, 0})) << "straight down has no rotation with Y up";
  EXPECT_FALSE(startup::look_at({1, 1, 1}, {1, 1, 1}));
  EXPECT_FALSE(startup::look_at({NAN, 0, 0}, {0, 0, 0}));
}

TEST(Orbit, DragRightHundredUnitsTurnsHalfARadianAboutTheTarget) {
  Pose p = start_pose();
  OrbitState st = dragging();
  const glm::vec3 before = p.position - p.target;
  // The step changes the pose in place and returns whether it moved it. Here 100 units at 0.005
  // radian each make the half radian.
  ASSERT_TRUE(startup::orbit_step(st, left_drag(100.0f, 0.0f), p));
  const glm::vec3 after = p.position - p.target;
  EXPECT_NEAR(glm::length(after), glm::length(before), 1e-4f);
  // Dragging right carries the camera to the left around the target, hence the minus sign. The yaw
  // starts at 0, so the difference cannot wrap at pi.
  EXPECT_NEAR(yaw_of(after) - yaw_of(before), -0.5f, 1e-5f);
  EXPECT_NEAR(after.y, before.y, 1e-5f);
  EXPECT_EQ(p.target, glm::vec3(0, 1, 0));
}

TEST(Orbit, RightDragPansCameraAndTargetSideways) {
  Pose p = start_pose();
  OrbitState st = dragging();
  // Panning scales with the distance, so a far camera moves further for the same drag. At about
  // 10.2 units away, 50 units of drag shift both points by 0.0012 * 10.2 * 50, about 0.61.
  const float dist = glm::distance(p.position, p.target);
  const glm::quat rot = p.rotation;
  const glm::vec3 right = rot * glm::vec3(1, 0, 0);
  const Pose before = p;
  ASSERT_TRUE(startup::orbit_step(st, right_drag(50.0f, 0.0f), p));
  const glm::vec3 want = -right * (0.0012f * dist * 50.0f);
  EXPECT_NEAR(glm::distance(p.position - before.position, want), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(p.target - before.target, want), 0.0f, 1e-5f);
  // An exact comparison: a pan must leave the rotation alone, not compute it again with rounding.
  EXPECT_EQ(p.rotation, rot) << "the direction does not change";
  // Dragging down moves along the camera's up axis.
  Pose q = start_pose();
  ASSERT_TRUE(startup::orbit_step(st, right_drag(0.0f, 10.0f), q));
  const glm::vec3 up = rot * glm::vec3(0, 1, 0);
  EXPECT_NEAR(glm::distance(q.target - before.target, up * (0.0012f * dist * 10.0f)), 0.0f, 1e-5f);
}

TEST(Orbit, WheelTable) {
  struct Row {
    float wheel;
    float ratio;  // new distance / old distance
  };
  // Each wheel unit takes a tenth of the distance, and the factor is held between 0.5 and 1.5. A
  // wheel of 10 would give 1 - 1.0 = 0 and put the camera on its target, so it becomes 0.5; -10
  // would give 2 and becomes 1.5.
  const Row rows[] = {{1.0f, 0.9f}, {10.0f, 0.5f}, {-10.0f, 1.5f}, {-1.0f, 1.1f}, {0.5f, 0.95f}, {100.0f, 0.5f}};
  for (const Row& r : rows) {
    Pose p = start_pose();
    OrbitState st;
    const float d0 = glm::distance(p.position, p.target);
    ASSERT_TRUE(startup::orbit_step(st, wheel(r.wheel), p)) << r.wheel;
    EXPECT_NEAR(glm::distance(p.position, p.target) / d0, r.ratio, 1e-5f) << r.wheel;
    const glm::vec3 dir0 = glm::normalize(start_pose().position - p.target);
    EXPECT_NEAR(glm::distance(glm::normalize(p.position - p.target), dir0), 0.0f, 1e-5f) << "same direction";
  }
}

TEST(Orbit, NearThePoleAFurtherUpwardTurnOnlyTurnsHorizontally) {
  Pose p;
  p.target = {0, 0, 0};
  // Direction from target to camera at 0.979 of the vertical.
  p.position = glm::vec3(0.0f, 0.979f, std::sqrt(1.0f - 0.979f * 0.979f)) * 10.0f;
  p.rotation = *startup::look_at(p.position, p.target);
  OrbitState st = dragging();
  const float h = p.position.y;
  // Dragging down (dy > 0) pitches the camera up, here over the top.
  ASSERT_TRUE(startup::orbit_step(st, left_drag(20.0f, 40.0f), p));
  EXPECT_NEAR(p.position.y, h, 1e-4f) << "the height stays";
  EXPECT_NEAR(glm::length(p.position), 10.0f, 1e-4f);
  EXPECT_NE(p.position.x, 0.0f) << "the horizontal turn is applied";
  EXPECT_TRUE(finite(p));
}

TEST(Orbit, NoNanRotationEvenAtTheVerticalOrFromNonFiniteInput) {
  // A camera straight above its target keeps its rotation.
  Pose p;
  p.target = {0, 0, 0};
  p.position = {0, 10, 0};
  // A quarter turn about X looks straight down. look_at has no result for this direction, so a
  // zoom has to keep the rotation it finds; the distance still shrinks from 10 to 9.
  p.rotation = glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0));
  const glm::quat kept = p.rotation;
  OrbitState st;
  ASSERT_TRUE(startup::orbit_step(st, wheel(1.0f), p));
  EXPECT_EQ(p.rotation, kept);
  EXPECT_NEAR(p.position.y, 9.0f, 1e-5f);
  EXPECT_TRUE(finite(p));
  // Non-finite motion and wheel values move nothing.
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    Pose q = start_pose();
    OrbitState s = dragging();
    // The refusal must come before the pose is touched: the step returns false and the position
    // stays exactly equal.
    EXPECT_FALSE(startup::orbit_step(s, wheel(bad), q));
    EXPECT_FALSE(startup::orbit_step(s, left_drag(bad, bad), q));
    EXPECT_FALSE(startup::orbit_step(s, right_drag(bad, 0.0f), q));
    EXPECT_TRUE(finite(q));
    EXPECT_EQ(q.position, start_pose().position);
  }
  // A huge drag still leaves a finite pose.
  Pose r = start_pose();
  // 3e38 is itself finite but close to the largest float, about 3.4e38, so products with it can
  // overflow. The second drag starts from the pose the first one left. Whether either step moves
  // is left open; only finite values are required.
  OrbitState s = dragging();
  startup::orbit_step(s, right_drag(3e38f, 3e38f), r);
  startup::orbit_step(s, left_drag(3e38f, -3e38f), r);
  EXPECT_TRUE(finite(r));
}

TEST(Orbit, ZoomKeepsASmallestAndALargestDistance) {
  Pose p = start_pose();
  OrbitState st;
  // Each step halves the distance until the limit holds it. Without one, 400 halvings would
  // underflow to zero and lose the direction.
  for (int i = 0; i < 400; ++i) startup::orbit_step(st, wheel(10.0f), p);
  EXPECT_NEAR(glm::distance(p.position, p.target), startup::kMinDistance, 1e-5f);
  EXPECT_TRUE(finite(p));
  // Still looking at the target from the same side.
  EXPECT_GT(p.position.z, p.target.z);
  // Outwards each step multiplies by 1.5, which over 400 steps would overflow a float without the
  // largest distance.
  for (int i = 0; i < 400; ++i) startup::orbit_step(st, wheel(-10.0f), p);
  EXPECT_NEAR(glm::distance(p.position, p.target), startup::kMaxDistance, 1e-1f);
  EXPECT_TRUE(finite(p));
  // A camera sitting on its target gets the smallest distance behind it.
  Pose q;
  // A zero offset has no direction to scale, so the step has to choose one instead of dividing by
  // a zero length.
  q.position = q.target = {1, 2, 3};
  startup::orbit_step(st, wheel(1.0f), q);
  EXPECT_NEAR(glm::distance(q.position, q.target), startup::kMinDistance, 1e-6f);
  EXPECT_TRUE(finite(q));
}

TEST(Orbit, ButtonsAndThePointerOverAPanel) {
  struct Step {
    OrbitInput in;
    bool moves;
  };
  // left and right mean the button is held, lp and rp that it went down in this very frame. The
  // press frame is the one that decides whether a drag may start.
  auto in = [](bool left, bool right, bool lp, bool rp, float dx, float w, bool over) {
    OrbitInput i;
    i.left = left;
    i.right = right;
    i.left_pressed = lp;
    i.right_pressed = rp;
    i.dx = dx;
    i.wheel = w;
    i.pointer_over_gui = over;
    return i;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a press over a panel, then a drag over the view: no move",
       {{in(true, false, true, false, 0, 0, true), false}, {in(true, false, false, false, 30, 0, false), false}}},
      {"a press over the view, then a drag over a panel: it goes on",
       {{in(true, false, true, false, 0, 0, false), false}, {in(true, false, false, false, 30, 0, true), true}}},
      {"a wheel turn over a panel: no zoom", {{in(false, false, false, false, 0, 1, true), false}}},
      {"a motion without a button: nothing", {{in(false, false, false, false, 30, 0, false), false}}},
      {"the buttons released: a later hold without a press does not drag",
       {{in(true, false, true, false, 0, 0, false), false},
        {in(false, false, false, false, 0, 0, false), false},
        {in(true, false, false, false, 30, 0, false), false}}},
      {"pressed and moved in one frame", {{in(true, false, true, false, 30, 0, false), true}}},
  };
  // Each case starts with a fresh pose and state, and its steps share them, because what a later
  // frame may do depends on the press seen before.
  for (const Case& c : cases) {
    Pose p = start_pose();
    OrbitState st;
    for (const Step& s : c.steps) {
      const Pose before = p;
      EXPECT_EQ(startup::orbit_step(st, s.in, p), s.moves) << c.what;
      // A step that reports no move must also leave the position exactly as it was.
      if (!s.moves) {
        EXPECT_EQ(p.position, before.position) << c.what;
      }
    }
  }
}

TEST(Orbit, PanWinsOverTheWheelAndOverTheLeftButton) {
  Pose p = start_pose();
  OrbitState st = dragging();
  OrbitInput in = right_drag(10.0f, 0.0f);
  in.left = true;
  // Alone, this wheel value would halve the distance (1 - 0.5), so an unchanged distance shows
  // that the wheel was ignored.
  in.wheel = 5.0f;
  const float d0 = glm::distance(p.position, p.target);
  const glm::quat r0 = p.rotation;
  ASSERT_TRUE(startup::orbit_step(st, in, p));
  EXPECT_NEAR(glm::distance(p.position, p.target), d0, 1e-4f) << "no zoom in a pan frame";
  EXPECT_EQ(p.rotation, r0) << "both buttons pan";
}

// The system with a real window's mouse messages.
class OrbitSystem : public ::testing::Test {
protected:
  // Builds a hidden window and one camera of each kind in the same pose. UiState is left out on
  // purpose: without it the system acts on the live camera, and tests that need the studio or a
  // panel add it themselves.
  void SetUp() override {
    gfx::WindowPlugin w;
    w.primary.width = 64;
    w.primary.height = 64;
    w.primary.hidden = true;
    app.add_plugin(w);
    app.world().init_resource<model::ModelState>();
    app.world().init_resource<model::Edit>();
    const Pose p = start_pose();
    ecs::Transform t = ecs::Transform::from_translation(p.position);
    t.rotation = p.rotation;
    live = app.world().spawn(t, model::MainCam{});
    studio = app.world().spawn(t, model::EditCam{});
    // Both flags start true, so a test can tell which view was taken over by the user: moving a
    // camera clears the flag of its own view only.
    app.world().res_mut<model::ModelState>()->follow_file_camera = true;
    app.world().res_mut<model::Edit>()->follow_file_camera = true;
    app.add_systems(ecs::Schedule::Update, ecs::system(startup::kOrbitName, startup::orbit));
    window = app.world().res<gfx::Display>()->main_window();
  }
  // Events wait in SDL's queue until the next run_frame reads them, so several pushes before one
  // frame count as the same frame. The window id marks them as belonging to the main window.
  void push_button(std::uint8_t button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = 32;
    e.button.y = 32;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  // Only the relative motion is filled in, as a drag is measured by it and not by the pointer's
  // place.
  void push_motion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  // SDL carries the wheel both as whole steps and as a precise value. The cast drops fractions, so
  // 0.5 would survive only in preciseY.
  void push_wheel(float dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window;
    e.wheel.y = static_cast<int>(dy);
    e.wheel.preciseY = dy;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  // Returns a copy, so a position taken before a frame can be compared after it.
  glm::vec3 pos(ecs::Entity e) { return app.world().get<ecs::Transform>(e)->translation; }

  ecs::App app;
  ecs::Entity live, studio;
  gfx::WindowId window = 0;
};

TEST_F(OrbitSystem, ALeftDragInTheLiveViewTurnsOnlyTheLiveCamera) {
  const glm::vec3 s0 = pos(studio), l0 = pos(live);
  push_button(SDL_BUTTON_LEFT, true);
  // This frame lets the system see the press before any motion arrives.
  ASSERT_FALSE(gfx::run_frame(app));
  push_motion(50, 0);
  push_motion(50, 0);  // accumulated over the frame: 100 units
  ASSERT_FALSE(gfx::run_frame(app));
  const glm::vec3 tgt = app.world().res<model::ModelState>()->target;
  // Two motions of 50 must add up to the same half radian as one drag of 100 in the table tests.
  // If only the last one counted, the turn would be -0.25.
  EXPECT_NEAR(yaw_of(pos(live) - tgt) - yaw_of(l0 - tgt), -0.5f, 1e-4f);
  EXPECT_EQ(pos(studio), s0);
  EXPECT_FALSE(app.world().res<model::ModelState>()->follow_file_camera);
  EXPECT_TRUE(app.world().res<model::Edit>()->follow_file_camera);
  // Released: further motion does nothing.
  push_button(SDL_BUTTON_LEFT, false);
  ASSERT_FALSE(gfx::run_frame(app));
  const glm::vec3 l1 = pos(live);
  push_motion(40, 10);
  ASSERT_FALSE(gfx::run_frame(app));
  EXPECT_EQ(pos(live), l1);
}

TEST_F(OrbitSystem, InTheStudioOnlyTheStudioCameraAndItsViewChange) {
  app.world().init_resource<ui::UiState>();
  // With live_shown false the same mouse messages go to the studio camera and to the target kept
  // in Edit.
  app.world().res_mut<ui::UiState>()->live_shown = false;
  const glm::vec3 l0 = pos(live), s0 = pos(studio);
  push_wheel(1.0f);
  ASSERT_FALSE(gfx::run_frame(app));
  const glm::vec3 tgt = app.world().res<model::Edit>()->target;
  EXPECT_NEAR(glm::distance(pos(studio), tgt) / glm::distance(s0, tgt), 0.9f, 1e-5f);
  EXPECT_EQ(pos(live), l0);
  EXPECT_FALSE(app.world().res<model::Edit>()->follow_file_camera);
  EXPECT_TRUE(app.world().res<model::ModelState>()->follow_file_camera);
  // A right drag moves the studio's target with the camera.
  push_button(SDL_BUTTON_RIGHT, true);
  // Press and motion arrive in the same frame, which is enough to start and move a drag.
  push_motion(20, 0);
  ASSERT_FALSE(gfx::run_frame(app));
  EXPECT_NE(app.world().res<model::Edit>()->target, tgt);
  EXPECT_EQ(app.world().res<model::ModelState>()->target, glm::vec3(0, 1, 0));
}

TEST_F(OrbitSystem, APressOverAPanelNeverMovesTheCamera) {
  app.world().init_resource<ui::UiState>();
  // Set before the press frame, because where the press happened decides the whole drag. Clearing
  // it afterwards must not bring the drag to life.
  app.world().res_mut<ui::UiState>()->pointer_on_ui = true;
  const glm::vec3 l0 = pos(live);
  push_button(SDL_BUTTON_LEFT, true);
  ASSERT_FALSE(gfx::run_frame(app));
  app.world().res_mut<ui::UiState>()->pointer_on_ui = false;  // the drag leaves the panel
  push_motion(30, 5);
  ASSERT_FALSE(gfx::run_frame(app));
  EXPECT_EQ(pos(live), l0);
}

TEST_F(OrbitSystem, WithoutExactlyOneCameraOfEachKindNothingMoves) {
  // The live camera is still there, and this wheel turn would zoom it. The system needs exactly
  // one camera of each kind, so it leaves the remaining one alone.
  app.world().despawn(studio);
  const glm::vec3 l0 = pos(live);
  push_wheel(2.0f);
  ASSERT_FALSE(gfx::run_frame(app));
  EXPECT_EQ(pos(live), l0);
}

}  // namespace

// Scene cameras: the stored pose, following the scene's own camera and
// storing the user's pose back into the project.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "ecs/app.h"
#include "gfx/events.h"
#include "model/camera.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

namespace {

using model::ModelState;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The stored rotation is ordered x, y, z, w, while the glm::quat constructor takes w first: the
// identity glm::quat(1, 0, 0, 0) is stored as {0, 0, 0, 1}.
project::CamPose pose(glm::vec3 pos, glm::quat rot, glm::vec3 target) {
  project::CamPose p;
  p.pos = {pos.x, pos.y, pos.z};
  p.rot = {rot.x, rot.y, rot.z, rot.w};
  p.target = {target.x, target.y, target.z};
  return p;
}

// The view starts ready, follows the file camera and has counted no frames yet. The camera begins
// at (9, 9, 9), a place that neither the file camera nor a pose used here gives, so a camera that
// was left alone can be told from one that was moved.
struct Cameras : ::testing::Test {
  ecs::World world;
  std::vector<project::SceneDef> scenes;
  ModelState view;
  ecs::Transform cam;
  gfx::Camera proj;
  ecs::Entity file_cam;
  // The file camera: 5 units up the +Z axis, looking at the origin, fov 0.5.
  glm::mat4 file_world = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5));

  Cameras() {
    project::SceneDef s;
    s.id = "s1";
    s.name = "robot";
    scenes.push_back(s);
    gfx::Camera fc;
    fc.active = false;
    fc.projection.fov_y = 0.5f;
    file_cam = world.spawn(fc, ecs::GlobalTransform{file_world});
    view.source = "/models/robot.glb";
    view.scene_id = "s1";
    view.ready = true;
    view.follow_file_camera = true;
    view.file_camera = file_cam;
    cam.translation = glm::vec3(9, 9, 9);
  }
  // Each call of apply_camera stands for one frame. The count lives in view.camera_frames, so
  // calls add up within a test: frames(2) followed by frames(1) reaches the third frame.
  void frames(int n) {
    for (int i = 0; i < n; ++i) model::apply_camera(view, cam, proj, scenes, world);
  }
};

TEST_F(Cameras, StoredPoseWinsOnTheThirdReadyFrame) {
  const glm::quat q = glm::angleAxis(0.3f, glm::vec3(0, 1, 0));
  project::CamPose p = pose({1, 2, 3}, q, {0, 1, 0});
  // Stored with a length of 2: applied as a unit rotation.
  p.rot = {q.x * 2, q.y * 2, q.z * 2, q.w * 2};
  scenes[0].camera = p;
  frames(2);
  // Two ready frames only advance the counter; the camera may not move before the third, even
  // though the scene already has a pose.
  EXPECT_EQ(cam.translation, glm::vec3(9, 9, 9));
  EXPECT_EQ(view.camera_frames, 2);
  frames(1);
  EXPECT_EQ(cam.translation, glm::vec3(1, 2, 3));
  EXPECT_NEAR(glm::length(cam.rotation), 1.0f, 1e-6f);
  EXPECT_NEAR(cam.rotation.y, q.y, 1e-6f);
  EXPECT_EQ(view.target, glm::vec3(0, 1, 0));
  // Applying the pose must also end the following. Otherwise the next frame would copy the file
  // camera over the pose that was just set.
  EXPECT_FALSE(view.follow_file_camera);
  EXPECT_TRUE(view.stored_camera);
  frames(5);  // never follows the file camera afterwards
  EXPECT_EQ(cam.translation, glm::vec3(1, 2, 3));
  // The file camera's fov of 0.5 must not leak into the projection while the stored pose is in
  // charge.
  EXPECT_EQ(proj.projection.fov_y, gfx::Camera{}.projection.fov_y);
}

TEST_F(Cameras, WithoutStoredPoseTheFileCameraIsFollowed) {
  frames(3);
  EXPECT_EQ(view.camera_frames, 3);
  EXPECT_NEAR(cam.translation.z, 5.0f, 1e-6f);
  EXPECT_EQ(proj.projection.fov_y, 0.5f);
  // Position, rotation and field of view come from the file camera, but the scale of the view's
  // camera stays 1.
  EXPECT_EQ(cam.scale, glm::vec3(1));
  // The view line passes the origin 5 units ahead.
  EXPECT_NEAR(view.target.z, 0.0f, 1e-5f);
  // An animated file camera is followed as it moves.
  world.get_mut<ecs::GlobalTransform>(file_cam, 0)->matrix = glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 7));
  frames(1);
  EXPECT_NEAR(cam.translation.x, 1.0f, 1e-6f);
  EXPECT_NEAR(cam.translation.z, 7.0f, 1e-6f);
}

// On these rows the target is the origin when it lies at least 2 units ahead, else the point 2
// units ahead. From z = 1 that gives 1 - 2 = -1, and from z = -3, with the origin behind, -3 - 2 =
// -5.
TEST_F(Cameras, OrbitPointIsNeverNearerThanTwoUnits) {
  struct Row {
    glm::vec3 at;
    float want_z;  // the camera looks down -Z
  };
  const Row rows[] = {
      {{0, 0, 5}, 0.0f},     // the origin 5 ahead
      {{0, 0, 1}, -1.0f},    // the origin 1 ahead: 2 ahead instead
      {{0, 0, -3}, -5.0f},   // the origin behind: 2 ahead
  };
  for (const Row& r : rows) {
    // Each row works on a fresh copy of the view, so its frame counter starts at 0 again and three
    // calls are enough to reach the file camera.
    ModelState v = view;
    world.get_mut<ecs::GlobalTransform>(file_cam, 0)->matrix = glm::translate(glm::mat4(1.0f), r.at);
    for (int i = 0; i < 3; ++i) model::apply_camera(v, cam, proj, scenes, world);
    EXPECT_NEAR(v.target.z, r.want_z, 1e-5f) << r.at.z;
  }
}

// With no source for a pose the camera stays put. The counter stops at 3 although six frames run:
// it marks that the wait is over and is no running total.
TEST_F(Cameras, NeitherPoseNorFileCameraLeavesTheCamera) {
  view.file_camera.reset();
  frames(6);
  EXPECT_EQ(cam.translation, glm::vec3(9, 9, 9));
  EXPECT_EQ(view.camera_frames, 3);
}

// Frames before the view is ready are not counted, so the wait of three starts only once the model
// is there.
TEST_F(Cameras, NothingBeforeReady) {
  view.ready = false;
  frames(5);
  EXPECT_EQ(view.camera_frames, 0);
  EXPECT_EQ(cam.translation, glm::vec3(9, 9, 9));
}

// stored_camera remembers that the current pose came from the scene. When that pose disappears,
// the next frame clears the flag, turns following back on and already moves the camera to the file
// camera.
TEST_F(Cameras, RemovedPoseHandsBackToTheFileCamera) {
  scenes[0].camera = pose({1, 2, 3}, glm::quat(1, 0, 0, 0), {0, 0, 0});
  frames(3);
  ASSERT_TRUE(view.stored_camera);
  scenes[0].camera.reset();
  frames(1);
  EXPECT_TRUE(view.follow_file_camera);
  EXPECT_FALSE(view.stored_camera);
  EXPECT_NEAR(cam.translation.z, 5.0f, 1e-6f);
  // A scene that is gone changes nothing.
  view.stored_camera = true;
  // The flags are set by hand to what they are after a stored pose was applied. With the scene's
  // id changed, "s1" finds nothing, and a missing scene must not be taken for a scene whose pose
  // was removed.
  view.follow_file_camera = false;
  scenes[0].id = "other";
  frames(1);
  EXPECT_TRUE(view.stored_camera);
}

// One bad number in the position, rotation or target rejects the whole pose. The view then behaves
// as if the scene had none, so it keeps following the file camera and no NaN or infinity reaches
// the transform.
TEST_F(Cameras, UnusablePosesCountAsAbsent) {
  struct Row {
    const char* what;
    project::CamPose p;
  };
  const glm::quat id(1, 0, 0, 0);
  project::CamPose zero_rot = pose({1, 2, 3}, id, {0, 0, 0});
  // A rotation of length 0 is finite but cannot be normalised, so it needs a check of its own
  // beside the one for NaN and infinity.
  zero_rot.rot = {0, 0, 0, 0};
  project::CamPose nan_rot = pose({1, 2, 3}, id, {0, 0, 0});
  nan_rot.rot = {kNan, 0, 0, 1};
  project::CamPose inf_rot = pose({1, 2, 3}, id, {0, 0, 0});
  inf_rot.rot = {kInf, 0, 0, 1};
  const Row rows[] = {
      {"NaN position", pose({kNan, 2, 3}, id, {0, 0, 0})},
      {"infinite position", pose({1, -kInf, 3}, id, {0, 0, 0})},
      {"NaN target", pose({1, 2, 3}, id, {0, kNan, 0})},
      {"infinite target", pose({1, 2, 3}, id, {kInf, 0, 0})},
      {"zero rotation", zero_rot},
      {"NaN rotation", nan_rot},
      {"infinite rotation", inf_rot},
  };
  for (const Row& r : rows) {
    EXPECT_FALSE(model::pose_usable(r.p)) << r.what;
    // View, transform and scenes are copied for each row, so that neither the counter nor a pose
    // from one row carries over to the next.
    ModelState v = view;
    ecs::Transform t;
    std::vector<project::SceneDef> sc = scenes;
    sc[0].camera = r.p;
    for (int i = 0; i < 3; ++i) model::apply_camera(v, t, proj, sc, world);
    EXPECT_FALSE(v.stored_camera) << r.what;
    EXPECT_TRUE(v.follow_file_camera) << r.what;
    EXPECT_NEAR(t.translation.z, 5.0f, 1e-6f) << r.what;  // the file camera instead
    EXPECT_TRUE(std::isfinite(t.rotation.w) && std::isfinite(t.rotation.x)) << r.what;
  }
}

// The scene has a usable pose and its id matches, so the source alone decides here: for these four
// prefixes the pose is passed over and the file camera is used.
TEST_F(Cameras, MediaSourcesTakeNoPoseButFollowTheirCamera) {
  scenes[0].camera = pose({1, 2, 3}, glm::quat(1, 0, 0, 0), {0, 0, 0});
  for (const char* src : {"video:/a.mp4", "camera:cam0", "screen:x|0|0|10|10", "window:w"}) {
    ModelState v = view;
    v.source = src;
    ecs::Transform t;
    for (int i = 0; i < 3; ++i) model::apply_camera(v, t, proj, scenes, world);
    EXPECT_FALSE(v.stored_camera) << src;
    EXPECT_NEAR(t.translation.z, 5.0f, 1e-6f) << src;
    EXPECT_FALSE(model::pose_to_store(v, t, false, scenes)) << src;
  }
  // A "proc:" source is no media source and takes the pose of the same scene. The loop worked on
  // copies, so this view still starts at frame 0.
  view.source = "proc:galaxie";
  frames(3);
  EXPECT_TRUE(view.stored_camera);
}

TEST_F(Cameras, DegenerateFileCameraIsSkippedThatFrame) {
  frames(3);
  // Following has begun by now, so each bad matrix meets a camera that would otherwise be moved.
  // The copy lets the test check that not one field changed.
  const ecs::Transform before = cam;
  const glm::mat4 bad[] = {
      glm::scale(glm::mat4(1.0f), glm::vec3(0, 1, 1)),
      glm::mat4(0.0f),
      glm::mat4(kNan),
      glm::translate(glm::mat4(1.0f), glm::vec3(kInf, 0, 0)),
      glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1)),
  };
  // These matrices have a zero scale, a value that is not finite, or two equal columns. The last
  // one has no zero-length column, but its determinant is 0, so no rotation can be read from it.
  for (const glm::mat4& m : bad) {
    EXPECT_FALSE(model::split_world(m));
    world.get_mut<ecs::GlobalTransform>(file_cam, 0)->matrix = m;
    frames(1);
    EXPECT_EQ(cam, before);
  }
  // Good again: followed again.
  world.get_mut<ecs::GlobalTransform>(file_cam, 0)->matrix = glm::translate(glm::mat4(1.0f), glm::vec3(0, 3, 4));
  frames(1);
  EXPECT_NEAR(cam.translation.y, 3.0f, 1e-6f);
  // A file camera entity that is gone is skipped too.
  world.despawn(file_cam);
  // view.file_camera still holds the id of the despawned entity. The lookup must cope with that,
  // and the camera keeps the last pose it followed.
  frames(1);
  EXPECT_NEAR(cam.translation.y, 3.0f, 1e-6f);
}

TEST(SplitWorld, ScaleAndMirrorAreTakenOut) {
  // Normalised because the four numbers are not of unit length: their squares add up to 0.95.
  const glm::quat q = glm::normalize(glm::quat(0.9f, 0.1f, 0.3f, -0.2f));
  glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) * glm::mat4_cast(q) *
                glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 4));
  auto p = model::split_world(m);
  ASSERT_TRUE(p);
  // q and -q are the same rotation, so the dot product may come out as 1 or -1. Its absolute value
  // is compared.
  EXPECT_NEAR(std::fabs(glm::dot(p->rotation, q)), 1.0f, 1e-5f);
  EXPECT_EQ(p->translation, glm::vec3(1, 2, 3));
  // Mirrored on x: the x scale takes the sign, the rotation stays proper.
  m = glm::mat4_cast(q) * glm::scale(glm::mat4(1.0f), glm::vec3(-2, 3, 4));
  p = model::split_world(m);
  ASSERT_TRUE(p);
  // A quaternion cannot hold a mirror. If the sign of the -2 were left in the axes, the rotation
  // found would not match q.
  EXPECT_NEAR(std::fabs(glm::dot(p->rotation, q)), 1.0f, 1e-5f);
}

// Starts from a state in which a pose is stored: three frames counted, not following, no button
// held, scene found. Each refusal below then breaks a single condition of that state.
TEST_F(Cameras, WhatIsStored) {
  view.camera_frames = 3;
  view.follow_file_camera = false;
  view.target = glm::vec3(0, 1, 0);
  cam.translation = glm::vec3(1, 2, 3);
  cam.rotation = glm::quat(1, 0, 0, 0);
  auto p = model::pose_to_store(view, cam, false, scenes);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pos, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(p->rot, (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(p->target, (std::array<float, 3>{0, 1, 0}));
  scenes[0].camera = *p;
  EXPECT_FALSE(model::pose_to_store(view, cam, false, scenes));  // identical: nothing
  // Moves x to the very next float above 1. The comparison with the stored pose is exact, without
  // a tolerance, so even this step is a new pose.
  cam.translation.x = std::nextafter(1.0f, 2.0f);
  EXPECT_TRUE(model::pose_to_store(view, cam, false, scenes));  // the smallest change counts
  EXPECT_FALSE(model::pose_to_store(view, cam, true, scenes));  // a button held
  // The camera still differs from the stored pose here. A refusal for the changed copies therefore
  // comes from the changed field and not from an identical pose.
  ModelState v = view;
  v.follow_file_camera = true;
  EXPECT_FALSE(model::pose_to_store(v, cam, false, scenes));
  v = view;
  v.camera_frames = 2;
  EXPECT_FALSE(model::pose_to_store(v, cam, false, scenes));
  v = view;
  v.scene_id.reset();
  EXPECT_FALSE(model::pose_to_store(v, cam, false, scenes));
  v = view;
  v.scene_id = "gone";
  EXPECT_FALSE(model::pose_to_store(v, cam, false, scenes));
  ecs::Transform nan_cam = cam;
  nan_cam.translation.y = kNan;
  EXPECT_FALSE(model::pose_to_store(view, nan_cam, false, scenes));
}

// --- the two systems in an app ---

struct CameraApp : ::testing::Test {
  ecs::App app;
  ecs::Entity main_cam, edit_cam;

  // The live view shows scene s1 and the studio view s2. Both counters start at 3, past the wait,
  // so the first update can already store a pose. The cameras stand at x = 1 and x = 2, which
  // tells in the stored poses whose camera was read.
  CameraApp() {
    ecs::World& w = app.world();
    project::Project p;
    for (const char* id : {"s1", "s2"}) {
      project::SceneDef s;
      s.id = id;
      s.name = id;
      p.scenes.push_back(s);
    }
    w.insert_resource(std::move(p));
    ModelState live;
    live.source = "/a.glb";
    live.scene_id = "s1";
    live.ready = true;
    live.camera_frames = 3;
    w.insert_resource(live);
    model::Edit edit;
    edit.source = "/b.glb";
    edit.scene_id = "s2";
    edit.ready = true;
    edit.camera_frames = 3;
    w.insert_resource(edit);
    main_cam = w.spawn(gfx::Camera{}, ecs::Transform::from_translation({1, 0, 0}), model::MainCam{});
    edit_cam = w.spawn(gfx::Camera{}, ecs::Transform::from_translation({2, 0, 0}), model::EditCam{});
    // Saving runs after syncing, so the pose compared with the project is the one this frame ends
    // up with, not that of the frame before.
    app.add_systems(ecs::Schedule::Update, ecs::system("model::sync_camera", model::sync_camera),
                    ecs::system("model::save_camera", model::save_camera).after("model::sync_camera"));
  }
  project::Project& project() { return *app.world().res_mut<project::Project>(); }
  // Only queues the event; the systems see it in the next update. As the tests below show, buttons
  // 1 and 3 hold back the saving while they are down and button 2 does not.
  void press(std::uint8_t button, bool down) { app.world().send(gfx::MouseButtonInput{0, button, down, 1, 0, 0}); }
};

// The Studio shown, with the styles workshop open or not.
ui::UiState studio_ui(bool style_open) {
  ui::UiState ui;
  ui.live_shown = false;
  if (style_open) ui.styles_workshop = "st1";
  return ui;
}

TEST_F(CameraApp, EachViewStoresIntoItsOwnScene) {
  app.update();
  ASSERT_TRUE(project().scenes[0].camera);
  EXPECT_EQ(project().scenes[0].camera->pos, (std::array<float, 3>{1, 0, 0}));
  EXPECT_FALSE(project().scenes[1].camera);
  EXPECT_TRUE(project().modified);
  // Cleared by hand so that the second update would show a needless write. An idle camera must not
  // keep marking the project as modified.
  project().modified = false;
  app.update();
  EXPECT_FALSE(project().modified);  // unchanged pose: nothing

  // Until now only the live view's pose was stored. With the studio shown and no style open, the
  // studio camera's pose goes into s2.
  app.world().insert_resource(studio_ui(false));
  app.update();
  ASSERT_TRUE(project().scenes[1].camera);
  EXPECT_EQ(project().scenes[1].camera->pos, (std::array<float, 3>{2, 0, 0}));
}

TEST_F(CameraApp, NothingStoredWhileDraggingOrWithAStyleOpen) {
  press(1, true);
  app.update();
  EXPECT_FALSE(project().scenes[0].camera);
  press(1, false);
  press(3, true);
  app.update();
  EXPECT_FALSE(project().scenes[0].camera);
  // From here only the middle button is down, so the open style is what holds back the saving in
  // the next update.
  press(2, true);  // the middle button does not count
  press(3, false);
  app.world().insert_resource(studio_ui(true));
  app.update();
  EXPECT_FALSE(project().scenes[0].camera);
  EXPECT_FALSE(project().scenes[1].camera);
  // The default UI state has no style open. Button 2 is still held, so the pose stored now also
  // proves that this button does not block.
  app.world().insert_resource(ui::UiState{});
  app.update();
  EXPECT_TRUE(project().scenes[0].camera);
}

// With two MainCam entities there is no telling which one is meant, so no frame is counted and no
// pose is stored. Once the extra camera is gone, the next update counts again.
TEST_F(CameraApp, DoubledCameraStopsBothSystems) {
  const ecs::Entity extra = app.world().spawn(gfx::Camera{}, ecs::Transform{}, model::MainCam{});
  app.world().res_mut<ModelState>()->camera_frames = 0;
  app.update();
  EXPECT_EQ(app.world().res<ModelState>()->camera_frames, 0);
  EXPECT_FALSE(project().scenes[0].camera);
  app.world().despawn(extra);
  app.update();
  EXPECT_EQ(app.world().res<ModelState>()->camera_frames, 1);
}

TEST_F(CameraApp, NanPoseInAProjectIsNotApplied) {
  project().scenes[0].camera = pose({kNan, 0, 0}, glm::quat(1, 0, 0, 0), {0, 0, 0});
  // One update brings the counter from 2 to 3, the frame on which a stored pose would be applied.
  // There is no file camera either, so the camera has to stay at x = 1.
  app.world().res_mut<ModelState>()->camera_frames = 2;
  app.world().res_mut<ModelState>()->follow_file_camera = true;
  app.update();
  const ecs::Transform& t = *app.world().get<ecs::Transform>(main_cam);
  EXPECT_EQ(t.translation, glm::vec3(1, 0, 0));
  EXPECT_FALSE(app.world().res<ModelState>()->stored_camera);
}

}  // namespace

namespace {

TEST(CameraSystems, RegisteredInTheirPlaces) {
  ecs::App app;
  // An empty system under the name "orbit" gives the order something to be measured against: a
  // pose may be saved only after the orbit step of the same frame.
  app.add_systems(ecs::Schedule::Update, ecs::system("orbit", [] {}));
  model::add_camera_systems(app);
  ASSERT_TRUE(app.build());
  const auto update = app.system_order(ecs::Schedule::Update);
  // Gives a system's place in the order as its distance from the start, so a smaller number runs
  // earlier.
  const auto at = [&](const char* name) { return std::find(update.begin(), update.end(), name) - update.begin(); };
  EXPECT_LT(at("orbit"), at("model::save_camera"));
  const auto last = app.system_order(ecs::Schedule::Last);
  EXPECT_NE(std::find(last.begin(), last.end(), "model::save_on_exit"), last.end());
}

}  // namespace

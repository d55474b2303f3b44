// The per-frame systems: the views' clocks and the galaxy's time, spin and
// material block, with a clock the test drives.
#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "analysis/analysis.h"
#include "ecs/app.h"
#include "gfx/render/camera.h"
#include "model/view.h"
#include "procedural/galaxy.h"
#include "project/project.h"

namespace {

using procedural::GalaxyCloud;
using procedural::GalaxyMat;

// Runs the per-frame systems in a small app and checks the clocks, each galaxy's time and
// rotation, and the block written for it. The fixture provides the resources they read, a live and
// a studio camera, and one project scene whose id matches the galaxies' default. A test spawns a
// galaxy, changes bands, scene or view state through the references the helpers return, then calls
// frame and reads the results. The first frame has no time step, so tests that measure motion
// begin with frame(0.0).
struct Systems : ::testing::Test {
  ecs::App app;
  std::shared_ptr<double> now = std::make_shared<double>(0.0);
  ecs::Entity live_cam, studio_cam;
  std::array<glm::vec4, 3> palette{glm::vec4(0, 0, 0, 1), glm::vec4(1, 0.5f, 0.25f, 1), glm::vec4(0.1f, 0.2f, 1, 1)};

  Systems() {
    app.set_clock([n = now] { return *n; });
    ecs::World& w = app.world();
    procedural::add_to_app(app);
    model::ModelState live;
    live.speed = 1.0f;
    live.intensity = 1.0f;
    w.insert_resource(live);
    model::Edit edit;
    edit.speed = 1.0f;
    edit.intensity = 1.0f;
    w.insert_resource(edit);
    w.insert_resource(analysis::Bands{});
    w.insert_resource(analysis::Settings{});
    project::Project p;
    project::SceneDef s;
    s.id = "s1";
    s.name = "Galaxie";
    s.look.rotation = 1.0f;
    p.scenes.push_back(s);
    w.insert_resource(std::move(p));
    live_cam = w.spawn(gfx::Camera{}, ecs::Transform{}, ecs::GlobalTransform{}, model::MainCam{});
    gfx::Camera studio;
    // The studio camera starts inactive, yet studio galaxies still move: only the live view is
    // held back by its camera's active flag.
    studio.active = false;
    studio_cam = w.spawn(studio, ecs::Transform{}, ecs::GlobalTransform{}, model::EditCam{});
  }

  // Spawns a galaxy and returns its "Galaxie" entity.
  ecs::Entity galaxy(bool in_edit = false, std::optional<std::string> scene_id = std::string("s1")) {
    ecs::World& w = app.world();
    ecs::Commands cmd(w);
    project::Look look = w.res<project::Project>()->scenes[0].look;
    auto root = procedural::spawn_galaxy("galaxie", palette, look, scene_id, cmd, *w.res_mut<gfx::Assets<gfx::Mesh>>(),
                                         *w.res_mut<gfx::Assets<gfx::CustomMaterial>>());
    cmd.apply();
    ecs::Entity found{};
    // Keeps the last galaxy the query visits. A test that spawns two relies on that being the
    // newer one.
    for (auto [e, cloud] : ecs::Query<ecs::Entity, const GalaxyCloud>(w, 0, 1)) {
      (void)cloud;
      found = e;
    }
    // This marker ties the galaxy to the studio view and the studio camera in place of the live
    // ones.
    if (in_edit) w.insert(found, model::InEdit{});
    (void)root;
    return found;
  }
  // One frame `dt` seconds after the previous one.
  void frame(double dt) {
    *now += dt;
    app.update();
  }
  const GalaxyCloud& cloud(ecs::Entity g) { return *app.world().get<GalaxyCloud>(g); }
  GalaxyMat mat(ecs::Entity g) {
    const auto* m = app.world().res<gfx::Assets<gfx::CustomMaterial>>()->get(cloud(g).material);
    // Decodes the stored bytes, so tests see what was written to the block. The handle must name a
    // complete galaxy block, since the result is dereferenced unchecked.
    return *GalaxyMat::read(*m);
  }
  glm::quat rotation(ecs::Entity g) { return app.world().get<ecs::Transform>(g)->rotation; }
  // A turn by a about Y has w = cos(a / 2) and y = sin(a / 2), so twice the atan2 gives a back.
  // This holds only for rotations about Y.
  float spin(ecs::Entity g) { return 2.0f * std::atan2(rotation(g).y, rotation(g).w); }
  project::SceneDef& scene() { return app.world().res_mut<project::Project>()->scenes[0]; }
  analysis::Bands& bands() { return *app.world().res_mut<analysis::Bands>(); }
};

TEST_F(Systems, LongFramesCountAsATenthOfASecond) {
  const ecs::Entity g = galaxy();
  frame(0.0);  // the first frame has no delta
  bands().mid = 0.5f;
  bands().bass = 1.0f;
  // Half a second is cut to 0.1 s. The view's clock gains exactly that, the galaxy's time gains
  // 1.2 * 0.1 = 0.12 because mid speeds it up, and the spin reaches 1.5 * 0.1 = 0.15 radians.
  frame(0.5);
  const auto* live = app.world().res<model::ModelState>();
  EXPECT_FLOAT_EQ(live->time, 0.1f);
  EXPECT_FLOAT_EQ(live->elapsed, 0.1f);
  EXPECT_FLOAT_EQ(cloud(g).time, (1.0f + 0.4f * 0.5f) * 0.1f);
  EXPECT_NEAR(spin(g), (1.0f + 0.5f) * 0.1f * 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(mat(g).motion.x, cloud(g).time);
}

TEST_F(Systems, NoRotationMeansNoSpinWhateverTheBass) {
  scene().look.rotation = 0.0f;
  const ecs::Entity g = galaxy();
  bands().bass = 1.6f;
  for (int i = 0; i < 5; ++i) frame(1.0 / 60.0);
  // Exact equality: a rotation speed of zero must leave the quaternion untouched, with no rounding
  // drift over five frames, while time still runs.
  EXPECT_EQ(rotation(g), glm::quat(1, 0, 0, 0));
  EXPECT_GT(cloud(g).time, 0.0f);
}

TEST_F(Systems, LiveGalaxyFreezesWhileNothingShowsTheLivePicture) {
  const ecs::Entity live = galaxy();
  const ecs::Entity studio = galaxy(true);
  app.world().get_mut<gfx::Camera>(live_cam)->active = false;
  frame(0.0);
  frame(0.05);
  frame(0.05);
  EXPECT_EQ(cloud(live).time, 0.0f);
  EXPECT_EQ(rotation(live), glm::quat(1, 0, 0, 0));
  EXPECT_FLOAT_EQ(cloud(studio).time, 0.1f);
  EXPECT_NE(rotation(studio), glm::quat(1, 0, 0, 0));
  // The skipped galaxy keeps its creation block.
  EXPECT_EQ(mat(live).companion, glm::mat4(1.0f));
  // New blocks hold an identity companion and each update writes the fixed placement, so this
  // field shows whether a galaxy's block was ever written.
  EXPECT_EQ(mat(studio).companion, procedural::companion_matrix());
}

TEST_F(Systems, PausedViewStandsStillButItsBandsMove) {
  const ecs::Entity g = galaxy();
  // Pausing stops time but not the block update, so the spectrum still follows the sound: band 63
  // lands in spectrum[15].w and band 0 in spectrum[0].x.
  app.world().res_mut<model::ModelState>()->paused = true;
  frame(0.0);
  bands().spec[63] = 0.75f;
  bands().spec[0] = 0.25f;
  frame(0.05);
  EXPECT_EQ(cloud(g).time, 0.0f);
  EXPECT_EQ(app.world().res<model::ModelState>()->time, 0.0f);
  EXPECT_EQ(mat(g).spectrum[15].w, 0.75f);
  EXPECT_EQ(mat(g).spectrum[0].x, 0.25f);
}

TEST_F(Systems, BlockHoldsTheFrameValues) {
  // The values sit on the rounding edges: 2.5 arms become 3, and a collision of 0.5 just switches
  // the companion on, while 0.49 below switches it off.
  scene().look.params = {{"bras", 2.5f}, {"collision", 0.5f}, {"taille", 1.5f}};
  scene().look.pulse = 0.3f;
  app.world().res_mut<analysis::Settings>()->amp = 2.0f;
  app.world().res_mut<model::ModelState>()->intensity = 0.5f;
  const ecs::Entity g = galaxy();
  bands().bass = 0.4f;
  bands().beat = 0.6f;
  frame(0.0);
  GalaxyMat m = mat(g);
  EXPECT_EQ(m.companion, procedural::companion_matrix());
  EXPECT_EQ(m.options, glm::vec4(3.0f, 1.0f, 1.0f, 0.0f));  // black first colour: additive
  EXPECT_EQ(m.motion.y, 1.0f);
  EXPECT_EQ(m.motion.z, 0.4f);
  EXPECT_EQ(m.motion.w, 0.6f);
  // The pulse is scaled by beat / 0.6, so a beat of 0.6 gives the full 0.3.
  EXPECT_FLOAT_EQ(m.shape.x, 0.3f * 0.6f / 0.6f);
  EXPECT_EQ(m.shape.y, 1.5f);
  EXPECT_EQ(m.shape.z, 1.0f);  // "bulbe" default
  EXPECT_EQ(m.shape.w, 0.0f);  // "poussiere" default
  EXPECT_EQ(m.colour_a, glm::vec4(1, 0.5f, 0.25f, 1));
  EXPECT_EQ(m.colour_b, glm::vec4(0.1f, 0.2f, 1, 1));

  // The look comes from the project each frame; the palette does not.
  scene().look.params["collision"] = 0.49f;
  scene().look.params["taille"] = 2.0f;
  // A white first colour would choose blending, but the colours and the additive flag stay as they
  // were at spawn.
  scene().look.palette = {"#ffffff", "#00ff00", "#0000ff"};
  frame(1.0 / 60.0);
  m = mat(g);
  EXPECT_EQ(m.options.y, 0.0f);
  EXPECT_EQ(m.shape.y, 2.0f);
  EXPECT_EQ(m.colour_a, glm::vec4(1, 0.5f, 0.25f, 1));
  EXPECT_EQ(m.options.z, 1.0f);
}

TEST_F(Systems, BadStoredValuesNeverReachTheBlock) {
  const float nan = std::nanf("");
  const float inf = INFINITY;
  scene().look.params = {{"bras", 1e9f}, {"taille", nan}, {"bulbe", inf}, {"poussiere", -inf}, {"collision", nan}};
  scene().look.rotation = nan;
  scene().look.pulse = inf;
  app.world().res_mut<model::ModelState>()->speed = nan;
  const ecs::Entity g = galaxy();
  frame(0.0);
  // An infinite pulse times a beat of zero is NaN, so the pulse has to be checked before it is
  // multiplied.
  bands().beat = 0.0f;
  frame(0.05);
  const GalaxyMat m = mat(g);
  const std::vector<std::uint8_t> b = procedural::galaxy_uniform_buffer(m);
  for (std::size_t off = 0; off < b.size(); off += 4) {
    float f;
    std::memcpy(&f, b.data() + off, 4);
    EXPECT_TRUE(std::isfinite(f)) << "byte " << off;
  }
  // A huge finite count is limited to 8, whereas the non-finite parameters fall back to their
  // defaults. The NaN speed must leave the galaxy's time at 0.
  EXPECT_EQ(m.options.x, 8.0f);
  EXPECT_EQ(m.shape.y, 1.0f);
  EXPECT_EQ(m.shape.z, 1.0f);
  EXPECT_EQ(m.shape.w, 0.0f);
  EXPECT_EQ(m.options.y, 0.0f);
  const glm::quat q = rotation(g);
  EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
  EXPECT_EQ(cloud(g).time, 0.0f);
  EXPECT_TRUE(std::isfinite(app.world().res<model::ModelState>()->time));
}

TEST_F(Systems, CameraAxesAreGivenInTheGalaxysFrame) {
  const ecs::Entity g = galaxy(false, std::nullopt);  // no scene: its own look
  // A camera turned by 90 degrees about Y, the galaxy by 30 degrees.
  const glm::quat cam = glm::angleAxis(1.5707964f, glm::vec3(0, 1, 0));
  // The scale of 3 must not reach the axes, which are expected at unit length.
  app.world().get_mut<ecs::GlobalTransform>(live_cam)->matrix = glm::mat4_cast(cam) * 3.0f;
  app.world().get_mut<ecs::Transform>(g)->rotation = glm::angleAxis(0.5235988f, glm::vec3(0, 1, 0));
  frame(0.0);
  const GalaxyMat m = mat(g);
  // Undoing the galaxy's 30 degrees leaves the camera at 60 in its frame, so right is about (0.5,
  // 0, -0.866). The first frame has no time step, so the rotation read here is still the one set
  // above.
  const glm::quat inv = glm::inverse(rotation(g));
  const glm::vec3 right = inv * (cam * glm::vec3(1, 0, 0));
  const glm::vec3 up = inv * (cam * glm::vec3(0, 1, 0));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(m.cam_right[i], right[i], 1e-6f);
    EXPECT_NEAR(m.cam_up[i], up[i], 1e-6f);
  }
  EXPECT_EQ(m.cam_right.w, 0.0f);
  EXPECT_NEAR(glm::length(glm::vec3(m.cam_right)), 1.0f, 1e-6f);
}

TEST_F(Systems, NothingMovesWithoutExactlyOneLiveCamera) {
  const ecs::Entity g = galaxy();
  // A second main camera makes the choice ambiguous, so the galaxy is skipped. Both are then
  // removed before the next frame, which tests the case of none.
  const ecs::Entity extra = app.world().spawn(gfx::Camera{}, ecs::GlobalTransform{}, model::MainCam{});
  frame(0.0);
  frame(0.05);
  EXPECT_EQ(cloud(g).time, 0.0f);
  EXPECT_EQ(mat(g).companion, glm::mat4(1.0f));
  app.world().despawn(extra);
  app.world().despawn(live_cam);
  frame(0.05);
  EXPECT_EQ(cloud(g).time, 0.0f);
}

TEST_F(Systems, StudioGalaxyWithoutStudioCameraIsSkipped) {
  // The live camera is still there, but a studio galaxy must not fall back on it.
  const ecs::Entity g = galaxy(true);
  app.world().despawn(studio_cam);
  frame(0.0);
  frame(0.05);
  EXPECT_EQ(cloud(g).time, 0.0f);
}

TEST_F(Systems, MissingMaterialStillTurnsAndTimes) {
  const ecs::Entity g = galaxy();
  app.world().get_mut<GalaxyCloud>(g)->material = gfx::Handle<gfx::CustomMaterial>{};
  // A handle that names no galaxy material (the placeholder): never written.
  frame(0.0);
  frame(0.05);
  EXPECT_FLOAT_EQ(cloud(g).time, 0.05f);
  EXPECT_NE(rotation(g), glm::quat(1, 0, 0, 0));
  // The empty handle leads to the store's shared placeholder, so writing a block there would
  // affect everything else that uses it.
  EXPECT_TRUE(app.world().res<gfx::Assets<gfx::CustomMaterial>>()->get(gfx::AssetId{})->uniforms.empty());
}

TEST_F(Systems, DeletedSceneKeepsTheLastLook) {
  const ecs::Entity g = galaxy();
  scene().look.params["taille"] = 2.5f;
  frame(0.0);
  EXPECT_EQ(mat(g).shape.y, 2.5f);
  // Changing the id makes the lookup fail as a deletion would. The 2.5 was set after the spawn, so
  // it can only come from the project as read on the first frame, and the later 0.5 must not be
  // seen.
  scene().id = "s2";
  scene().look.params["taille"] = 0.5f;
  frame(0.05);
  EXPECT_EQ(mat(g).shape.y, 2.5f);
}

}  // namespace

// The galaxy as a scene source of the live view: the load request spawns it,
// the live camera takes the galaxy camera's pose, and the picture shows it.
#include <memory>

#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "gfx/render/testing.h"
#include "model/camera.h"
#include "model/model.h"
#include "model/view.h"
#include "procedural/galaxy.h"
#include "project/project.h"

namespace {

using gfx::testing::Headless;

TEST(GalaxyScene, LoadedAsALiveSourceAndSeenByTheLiveCamera) {
  Headless h{{32, 32}};
  ASSERT_TRUE(h.ok());
  auto now = std::make_shared<double>(0.0);
  h.app().set_clock([now] { return *now; });
  model::add_to_app(h.app());
  procedural::add_to_app(h.app());
  h.app().add_order(ecs::Schedule::Update, model::kResetReactive, procedural::kClockSystem);
  ecs::World& w = h.world();
  w.insert_resource(analysis::Bands{});
  w.insert_resource(analysis::Settings{});
  w.insert_resource(project::Project{});
  const auto img = h.image({64, 64});
  const ecs::Entity live_cam = h.camera(img, {0, 0, 20}, {0, 0, 0});
  w.insert(live_cam, model::MainCam{});
  gfx::Camera off = Headless::plain_camera();
  off.active = false;
  w.spawn(off, ecs::Transform{}, ecs::GlobalTransform{}, model::EditCam{});
  w.res_mut<model::LoadRequest>()->request = "proc:galaxie";

  for (int i = 0; i < 6; ++i) {
    *now += 1.0 / 30.0;
    h.frame();
  }
  const model::ModelState& live = *w.res<model::ModelState>();
  ASSERT_TRUE(live.ready);
  EXPECT_FALSE(live.failed) << live.status;
  ASSERT_TRUE(live.root);
  // The live camera stands where the galaxy's camera does.
  const ecs::Transform& t = *w.get<ecs::Transform>(live_cam);
  EXPECT_NEAR(t.translation.y, 4.2f, 1e-4f);
  EXPECT_NEAR(t.translation.z, 6.8f, 1e-4f);
  EXPECT_TRUE(live.follow_file_camera);

  auto pic = h.read(live_cam);
  ASSERT_TRUE(pic.ok()) << pic.error();
  std::size_t lit = 0;
  for (std::size_t i = 0; i + 3 < pic->rgba.size(); i += 4)
    if (pic->rgba[i] + pic->rgba[i + 1] + pic->rgba[i + 2] > 60) ++lit;
  EXPECT_GT(lit, 100u);
}

}  // namespace

// On the GPU: once a change starts, the live camera shows the new scene only
// and the outgoing camera keeps drawing the old one into the overlay.
#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"
#include "live/live.h"
#include "model/view.h"
#include "project/config.h"
#include "transition/cross.h"
#include "transition/systems/systems.h"
#include "glowing.h"

namespace {

using testing_transition::glowing;

// Red, green and blue of the centre pixel.
glm::ivec3 centre(const gfx::Image& img) {
  // Integer division picks the pixel just past the middle, (16, 16) in the 32 by 32 target; the
  // first three bytes are read as red, green and blue.
  const std::uint8_t* p = img.pixel(img.width / 2, img.height / 2);
  return {p[0], p[1], p[2]};
}

// The two spheres differ in colour alone, so the centre pixel tells which scene a camera draws:
// red for the old one, blue for the new one.
TEST(CrossFadePicture, TheOverlayKeepsTheOldSceneWhileTheLiveCameraShowsTheNewOne) {
  gfx::testing::Headless h;
  // A machine without a display skips the test instead of failing it.
  if (!h.ok()) GTEST_SKIP() << "no display";
  ecs::World& w = h.world();
  w.insert_resource(live::Live{project::Config{}});
  w.init_resource<transition::Cross>();
  w.init_resource<model::ModelState>();
  w.init_resource<model::LoadRequest>();
  w.init_resource<analysis::Settings>();
  h.app().add_systems(ecs::Schedule::Update, ecs::system(transition::kBegin, transition::begin));

  const auto target = h.image({32, 32});
  const ecs::Entity main = h.camera(target, {0, 0, 5});
  w.insert(main, model::MainCam{});
  const ecs::Entity old_scene = h.spawn_mesh(gfx::shapes::sphere(1.5f), glowing({1, 0, 0}));
  // No model is loaded here, so the test itself names the red sphere as the current root.
  w.res_mut<model::ModelState>()->root = old_scene;
  h.frame(2);
  {
    auto pic = h.read(main);
    ASSERT_TRUE(pic.ok()) << pic.error();
    const glm::ivec3 c = centre(*pic);
    // The starting point has to be proven: if red never reached the live camera, its absence later
    // would mean nothing.
    ASSERT_GT(c.r, 200);
    ASSERT_LT(c.b, 30);
  }

  w.res_mut<live::Live>()->cross_request = true;
  // The request must be taken up in this frame, before the blue sphere exists, so that red alone
  // can belong to the outgoing side.
  h.frame();
  ASSERT_TRUE(w.res<transition::Cross>()->busy());
  // The new scene, loaded in its place.
  h.spawn_mesh(gfx::shapes::sphere(1.5f), glowing({0, 0, 1}));
  h.frame(2);
  const ecs::Entity outgoing = w.res<transition::Cross>()->entities.at(0);
  auto live_pic = h.read(main);
  auto overlay = h.read(outgoing);
  ASSERT_TRUE(live_pic.ok()) << live_pic.error();
  ASSERT_TRUE(overlay.ok()) << overlay.error();
  const glm::ivec3 now = centre(*live_pic);
  const glm::ivec3 old = centre(*overlay);
  EXPECT_GT(now.b, 200);
  EXPECT_LT(now.r, 30) << "the old scene is out of the live camera's sight";
  EXPECT_GT(old.r, 150);
  EXPECT_LT(old.b, 30) << "the overlay shows the old scene alone";
  EXPECT_EQ(overlay->width, 16u) << "half of the 32-pixel view, raised to 16";
}

}  // namespace

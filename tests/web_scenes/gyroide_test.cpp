// "gyroide": the travel position with the bass, and the values the flight's
// shading mode reads, raw.
#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// Checks the "gyroide" surface twice: as its builder leaves it, with no animation step, and then
// in a running scene. There each frame moves the position back by "avance" times a rate that rises
// with the bass, and copies it with the look's parameters into the material.
TEST(Gyroide, BeforeTheFirstFrameTheSurfaceHoldsItsBuildValues) {
  web_testing::BareBuild b("gyroide");
  ASSERT_EQ(b.ctx.materials.size(), 1u);
  const web::WebMat& m = b.mat(0);
  EXPECT_EQ(m.mode, 8u);
  EXPECT_EQ(m.alpha_mode, gfx::AlphaMode::Opaque);
  EXPECT_EQ(m.scene_values[5], glm::vec4(0, 1, 1, 0));
  EXPECT_FALSE(b.ctx.fog);
  EXPECT_EQ(b.ctx.env.on, 0u);
}

TEST(Gyroide, TravelsWithTheBassAndPassesEveryValueRaw) {
  SceneFixture f;
  project::Look look;
  look.params = {{"avance", 2.0f}, {"parois", 1.7f}, {"passage", 0.6f}, {"virages", 1.9f}, {"motif", 1.6f},
                 {"lumiere", 2.2f}};
  const ecs::Entity top = f.spawn("gyroide", look);
  f.frame(0.0);
  auto& g = static_cast<web::scenes::Gyroide&>(*f.root(top).anim);
  EXPECT_EQ(g.position, 0.0f);
  f.frame(0.1);  // silence: 2 x 1.2 x 0.1
  // Travel runs towards negative values, so the position falls as the flight advances.
  EXPECT_NEAR(g.position, -0.24f, 1e-6f);
  f.bands().bass = 1.0f;
  f.frame(0.1);  // 2 x (3.5 + 1.2) x 0.1 more
  EXPECT_NEAR(g.position, -0.24f - 0.94f, 1e-5f);
  const web::WebMat* m = f.mat(g.material);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->scene_values[5], glm::vec4(g.position, 1.7f, 0.6f, 1.9f));
  // Unlike a count, 1.6 must not become 2 on its way to the material.
  EXPECT_EQ(m->scene_values[4].z, 1.6f) << "the pattern goes unrounded";
  EXPECT_EQ(m->scene_values[4].w, 2.2f);

  // Paused, or "avance" 0: it stands still.
  const float held = g.position;
  f.live().paused = true;
  f.frame(0.1);
  EXPECT_EQ(g.position, held);
  f.live().paused = false;
  // Unpaused again, so only the zero factor can hold the position.
  f.world().get_mut<web::WebRoot>(top)->look.params["avance"] = 0.0f;
  f.frame(0.1);
  EXPECT_EQ(g.position, held);
}

}  // namespace

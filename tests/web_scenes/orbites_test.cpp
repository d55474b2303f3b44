// "orbites": ring counts and outlines, rocking, swelling and shading.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// build() has to run first, since the accessors reach the scene through top. The cast in state()
// is unchecked and relies on the "orbites" spawn; ring() uses at(), so a wrong index throws
// instead of reading past the list.
struct OrbitesTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("orbites", look);
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  web::scenes::Orbites& state() { return static_cast<web::scenes::Orbites&>(*f.root(top).anim); }
  const web::ShapeInstance& ring(std::size_t i) { return state().batch.instances.at(i); }
  // The length of the first column is the ring's scale, because turning a ring does not change the
  // length of its axes.
  static float scale(const web::ShapeInstance& in) { return glm::length(in.transform[0]); }
};

TEST_F(OrbitesTest, CountsAndOutlines) {
  struct Row {
    float n, forme;
    std::size_t rings, vertices;
  };
  // Ring counts are rounded and held to 2..60: 1 and -1 give 2, 2.5 gives 3 and 1e9 gives 60. Each
  // outline point carries seven vertices, so the outlines here have 161, 7 or 121 points. Shape
  // 2.5 rounds to 3 and gives 121, while -1 and 6 give the same count as shape 0.
  const Row rows[] = {{30, 0, 30, 7 * 161}, {1, 2, 2, 7 * 7},   {2, 6, 2, 7 * 161},   {5, 3, 5, 7 * 121},
                      {5, 4, 5, 7 * 161},   {5, 5, 5, 7 * 161}, {1e9f, 1, 60, 7 * 161}, {-1, -1, 2, 7 * 161},
                      {2.5f, 2.5f, 3, 7 * 121}};
  for (const Row& r : rows) {
    SceneFixture g;
    project::Look look;
    look.params = {{"n", r.n}, {"forme", r.forme}};
    const ecs::Entity t = g.spawn("orbites", look);
    g.frame(0.0);
    auto& s = static_cast<web::scenes::Orbites&>(*g.root(t).anim);
    ASSERT_EQ(s.batch.shapes.size(), r.rings) << r.n << " " << r.forme;
    EXPECT_EQ(s.batch.shapes[0].positions.size(), r.vertices) << r.n << " " << r.forme;
  }
}

TEST_F(OrbitesTest, TwoRingsTheOuterOnBand55AndTheSecondColour) {
  project::Look look;
  // One ring is below the least allowed, so this builds two, an inner and an outer.
  look.params["n"] = 1.0f;
  build(look);
  // All bands but 55 are silent, so the outer ring's extra 0.35 can only come from that band. The
  // inner ring's 0.05 comes from the beat.
  f.bands().spec.fill(0.0f);
  f.bands().spec[55] = 1.0f;
  f.bands().beat = 1.0f;
  f.frame(0.05);
  EXPECT_NEAR(scale(ring(0)), 1.05f, 1e-5f);  // the beat reaches the inner ring only
  EXPECT_NEAR(scale(ring(1)), 1.35f, 1e-5f);
  EXPECT_EQ(ring(1).colour, glm::vec3(f.palette[2]));
  EXPECT_EQ(ring(0).colour, glm::vec3(f.palette[1]));
}

TEST_F(OrbitesTest, WithoutBalanceRingsOnlyLeanByTheTilt) {
  project::Look look;
  look.params = {{"balance", 0.0f}, {"inclinaison", 0.5f}};
  build(look);
  // Mid and high are at full and several frames pass, so any rocking left over at balance 0 would
  // show as a change in the axes.
  f.bands().mid = 1.0f;
  f.bands().high = 1.0f;
  for (int i = 0; i < 3; ++i) f.frame(0.05);
  for (const web::ShapeInstance& in : state().batch.instances) {
    // A lean about x leaves the x axis alone and turns y to (0, cos 0.5, sin 0.5), about (0,
    // 0.878, 0.479). The 1 in x also shows that the ring is not scaled.
    EXPECT_NEAR(in.transform[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(in.transform[1].y, std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(in.transform[1].z, std::sin(0.5f), 1e-6f);
  }
  // With balance they rock, differently from ring to ring.
  SceneFixture g;
  const ecs::Entity t = g.spawn("orbites");
  g.frame(0.0);
  g.frame(0.05);
  auto& s = static_cast<web::scenes::Orbites&>(*g.root(t).anim);
  // Index 20 needs at least 21 rings, which the default look has to provide.
  EXPECT_NE(s.batch.instances[0].transform[2], s.batch.instances[20].transform[2]);
}

TEST_F(OrbitesTest, NonsenseValuesDrawNothingThatIsNotANumber) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  project::Look look;
  // The huge count must end at the 60 rings checked below, while the NaN, the negative thickness
  // and the overflowing tilt go through the same build and three long frames.
  look.params = {{"n", 3e38f}, {"ecart", 1e9f}, {"epaisseur", -1e30f}, {"balance", nan}, {"inclinaison", 3e38f},
                 {"forme", 99}};
  build(look);
  f.bands().spec.fill(1.0f);
  f.bands().beat = 1.0f;
  for (int i = 0; i < 3; ++i) f.frame(0.5);
  EXPECT_EQ(state().batch.shapes.size(), 60u);
  const auto& p = *f.mesh_of(f.meshes_under(top)[0])->values<glm::vec3>(gfx::attr::kPosition);
  for (const glm::vec3& v : p) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

}  // namespace

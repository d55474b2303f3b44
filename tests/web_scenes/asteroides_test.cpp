// "asteroides": the rocks' field, their flight and wrap, tumbling, and the
// star sphere shown or hidden.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// Call build() before state(): the scene's state exists only after the first frame has run. That
// frame lasts 0 seconds, so nothing has moved yet. The ASSERT in build() leaves only build(), not
// the test that called it.
struct AsteroidesTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("asteroides", look);
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  web::scenes::Asteroides& state() { return static_cast<web::scenes::Asteroides&>(*f.root(top).anim); }
};

TEST_F(AsteroidesTest, CountsShapesAndTheField) {
  struct Row {
    float n, forme;
    std::size_t rocks, vertices;
  };
  // A count of 0 is raised to 1, and 1e9 or infinity is cut to 1500. A "forme" of -1, 2.5 or 5
  // still gives a usable shape, with as many vertices as 0.
  const Row rows[] = {{520, 0, 520, 108}, {0, 5, 1, 108},    {10, 1, 10, 12},     {10, 2, 10, 24},
                      {1e9f, -1, 1500, 108}, {std::numeric_limits<float>::infinity(), 2.5f, 1500, 108}};
  for (const Row& r : rows) {
    SceneFixture g;
    project::Look look;
    look.params = {{"n", r.n}, {"forme", r.forme}};
    const ecs::Entity t = g.spawn("asteroides", look);
    g.frame(0.0);
    auto& s = static_cast<web::scenes::Asteroides&>(*g.root(t).anim);
    ASSERT_EQ(s.rocks.size(), r.rocks) << r.n;
    EXPECT_EQ(s.batch.shapes[0].positions.size(), r.vertices) << r.forme;
    for (const auto& rock : s.rocks) {
      // Distance from the z axis, along which the rocks fly. The gap of 1.6 keeps the middle free;
      // the small margins absorb float rounding.
      const float d = glm::length(glm::vec2(rock.position));
      EXPECT_GE(d, 1.6f - 1e-4f);
      EXPECT_LT(d, 14.6f + 1e-4f);
      EXPECT_LT(rock.band, 60u);
      EXPECT_NEAR(glm::length(rock.axis), 1.0f, 1e-5f);
    }
  }
  build();
  const web::WebRoot& r = f.root(top);
  EXPECT_EQ(r.env.rows[1], glm::vec3(5, 3, 2));
  EXPECT_EQ(r.materials.size(), 2u);
  EXPECT_EQ(f.mat(r.materials[0])->beat, glm::vec4(0, 1, 10, 70));
  EXPECT_EQ(f.mat(r.materials[1])->mode, 2u);
}

TEST_F(AsteroidesTest, RocksWrapPastTheCameraAndTumbleWithRotation) {
  project::Look look;
  look.params = {{"n", 3.0f}, {"rotation", 0.0f}};
  build(look);
  // At view speed 0 only the wrap itself can change z, so a rock placed exactly on the limit shows
  // that 5 does not wrap yet.
  f.live().speed = 0.0f;
  state().rocks[0].position.z = 5.0f;
  state().rocks[1].position.z = 5.01f;
  f.frame(0.05);
  EXPECT_EQ(state().rocks[0].position.z, 5.0f);
  f.live().speed = 1.0f;
  state().rocks[1].position.z = 4.99f;
  f.frame(0.005);  // 4 x 0.005 = 0.02 in silence: 5.01, past the camera
  EXPECT_NEAR(state().rocks[1].position.z, 5.01f - 80.0f, 1e-4f);
  // "rotation" 0: every rock keeps its attitude (axes scaled only).
  for (const web::ShapeInstance& in : state().batch.instances) {
    // A turn would mix the axes and leave something in these entries, while scaling touches only
    // the diagonal.
    EXPECT_NEAR(in.transform[0].y, 0.0f, 1e-6f);
    EXPECT_NEAR(in.transform[1].x, 0.0f, 1e-6f);
  }
}

TEST_F(AsteroidesTest, TheStarSphereHidesOnceAndStaysUntouched) {
  build();
  const ecs::Entity stars = state().stars;
  EXPECT_EQ(f.transform(stars).scale, glm::vec3(1));
  // A scene that is not a project scene keeps its own copy of the look.
  auto& look = f.world().get_mut<web::WebRoot>(top)->look;
  look.params["etoiles"] = 0.0f;
  f.frame(0.05);
  EXPECT_EQ(f.transform(stars).scale, glm::vec3(0));
  // Later frames must leave this tick alone. Comparing the scale would not do, since writing the
  // same 0 again each frame would look equal.
  const ecs::Tick hidden_at = f.world().ticks<ecs::Transform>(stars)->changed;
  f.frame(0.05);
  f.frame(0.05);
  EXPECT_EQ(f.world().ticks<ecs::Transform>(stars)->changed, hidden_at);
}

TEST_F(AsteroidesTest, NonsenseValuesDrawNothingThatIsNotANumber) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  project::Look look;
  look.params = {{"n", 3e38f}, {"vitesse", 1e9f}, {"taille", -1e30f}, {"rotation", nan}, {"etoiles", nan},
                 {"forme", 99}};
  build(look);
  // The spectrum and the bass go to full, so the terms driven by sound are at work together with
  // the extreme parameters, over three long steps of half a second.
  f.bands().spec.fill(1.0f);
  f.bands().bass = 1.0f;
  for (int i = 0; i < 3; ++i) f.frame(0.5);
  for (const auto& rock : state().rocks) EXPECT_TRUE(std::isfinite(rock.position.z));
  // Checks the vertices of the drawn mesh as well, because a bad size or rotation would show there
  // and not in a rock's z.
  const auto& p = *f.mesh_of(f.meshes_under(top)[0])->values<glm::vec3>(gfx::attr::kPosition);
  for (const glm::vec3& v : p) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

}  // namespace

// "geode": crystals on the sphere pointing inward, the poles, growth, the
// cut half and the light.
#include <cmath>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// Builds "geode" scenes and reads the animator's crystals and the batch of instances it refills
// each frame. The cast to Geode holds only because the helper spawns that kind, and it needs a
// built root. Parameters are changed on the root itself: these scenes carry no project id, so no
// project look replaces them. The tests change a band, a parameter or a crystal, run a frame and
// read the batch again.
struct GeodeTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("geode", look);
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  web::scenes::Geode& state() { return static_cast<web::scenes::Geode&>(*f.root(top).anim); }
  void look(const std::string& key, float v) { f.world().get_mut<web::WebRoot>(top)->look.params[key] = v; }
};

TEST_F(GeodeTest, CountsAndThePoles) {
  // Counts below 2 are raised to 2, which leaves just the two poles.
  for (const float n : {0.0f, 1.0f, 2.0f}) {
    SceneFixture g;
    project::Look look;
    look.params["n"] = n;
    const ecs::Entity t = g.spawn("geode", look);
    g.frame(0.0);
    auto& s = static_cast<web::scenes::Geode&>(*g.root(t).anim);
    ASSERT_EQ(s.crystals.size(), 2u) << n;
    EXPECT_EQ(s.crystals[0].position, glm::vec3(0, 6, 0));
    // At the top pole -Y has to turn to exactly the opposite direction, where no single axis is
    // implied, so the Z axis is pinned here. The bottom pole already points the right way and
    // keeps the identity.
    EXPECT_EQ(s.crystals[0].orientation, glm::quat(0, 0, 0, -1));  // the half turn about Z
    EXPECT_EQ(s.crystals[1].orientation, glm::quat(1, 0, 0, 0));
  }
  project::Look look;
  look.params["n"] = 1e9f;
  build(look);
  ASSERT_EQ(state().crystals.size(), 3000u);
  EXPECT_EQ(f.root(top).env.sv12_gain, 90.0f) << "90 x eclat in silence after a frame";
  for (const auto& c : state().crystals) {
    EXPECT_NEAR(glm::length(c.position), 6.0f, 1e-4f);
    // -Y turned onto the outward direction: the apex (+Y) looks at the centre.
    const glm::vec3 down = c.orientation * glm::vec3(0, -1, 0);
    EXPECT_NEAR(glm::dot(down, c.position / 6.0f), 1.0f, 1e-4f);
    EXPECT_GE(c.length, 0.5f);
    EXPECT_LT(c.length, 1.7f);
  }
}

TEST_F(GeodeTest, GrowthWithTheBandAndTheBeatAndTheCutHalf) {
  project::Look look;
  look.params = {{"n", 10.0f}, {"longueur", 2.0f}, {"eclat", 0.5f}};
  build(look);
  f.frame(0.05);
  const auto& c = state().crystals[3];
  EXPECT_NEAR(glm::length(state().batch.instances[3].transform[1]), 0.5f * c.length * 2.0f, 1e-5f);
  EXPECT_EQ(f.root(top).env.sv12_gain, 45.0f);
  f.bands().spec.fill(0.5f);
  f.bands().beat = 1.0f;
  f.bands().bass = 1.0f;
  f.frame(0.05);
  // With the band at 0.5 and a full beat the factor on the crystal's own length goes from 0.5 to
  // 1.3, and the beat adds a flat 0.2 before "longueur" doubles the sum.
  EXPECT_NEAR(glm::length(state().batch.instances[3].transform[1]), ((0.5f + 0.8f) * c.length + 0.2f) * 2.0f, 1e-5f);
  const glm::vec3 want = glm::vec3(f.palette[1]) * 0.35f + glm::vec3(f.palette[2]) * 0.65f;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(state().batch.instances[3].colour[k], want[k], 1e-5f);
  EXPECT_EQ(f.root(top).env.sv12_gain, 145.0f);

  // The local variable of the same name hides the helper, hence the explicit this.
  this->look("ouverture", 1.0f);
  // One crystal exactly on the cutting plane and one just in front: the cut is strict, so only the
  // second goes.
  state().crystals[0].position.z = 0.0f;
  state().crystals[1].position.z = 0.0001f;
  f.frame(0.05);
  std::size_t expected = 0;
  for (const auto& k : state().crystals) expected += !(k.position.z > 0.0f);
  EXPECT_EQ(state().batch.instances.size(), expected);
  // Kept crystals are packed together, so once the cut is on, an instance index matches its
  // crystal only up to the first one removed.
  EXPECT_EQ(state().batch.instances[0].transform[3], state().crystals[0].position);
  for (const auto& in : state().batch.instances) EXPECT_LE(in.transform[3].z, 0.0f);
}

}  // namespace

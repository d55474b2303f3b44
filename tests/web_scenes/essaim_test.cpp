// "essaim": counts and shapes, the capped step and its follow factor, the
// pull toward the ring, and how individuals point along their velocity.
#include <cmath>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// Holds one swarm, reached through top. Tests call build() first, then overwrite positions and
// velocities through state() so that the next frame starts from known values.
struct EssaimTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("essaim", look);
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  web::scenes::Essaim& state() { return static_cast<web::scenes::Essaim&>(*f.root(top).anim); }
  void look(const std::string& key, float v) { f.world().get_mut<web::WebRoot>(top)->look.params[key] = v; }
};

TEST_F(EssaimTest, CountsAndShapes) {
  struct Row {
    float n, individus;
    std::size_t count, vertices;
  };
  // The count is kept within 1 to 5000. The shape choices 3 and 2.5 both end at the 19 vertices of
  // choice 0.
  for (const Row r : {Row{0, 3, 1, 19}, Row{2200, 0, 2200, 19}, Row{5, 1, 5, 60}, Row{5, 2, 5, 24},
                      Row{1e9f, 2.5f, 5000, 19}}) {
    SceneFixture g;
    project::Look look;
    look.params = {{"n", r.n}, {"individus", r.individus}};
    const ecs::Entity t = g.spawn("essaim", look);
    g.frame(0.0);
    auto& s = static_cast<web::scenes::Essaim&>(*g.root(t).anim);
    ASSERT_EQ(s.positions.size(), r.count) << r.n;
    EXPECT_EQ(s.velocities.size(), r.count);
    EXPECT_EQ(s.batch.shapes[0].positions.size(), r.vertices) << r.individus;
    for (const glm::vec3& p : s.positions) {
      // Individuals start in a shell between 1 and 3.5 from the centre, so none has a distance of
      // zero at the start.
      EXPECT_GE(glm::length(p), 1.0f - 1e-4f);
      EXPECT_LE(glm::length(p), 3.5f + 1e-4f);
    }
  }
  // The cone points along +Z.
  build();
  float lo = 1e9f, hi = -1e9f;
  for (const glm::vec3& p : state().batch.shapes[0].positions) {
    lo = std::fmin(lo, p.z);
    hi = std::fmax(hi, p.z);
  }
  EXPECT_NEAR(lo, -0.085f, 1e-6f);
  EXPECT_NEAR(hi, 0.085f, 1e-6f);
  // The light takes palette colour 2 on the first frame.
  EXPECT_EQ(f.root(top).env.sv12, glm::vec3(f.palette[2]));
  EXPECT_EQ(f.root(top).env.sv12_gain, 8.0f);
}

TEST_F(EssaimTest, ALongStepFollowsAsAShortOneAndTheRingPullsHarder) {
  project::Look look;
  // No agitation leaves the pull toward the ring as the only influence, which makes the result
  // computable by hand.
  look.params = {{"n", 2.0f}, {"agitation", 0.0f}, {"cohesion", 1.0f}};
  build(look);
  auto& s = state();
  s.positions[0] = glm::vec3(2, 0, 0);
  s.velocities[0] = glm::vec3(0);
  s.positions[1] = glm::vec3(0, 0, 1);
  s.velocities[1] = glm::vec3(0);
  f.frame(0.2);  // the step is capped at 0.05: follow 1 - 0.92^3
  // The capped step of 0.05 s is 3 frames at 60 a second, hence the power of 3: 1 - 0.7787 =
  // 0.2213.
  const float follow = 1.0f - std::pow(0.92f, 3.0f);
  EXPECT_NEAR(follow, 0.2213f, 1e-4f);
  // At distance 2 from the centre the ring at 2.4 lies outside: k = 0.4 x 0.9 / 2 = 0.18, a wanted
  // velocity of 0.36, of which one step takes on 0.0797.
  const float k = (2.4f - 2.0f) * 0.9f / 2.0f;
  EXPECT_NEAR(s.velocities[0].x, 2.0f * k * follow, 1e-5f);
  EXPECT_NEAR(s.positions[0].x, 2.0f + 2.0f * k * follow * 0.05f * 1.5f, 1e-5f);

  this->look("forme", 1.0f);  // the ring measures 3 y
  s.positions[0] = glm::vec3(2, 1, 0);
  s.velocities[0] = glm::vec3(0);
  f.frame(0.05);
  // From (2, 1, 0) the tripled y gives the root of 4 + 9, about 3.61. That is beyond 2.4, so kr is
  // negative and the pull goes inward.
  const float dist = std::sqrt(13.0f);
  const float kr = (2.4f - dist) * 0.9f / dist;
  EXPECT_NEAR(s.velocities[0].x, kr * 2.0f * follow, 1e-5f);
  // Only the distance uses the tripled y; the pull itself acts on the real offset of 1.
  EXPECT_NEAR(s.velocities[0].y, kr * 1.0f * follow, 1e-5f);

  f.live().paused = true;  // still: nothing moves, everything is redrawn
  const glm::vec3 p = s.positions[0];
  f.frame(0.05);
  EXPECT_EQ(s.positions[0], p);
  EXPECT_EQ(s.batch.instances.size(), 2u);
}

TEST_F(EssaimTest, IndividualsPointAlongTheirVelocity) {
  project::Look look;
  // With both influences off, nothing turns the velocities set below, and their directions last
  // through the frame.
  look.params = {{"n", 3.0f}, {"agitation", 0.0f}, {"cohesion", 0.0f}};
  build(look);
  auto& s = state();
  // Exactly opposite to the shape's +Z, where the cross product vanishes and gives no axis to turn
  // about. The half turn about Y is the choice expected here.
  s.velocities[0] = glm::vec3(0, 0, -1);
  // A zero velocity has no direction to normalise, so the shape must keep its own orientation.
  s.velocities[1] = glm::vec3(0);
  s.velocities[2] = glm::vec3(1, 0, 0);
  f.frame(0.05);
  // The length of one column is the uniform scale, taken from the individual at rest and used to
  // judge the other two.
  const float scale = glm::length(s.batch.instances[1].transform[0]);
  const auto& back = s.batch.instances[0].transform;  // half turn about Y
  EXPECT_NEAR(back[0].x, -scale, 1e-6f);
  EXPECT_NEAR(back[2].z, -scale, 1e-6f);
  EXPECT_NEAR(back[1].y, scale, 1e-6f);
  const auto& rest = s.batch.instances[1].transform;  // the shape's own
  EXPECT_NEAR(rest[0].x, scale, 1e-6f);
  EXPECT_NEAR(rest[2].z, scale, 1e-6f);
  const auto& side = s.batch.instances[2].transform;  // +Z turned onto +X
  // Column 2 is where the shape's +Z ends up, so dividing by the scale gives the pointing
  // direction.
  EXPECT_NEAR(side[2].x / scale, 1.0f, 1e-5f);
}

}  // namespace

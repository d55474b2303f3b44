// "averse": drop and splash counts, the fall with the bass, wind and wrap,
// landings into round-robin slots, and the rings.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// As the state is made by the first frame, build() has to come before state() and look(). The
// frame of 0 seconds leaves the drops at their starting places.
struct AverseTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("averse", look);
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  web::scenes::Averse& state() { return static_cast<web::scenes::Averse&>(*f.root(top).anim); }
  // Changes the scene's own copy of the look between frames. Tests with a local variable `look`
  // must call it through this->, since the local name hides it.
  void look(const std::string& key, float v) { f.world().get_mut<web::WebRoot>(top)->look.params[key] = v; }
};

TEST_F(AverseTest, DropsAndSplashSlotsFollowTheCount) {
  struct Row {
    float n;
    std::size_t drops, slots;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Drop counts are rounded and kept within 1 to 4000. The slots fit 260 for every 1400 drops, cut
  // to a whole number and at least 20: 300 drops give 55.7, so 55, while 100 give 18.6 and get 20.
  const Row rows[] = {{1400, 1400, 260}, {300, 300, 55}, {100, 100, 20}, {0, 1, 20},
                      {-1, 1, 20},       {2.5f, 3, 20},  {1e9f, 4000, 742}, {inf, 4000, 742}};
  for (const Row& r : rows) {
    SceneFixture g;
    project::Look look;
    look.params["n"] = r.n;
    const ecs::Entity t = g.spawn("averse", look);
    g.frame(0.0);
    auto& s = static_cast<web::scenes::Averse&>(*g.root(t).anim);
    EXPECT_EQ(s.drops.size(), r.drops) << r.n;
    EXPECT_EQ(s.splashes.size(), r.slots) << r.n;
    // The limits apply where the count is used and are not written back into the look.
    EXPECT_EQ(g.root(t).look.params.at("n"), r.n) << "the stored value is kept";
    for (const auto& d : s.drops) {
      EXPECT_LE(std::fabs(d.x), 7.0f);
      EXPECT_LE(std::fabs(d.z), 7.0f);
      EXPECT_GE(d.height, 0.0f);
      EXPECT_LT(d.height, 9.0f);
      EXPECT_GE(d.pace, 0.8f);
      EXPECT_LT(d.pace, 1.2f);
    }
  }
  build();
  const web::WebRoot& r = f.root(top);
  ASSERT_EQ(r.materials.size(), 3u);
  EXPECT_EQ(f.mat(r.materials[0])->beat, glm::vec4(0, 1, 6, 24));
  EXPECT_EQ(f.mat(r.materials[2])->alpha_mode, gfx::AlphaMode::Additive);
  EXPECT_EQ(r.env.rows[1], glm::vec3(4, 7, 5));
  // The ground lies on y = 0 facing up.
  const gfx::Mesh* ground = f.mesh_of(f.meshes_under(top)[0]);
  for (const glm::vec3& p : *ground->values<glm::vec3>(gfx::attr::kPosition)) EXPECT_EQ(p.y, 0.0f);
  for (const glm::vec3& n : *ground->values<glm::vec3>(gfx::attr::kNormal)) EXPECT_NEAR(n.y, 1.0f, 1e-6f);
}

TEST_F(AverseTest, DropsFallFasterWithTheBassAndLandBelowZeroOnly) {
  project::Look look;
  look.params["n"] = 100.0f;
  build(look);
  auto& d = state().drops;
  // High enough not to land while the two falls are measured: at the fastest pace they add up to
  // 1.2 x 0.05 x (7 + 19) = 1.56.
  d[0].height = 5.0f;
  const float h0 = d[0].height;
  f.frame(0.05);
  EXPECT_NEAR(d[0].height, h0 - d[0].pace * 0.05f * 7.0f, 1e-4f);
  f.bands().bass = 1.0f;
  const float h1 = d[0].height;
  f.frame(0.05);
  // Full bass raises the fall from 7 to 19 units a second, so a drop of pace 1 falls 0.95 in this
  // frame and not 0.35.
  EXPECT_NEAR(d[0].height, h1 - d[0].pace * 0.05f * 19.0f, 1e-4f);

  // Standing still (view speed 0): exactly 0 is not a landing, below is.
  f.live().speed = 0.0f;
  d[0].height = 0.0f;
  d[1].height = -0.001f;
  // Kept before the frame, because landing gives the drop a new place while the splash must stay
  // at the old one.
  const float x1 = d[1].x, z1 = d[1].z;
  f.frame(0.05);
  EXPECT_EQ(d[0].height, 0.0f);
  // The height of 9 is added to the overshoot, not put in its place: -0.001 + 9 = 8.999.
  EXPECT_NEAR(d[1].height, 8.999f, 1e-4f);
  EXPECT_EQ(state().next_splash, 1u);
  const auto& s = state().splashes[0];
  EXPECT_EQ(s.x, x1);
  EXPECT_EQ(s.z, z1);
  // A new ring ages already in the frame of its landing, and does so even at view speed 0.
  EXPECT_NEAR(s.age, 1.6f * 0.05f, 1e-6f);
  EXPECT_TRUE(d[1].x != x1 || d[1].z != z1) << "a landed drop starts again elsewhere";
}

TEST_F(AverseTest, MoreLandingsThanSlotsOverwriteInSlotOrder) {
  project::Look look;
  look.params["n"] = 100.0f;  // 20 slots
  build(look);
  f.live().speed = 0.0f;
  std::vector<float> xs;
  for (auto& d : state().drops) {
    xs.push_back(d.x);
    d.height = -1.0f;
  }
  // All 100 drops are below 0 and land in this one frame, in list order. That makes five rounds of
  // 20 slots, so slot i ends with landing 80 + i.
  f.frame(0.05);
  EXPECT_EQ(state().next_splash, 0u);  // 100 landings round 20 slots
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(state().splashes[i].x, xs[80 + i]) << i;
}

TEST_F(AverseTest, WindLeansAndDriftsAndDropsReenterPastTheEdge) {
  project::Look look;
  look.params = {{"n", 100.0f}, {"vent", 0.0f}};
  build(look);
  f.frame(0.05);
  const web::ShapeInstance& upright = state().drop_batch.instances[0];
  EXPECT_EQ(upright.transform[0], glm::vec3(1, 0, 0));
  EXPECT_NEAR(upright.transform[1].y, 1.35f, 1e-5f);  // stretched by 1 + 0.05 x 7
  this->look("vent", 1.0f);
  auto& d = state().drops[0];
  // Close enough to the edge for any pace: even the slowest drop drifts 0.8 x 0.05 x 7 x 0.4 =
  // 0.112 and passes 7.
  d.x = 6.99f;
  d.height = 5.0f;
  const float pace = d.pace;
  f.frame(0.05);
  // The drift is 0.4 of the distance fallen, and the full width of 14 is then taken off. With pace
  // 1: 6.99 + 0.14 - 14 = -6.87.
  EXPECT_NEAR(d.x, 6.99f + pace * 0.05f * 7.0f * 0.4f - 14.0f, 1e-4f);
  const web::ShapeInstance& leaning = state().drop_batch.instances[0];
  EXPECT_NEAR(leaning.transform[0].x, std::cos(-0.38f), 1e-6f);
  EXPECT_NEAR(leaning.transform[0].y, std::sin(-0.38f), 1e-6f);
  // The streak's centre lies 0.3 above the drop's own height.
  EXPECT_EQ(leaning.transform[3], glm::vec3(d.x, d.height + 0.3f, d.z));
}

TEST_F(AverseTest, StreaksTakeTheBandUnderThemAndRingsGrowAndFade) {
  project::Look look;
  look.params["n"] = 100.0f;
  build(look);
  f.live().speed = 0.0f;
  auto& d = state().drops;
  d[0].x = 0.0f;
  d[0].z = 0.0f;
  d[1].x = 7.0f;
  d[1].z = 7.0f;  // farther than 7 from the axis: band 59
  d[1].height = -0.5f;
  f.bands().spec.fill(0.0f);
  f.bands().spec[59] = 1.0f;
  f.frame(0.05);
  EXPECT_EQ(state().drop_batch.instances[0].colour, glm::vec3(f.palette[1]));
  // The colour belongs to the place where the drop came down, although it gets a new place in the
  // same frame.
  EXPECT_EQ(state().drop_batch.instances[1].colour, glm::vec3(f.palette[2]));
  const auto& ring = state().splash_batch.instances[0];
  EXPECT_EQ(state().splashes[0].band, 59u);
  const float a = 1.6f * 0.05f;
  // With an age of 0.08 this is 0.02 + 0.08 x 1.2 = 0.116, and the colour below is down to 0.92 of
  // its strength.
  EXPECT_NEAR(ring.transform[0].x, 0.02f + a * (0.4f + 0.8f), 1e-5f);
  // Lifted by 0.01 because the ground lies at exactly 0.
  EXPECT_EQ(ring.transform[3], glm::vec3(7.0f, 0.01f, 7.0f));
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(ring.colour[c], f.palette[2][c] * (1.0f - a), 1e-5f);
  // The view speed is still 0, so no other drop can land and take over slot 0 while this ring runs
  // out.
  for (int i = 0; i < 8; ++i) f.frame(0.1);  // past 0.625 s: full size, black
  EXPECT_EQ(state().splash_batch.instances[0].colour, glm::vec3(0.0f));
  EXPECT_NEAR(state().splash_batch.instances[0].transform[0].x, 0.02f + 1.2f, 1e-5f);

  // A paused view: nothing falls or ages, both batches still written.
  f.live().speed = 1.0f;
  f.live().paused = true;
  const float h = d[0].height, age = state().splashes[0].age;
  f.frame(0.05);
  EXPECT_EQ(d[0].height, h);
  EXPECT_EQ(state().splashes[0].age, age);
  EXPECT_EQ(state().drop_batch.instances.size(), 100u);
  EXPECT_EQ(state().splash_batch.instances.size(), 20u);

  this->look("eclaboussures", 0.0f);
  f.frame(0.05);
  // The view is still paused, so this also shows that the look is read during a pause. Hidden
  // rings shrink to a tiny scale, not to exactly 0.
  for (const auto& in : state().splash_batch.instances) EXPECT_EQ(in.transform[0].x, 0.0001f);
}

}  // namespace

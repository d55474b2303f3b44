// "hyperespace": counts and shapes, the flight and its wrap, the bend, the
// colours and the nebula value.
#include <cmath>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// Checks "hyperespace" from its star list to the instances drawn from it. A frame advances each
// star's z, wraps it, then writes its transform and colour into the batch, so the tests place
// stars by hand, run a frame and read both. The casts to Hyperespace rely on the kind spawned, and
// the parameter helper writes to the root's own look.
struct HyperTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("hyperespace", look);
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  web::scenes::Hyperespace& state() { return static_cast<web::scenes::Hyperespace&>(*f.root(top).anim); }
  void set(const std::string& key, float v) { f.world().get_mut<web::WebRoot>(top)->look.params[key] = v; }
};

TEST_F(HyperTest, CountsAndShapes) {
  struct Row {
    float n, forme;
    std::size_t stars, vertices;
    bool streaks;
  };
  // The streak and the solids of "forme" 2 and 7 all have 24 vertices, so the flag is what tells
  // them apart. The star count is held between 1 and 4000.
  for (const Row r : {Row{0.0f, 0.0f, 1, 24, true}, Row{1e9f, 0.0f, 4000, 24, true}, Row{5.0f, 1.0f, 5, 60, false},
                      Row{5.0f, 2.0f, 5, 24, false}, Row{5.0f, 3.0f, 5, 12, false}, Row{5.0f, 7.0f, 5, 24, false}}) {
    project::Look look;
    look.params = {{"n", r.n}, {"forme", r.forme}};
    web_testing::BareBuild b("hyperespace", look);
    auto& h = static_cast<web::scenes::Hyperespace&>(*b.anim);
    EXPECT_EQ(h.stars.size(), r.stars) << r.n;
    EXPECT_EQ(h.streaks, r.streaks) << r.forme;
    ASSERT_EQ(h.batch.shapes.size(), 1u);
    EXPECT_EQ(h.batch.shapes[0].positions.size(), r.vertices) << r.forme;
    for (const auto& s : h.stars) {
      EXPECT_LT(s.band, 60u);
      EXPECT_LE(s.z, 0.0f);
      EXPECT_GT(s.z, -80.0f);
      const float radius = std::hypot(s.x, s.y);
      // The inner radius keeps stars off the line of flight; the tolerance covers rounding in the
      // square root.
      EXPECT_GE(radius, 0.5f - 1e-5f);
      EXPECT_LE(radius, 11.5f + 1e-4f);
    }
  }
}

TEST_F(HyperTest, StarsFlyWrapPastTheCameraAndKeepTheirLine) {
  build();
  // A copy, since the frame moves the stars in place.
  const auto start = state().stars;
  f.frame(0.1);  // silence: 7 units a second
  for (std::size_t i = 0; i < start.size(); ++i) {
    const float want = start[i].z + 0.7f > 3.0f ? start[i].z + 0.7f - 80.0f : start[i].z + 0.7f;
    EXPECT_NEAR(state().stars[i].z, want, 1e-4f);
  }
  // With "courbure" 0 (the default) each star stays on its own line.
  for (std::size_t i = 0; i < start.size(); ++i) {
    EXPECT_EQ(state().batch.instances[i].transform[3].x, start[i].x);
    EXPECT_EQ(state().batch.instances[i].transform[3].y, start[i].y);
  }
  // Paused: z 3 stays, 3.0001 goes 80 back.
  f.live().paused = true;
  state().stars[0].z = 3.0f;
  state().stars[1].z = 3.0001f;
  f.frame(0.05);
  EXPECT_EQ(state().stars[0].z, 3.0f);
  EXPECT_NEAR(state().stars[1].z, -76.9999f, 1e-4f);
}

TEST_F(HyperTest, StreaksStretchAndSolidsTurn) {
  project::Look look;
  look.params = {{"trainees", 2.0f}, {"taille", 1.5f}};
  build(look);
  f.frame(0.0);
  const auto& in = state().batch.instances[0];
  EXPECT_EQ(in.transform[0], glm::vec3(1.5f, 0, 0));
  EXPECT_EQ(in.transform[1], glm::vec3(0, 1.5f, 0));
  // The length is (0.49 + 0.4) x 2 = 1.78: it follows the flight speed of 7 and "trainees", while
  // "taille" widens only x and y.
  EXPECT_NEAR(in.transform[2].z, 1.0f * (0.07f * 7.0f + 0.4f) * 2.0f, 1e-5f);

  SceneFixture g;
  project::Look solid;
  solid.params = {{"forme", 7.0f}, {"taille", 1.5f}};
  const ecs::Entity t = g.spawn("hyperespace", solid);
  g.frame(0.0);
  auto& h = static_cast<web::scenes::Hyperespace&>(*g.root(t).anim);
  const auto& s = h.stars[0];
  // A solid's tilt comes from its own x and y used as angles, so each star has its own.
  const glm::mat3 want = web::rot_x(s.x) * web::rot_y(s.y);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(h.batch.instances[0].transform[c][r], 1.5f * want[c][r], 1e-5f);
}

TEST_F(HyperTest, ColoursBendAndNebula) {
  project::Look look;
  look.params = {{"courbure", 1.0f}, {"nebuleuse", 1.7f}};
  build(look);
  auto& stars = state().stars;
  stars[0].z = -80.0f;  // far: black
  stars[1].z = -40.0f;  // half-way: half bright, bent
  stars[2].z = 0.5f;    // in front: no bend
  // Keeps the hand-set depths from advancing before they are drawn.
  f.live().paused = true;
  f.frame(0.05);
  const auto& in = state().batch.instances;
  EXPECT_EQ(in[0].colour, glm::vec3(0.0f));
  EXPECT_NEAR(in[1].colour.r, 0.5f * f.palette[1].r, 1e-5f) << "silent bands: palette colour 1";
  const float t = f.root(top).time;
  // The clock is still 0, so the shift is 3.2 x sin(-1.6), about -3.2.
  EXPECT_NEAR(in[1].transform[3].x, stars[1].x + 3.2f * std::sin(0.04f * -40.0f + 0.3f * t), 1e-4f);
  EXPECT_EQ(in[2].transform[3].x, stars[2].x);
  f.bands().spec.fill(1.0f);
  f.frame(0.05);
  // Blue is compared here and red above because each is the strong channel of its palette colour.
  EXPECT_NEAR(in[1].colour.b, 0.5f * f.palette[2].b, 1e-5f) << "loud bands: palette colour 2";
  const auto& h = state();
  EXPECT_EQ(f.mat(h.backdrop)->scene_values[5].x, 1.7f);
}

}  // namespace

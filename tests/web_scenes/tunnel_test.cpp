// The tunnel: its rings, their flight, turn, bend, swell and colour, and
// the values it reads from a look that holds nonsense.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// Spawns the "tunnel" scene, steps it by small time deltas and compares the ring depths in its
// state with the vertices written to its mesh. All rings live in one mesh, each taking an equal
// run of vertices, so a ring is found by its index times the ring's vertex count. build() must run
// before the other helpers, which read the root's animation state and first mesh. Depths persist
// between frames, so several tests save them before the step they measure.
struct TunnelTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("tunnel", look);
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  web::scenes::Tunnel& tunnel() { return static_cast<web::scenes::Tunnel&>(*f.root(top).anim); }
  const gfx::Mesh& mesh() { return *f.mesh_of(f.meshes_under(top)[0]); }
  // The first shape stands for every ring; its vertex count is the stride used to index the mesh.
  std::size_t ring_vertices() { return tunnel().batch.shapes[0].positions.size(); }
  glm::vec3 centre(std::size_t i) { return box_centre(mesh(), i, ring_vertices()); }
  // The middle of the box around ring i (a hexagon's is its centre).
  static glm::vec3 box_centre(const gfx::Mesh& m, std::size_t i, std::size_t n) {
    const auto& p = *m.values<glm::vec3>(gfx::attr::kPosition);
    // The box starts from the ring's first vertex, so n must be at least 1 and ring i must lie
    // wholly inside the mesh.
    glm::vec3 lo(p[i * n]), hi(p[i * n]);
    for (std::size_t k = 0; k < n; ++k) {
      lo = glm::min(lo, p[i * n + k]);
      hi = glm::max(hi, p[i * n + k]);
    }
    return (lo + hi) * 0.5f;
  }
};

TEST_F(TunnelTest, RingCountsAndShapes) {
  struct Row {
    float forme, n;
    std::size_t rings, vertices;
  };
  // n is held to 2..90, so 0 gives 2 rings and 1e9 gives 90. A "forme" of -1 builds the same
  // vertex count as 0, and 7 the same as 3.
  const Row rows[] = {
      {2, 44, 44, 5 * 7},   {0, 10, 10, 5 * 4},       {7, 0, 2, 5 * 65},  {3, 2, 2, 5 * 65},
      {4, 3, 3, 5 * 121},   {5, 90, 90, 5 * 121},     {-1, 1e9f, 90, 5 * 4},
  };
  for (const Row& r : rows) {
    SceneFixture g;
    project::Look look;
    look.params = {{"forme", r.forme}, {"n", r.n}};
    const ecs::Entity t = g.spawn("tunnel", look);
    g.frame(0.0);
    auto& state = static_cast<web::scenes::Tunnel&>(*g.root(t).anim);
    EXPECT_EQ(state.depths.size(), r.rings) << r.forme << " " << r.n;
    EXPECT_EQ(state.batch.shapes[0].positions.size(), r.vertices) << r.forme << " " << r.n;
  }
}

TEST_F(TunnelTest, TwoRingsStandAtZeroAndHalfTheLength) {
  project::Look look;
  look.params["n"] = 0.0f;
  build(look);
  // Two rings share a length of 66, so they stand 33 apart; the zero-length build frame has not
  // moved them.
  EXPECT_EQ(tunnel().depths, (std::vector<float>{0.0f, -33.0f}));
  EXPECT_EQ(f.root(top).materials.size(), 1u);
  const web::WebMat* m = f.mat(f.root(top).materials[0]);
  EXPECT_EQ(m->mode, 1u);
  EXPECT_EQ(m->flags, web::kFlagGlow | web::kFlagFog);
}

TEST_F(TunnelTest, RingsFlyAndWrapPastTheCamera) {
  build();
  // A ring exactly at the camera stays; the next step takes it back 66.
  tunnel().depths[0] = 4.0f;
  // With speed 0 the ring stays exactly at 4, which shows that the wrap needs a depth beyond 4.
  f.live().speed = 0.0f;
  f.frame(0.05);
  EXPECT_EQ(tunnel().depths[0], 4.0f);
  f.live().speed = 1.0f;
  const float z1 = tunnel().depths[1];
  f.frame(0.05);  // silence: 3 units a second
  // 4 + 3 x 0.05 = 4.15 passes the limit, and taking off 66 leaves -61.85. The overshoot of 0.15
  // is kept, so the spacing between rings holds.
  EXPECT_FLOAT_EQ(tunnel().depths[0], 4.0f + 0.15f - 66.0f);
  EXPECT_FLOAT_EQ(tunnel().depths[1], z1 + 0.15f);
  // Bass and beat speed it up.
  f.bands().bass = 1.0f;
  f.bands().beat = 1.0f;
  const float before = tunnel().depths[1];
  f.frame(0.05);
  // Bass and beat at 1 add 10 to the base 3: 13 x 0.05 = 0.65 in this step.
  EXPECT_FLOAT_EQ(tunnel().depths[1], before + (3.0f + 10.0f) * 0.05f);  // "acceleration" 0
  // The vertices must follow the state: the ring's box is centred on its depth.
  EXPECT_NEAR(centre(1).z, tunnel().depths[1], 1e-4f);
}

TEST_F(TunnelTest, SpeedZeroStandsWhateverTheSound) {
  build();
  // A copy, so the later frames cannot change it; the comparison is exact because no drift at all
  // is allowed.
  const auto depths = tunnel().depths;
  f.live().speed = 0.0f;
  f.bands().bass = 1.6f;
  f.bands().beat = 1.0f;
  for (int i = 0; i < 5; ++i) f.frame(0.05);
  EXPECT_EQ(tunnel().depths, depths);
}

TEST_F(TunnelTest, StraightWithoutBendsAndNearRingsNeverBend) {
  project::Look look;
  look.params["virages"] = 2.0f;
  build(look);
  f.frame(0.05);
  for (std::size_t i = 0; i < tunnel().depths.size(); ++i) {
    const glm::vec3 c = centre(i);
    // Rings at depth 0 or nearer must stay on the axis even with "virages" at 2.
    if (tunnel().depths[i] >= 0.0f) {
      EXPECT_NEAR(c.x, 0.0f, 1e-4f);
      EXPECT_NEAR(c.y, 0.0f, 1e-4f);
    }
  }
  EXPECT_GT(std::fabs(centre(30).x) + std::fabs(centre(30).y), 0.01f);  // far rings do
  SceneFixture g;
  // The default look has no bends, so here all 44 rings, 35 vertices each, must be centred, far
  // ones included.
  const ecs::Entity t = g.spawn("tunnel");
  g.frame(0.0);
  g.frame(0.05);
  const gfx::Mesh& straight = *g.mesh_of(g.meshes_under(t)[0]);
  for (std::size_t i = 0; i < 44; ++i) {
    const glm::vec3 c = box_centre(straight, i, 35);
    EXPECT_NEAR(c.x, 0.0f, 1e-4f) << i;
    EXPECT_NEAR(c.y, 0.0f, 1e-4f) << i;
  }
}

TEST_F(TunnelTest, RingsSwellWithTheirBandAndShadeWithDepth) {
  build();
  // With every other band silent, ring 1 keeps its plain radius and serves as the reference.
  f.bands().spec.fill(0.0f);
  f.bands().spec[0] = 1.0f;  // rings 0 and 12 share band 0
  f.frame(0.05);
  const auto& p = *mesh().values<glm::vec3>(gfx::attr::kPosition);
  const std::size_t n = ring_vertices();
  auto radius = [&](std::size_t ring) {
    const glm::vec3 c = centre(ring);
    // Distance from the ring's centre to its first vertex, in x and y; turning the ring does not
    // change it.
    return glm::length(glm::vec2(p[ring * n] - c));
  };
  // Dividing by ring 1 cancels the base radius, leaving the swell of 1.7 at a full band.
  EXPECT_NEAR(radius(0) / radius(1), 1.7f, 1e-3f);
  EXPECT_NEAR(radius(12) / radius(1), 1.7f, 1e-3f);
  // Colour: near rings toward the second palette colour, far ones the third.
  const auto& col = *mesh().values<glm::vec4>(gfx::attr::kColour);
  const glm::vec3 far(f.palette[2]);
  // Ring 40 is deep enough to have the third palette colour outright, while ring 1 must differ
  // from it visibly.
  EXPECT_NEAR(glm::length(glm::vec3(col[40 * n]) - far), 0.0f, 1e-5f);
  EXPECT_GT(glm::length(glm::vec3(col[1 * n]) - far), 0.1f);
}

TEST_F(TunnelTest, ANonsenseLookBuildsAtTheMaximaAndKeepsItsValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  project::Look look;
  look.params = {{"n", 3e38f},         {"forme", nan},       {"epaisseur", -1e30f}, {"torsion", 1e9f},
                 {"virages", 3e38f}, {"acceleration", nan}, {"diametre", 1e9f}};
  // The same look is also stored in the project under the id the entity is spawned with, so the
  // test can see whether limiting the values alters the stored ones.
  project::SceneDef s;
  s.id = "x";
  s.look = look;
  f.project().scenes.push_back(s);
  top = f.spawn("tunnel", look, false, std::string("x"));
  f.frame(0.0);
  ASSERT_TRUE(f.built(top));
  EXPECT_EQ(tunnel().depths.size(), 90u);
  // Full beat and bass bring the sound-driven motion into play along with the NaN "acceleration".
  f.bands().beat = 1.0f;
  f.bands().bass = 1.0f;
  for (int i = 0; i < 4; ++i) f.frame(0.05);
  for (float z : tunnel().depths) EXPECT_TRUE(std::isfinite(z));
  for (const glm::vec3& v : *mesh().values<glm::vec3>(gfx::attr::kPosition))
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  // The limits apply to what is read, not to the look: 90 rings are built, yet "n" still holds
  // 3e38.
  EXPECT_EQ(f.project().scenes[0].look.params.at("n"), 3e38f);
  // NaN is unequal even to itself, so an equality check could not confirm that it was kept.
  EXPECT_TRUE(std::isnan(f.root(top).look.params.at("forme")));
}

}  // namespace

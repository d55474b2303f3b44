// "constellation": the spiral of points and its shapes, the links of wire
// looks, the breathing with the bands and the point size.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// Holds one scene, reached through top. build() must run before state() and drawn(); tests that
// need several looks make further SceneFixture objects, each with a world of its own.
struct ConstellationTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("constellation", look);
    // A frame of zero length is enough to build the scene.
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  // The cast is unchecked and holds only because top was spawned under the name "constellation".
  web::scenes::Constellation& state() { return static_cast<web::scenes::Constellation&>(*f.root(top).anim); }
  // Changes the look of the running scene; the next frame picks it up, so call frame() before
  // checking the effect.
  void look(const std::string& key, float v) { f.world().get_mut<web::WebRoot>(top)->look.params[key] = v; }
  // The mesh has four vertices per point, so point i is read at index 4 * i.
  const std::vector<glm::vec3>& drawn() {
    return *f.world().res<gfx::Assets<gfx::Mesh>>()->get(state().point_mesh)->values<glm::vec3>(gfx::attr::kPosition);
  }
};

TEST_F(ConstellationTest, PointsOnASphereATorusOrACube) {
  struct Row {
    float n;
    std::size_t points;
  };
  // The count is kept within 10 to 2000: 4 and -1 both give 10, and 1e9 gives 2000.
  for (const Row r : {Row{4, 10}, Row{900, 900}, Row{1e9f, 2000}, Row{-1, 10}}) {
    SceneFixture g;
    project::Look look;
    look.params["n"] = r.n;
    const ecs::Entity t = g.spawn("constellation", look);
    g.frame(0.0);
    auto& s = static_cast<web::scenes::Constellation&>(*g.root(t).anim);
    EXPECT_EQ(s.points.size(), r.points) << r.n;
  }
  project::Look look;
  // With 11 points the spiral runs from the top pole at index 0 to the bottom pole at index 10,
  // which puts index 5 exactly on the equator.
  look.params = {{"n", 11.0f}, {"forme", 0.0f}};
  build(look);
  EXPECT_EQ(state().points.front(), glm::vec3(0, 1, 0));
  EXPECT_NEAR(state().points.back().y, -1.0f, 1e-6f);
  EXPECT_NEAR(glm::length(glm::vec2(state().points.back().x, state().points.back().z)), 0.0f, 1e-6f);
  EXPECT_EQ(state().phases.back(), 1.0f);

  SceneFixture g;
  look.params["forme"] = 1.0f;  // torus: the equator outside, the poles inside
  const ecs::Entity t = g.spawn("constellation", look);
  g.frame(0.0);
  auto& torus = static_cast<web::scenes::Constellation&>(*g.root(t).anim);
  const glm::vec3 eq = torus.points[5], pole = torus.points[0];
  // The two radii fix the torus: 1.05 and 0.45 are 0.75 plus and minus 0.3, a ring of radius 0.75
  // with a tube of radius 0.3.
  EXPECT_NEAR(glm::length(glm::vec2(eq.x, eq.z)), 1.05f, 1e-5f);
  EXPECT_NEAR(eq.y, 0.0f, 1e-6f);
  EXPECT_NEAR(glm::length(glm::vec2(pole.x, pole.z)), 0.45f, 1e-5f);
  EXPECT_NEAR(pole.y, 0.0f, 1e-6f);

  SceneFixture c;
  look.params = {{"n", 200.0f}, {"forme", 2.0f}};
  const ecs::Entity ct = c.spawn("constellation", look);
  c.frame(0.0);
  // The largest coordinate by size is 0.62 for each point, so the points lie on the faces of a
  // cube and not inside it.
  for (const glm::vec3& p : static_cast<web::scenes::Constellation&>(*c.root(ct).anim).points)
    EXPECT_NEAR(std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))), 0.62f, 1e-5f);
}

TEST_F(ConstellationTest, LinksJoinNearPointsInWireLooksOnly) {
  project::Look look;
  look.params = {{"n", 900.0f}, {"liens", 1.0f}};
  look.wire = false;
  build(look);
  // Links are asked for, yet a look without wire must not make their mesh, material or entity.
  EXPECT_FALSE(state().link_mesh.has_value());
  EXPECT_EQ(f.root(top).materials.size(), 1u);
  EXPECT_EQ(f.meshes_under(top).size(), 1u);

  SceneFixture g;
  look.wire = true;
  const ecs::Entity t = g.spawn("constellation", look);
  g.frame(0.0);
  auto& s = static_cast<web::scenes::Constellation&>(*g.root(t).anim);
  ASSERT_TRUE(s.link_mesh.has_value());
  EXPECT_EQ(g.root(t).materials.size(), 2u);
  const gfx::Mesh* links = g.world().res<gfx::Assets<gfx::Mesh>>()->get(*s.link_mesh);
  const auto& idx = std::get<std::vector<std::uint32_t>>(links->indices);
  ASSERT_GT(idx.size(), 0u);
  // Counts the near pairs by trying all 900 x 899 / 2 = 404550 of them, as a reference that does
  // not depend on how the scene finds its links. The limit is a squared distance, about 0.148 in
  // length.
  std::size_t expected = 0;
  for (std::size_t i = 0; i < 900; ++i)
    for (std::size_t k = i + 1; k < 900; ++k) {
      const glm::vec3 d = s.points[i] - s.points[k];
      expected += glm::dot(d, d) < 0.022f;
    }
  EXPECT_EQ(idx.size(), 2 * expected);
  for (std::size_t i = 0; i < idx.size(); i += 2) {
    // With the lower index first, no point is linked to itself and no pair appears in reverse.
    EXPECT_LT(idx[i], idx[i + 1]);
    const glm::vec3 d = s.points[idx[i]] - s.points[idx[i + 1]];
    EXPECT_LT(glm::dot(d, d), 0.022f);
  }
  // The links follow the drawn points.
  g.frame(0.05);
  const auto& lp = *g.world().res<gfx::Assets<gfx::Mesh>>()->get(*s.link_mesh)->values<glm::vec3>(gfx::attr::kPosition);
  const auto& pp = *g.world().res<gfx::Assets<gfx::Mesh>>()->get(s.point_mesh)->values<glm::vec3>(gfx::attr::kPosition);
  // The link mesh has one vertex per point and the point mesh four, so vertex 17 here matches
  // vertex 68 there.
  EXPECT_EQ(lp[17], pp[4 * 17]);
}

// A link length far past the slider's joins no more pairs than the
// slider's longest; a negative one as many as its size.
TEST_F(ConstellationTest, LinksAreNoLongerThanTheSlidersLongest) {
  // Builds a fresh scene for one link length and returns its number of link indices, or 0 when it
  // has no link mesh.
  auto links_of = [](float liens) {
    project::Look look;
    look.params = {{"n", 2000.0f}, {"liens", liens}};
    SceneFixture g;
    const ecs::Entity t = g.spawn("constellation", look);
    g.frame(0.0);
    auto& s = static_cast<web::scenes::Constellation&>(*g.root(t).anim);
    const gfx::Mesh* links = s.link_mesh ? g.world().res<gfx::Assets<gfx::Mesh>>()->get(*s.link_mesh) : nullptr;
    return links ? std::get<std::vector<std::uint32_t>>(links->indices).size() : std::size_t{0};
  };
  const std::size_t longest = links_of(2.0f);
  ASSERT_GT(longest, 0u);
  // All 1999000 pairs would need 3998000 indices; the bound of 399800 is a tenth of that.
  EXPECT_LT(longest, 2000u * 1999u / 10u) << "the longest links join near points only";
  // The square of 3e38 overflows a float to infinity, a limit that every pair would pass if the
  // length were not held back first.
  EXPECT_EQ(links_of(3e38f), longest);
  EXPECT_EQ(links_of(1e9f), longest);
  EXPECT_EQ(links_of(-3e38f), longest);
  EXPECT_EQ(links_of(-1.0f), links_of(1.0f));
}

TEST_F(ConstellationTest, PointsBreatheWithTheirBandAndTheSizeFlickers) {
  project::Look look;
  look.params = {{"n", 10.0f}, {"respiration", 0.0f}, {"taille", 2.0f}, {"scintillement", 1.0f}};
  build(look);
  f.frame(0.05);
  for (std::size_t i = 0; i < 10; ++i) {  // silence: 2 (1 +- 0.08)
    const float r = glm::length(drawn()[4 * i]) / glm::length(state().points[i]);
    EXPECT_GE(r, 2.0f * 0.92f - 1e-5f);
    EXPECT_LE(r, 2.0f * 1.08f + 1e-5f);
  }
  // The last point (phase 1) reads between bands 53 and 54 (g = 53.55).
  f.bands().spec.fill(0.0f);
  // The reading at 53.55 takes 0.45 of band 53 and 0.55 of band 54. Only band 53 is set, so the
  // point reads 0.45, the s below.
  f.bands().spec[53] = 1.0f;
  f.bands().high = 0.5f;
  f.frame(0.05);
  const float t = f.root(top).time;
  const float s = 0.45f;
  const float l = 1.0f + 0.5f * std::pow(s, 1.3f) + 0.08f * std::sin(t) * std::cos(-0.7f * t);
  // Vertex 36 is the first of point 9, which sits at y = -1; the size setting of 2 doubles it.
  EXPECT_NEAR(drawn()[4 * 9].y, -2.0f * l, 1e-4f);
  const web::WebMat* m = f.mat(state().point_material);
  // Before the flicker the size is 2 x 0.08 = 0.16; the flicker can raise it by half at most, to
  // 0.24.
  EXPECT_NEAR(m->size, 2.0f * (0.05f + 0.03f) * (1.0f + std::fabs(std::sin(23.0f * t)) * 0.5f), 1e-6f);
  // Breathing moves every point together.
  this->look("respiration", 2.0f);
  // Clearing the bands drops their term, so only the wave and the breathing are left for point 0,
  // which sits at y = 1.
  f.bands().spec.fill(0.0f);
  f.frame(0.05);
  const float t2 = f.root(top).time;
  const float l0 = 1.0f + 0.08f * std::sin(t2) * std::cos(-0.7f * t2) + 2.0f * 0.12f * std::sin(0.8f * t2);
  EXPECT_NEAR(drawn()[0].y, 2.0f * l0, 1e-4f);
}

}  // namespace

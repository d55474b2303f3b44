// "relief": grid sizes, the row clock, the mirrored bands, the three
// styles, the scrolling direction and the backdrop switch.
#include <cmath>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// build() must come first, since state(), set() and mesh_revision() all go through the root or the
// state it creates.
struct ReliefTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("relief", look);
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  web::scenes::Relief& state() { return static_cast<web::scenes::Relief&>(*f.root(top).anim); }
  void set(const std::string& key, float v) { f.world().get_mut<web::WebRoot>(top)->look.params[key] = v; }
  // Rises when the mesh is handed out for writing, so an unchanged number shows that a frame left
  // the terrain alone.
  std::uint64_t mesh_revision() {
    return f.world().res<gfx::Assets<gfx::Mesh>>()->revision(state().terrain_mesh.id());
  }
};

TEST_F(ReliefTest, ResolutionPicksTheGrid) {
  struct Row {
    float res;
    std::uint32_t m, o;
  };
  // The setting is rounded and held to 0..2: -1 gives the smallest grid, 1.5 and 5 the largest.
  // The three grids hold 55 x 35 = 1925, 110 x 70 = 7700 and 165 x 105 = 17325 heights.
  for (const Row r : {Row{0.0f, 55, 35}, Row{1.0f, 110, 70}, Row{2.0f, 165, 105}, Row{5.0f, 165, 105},
                      Row{-1.0f, 55, 35}, Row{1.5f, 165, 105}}) {
    project::Look look;
    look.params["res"] = r.res;
    web_testing::BareBuild b("relief", look);
    auto& s = static_cast<web::scenes::Relief&>(*b.anim);
    EXPECT_EQ(s.m, r.m) << r.res;
    EXPECT_EQ(s.o, r.o) << r.res;
    EXPECT_EQ(s.heights.size(), std::size_t(r.m) * r.o);
    EXPECT_EQ(b.meshes.get(s.terrain_mesh)->vertex_count(), std::size_t(r.m) * r.o);
    EXPECT_EQ(b.mat(0).mode, 3u);
    EXPECT_EQ(b.mat(1).mode, 7u);
    EXPECT_EQ(b.mat(1).scene_values[5], glm::vec4(1, 0, 0, 0));
  }
}

TEST_F(ReliefTest, RowsComeFortyASecondOfScaledTime) {
  build();
  const std::uint64_t before = mesh_revision();
  f.frame(0.02);  // 0.02: no row yet, the mesh is not touched
  // A row is due each 0.025 s and the time not yet used is kept in acc. The frames below take it
  // from 0.02 to 0.03, which leaves 0.005, and then to 0.06, which leaves 0.01.
  EXPECT_NEAR(state().acc, 0.02f, 1e-6f);
  EXPECT_EQ(mesh_revision(), before);
  f.bands().spec.fill(0.8f);
  f.frame(0.01);  // 0.03: one row, 0.005 left
  EXPECT_NEAR(state().acc, 0.005f, 1e-6f);
  EXPECT_GT(mesh_revision(), before);
  const std::size_t m = state().m;
  // Row 0 is where new rows enter in the default direction, and the older ones move on by m
  // places.
  EXPECT_NE(state().heights[0], 0.0f);
  EXPECT_EQ(state().heights[m], 0.0f) << "only one row in";
  f.frame(0.055);  // 0.06: two rows from the same spectrum, 0.01 left
  EXPECT_NEAR(state().acc, 0.01f, 1e-5f);
  // Rows owed within one frame are equal, since both are made from the same spectrum and the same
  // time.
  for (std::size_t k = 0; k < m; ++k) EXPECT_EQ(state().heights[k], state().heights[m + k]) << k;
  // The mesh holds the grid's own x and y with the heights as z.
  const auto& p = *f.world().res<gfx::Assets<gfx::Mesh>>()->get(state().terrain_mesh)->values<glm::vec3>(gfx::attr::kPosition);
  for (std::size_t i = 0; i < p.size(); i += 97)
    EXPECT_EQ(p[i], glm::vec3(state().base[i].x, state().base[i].y, state().heights[i])) << i;
  // Paused: nothing scrolls.
  const std::vector<float> held = state().heights;
  f.live().paused = true;
  // 0.1 s would be four rows if the clock were running.
  f.frame(0.1);
  EXPECT_EQ(state().heights, held);
}

TEST_F(ReliefTest, SensOneSendsTheRowsAwayFromTheCamera) {
  project::Look look;
  look.params["sens"] = 1.0f;
  build(look);
  f.bands().spec.fill(0.8f);
  // One row is due, with 0.005 left over. It enters at the far end of the list, in the last m
  // heights, so the start of the list is still flat.
  f.frame(0.03);
  const std::size_t m = state().m, cells = state().heights.size();
  EXPECT_EQ(state().heights[0], 0.0f);
  EXPECT_NE(state().heights[cells - m], 0.0f) << "the new row is the one nearest the camera";
  f.bands().spec.fill(0.0f);
  // The 0.005 left over plus 0.025 makes exactly one more row, so the loud one is found one row of
  // m further in.
  f.frame(0.025);
  EXPECT_NE(state().heights[cells - 2 * m], 0.0f) << "and it moved one row away";
}

TEST(ReliefHeights, TheCentreTakesTheBassAndTheSidesBands53And54) {
  std::array<float, 64> spec{};
  const std::uint32_t m = 55;  // half 27
  auto at = [&](std::uint32_t k) { return web::scenes::relief_height(k, m, 0, spec, 0.0f, 1.0f); };
  // Heights in silence are not taken to be zero, so they are measured first and the later checks
  // compare against them.
  const float quiet_centre = at(27), quiet_side = at(0), quiet_other_side = at(54);
  spec[0] = 1.0f;
  EXPECT_GT(at(27), quiet_centre);
  EXPECT_EQ(at(0), quiet_side);
  spec[0] = 0.0f;
  spec.fill(1.0f);
  spec[0] = 0.0f;
  EXPECT_EQ(at(27), quiet_centre) << "band 0 only";
  // g = 53.55: 0.45 of band 53 and 0.55 of band 54.
  spec.fill(0.0f);
  spec[53] = 1.0f;
  // This comes to 1.69 x 0.327, about 0.553, and the plain style's 0.75 turns that into a rise of
  // about 0.414 at the edge.
  const float q53 = 0.65f * 2.6f * std::pow(0.45f, 1.4f);
  EXPECT_NEAR(at(0) - quiet_side, 0.75f * q53, 1e-5f);
  EXPECT_NEAR(at(54) - quiet_other_side, at(0) - quiet_side, 1e-5f) << "the same bands on both sides";
}

TEST(ReliefHeights, StylesAndSilentMountains) {
  std::array<float, 64> spec{};
  spec.fill(0.5f);
  const std::uint32_t m = 165;  // half 82
  // Canyon: the floor is 0.25 Q, the walls min(0.35 Q, 0.4) + 1.7.
  const float floor_h = web::scenes::relief_height(82, m, 2, spec, 0.3f, 1.0f);
  const float wall = web::scenes::relief_height(0, m, 2, spec, 0.3f, 1.0f);
  // Here Q is about 0.640, so 0.35 Q is 0.224, under the 0.4 limit, and the wall stands at about
  // 1.924.
  const float q_wall = 0.65f * 2.6f * std::pow(0.5f, 1.4f);
  EXPECT_NEAR(wall, std::fmin(0.35f * q_wall, 0.4f) + 1.7f, 1e-5f);
  EXPECT_LT(floor_h, 0.5f);
  // Mountains in silence: wherever the ripple takes Q below zero the
  // height stays a number.
  spec.fill(0.0f);
  // Every column is tried at five times, 825 heights in all, because the ripple dips in different
  // places as time goes on. A fractional power of a negative number is NaN, so negative values
  // must be caught before they reach one.
  for (std::uint32_t k = 0; k < m; ++k)
    for (const float t : {0.0f, 0.7f, 1.3f, 2.1f, 4.4f}) {
      const float h = web::scenes::relief_height(k, m, 1, spec, t, 1.0f);
      ASSERT_TRUE(std::isfinite(h)) << k << " " << t;
      EXPECT_GE(h, 0.0f);
    }
}

TEST_F(ReliefTest, FogAndBackdropSwitch) {
  build();
  struct Row {
    float fond, shown;
  };
  // The backdrop goes off from 0.5 upwards, and the last row shows that it comes back.
  for (const Row r : {Row{0.49f, 1.0f}, Row{0.5f, 0.0f}, Row{1.0f, 0.0f}, Row{0.0f, 1.0f}}) {
    set("fond", r.fond);
    set("brouillard", 1.25f);
    // The first of these frames is too short to bring a row, so the material values must be
    // written on each frame and not only when the terrain moves.
    f.frame(0.01);
    EXPECT_EQ(f.mat(state().backdrop_material)->scene_values[5].y, r.shown) << r.fond;
    EXPECT_EQ(f.mat(state().terrain_material)->scene_values[4].z, 1.25f);
  }
}

}  // namespace

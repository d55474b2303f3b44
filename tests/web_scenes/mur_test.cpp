// "mur": grids and tiles (the prism tile itself), the push by the spectrum
// and the beat ring, and the wave origin.
#include <cmath>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// Call build() before state() or look(): both go through top, which is only set there. The
// zero-length frame in build() is what gets the scene built before the ASSERT.
struct MurTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("mur", look);
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  // The cast is unchecked and holds only because build() spawns "mur".
  web::scenes::Mur& state() { return static_cast<web::scenes::Mur&>(*f.root(top).anim); }
  // Writes into the live root's look, so a change shows after the next frame without a new spawn.
  // Tests call it through this-> because their local Look has the same name.
  void look(const std::string& key, float v) { f.world().get_mut<web::WebRoot>(top)->look.params[key] = v; }
};

TEST(PolygonTile, SidesCapsAndFirstCorner) {
  struct Row {
    std::uint32_t n;
    float first_angle;
  };
  // The first corner stands at pi / n, half a step round from the x axis: 60 degrees for a
  // triangle, 30 for a hexagon. The -1 marks a row whose angle is not checked.
  for (const Row r : {Row{3, 3.14159265f / 3}, Row{6, 3.14159265f / 6}, Row{0, -1.0f}}) {
    const web::Shape s = web::scenes::polygon_tile(2.0f, r.n);
    // Zero sides is still expected to give a one-sided shape and not an empty one. Each side has
    // 10 vertices: four for the wall from index 0, three for one cap from 4 and three for the
    // other from 7. Its 12 indices make four triangles, two for the wall and one for each cap.
    const std::size_t sides = r.n == 0 ? 1 : r.n;
    ASSERT_EQ(s.positions.size(), 10 * sides);
    ASSERT_EQ(s.indices.size(), 12 * sides);
    if (r.first_angle > 0.0f) {
      EXPECT_NEAR(std::atan2(s.positions[0].y, s.positions[0].x), r.first_angle, 1e-5f) << r.n;
    }
    EXPECT_NEAR(glm::length(glm::vec2(s.positions[0])), 2.0f, 1e-5f);
    EXPECT_EQ(s.positions[0].z, -0.5f);
    EXPECT_EQ(s.positions[4], glm::vec3(0, 0, 0.5f));  // the first cap's centre
    EXPECT_EQ(s.normals[4], glm::vec3(0, 0, 1));
    EXPECT_EQ(s.normals[7], glm::vec3(0, 0, -1));
    EXPECT_NEAR(glm::length(s.normals[0]), 1.0f, 1e-6f);
  }
}

TEST_F(MurTest, GridsAndTiles) {
  struct Row {
    float grille, forme;
    std::size_t cells, vertices;
  };
  // Tile vertices follow the 10 per side of polygon_tile: 60 for six sides, 30 for three. The cell
  // counts grow as 476, 4 x 476 = 1904 and 9 x 476 = 4284, and grid values outside the range land
  // on the smallest or largest of them.
  for (const Row r : {Row{5, 3, 4284, 24}, Row{-1, 1, 476, 60}, Row{1, 2, 1904, 30}, Row{2.5f, 0, 4284, 24}}) {
    SceneFixture g;
    project::Look look;
    look.params = {{"grille", r.grille}, {"forme", r.forme}};
    const ecs::Entity t = g.spawn("mur", look);
    g.frame(0.0);
    auto& s = static_cast<web::scenes::Mur&>(*g.root(t).anim);
    EXPECT_EQ(s.cells.size(), r.cells) << r.grille;
    EXPECT_EQ(s.batch.shapes[0].positions.size(), r.vertices) << r.forme;
  }
  build();
  // The default grid is centred on the origin. With 56 x 34 = 1904 cells spaced 0.3 apart, the
  // first lies 27.5 steps left and 16.5 down, at (-8.25, -4.95).
  EXPECT_EQ(state().cells.front(), glm::vec2(-27.5f * 0.3f, -16.5f * 0.3f));
  EXPECT_EQ(f.root(top).env.sv11, glm::vec3(0, 0, 4));
}

TEST_F(MurTest, TheSpectrumPushesTilesAndTheBeatRingSweeps) {
  project::Look look;
  // Both wave terms are turned off, so the depth of a far tile comes from the spectrum alone.
  look.params = {{"grille", 0.0f}, {"profondeur", 1.0f}, {"onde", 0.0f}, {"ondulation", 0.0f}};
  build(look);
  f.bands().spec.fill(0.0f);
  f.bands().spec[56] = 1.0f;  // tiles 9 or more from the origin read 0.3 of band 56
  f.frame(0.05);
  std::size_t far = 0;
  for (std::size_t i = 0; i < state().cells.size(); ++i) {
    const float d = glm::length(state().cells[i]);
    if (d < 9.0f) continue;
    ++far;
    // Worked through, 0.3^1.4 is about 0.185, so a far tile sits at 2 x 0.185 - 0.5, or about
    // -0.129.
    EXPECT_NEAR(state().batch.instances[i].transform[3].z, 2.0f * std::pow(0.3f, 1.4f) - 0.5f, 1e-5f);
  }
  // Without this the loop could pass by finding no tile at distance 9 or more.
  EXPECT_GT(far, 0u);
  // Only the ring: exp(-0.8 d^2) x pulse x "onde" with the beat at 1.
  this->look("profondeur", 0.0f);
  this->look("onde", 2.0f);
  // Band 56 is still at 1 here, but with "profondeur" at 0 it no longer moves the tiles. The push
  // is greatest at the origin and has dropped to about 0.45 of that one unit away.
  f.bands().beat = 1.0f;
  f.frame(0.05);
  const float pulse = f.root(top).look.pulse;
  for (std::size_t i = 0; i < state().cells.size(); i += 37) {
    const float d = glm::length(state().cells[i]);
    EXPECT_NEAR(state().batch.instances[i].transform[3].z, std::exp(-0.8f * d * d) * pulse * 2.0f - 0.5f, 1e-5f);
  }
  EXPECT_EQ(f.root(top).env.sv12_gain, 6.0f);
}

TEST_F(MurTest, TheOriginMovesOncePerRisingBeat) {
  project::Look look;
  look.params["origine"] = 1.0f;
  build(look);
  f.frame(0.05);
  // Origin choice 1 is a fixed point, which also serves as a known start: x = -9 is outside the
  // range of the drawn points, so the first draw cannot match it by chance.
  EXPECT_EQ(state().origin, glm::vec2(-9, 0));
  this->look("origine", 2.0f);
  f.bands().beat = 0.9f;
  f.frame(0.05);
  const glm::vec2 drawn = state().origin;
  EXPECT_NE(drawn, glm::vec2(-9, 0));
  EXPECT_LE(std::fabs(drawn.x), 7.0f);
  EXPECT_LE(std::fabs(drawn.y), 4.0f);
  for (int i = 0; i < 5; ++i) f.frame(0.05);
  EXPECT_EQ(state().origin, drawn) << "a held beat draws the origin once";
  // The fall must leave the origin alone and only make the next rise count as a new beat.
  f.bands().beat = 0.1f;
  f.frame(0.05);
  EXPECT_EQ(state().origin, drawn);
  f.bands().beat = 0.9f;
  f.frame(0.05);
  EXPECT_NE(state().origin, drawn);
  // Choice 0 returns to the centre on the next frame, even though the beat is still high.
  this->look("origine", 0.0f);
  f.frame(0.05);
  EXPECT_EQ(state().origin, glm::vec2(0));
}

}  // namespace

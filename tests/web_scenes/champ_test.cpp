// "champ": the grid sizes, the grid's extent, the wave phase and the values
// the point field's shading mode reads.
#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

TEST(Champ, DensityPicksTheGridAndRowsSpanTheSquare) {
  struct Row {
    float densite;
    std::uint32_t side;
  };
  for (const Row r : {Row{0.0f, 140}, Row{1.0f, 240}, Row{2.0f, 340}, Row{9.0f, 340}, Row{-2.0f, 140},
                      Row{1.4f, 240}, Row{1.5f, 340}}) {
    project::Look look;
    look.params["densite"] = r.densite;
    web_testing::BareBuild b("champ", look);
    auto& c = static_cast<web::scenes::Champ&>(*b.anim);
    ASSERT_EQ(c.side, r.side) << r.densite;
    ASSERT_EQ(b.meshes.size(), 2u);  // the placeholder and the grid
    const gfx::Mesh* mesh = nullptr;
    b.meshes.each([&](gfx::AssetId, const gfx::Mesh& m) { mesh = &m; });
    const auto& p = *mesh->values<glm::vec3>(gfx::attr::kPosition);
    ASSERT_EQ(p.size(), 4u * r.side * r.side) << r.densite;
    // Point (i, j) is at index 4 (i side + j): the first row starts at -9,
    // -9, its last point is at z 9, the last row at x 9.
    EXPECT_EQ(p[0], glm::vec3(-9, 0, -9));
    EXPECT_EQ(p[4 * (r.side - 1)], glm::vec3(-9, 0, 9));
    EXPECT_EQ(p[p.size() - 1], glm::vec3(9, 0, 9));
    EXPECT_EQ(b.mat(0).scene_values[5], glm::vec4(1, 1, 0, 0)) << "before the first frame";
    EXPECT_EQ(b.mat(0).mode, 6u);
  }
}

TEST(Champ, ThePhaseGrowsWithTheMusicAndTheValuesGoRaw) {
  SceneFixture f;
  project::Look look;
  look.params = {{"ondes", 2.5f}, {"taille", 0.4f}, {"motif", -1.0f}, {"hauteur", 2.9f}};
  const ecs::Entity top = f.spawn("champ", look);
  f.frame(0.0);
  auto& c = static_cast<web::scenes::Champ&>(*f.root(top).anim);
  f.frame(1.0 / 10.0);  // silence: 0.45 a second
  EXPECT_NEAR(c.phase, 0.045f, 1e-6f);
  f.bands().bass = 1.0f;
  f.frame(1.0 / 10.0);  // + (1.6 + 0.15) x 3 x 0.1
  EXPECT_NEAR(c.phase, 0.045f + 0.525f, 1e-5f);
  const web::WebMat* m = f.mat(c.material);
  EXPECT_EQ(m->scene_values[5], glm::vec4(2.5f, 0.4f, c.phase, 0.0f));
  EXPECT_EQ(m->scene_values[4].z, -1.0f) << "the pattern choice reaches the shader as it is";
  EXPECT_EQ(m->scene_values[4].w, 2.9f);
  const float held = c.phase;
  f.live().paused = true;
  f.frame(0.1);
  EXPECT_EQ(c.phase, held);
}

}  // namespace

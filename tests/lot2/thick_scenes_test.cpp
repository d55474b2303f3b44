// "tesseract" and "couloir", drawn as thick lines.
#include <cmath>

#include <gtest/gtest.h>

#include "probe.h"
#include "web/lot2/scenes.h"

namespace {

using lot2_testing::k60fps;
using lot2_testing::Probe;
namespace lot2 = web::lot2;

using lot2_testing::with;

TEST(Tesseract, ObjectsEdgesAndDots) {
  struct Row {
    float n, form, vertices;
    std::size_t objects, quads, dots;
  };
  const Row rows[] = {{0, 0, 1, 1, 32, 16}, {4, 0, 0, 4, 4 * 32, 0}, {9, 0, 1, 4, 4 * 32, 4 * 16},
                      {2, 1, 1, 2, 2 * 8 * 48, 0}};  // the hypersphere has no dots
  for (const Row& r : rows) {
    Probe p("tesseract", with({{"n", r.n}, {"dimension", r.form}, {"sommets", r.vertices}}));
    p.step(k60fps);
    EXPECT_EQ(p.state<lot2::TesseractAnim>()->count, r.objects);
    EXPECT_EQ(p.mesh(0)->vertex_count(), 4 * r.quads) << r.n;
    EXPECT_EQ(p.mesh(1)->vertex_count(), 4 * r.dots) << r.n;
    EXPECT_EQ(p.material(0)->mode, 11u);
    EXPECT_EQ((Probe::values<glm::vec2>(*p.mesh(0), gfx::attr::kUv1))[0].x, 2.0f);  // the width as stored
  }
}

TEST(Tesseract, ScalesAndTheFixedPlane) {
  // Simple rotation at time 0 with no bass: theta 0, object j turned j
  // radians in XW. Vertex 0 (-1, -1, -1, -1) of object j lies at
  // q R (x', -1, -1) with its w' in q = 2.5 / (3 - w').
  Probe p("tesseract", with({{"n", 4}, {"plans", 0}}));
  p.step(0.0);
  const auto& pos = Probe::positions(*p.mesh(0));
  const float scales[] = {1.4f, 0.875f, 0.636364f, 0.5f};
  for (int j = 0; j < 4; ++j) {
    const float a = static_cast<float>(j);
    const float w = -std::cos(a) - std::sin(a);
    const float q = 2.5f / (3.0f - w);
    ASSERT_GE(q, 0.57f);
    ASSERT_LE(q, 1.58f);
    const glm::vec3 v0 = pos[static_cast<std::size_t>(j) * 32 * 4];  // the first edge starts at vertex 0
    EXPECT_NEAR(v0.y, -q * scales[j], 1e-4f) << j;
    EXPECT_NEAR(v0.z, -q * scales[j], 1e-4f) << j;
  }
}

TEST(Couloir, StraightFramesFadeAndShapesCycle) {
  Probe p("couloir", with({{"n", 0}}));
  ASSERT_EQ(p.state<lot2::CouloirAnim>()->depths.size(), 3u);
  Probe c("couloir", with({{"n", 10}}));
  c.pause(true);
  c.step(k60fps);
  const auto& pos = Probe::positions(*c.mesh(0));
  ASSERT_EQ(pos.size(), 10u * 4u * 4u);  // ten rectangles of four sides
  EXPECT_EQ(pos[0], glm::vec3(-2, -1.5f, 0));  // straight, in silence
  const auto& col = Probe::values<glm::vec4>(*c.mesh(0), gfx::attr::kColour);
  EXPECT_EQ(glm::vec3(col[0]), glm::vec3(c.fixture().palette[2]));  // z 0: full colour
  // "Arche", then "Toutes": the first frame records the counter, the next
  // change moves on from the arch to the triangle.
  project::SceneDef def;
  def.id = "s1";
  def.look = with({{"formes", 2}});
  web_testing::SceneFixture f;
  f.project().scenes.push_back(def);
  const ecs::Entity top = f.spawn("couloir", def.look, false, std::string("s1"));
  f.frame(0.0);
  const auto* s = dynamic_cast<const lot2::CouloirAnim*>(f.root(top).anim.get());
  EXPECT_EQ(s->shape, 1u);
  f.project().scenes[0].look.params["formes"] = 0;
  f.bands().beats = 5;
  f.frame(k60fps);
  EXPECT_EQ(s->shape, 1u);
  f.bands().beats = 6;
  f.frame(k60fps);
  EXPECT_EQ(s->shape, 2u);
  f.bands().beats = 7;
  f.frame(k60fps);
  EXPECT_EQ(s->shape, 0u);
}

TEST(Couloir, SwayGrowsWithDistanceAndTheFarEndIsBlack) {
  Probe p("couloir", with({{"n", 60}, {"virages", 1}}));
  p.step(0.0);
  const auto& pos = Probe::positions(*p.mesh(0));
  const auto& col = Probe::values<glm::vec4>(*p.mesh(0), gfx::attr::kColour);
  // The last frame stands at z -59: bend 4.72, colour nearly black.
  const std::size_t last = 59 * 4 * 4;
  EXPECT_NEAR(pos[last].z, -59.0f, 1e-4f);
  const float dx = std::sin(0.08f * -59.0f) * 4.72f;
  EXPECT_NEAR(pos[last].x, -2.0f + dx, 1e-3f);
  EXPECT_LT(col[last].r + col[last].g + col[last].b, 0.1f);
}

}  // namespace

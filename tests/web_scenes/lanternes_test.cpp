// "lanternes": the count, the climb with the bass and the restart above 10,
// drift, colour with the band, and the reflections.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// Checks "lanternes" through the lantern list and the two batches made from it, bodies and
// reflections. Each frame raises the lanterns, restarts those too high, then writes the instances,
// so a height set by hand shows up in the batch after one frame. Live speed 0 freezes both the
// climb and the clock, which lets the tests pin exact heights. The cast to Lanternes is valid only
// for the kind the helper spawns.
struct LanternesTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("lanternes", look);
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  web::scenes::Lanternes& state() { return static_cast<web::scenes::Lanternes&>(*f.root(top).anim); }
  void look(const std::string& key, float v) { f.world().get_mut<web::WebRoot>(top)->look.params[key] = v; }
  float time() { return f.root(top).time; }
};

TEST_F(LanternesTest, CountsAndPlaces) {
  struct Row {
    float n;
    std::size_t lanterns;
  };
  const Row rows[] = {{240, 240}, {0, 1}, {-1, 1}, {2.5f, 3}, {1e9f, 800},
                      {std::numeric_limits<float>::infinity(), 800}};
  for (const Row& r : rows) {
    SceneFixture g;
    project::Look look;
    look.params["n"] = r.n;
    const ecs::Entity t = g.spawn("lanternes", look);
    g.frame(0.0);
    auto& s = static_cast<web::scenes::Lanternes&>(*g.root(t).anim);
    ASSERT_EQ(s.lanterns.size(), r.lanterns) << r.n;
    // The limit applies to the lanterns built; the stored parameter keeps even an infinite value.
    EXPECT_EQ(g.root(t).look.params.at("n"), r.n);
    for (const auto& l : s.lanterns) {
      EXPECT_LE(std::hypot(l.x, l.z), 8.0f + 1e-4f);
      EXPECT_GE(l.y, 0.0f);
      EXPECT_LT(l.y, 9.0f);
      EXPECT_GE(l.rise, 0.25f);
      EXPECT_LT(l.rise, 0.6f);
      EXPECT_LT(l.band, 60u);
    }
  }
  build();
  const web::WebRoot& r = f.root(top);
  ASSERT_EQ(r.materials.size(), 2u);
  EXPECT_EQ(f.mat(r.materials[0])->beat, glm::vec4(0, 1, 8, 26));
  EXPECT_EQ(f.mat(r.materials[1])->opacity, 0.07f);
}

TEST_F(LanternesTest, ClimbWithTheBassAndRestartAboveTen) {
  project::Look look;
  look.params["n"] = 3.0f;
  build(look);
  auto& l = state().lanterns;
  l[0].y = 1.0f;
  f.frame(0.05);
  EXPECT_NEAR(l[0].y, 1.0f + l[0].rise * 0.05f, 1e-5f);
  f.bands().bass = 1.0f;
  f.frame(0.05);
  // The total is four silent steps: the first frame gave one, and full bass makes the second worth
  // three.
  EXPECT_NEAR(l[0].y, 1.0f + l[0].rise * 0.05f * 4.0f, 1e-5f);

  f.live().speed = 0.0f;  // no climb: the heights stay as set
  l[0].y = 10.0f;
  // The limit is strict: 10 stays and 10.01 restarts at 0, at a newly drawn place. Bodies are
  // drawn 0.2 above their lantern's height.
  l[1].y = 10.01f;
  const float x1 = l[1].x;
  f.frame(0.05);
  EXPECT_EQ(l[0].y, 10.0f);
  EXPECT_EQ(state().bodies.instances[0].transform[3].y, 10.2f);
  EXPECT_EQ(l[1].y, 0.0f);
  EXPECT_NE(l[1].x, x1);
  EXPECT_EQ(state().bodies.instances[1].transform[3].y, 0.2f);
}

TEST_F(LanternesTest, DriftGrowsWithHeight) {
  project::Look look;
  look.params = {{"n", 1.0f}, {"derive", 2.0f}};
  build(look);
  f.live().speed = 0.0f;
  auto& l = state().lanterns[0];
  // The greatest height that doesn't restart. With "derive" 2 it pushes the body 7 units sideways.
  l.y = 10.0f;
  f.frame(0.05);
  // The sway doesn't depend on "derive", so it is taken off to leave the drift alone. The frozen
  // clock lets the same value serve after the next frame.
  const float sway = 0.3f * std::sin(0.5f * time() + l.phase);
  EXPECT_NEAR(state().bodies.instances[0].transform[3].x - l.x - sway, 7.0f, 1e-4f);
  this->look("derive", 0.0f);
  f.frame(0.05);
  EXPECT_NEAR(state().bodies.instances[0].transform[3].x - l.x, sway, 1e-4f);
}

TEST_F(LanternesTest, ColourFollowsTheBandAndReflectionsFollowTheSwitch) {
  project::Look look;
  look.params = {{"n", 4.0f}, {"scintillement", 0.0f}, {"reflets", 0.49f}};
  build(look);
  f.live().speed = 0.0f;
  f.frame(0.05);
  // Silence shows palette colour 2 at half strength, and full bands show colour 1 at 1.7.
  // "scintillement" 0 keeps flicker out of both.
  const glm::vec3 calm = 0.5f * glm::vec3(f.palette[2]);
  for (const auto& in : state().bodies.instances)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(in.colour[c], calm[c], 1e-6f);
  EXPECT_TRUE(state().reflections.instances.empty());
  // The reflections are the second mesh in spawn order. Switched off, the entity stays and its
  // mesh is merely empty.
  const gfx::Mesh* mirror = f.mesh_of(f.meshes_under(top)[1]);
  EXPECT_EQ(mirror->vertex_count(), 0u);

  this->look("reflets", 0.5f);
  f.bands().spec.fill(1.0f);
  f.frame(0.05);
  const glm::vec3 bright = 1.7f * glm::vec3(f.palette[1]);
  ASSERT_EQ(state().reflections.instances.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& body = state().bodies.instances[i];
    const auto& mirrored = state().reflections.instances[i];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(body.colour[c], bright[c], 1e-5f);
    EXPECT_EQ(mirrored.colour, body.colour);
    EXPECT_EQ(mirrored.transform[0], body.transform[0]);
    // Mirrored in the plane y = 0: a lantern at 4 has its body at 4.2 and its reflection at -4.2.
    EXPECT_EQ(mirrored.transform[3].y, -0.2f - state().lanterns[i].y);
    EXPECT_NEAR(glm::length(body.transform[1]), 1.5f, 1e-5f);  // swollen by the band
  }
  EXPECT_EQ(f.mesh_of(f.meshes_under(top)[1])->vertex_count(), 4u * 24u);
}

}  // namespace

// "systeme": planets, ring and moons by count, elliptic orbits (sane for
// any eccentricity), trails, the belt and the orbit circles of wire looks.
#include <cmath>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// Spawns one "systeme" and reaches into its running state. Each test calls build() first with the
// look it wants, since state(), look() and trails() all go through top. The cast in state() is
// unchecked and holds because top is always this kind. look() changes the parameters of the live
// scene, so a test draws another frame before it looks at the result.
struct SystemeTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("systeme", look);
    // A frame of zero seconds builds the scene without moving its clock.
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  web::scenes::Systeme& state() { return static_cast<web::scenes::Systeme&>(*f.root(top).anim); }
  void look(const std::string& key, float v) { f.world().get_mut<web::WebRoot>(top)->look.params[key] = v; }
  const gfx::Mesh& trails() { return *f.world().res<gfx::Assets<gfx::Mesh>>()->get(state().trail_mesh); }
};

TEST_F(SystemeTest, PlanetsRingsMoonsAndMaterials) {
  struct Row {
    float n, lunes;
    bool wire;
    std::size_t planets, rings, moons, materials;
  };
  // The rows show the limits: 0 planets becomes 1 and 12 becomes 8. A ring appears in the rows
  // with six or more planets, the first moon at three, and lunes counts as on from 0.5. Wire looks
  // carry one more material.
  for (const Row r : {Row{0, 1, false, 1, 0, 0, 5}, Row{12, 1, true, 8, 1, 2, 6}, Row{8, 0, false, 8, 1, 0, 5},
                      Row{3, 1, false, 3, 0, 1, 5}, Row{2, 1, true, 2, 0, 0, 6}, Row{6, 0.5f, false, 6, 1, 2, 5}}) {
    SceneFixture g;
    project::Look look;
    look.params = {{"n", r.n}, {"lunes", r.lunes}};
    look.wire = r.wire;
    const ecs::Entity t = g.spawn("systeme", look);
    g.frame(0.0);
    auto& s = static_cast<web::scenes::Systeme&>(*g.root(t).anim);
    ASSERT_EQ(s.orbits.size(), r.planets) << r.n;
    // There is one shape more than there are planets, even in rows without a moon; moons add
    // instances to the same batch.
    EXPECT_EQ(s.planets.shapes.size(), r.planets + 1);
    EXPECT_EQ(s.planets.instances.size(), r.planets + r.moons) << r.n << " " << r.lunes;
    EXPECT_EQ(s.ring.instances.size(), r.rings) << r.n;
    EXPECT_EQ(g.root(t).materials.size(), r.materials) << r.wire;
    // Planets listen seven bands apart, so the eighth reads band 49.
    for (std::size_t i = 0; i < s.orbits.size(); ++i) EXPECT_EQ(s.orbits[i].band, 7 * i);
  }
}

TEST_F(SystemeTest, EllipticOrbitsAndTheirTrails) {
  project::Look look;
  // 0.49 is just under the 0.5 at which the trails light up further down.
  look.params = {{"n", 3.0f}, {"excentricite", 0.6f}, {"trainees", 0.49f}};
  build(look);
  f.live().speed = 0.0f;  // the planets keep their phase
  state().orbits[0].phase = 0.0f;
  state().orbits[1].phase = 3.14159265f;
  f.frame(0.05);
  // At phase 0 a planet is at its nearest, a * (1 - e) = 1.4 * 0.4 = 0.56. At phase pi, the next
  // check, it is at its farthest, 2 * 1.6 = 3.2.
  EXPECT_NEAR(glm::length(state().planets.instances[0].transform[3]), 0.4f * 1.4f, 1e-5f);
  EXPECT_NEAR(glm::length(state().planets.instances[1].transform[3]), 1.6f * 2.0f, 1e-4f);
  const auto& colours = *trails().values<glm::vec4>(gfx::attr::kColour);
  // Three planets with 80 trail points each, stored one trail after the other, so index 80 starts
  // the second planet's trail.
  ASSERT_EQ(colours.size(), 240u);
  for (const glm::vec4& c : colours) EXPECT_EQ(glm::vec3(c), glm::vec3(0)) << "unlit trails are black";
  this->look("trainees", 0.5f);
  f.frame(0.05);
  const auto& lit = *trails().values<glm::vec4>(gfx::attr::kColour);
  const glm::vec3 c0 = state().planets.instances[0].colour;
  EXPECT_EQ(glm::vec3(lit[0]), c0);
  // The trail fades in steps of 1/80: full colour at its first point, 1/80 of it at the last,
  // index 79.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(lit[79][k], c0[k] / 80.0f, 1e-6f);
  // The first trail point sits on the planet.
  const auto& p = *trails().values<glm::vec3>(gfx::attr::kPosition);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[80][k], state().planets.instances[1].transform[3][k], 1e-5f);

  // An eccentricity of 1 or beyond still gives finite orbits and trails.
  f.live().speed = 1.0f;
  // An ellipse needs the root of 1 - e * e, which is 0 for 1 and negative for 1.5 and -2, so
  // unlimited values would collapse the orbit or give NaN.
  for (const float e : {1.0f, 1.5f, -2.0f}) {
    this->look("excentricite", e);
    state().orbits[0].phase = 3.14159265f;
    f.frame(0.05);
    for (const auto& in : state().planets.instances)
      for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(in.transform[3][k])) << e;
    for (const glm::vec3& q : *trails().values<glm::vec3>(gfx::attr::kPosition))
      EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) << e;
    EXPECT_EQ(f.root(top).look.params.at("excentricite"), e) << "the stored value is kept";
  }
}

TEST_F(SystemeTest, TheBeltTurnsHiddenOrShownAndTheSystemTurns) {
  project::Look look;
  look.params = {{"ceinture", 0.4f}};
  build(look);
  for (int i = 0; i < 4; ++i) f.frame(0.05);
  const ecs::Transform& belt = f.transform(state().belt);
  // The hidden belt is scaled to nothing but still turns, so it shows up at the right angle when
  // switched on. Four frames of 0.05 turned it by 0.01, a rate of 0.05 a second.
  EXPECT_EQ(belt.scale, glm::vec3(0));
  EXPECT_NEAR(state().belt_angle, 0.01f, 1e-6f);
  // The spin is on the right, so it is applied first, about the belt's own axis, and the tilt
  // after it. The other order would make the tilted belt wobble.
  const glm::quat want = state().tilt * glm::angleAxis(0.01f, glm::vec3(0, 1, 0));
  EXPECT_NEAR(glm::dot(belt.rotation, want), 1.0f, 1e-6f);
  const glm::quat root = f.transform(f.root(top).root).rotation;
  EXPECT_NEAR(glm::angle(root), 0.03f * f.root(top).time, 1e-5f);
  this->look("ceinture", 0.5f);
  f.frame(0.05);
  EXPECT_EQ(f.transform(state().belt).scale, glm::vec3(1));
}

}  // namespace

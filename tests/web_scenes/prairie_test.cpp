// "prairie": blades and their bands, flowers, the sway and its gust, the
// lighting by the hour, and the fireflies.
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// The scene is reached through top, so build() comes before everything else. look() changes the
// live root's parameters and takes effect on the next frame.
struct PrairieTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("prairie", look);
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  web::scenes::Prairie& state() { return static_cast<web::scenes::Prairie&>(*f.root(top).anim); }
  void look(const std::string& key, float v) { f.world().get_mut<web::WebRoot>(top)->look.params[key] = v; }
  // Tells flowers from blades by the drawn width: a flower's x axis is 2.5 long. It reads the
  // instances, not the blade list, so run a frame after changing "fleurs" or the old count comes
  // back.
  std::size_t flowers() {
    std::size_t n = 0;
    for (const auto& in : state().grass_batch.instances) n += std::fabs(glm::length(in.transform[0]) - 2.5f) < 1e-4f;
    return n;
  }
};

TEST_F(PrairieTest, BladesBandsAndTheScene) {
  struct Row {
    float n;
    std::size_t blades;
  };
  // The count is rounded and held to 1..15000: 0 still gives one blade, 2.5 gives three, and
  // infinity gives the most rather than failing.
  const Row rows[] = {{6000, 6000}, {0, 1}, {2.5f, 3}, {1e9f, 15000}, {std::numeric_limits<float>::infinity(), 15000}};
  for (const Row& r : rows) {
    SceneFixture g;
    project::Look look;
    look.params["n"] = r.n;
    const ecs::Entity t = g.spawn("prairie", look);
    g.frame(0.0);
    auto& s = static_cast<web::scenes::Prairie&>(*g.root(t).anim);
    ASSERT_EQ(s.blades.size(), r.blades) << r.n;
    EXPECT_EQ(s.fireflies.size(), 300u);
    // The limit applies to what is built only; the look keeps the number it was given.
    EXPECT_EQ(g.root(t).look.params.at("n"), r.n);
  }
  build();
  // Bands grow outward: the edge of the disc on 59, the centre on the lowest.
  for (const auto& b : state().blades) {
    // Band and distance go together as r / 7 x 60, cut to a whole number and capped at 59. A blade
    // at 3.5 falls on about band 30, one at 6.99 gives 59.9 and so 59, and one at 0.1 gives 0.86
    // and so 0.
    const float r = std::hypot(b.x, b.z);
    EXPECT_LE(b.band, 59u);
    if (r > 6.99f) {
      EXPECT_EQ(b.band, 59u);
    }
    if (r < 0.1f) {
      EXPECT_EQ(b.band, 0u);
    }
    EXPECT_NEAR(static_cast<float>(b.band), r / 7.0f * 60.0f, 1.0f);
  }
  const web::WebRoot& r = f.root(top);
  ASSERT_EQ(r.materials.size(), 3u);
  EXPECT_EQ(f.mat(r.materials[0])->beat, glm::vec4(0, 1, 6, 16));
  // The blade: three-sided, its base on the ground and its tip at 1.
  const web::Shape& blade = state().grass_batch.shapes[0];
  ASSERT_EQ(blade.positions.size(), 15u);
  float low = 1e9f, high = -1e9f;
  for (const glm::vec3& p : blade.positions) {
    low = std::fmin(low, p.y);
    high = std::fmax(high, p.y);
  }
  EXPECT_EQ(low, 0.0f);
  EXPECT_EQ(high, 1.0f);
}

TEST_F(PrairieTest, FlowersLightingAndHeights) {
  project::Look look;
  look.params = {{"n", 200.0f}, {"fleurs", 0.0f}};
  build(look);
  f.frame(0.05);
  EXPECT_EQ(flowers(), 0u);
  this->look("fleurs", 1.0f);
  f.frame(0.05);
  // The share of flowers is applied to the blades already there: going from 0 to 1 turns all 200
  // without a rebuild.
  EXPECT_EQ(flowers(), 200u);
  for (const auto& in : state().grass_batch.instances) EXPECT_EQ(in.colour, glm::vec3(f.palette[2]));

  struct Hour {
    float heure;
    float ambient, key;
  };
  // Each row gives the hour, then the ambient and key levels. The light is full at 0.4, dim at 0.6
  // and 1.0, and full again at 2.0, so the range wraps round to where it began.
  const Hour hours[] = {{0.4f, 0.45f, 1.8f}, {0.6f, 0.12f, 0.35f}, {1.0f, 0.12f, 0.35f}, {2.0f, 0.45f, 1.8f}};
  for (const Hour& h : hours) {
    this->look("heure", h.heure);
    f.frame(0.05);
    EXPECT_EQ(f.root(top).env.rows[0], glm::vec3(h.ambient)) << h.heure;
    EXPECT_EQ(f.root(top).env.rows[2], glm::vec3(h.key)) << h.heure;
  }

  // Heights follow the band: (1.6 s + 0.6) x factor x "hauteur", flowers 1.3 x that.
  this->look("hauteur", 2.0f);
  // With every band at 0.5 the blade's own band does not matter: 1.6 x 0.5 + 0.6 = 1.4. All blades
  // are still flowers from the step above, hence the 1.3, and the total is 3.64 times the blade's
  // own factor.
  f.bands().spec.fill(0.5f);
  f.frame(0.05);
  const auto& b = state().blades[0];
  EXPECT_NEAR(glm::length(state().grass_batch.instances[0].transform[1]), 1.3f * 1.4f * b.height * 2.0f, 1e-4f);
}

TEST_F(PrairieTest, SwayAndOneGustPerRisingBeat) {
  project::Look look;
  look.params = {{"n", 50.0f}, {"vent", 0.0f}, {"rafale", 1.0f}};
  build(look);
  f.frame(0.05);
  // No wind, no gust: only 0.1 sin(0.9 z + 1.3 t), seen in the height axis.
  const float t = f.root(top).time;
  for (std::size_t i = 0; i < 50; ++i) {
    const auto& b = state().blades[i];
    const float bend = 0.1f * std::sin(0.9f * b.z + 1.3f * t);
    const glm::vec3 y = state().grass_batch.instances[i].transform[1];
    // Dividing by the length takes the height out and leaves the upright part of the axis. The
    // turn by phase is about the vertical and cannot change it, so only the two bends remain.
    EXPECT_NEAR(y.y / glm::length(y), std::cos(0.5f * bend) * std::cos(bend), 1e-5f) << i;
  }
  // The whole turn of a blade: Ry(phase) Rx(bend) Rz(bend / 2), Rz first.
  {
    const auto& b = state().blades[3];
    const float bend = 0.1f * std::sin(0.9f * b.z + 1.3f * t);
    const glm::mat3 r = glm::mat3(glm::rotate(glm::mat4(1.0f), b.phase, glm::vec3(0, 1, 0))) *
                        glm::mat3(glm::rotate(glm::mat4(1.0f), bend, glm::vec3(1, 0, 0))) *
                        glm::mat3(glm::rotate(glm::mat4(1.0f), 0.5f * bend, glm::vec3(0, 0, 1)));
    const auto& in = state().grass_batch.instances[3];
    // Only the y axis carries the height. The x and z axes are compared with the bare rotation, so
    // they must keep length 1.
    const float h = glm::length(in.transform[1]);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(in.transform[0][c], r[0][c], 1e-5f);
      EXPECT_NEAR(in.transform[1][c], h * r[1][c], 1e-5f);
      EXPECT_NEAR(in.transform[2][c], r[2][c], 1e-5f);
    }
  }
  f.bands().beat = 0.9f;
  f.frame(0.05);
  // The rise sets the gust to 1 and the same frame already decays it by exp(-2 x 0.05), so it
  // reads about 0.905 and never exactly 1 here.
  EXPECT_NEAR(state().gust, std::exp(-0.1f), 1e-6f);
  for (int i = 0; i < 20; ++i) f.frame(0.05);
  // That frame and the twenty after it make 21 steps, leaving about 0.122. Had the held beat
  // started it again, the value would be back near 0.905.
  EXPECT_NEAR(state().gust, std::exp(-0.1f * 21.0f), 1e-5f) << "a held beat starts one gust";
  // The beat has to drop before a rise counts again; the next one reaches only 0.7 and still
  // starts a gust.
  f.bands().beat = 0.2f;
  f.frame(0.05);
  f.bands().beat = 0.7f;
  f.frame(0.05);
  EXPECT_NEAR(state().gust, std::exp(-0.1f), 1e-6f) << "a new rise restarts it";
  f.live().paused = true;
  f.frame(0.05);
  EXPECT_NEAR(state().gust, std::exp(-0.1f), 1e-6f) << "paused: no decay";
}

TEST_F(PrairieTest, FirefliesSizeShapeAndSwitch) {
  project::Look look;
  look.params = {{"n", 10.0f}, {"lucioles_forme", 2.0f}, {"lucioles_taille", 2.0f}};
  build(look);
  f.bands().high = 0.5f;
  f.frame(0.05);
  const web::WebMat* m = f.mat(state().firefly_material);
  // The shape is stored one higher than the parameter, so 2 arrives as 3.
  EXPECT_EQ(m->scene_values[4].z, 3.0f);
  EXPECT_NEAR(m->size, 2.0f * 0.11f, 1e-6f);
  const float t = f.root(top).time;
  const auto& fly = state().fireflies[7];
  const auto& pos = *f.world().res<gfx::Assets<gfx::Mesh>>()->get(state().firefly_mesh)->values<glm::vec3>(
      gfx::attr::kPosition);
  // Each firefly drifts round its resting point by up to 0.4 in x and z and 0.2 in y, shifted by
  // its own phase.
  const glm::vec3 want = fly.rest + glm::vec3(0.4f * std::sin(0.7f * t + fly.phase), 0.2f * std::sin(1.3f * t + fly.phase),
                                              0.4f * std::cos(0.6f * t + fly.phase));
  // There are four vertices to a firefly, so this is the last one of number 7, at index 31. It
  // holds the firefly's centre with no corner offset added.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(pos[4 * 7 + 3][c], want[c], 1e-5f);
  EXPECT_EQ(f.transform(state().firefly_entity).scale, glm::vec3(1));
  // -2.5 becomes -3, and the added one makes the -2 expected below.
  this->look("lucioles_forme", -2.5f);  // rounded away from zero, no floor
  this->look("lucioles", 0.49f);
  f.frame(0.05);
  EXPECT_EQ(f.mat(state().firefly_material)->scene_values[4].z, -2.0f);
  // Under one half the switch counts as off. The fireflies are hidden by a zero scale, so their
  // entity and mesh stay in place.
  EXPECT_EQ(f.transform(state().firefly_entity).scale, glm::vec3(0));
}

}  // namespace

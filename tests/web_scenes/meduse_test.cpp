// "meduse": how many jellyfish and tentacles a look builds and where, the
// tentacle meshes, and each frame's bobbing, pulse, wave, colours and dust.
#include <cmath>
#include <limits>
#include <variant>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// Checks "meduse" from its counts to the points of its tentacles. One list of tentacles serves
// every jellyfish, and each jellyfish has its own group, phase, scale and tentacle mesh, whose
// points and colours are rewritten as the scene runs. The tests repeat the pose formulas with the
// root's own clock and compare point by point, 60 to a tentacle. The cast to Meduse and the mesh
// helpers need a built scene of this kind.
struct MeduseTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("meduse", look);
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  web::scenes::Meduse& state() { return static_cast<web::scenes::Meduse&>(*f.root(top).anim); }
  void set(const std::string& key, float v) { f.world().get_mut<web::WebRoot>(top)->look.params[key] = v; }
  // Returns a reference into the live mesh asset, so a caller comparing two frames must copy the
  // points first. They are in the jellyfish's own space, before the group's scale and bobbing.
  const std::vector<glm::vec3>& points(std::size_t j) {
    return *f.world().res<gfx::Assets<gfx::Mesh>>()->get(state().jellyfish[j].tentacle_mesh)->values<glm::vec3>(
        gfx::attr::kPosition);
  }
  const std::vector<glm::vec4>& colours(std::size_t j) {
    return *f.world().res<gfx::Assets<gfx::Mesh>>()->get(state().jellyfish[j].tentacle_mesh)->values<glm::vec4>(
        gfx::attr::kColour);
  }
};

TEST_F(MeduseTest, HowManyAndWhere) {
  struct Row {
    float n, meduses;
    std::size_t tentacles, jellyfish;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Both counts round to the nearest whole number and are then held to 1 to 60 tentacles and 1 to
  // 10 jellyfish; NaN ends up at 1.
  for (const Row r : {Row{28, 1, 28, 1}, Row{28, 0, 28, 1}, Row{6, 2, 6, 2}, Row{nan, nan, 1, 1}, Row{-3, -1, 1, 1},
                      Row{1e9f, 1e9f, 60, 10}, Row{2.5f, 3.0f, 3, 3}}) {
    project::Look look;
    look.params = {{"n", r.n}, {"meduses", r.meduses}, {"espacement", 2.0f}};
    web_testing::BareBuild b("meduse", look);
    auto& m = static_cast<web::scenes::Meduse&>(*b.anim);
    ASSERT_EQ(m.tentacles.size(), r.tentacles) << r.n;
    ASSERT_EQ(m.jellyfish.size(), r.jellyfish) << r.meduses;
    const auto& j0 = m.jellyfish[0];
    // "espacement" is 2 here and must not move the first jellyfish from the origin.
    EXPECT_EQ(glm::vec3(j0.x, j0.y, j0.z), glm::vec3(0.0f));
    EXPECT_EQ(j0.phase, 0.0f);
    EXPECT_EQ(j0.scale, 1.0f);
    if (r.jellyfish == 2) {
      // The second sits at a whole turn: (3.6 E, 1.2 E sin 1.7, -1.5 E).
      const auto& j1 = m.jellyfish[1];
      EXPECT_NEAR(j1.x, 7.2f, 1e-5f);
      EXPECT_NEAR(j1.y, 2.4f * std::sin(1.7f), 1e-5f);
      EXPECT_NEAR(j1.z, -3.0f, 1e-5f);
      EXPECT_FLOAT_EQ(j1.phase, 1.3f);
      EXPECT_FLOAT_EQ(j1.scale, 0.55f);
    }
    for (std::size_t i = 0; i < m.tentacles.size(); ++i) {
      const auto& t = m.tentacles[i];
      EXPECT_LT(t.band, 60u);
      EXPECT_GE(t.reach, 1.0f);
      EXPECT_LT(t.reach, 1.25f);
      EXPECT_GE(t.length, 2.5f);
      EXPECT_LT(t.length, 4.5f);
      // Angles are spread evenly by index and not drawn at random: 6 tentacles stand 60 degrees
      // apart.
      EXPECT_NEAR(t.angle, web::kTurn * static_cast<float>(i) / static_cast<float>(m.tentacles.size()), 1e-6f);
    }
    // Still three with ten jellyfish: materials are shared, not made for each one.
    EXPECT_EQ(b.ctx.materials.size(), 3u);
    EXPECT_EQ(b.mat(0).mode, 10u);
    EXPECT_EQ(b.mat(1).mode, 1u);
    EXPECT_EQ(b.mat(2).mode, 2u);
    EXPECT_FLOAT_EQ(b.mat(2).opacity, 0.6f);
  }
  // The first tentacle's four draws in order: reach, length, band, offset.
  web::Rng rng{web::kBuildSeed};
  // The initialisers run from left to right, so these match the builder's order. Another draw put
  // in between would shift all the later values and change what a look builds.
  const float u1 = rng.next_f32(), u2 = rng.next_f32(), u3 = rng.next_f32(), u4 = rng.next_f32();
  web_testing::BareBuild b("meduse");
  const auto& t = static_cast<web::scenes::Meduse&>(*b.anim).tentacles[0];
  EXPECT_EQ(t.reach, 1.0f + 0.25f * u1);
  EXPECT_EQ(t.length, 2.5f + 2.0f * u2);
  EXPECT_EQ(t.band, static_cast<std::uint32_t>(60.0f * u3));
  EXPECT_EQ(t.offset, 6.0f * u4);
}

TEST_F(MeduseTest, EachJellyfishIsAGroupWithItsDomeAndTentacleLines) {
  project::Look look;
  look.params = {{"n", 7.0f}, {"meduses", 3.0f}};
  build(look);
  const auto meshes = f.meshes_under(top);
  ASSERT_EQ(meshes.size(), 3u * 2u + 1u) << "dome and tentacles each, then the dust";
  const web::Shape dome = web::sphere(1.4f, 64, 32, 1.72787607f);
  for (std::size_t j = 0; j < 3; ++j) {
    const auto& jf = state().jellyfish[j];
    const ecs::Transform& g = f.transform(jf.group);
    // The size sits on the group, so the dome and the tentacles below it shrink together.
    EXPECT_EQ(g.scale, glm::vec3(jf.scale));
    EXPECT_EQ(g.rotation, glm::quat(1, 0, 0, 0));
    // Meshes come in pairs in spawn order, the dome at 2j and its tentacles at 2j + 1, which
    // leaves the dust last.
    EXPECT_EQ(f.mesh_of(meshes[2 * j])->vertex_count(), dome.positions.size());
    const gfx::Mesh* lines = f.mesh_of(meshes[2 * j + 1]);
    EXPECT_EQ(lines->topology, gfx::Topology::Lines);
    EXPECT_EQ(lines->vertex_count(), 7u * 60u);
    const auto& idx = std::get<std::vector<std::uint32_t>>(lines->indices);
    // 60 points make 59 segments of two indices each, so 118 for a tentacle and 826 for seven.
    ASSERT_EQ(idx.size(), 7u * 118u);
    for (std::size_t i = 0; i < idx.size(); i += 2) {
      EXPECT_EQ(idx[i + 1], idx[i] + 1);
      // Dividing an index by 60 gives its tentacle, so both ends of a segment must agree.
      EXPECT_EQ(idx[i] / 60, idx[i + 1] / 60) << "no line joins two tentacles";
    }
  }
  // The same address means the same material asset, not just equal values.
  EXPECT_EQ(f.mat_of(meshes[0]), f.mat_of(meshes[2])) << "one dome material for all";
}

TEST_F(MeduseTest, TentaclesHangSwayAndShade) {
  project::Look look;
  look.params = {{"n", 12.0f}, {"ondulation", 0.0f}, {"longueur", 1.5f}};
  build(look);
  f.frame(0.1);
  const auto& tentacles = state().tentacles;
  const float t = f.root(top).time;
  // The pulse runs from -1 to 1, and the contraction below turns it into a reach factor from 1
  // down to 0.85.
  const float p = std::sin(2.2f * 1.0f * t);
  const float c = 1.0f - 0.15f * std::pow(0.5f * (p + 1.0f), 2.0f);
  const auto& pts = points(0);
  const auto& cols = colours(0);
  ASSERT_EQ(pts.size(), 12u * 60u);
  for (std::size_t i = 0; i < tentacles.size(); ++i) {
    const auto& tn = tentacles[i];
    const float length = 0.7f * tn.length * 1.5f;  // silent bands
    for (std::size_t k = 0; k < 60; ++k) {
      const glm::vec3& v = pts[60 * i + k];
      // "ondulation" 0: in its own vertical plane at its angle.
      EXPECT_NEAR(v.x * std::sin(tn.angle) - v.z * std::cos(tn.angle), 0.0f, 1e-5f);
      // The points are evenly spaced from 0.1 downwards. A tentacle of length 3 measures 0.7 x 3 x
      // 1.5 = 3.15 here, so its tip is at -3.05.
      EXPECT_NEAR(v.y, 0.1f - length * static_cast<float>(k) / 59.0f, 1e-5f);
    }
    EXPECT_NEAR(std::hypot(pts[60 * i].x, pts[60 * i].z), tn.reach * c, 1e-5f) << "root at the contracted reach";
    // The fade to black ends exactly at the last point, with alpha still 1.
    EXPECT_EQ(cols[60 * i + 59], glm::vec4(0, 0, 0, 1)) << "tip black";
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(cols[60 * i][ch], 0.4f * f.palette[1][ch], 1e-6f);
  }
  // The group bobs: y + 0.6 + 0.35 sin(0.5 t).
  EXPECT_NEAR(f.transform(state().jellyfish[0].group).translation.y, 0.6f + 0.35f * std::sin(0.5f * t), 1e-6f);

  // Swaying with the wave; the mid band stirs it.
  set("ondulation", 2.0f);
  f.bands().mid = 0.5f;
  f.bands().spec.fill(0.5f);
  f.frame(0.1);
  // Read back from the root because the mid band also speeds up the clock; adding 0.1 would be
  // wrong.
  const float t2 = f.root(top).time;
  const float m = 1.0f + 1.5f * 0.5f * 1.0f;  // reactivity 1
  const float p2 = std::sin(2.2f * t2);
  const float c2 = 1.0f - 0.15f * std::pow(0.5f * (p2 + 1.0f), 2.0f);
  const auto& moved = points(0);
  for (std::size_t i = 0; i < tentacles.size(); ++i) {
    const auto& tn = tentacles[i];
    // Bands at 0.5 raise the length factor from 0.7 to 1.1.
    const float length = (0.7f + 0.8f * 0.5f) * tn.length * 1.5f;
    for (std::size_t k = 0; k < 60; ++k) {
      const float u = static_cast<float>(k) / 59.0f;
      // A tentacle narrows towards the axis, down to 65 % of its contracted reach at the tip.
      const float rho = tn.reach * c2 * (1.0f - 0.35f * u);
      // The factor u makes the sway 0 at the root and strongest towards the tip. With mid at 0.5
      // the wave is stirred by 1.75, then doubled by "ondulation".
      const float q = 0.25f * std::sin(5.0f * u - 2.5f * t2 + tn.offset) * u * m * 2.0f;
      // The sway acts along the tangent (-sin, cos), at right angles to the tentacle's own
      // direction, so it never changes the height.
      const glm::vec3 want(rho * std::cos(tn.angle) - q * std::sin(tn.angle), 0.1f - length * u,
                           rho * std::sin(tn.angle) + q * std::cos(tn.angle));
      const glm::vec3& v = moved[60 * i + k];
      EXPECT_NEAR(v.x, want.x, 1e-4f);
      EXPECT_NEAR(v.y, want.y, 1e-4f);
      EXPECT_NEAR(v.z, want.z, 1e-4f);
    }
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(colours(0)[60 * i][ch], 0.9f * f.palette[1][ch], 1e-6f);
  }
}

TEST_F(MeduseTest, DomeValuesDustAndPause) {
  project::Look look;
  look.params = {{"meduses", 2.0f}, {"transparence", 0.4f}, {"battement", 2.0f}, {"poussieres", 0.49f}};
  build(look);
  f.frame(0.1);
  const web::WebMat& bell = *f.mat(state().bell_material);
  EXPECT_FLOAT_EQ(bell.scene_values[4].z, 0.4f);
  EXPECT_FLOAT_EQ(bell.scene_values[4].w, 2.0f);
  EXPECT_EQ(f.transform(state().dust).scale, glm::vec3(0.0f)) << "0.49: hidden";
  // The dust turns 0.03 radians a second even while hidden, so it has moved on by the time it is
  // shown.
  EXPECT_NEAR(state().dust_angle, 0.003f, 1e-7f);
  set("poussieres", 0.5f);
  f.frame(0.1);
  EXPECT_EQ(f.transform(state().dust).scale, glm::vec3(1.0f)) << "0.5: shown";
  EXPECT_NEAR(glm::angle(f.transform(state().dust).rotation), 0.006f, 1e-5f);
  // The second jellyfish pulses with its own phase: its root reach differs.
  const float t = f.root(top).time;
  // The phase is added to the time before the rate is applied, so "battement" 2 doubles its effect
  // as well.
  const float p1 = std::sin(2.2f * 2.0f * (t + 1.3f));
  const float c1 = 1.0f - 0.15f * std::pow(0.5f * (p1 + 1.0f), 2.0f);
  EXPECT_NEAR(std::hypot(points(1)[0].x, points(1)[0].z), state().tentacles[0].reach * c1, 1e-5f);

  // Paused: the dust and the pose hold, the spectrum still lengthens.
  f.live().paused = true;
  const float angle = state().dust_angle;
  // A copy, because the next frame rewrites the points this reference leads to.
  const std::vector<glm::vec3> before = points(0);
  const glm::vec3 bob = f.transform(state().jellyfish[0].group).translation;
  f.bands().spec.fill(1.0f);
  f.frame(0.5);
  EXPECT_EQ(state().dust_angle, angle);
  EXPECT_EQ(f.transform(state().jellyfish[0].group).translation, bob);
  // The first point lies at the root, where the length has no effect, so it can be compared
  // exactly.
  EXPECT_EQ(points(0)[0], before[0]) << "the roots hold";
  // Full bands take the length factor from 0.7 to 1.5, which puts the tip lower although the clock
  // stands.
  EXPECT_LT(points(0)[59].y, before[59].y) << "louder: longer";
}

}  // namespace

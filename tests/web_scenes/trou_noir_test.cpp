// "trou-noir": particle counts and seeds, the five materials, the jets'
// shape, and what every frame turns, scales and writes.
#include <cmath>
#include <limits>
#include <variant>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/read.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// Builds the "trou-noir" scene in a headless-style fixture, steps it with chosen time deltas and
// reads back meshes, materials, transforms and the spin. Tests that use build() spawn the entity
// and run one zero-length frame first, because the meshes and the animation state are read only
// after that frame. Look parameters and sound bands are then changed in place, and the next frame
// call turns them into the values checked. Spin carries over from frame to frame, so the order of
// the frame calls decides the expected numbers.
const glm::vec3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

// A quaternion and its negative are the same rotation, so the absolute dot product is compared
// with 1. Both must have unit length. Near 1 the dot changes slowly: a tolerance of 1e-5 lets
// through angles up to about 0.009 rad.
void expect_quat(const glm::quat& got, const glm::quat& want, const char* what) {
  EXPECT_NEAR(std::fabs(glm::dot(got, want)), 1.0f, 1e-5f) << what;
}

struct TrouNoirTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  std::vector<ecs::Entity> meshes;  // disk, halo, horizon, ring, jets
  // The zero-length frame builds the scene without advancing the spin. The order of meshes is
  // relied on by index in the tests below.
  void build(project::Look look = {}) {
    top = f.spawn("trou-noir", look);
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
    meshes = f.meshes_under(top);
    ASSERT_EQ(meshes.size(), 5u);
  }
  // The cast is unchecked, so it holds only for a root built from "trou-noir", after build().
  web::scenes::TrouNoir& state() { return static_cast<web::scenes::TrouNoir&>(*f.root(top).anim); }
  // Writes into the live root, so the value shows at the next frame; a key that is absent is
  // added.
  void set(const std::string& key, float v) { f.world().get_mut<web::WebRoot>(top)->look.params[key] = v; }
};

TEST_F(TrouNoirTest, ParticleCountsAndSeeds) {
  struct Row {
    float n;
    std::size_t particles;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // n counts thousands and ends up between 1 and 90: 0.4, -3 and NaN give 1000, while 10.0004
  // gives 10000 and not 10001. 3e38 times 1000 is beyond a float, yet must still give 90000.
  for (const Row r : {Row{0.4f, 1000}, Row{45.0f, 45000}, Row{10.0004f, 10000}, Row{-3.0f, 1000}, Row{nan, 1000},
                      Row{1e9f, 90000}, Row{3e38f, 90000}}) {
    SceneFixture g;
    project::Look look;
    look.params = {{"n", r.n}};
    const ecs::Entity t = g.spawn("trou-noir", look);
    g.frame(0.0);
    const auto m = g.meshes_under(t);
    ASSERT_EQ(m.size(), 5u);
    const gfx::Mesh* disk = g.mesh_of(m[0]);
    const gfx::Mesh* halo = g.mesh_of(m[1]);
    EXPECT_EQ(disk->vertex_count(), 4 * r.particles) << r.n;
    EXPECT_EQ(halo->vertex_count(), 4 * r.particles) << r.n;
    // The seeds are walked for the 1000-particle rows only, 4000 colours each.
    if (r.particles != 1000) continue;
    const auto& seeds = *disk->values<glm::vec4>(gfx::attr::kColour);
    EXPECT_EQ(seeds, *halo->values<glm::vec4>(gfx::attr::kColour)) << "the same seeds for both";
    for (std::size_t i = 0; i < seeds.size(); i += 4) {
      EXPECT_EQ(seeds[i], seeds[i + 3]) << "four vertices, one seed";
      EXPECT_GE(seeds[i].x, 0.0f);
      EXPECT_LT(seeds[i].x, 1.0f);
      EXPECT_GE(seeds[i].y, 0.0f);
      EXPECT_LT(seeds[i].y, web::kTurn);
      // 2h - 1 with h in [0, 1) reaches -1 but never 1.
      EXPECT_GE(seeds[i].z, -1.0f);
      EXPECT_LT(seeds[i].z, 1.0f);
      EXPECT_EQ(seeds[i].w, 1.0f);
    }
    // Every corner sits at the origin, so the position attribute tells no particle from another;
    // the seed in the colour does.
    for (const glm::vec3& p : *disk->values<glm::vec3>(gfx::attr::kPosition)) EXPECT_EQ(p, glm::vec3(0.0f));
  }
  // The draws in order: u, angle, height.
  web::Rng rng{web::kBuildSeed};
  // Declarators in one statement are evaluated left to right, so the three draws keep their order.
  // Another draw in the builder ahead of these would shift every seed.
  const float u = rng.next_f32(), a = rng.next_f32(), h = rng.next_f32();
  SceneFixture g;
  const ecs::Entity t = g.spawn("trou-noir");
  g.frame(0.0);
  const glm::vec4 first = (*g.mesh_of(g.meshes_under(t)[0])->values<glm::vec4>(gfx::attr::kColour))[0];
  EXPECT_EQ(first, glm::vec4(u, web::kTurn * a, 2.0f * h - 1.0f, 1.0f));
}

TEST_F(TrouNoirTest, MaterialsAndShapes) {
  build();
  const web::WebRoot& r = f.root(top);
  ASSERT_EQ(r.materials.size(), 5u);
  const web::WebMat& disk = *f.mat(r.materials[0]);
  const web::WebMat& halo = *f.mat(r.materials[1]);
  const web::WebMat& horizon = *f.mat(r.materials[2]);
  const web::WebMat& ring = *f.mat(r.materials[3]);
  const web::WebMat& jets = *f.mat(r.materials[4]);
  EXPECT_EQ(disk.mode, 9u);
  EXPECT_EQ(halo.mode, 9u);
  // Disk and halo share mode 9; this value, 0 or 1, tells them apart.
  EXPECT_EQ(disk.scene_values[5].x, 0.0f);
  EXPECT_EQ(halo.scene_values[5].x, 1.0f);
  EXPECT_FLOAT_EQ(disk.opacity, 0.8f);
  EXPECT_FLOAT_EQ(halo.opacity, 0.35f);
  EXPECT_EQ(horizon.mode, 1u);
  EXPECT_EQ(glm::vec3(horizon.scene_values[3]), glm::vec3(0.0f));
  EXPECT_EQ(ring.mode, 1u);
  EXPECT_EQ(jets.mode, 1u);
  EXPECT_FLOAT_EQ(jets.opacity, 0.35f);
  EXPECT_EQ(glm::vec3(jets.scene_values[3]), glm::vec3(f.palette[2])) << "set at build only";
  // Compares addresses: mesh 3 must use the very material listed fourth in the root.
  EXPECT_EQ(f.mat_of(meshes[3]), &ring);

  // The horizon a whole sphere of radius 1, the ring a thin torus at 1.06.
  for (const glm::vec3& p : *f.mesh_of(meshes[2])->values<glm::vec3>(gfx::attr::kPosition))
    EXPECT_NEAR(glm::length(p), 1.0f, 1e-5f);
  // Jets: the upper cone apex down from y 1 to 5, the lower one from -1 to
  // -5, joined into one mesh.
  const web::Shape cone = web::cone(0.25f, 4.0f, 24);
  const gfx::Mesh* jm = f.mesh_of(meshes[4]);
  const auto& jp = *jm->values<glm::vec3>(gfx::attr::kPosition);
  // std::get throws if the mesh holds another index type, so the joined jets must keep 32-bit
  // indices.
  const auto& ji = std::get<std::vector<std::uint32_t>>(jm->indices);
  ASSERT_EQ(jp.size(), 2 * cone.positions.size());
  ASSERT_EQ(ji.size(), 2 * cone.indices.size());
  const std::size_t half = cone.positions.size();
  for (std::size_t i = 0; i < half; ++i) {
    // A half turn about X followed by a lift of 3: y becomes 3 - y and z becomes -z. The apex at y
    // 2 lands at 1 and the base at -2 lands at 5.
    EXPECT_NEAR(jp[i].y, 3.0f - cone.positions[i].y, 1e-5f);
    EXPECT_NEAR(jp[i].z, -cone.positions[i].z, 1e-6f);
    // The lower cone is only moved down by 3, so its apex goes from 2 to -1 and its base from -2
    // to -5.
    EXPECT_NEAR(jp[half + i].y, cone.positions[i].y - 3.0f, 1e-5f);
    EXPECT_GE(std::fabs(jp[i].y), 1.0f - 1e-5f);
    EXPECT_LE(std::fabs(jp[half + i].y), 5.0f + 1e-5f);
  }
  for (std::size_t k = 0; k < cone.indices.size(); ++k) {
    EXPECT_EQ(ji[k], cone.indices[k]);
    // The second cone's vertices follow the first's, so its indices are raised by half. Neither
    // cone is mirrored, so the winding needs no change.
    EXPECT_EQ(ji[cone.indices.size() + k], cone.indices[k] + half);
  }
  // The jets start hidden.
  EXPECT_EQ(f.transform(meshes[4]).scale, glm::vec3(0.0f));
}

TEST_F(TrouNoirTest, FramesTurnScaleAndWrite) {
  // A tilted axis gives the camera pitch and roll as well as yaw, so a mesh that followed the yaw
  // alone would fail.
  const glm::quat cam = glm::angleAxis(0.7f, glm::normalize(glm::vec3(0.3f, 1.0f, 0.2f)));
  build();
  // The local rotation and the world matrix are set to the same turn, so they agree whichever one
  // is read.
  f.world().get_mut<ecs::Transform>(f.live_cam)->rotation = cam;
  f.world().get_mut<ecs::GlobalTransform>(f.live_cam)->matrix = glm::mat4_cast(cam);
  set("inclinaison", 0.0f);
  set("jets", 0.49f);
  set("horizon", 1.5f);
  set("epaisseur", 2.5f);
  set("aspiration", 0.7f);
  f.bands().bass = 0.4f;
  f.frame(0.1);  // silence, beat 0: the spin runs at 0.25 rad/s
  f.frame(0.1);
  // 0.25 x (0.1 + 0.1) = 0.05; the build frame had no length and added nothing.
  EXPECT_NEAR(state().spin, 0.05f, 1e-6f);
  expect_quat(f.transform(meshes[0]).rotation, glm::angleAxis(0.12f, kZ), "inclinaison 0: Rz(0.12) only");
  expect_quat(f.transform(meshes[1]).rotation, cam, "halo faces the camera");
  expect_quat(f.transform(meshes[3]).rotation, cam, "ring faces the camera");
  EXPECT_EQ(f.transform(meshes[1]).scale, glm::vec3(1.0f));
  EXPECT_NEAR(f.transform(meshes[3]).scale.x, 1.02f * 1.5f, 1e-5f);
  EXPECT_EQ(f.transform(meshes[2]).scale, glm::vec3(1.5f));
  EXPECT_EQ(f.transform(meshes[4]).scale, glm::vec3(0.0f)) << "jets 0.49: hidden";
  // Both particle materials receive "epaisseur" in y and "aspiration" in z, while x keeps the
  // number set at build.
  for (const std::size_t i : {0u, 1u}) {
    const web::WebMat& m = *f.mat(f.root(top).materials[i]);
    EXPECT_EQ(m.scene_values[5].x, static_cast<float>(i));
    EXPECT_EQ(m.scene_values[5].y, 2.5f);
    EXPECT_EQ(m.scene_values[5].z, 0.7f);
  }

  // Shown at the angle the spin reached; a beat speeds the spin by 3 x the
  // look's pulse and brightens the ring 2.5 times at beat 1.
  set("jets", 1.0f);
  set("inclinaison", 0.9f);
  set("halo", 0.2f);
  f.bands().beat = 1.0f;
  f.frame(0.1);
  const float pulse = f.root(top).look.pulse;
  EXPECT_NEAR(state().spin, 0.05f + (3.0f * pulse + 0.25f) * 0.1f, 1e-5f);
  // The rightmost turn applies first: 0.12 about the disk's own Z, then the tilt about X.
  const glm::quat tilt = glm::angleAxis(0.9f, kX) * glm::angleAxis(0.12f, kZ);
  expect_quat(f.transform(meshes[0]).rotation, tilt, "disk tilt");
  // Read from the right: the jets lean 0.18 about X, the spin carries that lean round Y, and the
  // disk's tilt comes last.
  expect_quat(f.transform(meshes[4]).rotation, tilt * glm::angleAxis(state().spin, kY) * glm::angleAxis(0.18f, kX),
              "jets");
  // Bass is still 0.4 from the first frames, and beat is now 1.
  const glm::vec3 js = f.transform(meshes[4]).scale;
  EXPECT_NEAR(js.x, 1.24f, 1e-5f);
  EXPECT_NEAR(js.y, 1.3f, 1e-5f);
  EXPECT_NEAR(js.z, 1.24f, 1e-5f);
  EXPECT_EQ(f.transform(meshes[1]).scale, glm::vec3(0.0f)) << "halo below 0.5: hidden";
  const web::WebMat& ring = *f.mat(f.root(top).materials[3]);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(ring.scene_values[3][c], 2.5f * f.palette[2][c], 1e-5f);
  EXPECT_EQ(ring.scene_values[3].w, 1.0f);
  // Translations never change after the build.
  for (const ecs::Entity e : meshes) EXPECT_EQ(f.transform(e).translation, glm::vec3(0.0f));

  // Paused: the spin stands still.
  f.live().paused = true;
  // The spin is saved first, then compared exactly after a half-second frame.
  const float spin = state().spin;
  f.frame(0.5);
  EXPECT_EQ(state().spin, spin);
}

// The extreme values are in the look before the build, so both the build and the frames meet them.
// Three times a pulse of 3e38 overflows a float, yet the spin must stay finite, and a horizon of
// 3e38 must come out no larger than kFarthest.
TEST_F(TrouNoirTest, HugeValuesStayDrawable) {
  project::Look look;
  look.params = {{"horizon", 3e38f}, {"inclinaison", 1e9f}, {"jets", 1.0f}};
  look.pulse = 3e38f;
  build(look);
  f.bands().bass = 2.0f;
  f.bands().beat = 1.0f;
  f.frame(0.5);
  f.frame(0.5);
  EXPECT_TRUE(std::isfinite(state().spin));
  for (const ecs::Entity e : meshes) {
    const ecs::Transform& t = f.transform(e);
    for (int c = 0; c < 3; ++c) {
      EXPECT_TRUE(std::isfinite(t.scale[c]));
      EXPECT_LE(std::fabs(t.scale[c]), web::kFarthest);
    }
    // A NaN angle would make w NaN too, so this one component reveals it.
    EXPECT_TRUE(std::isfinite(t.rotation.w));
  }
}

}  // namespace

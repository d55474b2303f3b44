// "eclats": shard counts and shapes, the throw by bass and beat, spins, the
// turning core and its wire look.
#include <cmath>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// Holds one scene, reached through top. build() must run before state() and at(), since both go
// through the scene's animation object.
struct EclatsTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("eclats", look);
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  web::scenes::Eclats& state() { return static_cast<web::scenes::Eclats&>(*f.root(top).anim); }
  // Takes effect at the next frame, so each change below is followed by frame().
  void look(const std::string& key, float v) { f.world().get_mut<web::WebRoot>(top)->look.params[key] = v; }
  // The fourth column of the transform is the shard's place. A wrong index throws instead of
  // reading past the list.
  glm::vec3 at(std::size_t i) { return state().shard_batch.instances.at(i).transform[3]; }
};

TEST_F(EclatsTest, CountsShapesAndTheirPlaces) {
  struct Row {
    float n, forme;
    std::size_t shards, vertices;
  };
  // The count is kept within 1 to 600. The shape choices 3 and -1 are out of range and give the
  // same 12 vertices as choice 0.
  for (const Row r : {Row{0, 3, 1, 12}, Row{200, 0, 200, 12}, Row{10, 1, 10, 24}, Row{10, 2, 10, 60},
                      Row{1e9f, -1, 600, 12}}) {
    SceneFixture g;
    project::Look look;
    look.params = {{"n", r.n}, {"forme", r.forme}};
    const ecs::Entity t = g.spawn("eclats", look);
    g.frame(0.0);
    auto& s = static_cast<web::scenes::Eclats&>(*g.root(t).anim);
    ASSERT_EQ(s.shards.size(), r.shards) << r.n;
    EXPECT_EQ(s.shard_batch.shapes[0].positions.size(), r.vertices) << r.forme;
    for (const auto& sh : s.shards) {
      // Direction and axis must be of unit length: the place is direction times distance, so any
      // other length would alter the distance drawn.
      EXPECT_NEAR(glm::length(sh.direction), 1.0f, 1e-5f);
      EXPECT_NEAR(glm::length(sh.axis), 1.0f, 1e-5f);
      EXPECT_GE(sh.distance, 1.3f);
      EXPECT_LT(sh.distance, 3.5f);
      EXPECT_LT(sh.band, 60u);
    }
  }
}

TEST_F(EclatsTest, BassAndBeatThrowTheShardsOutward) {
  project::Look look;
  look.params = {{"n", 20.0f}};
  build(look);
  f.frame(0.05);  // silence: each shard at its build distance
  for (std::size_t i = 0; i < 20; ++i) {
    const auto& s = state().shards[i];
    const glm::vec3 want = s.direction * s.distance;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(at(i)[c], want[c], 1e-5f);
  }
  const float pulse = f.root(top).look.pulse;
  f.bands().bass = 1.0f;
  f.bands().beat = 1.0f;
  f.frame(0.05);
  // With bass and beat both at 1, the beat adds 0.25 x pulse and the bass 0.7 to the resting
  // factor of 1.
  const float e = 1.0f + (0.25f * pulse + 0.7f);
  EXPECT_NEAR(glm::length(at(0)), state().shards[0].distance * e, 1e-4f);
  // Without the beat's share the factor is 1 + 0.7 = 1.7.
  this->look("explosion_beat", 0.0f);  // only the bass throws
  f.frame(0.05);
  EXPECT_NEAR(glm::length(at(0)), state().shards[0].distance * 1.7f, 1e-4f);
  this->look("explosion", 0.0f);  // never thrown
  f.frame(0.05);
  EXPECT_NEAR(glm::length(at(0)), state().shards[0].distance, 1e-5f);
}

TEST_F(EclatsTest, SpinsTheCoreAndTheWireLook) {
  project::Look look;
  look.params = {{"n", 5.0f}, {"rotation_noyau", 1.0f}};
  look.wire = true;
  build(look);
  // Set after the build, which gives the shards their spins. With none, the shard's x axis stays
  // on x through both frames.
  state().shards[0].spin = 0.0f;
  f.frame(0.05);
  f.frame(0.05);
  const auto& still = state().shard_batch.instances[0];
  EXPECT_NEAR(still.transform[0].y, 0.0f, 1e-6f);
  EXPECT_NEAR(still.transform[0].z, 0.0f, 1e-6f);
  // Two frames of 0.05 s make 0.1 s: the core turns at 1 radian a second about y and at 0.6 about
  // x.
  EXPECT_NEAR(state().angle_y, 0.1f, 1e-6f);
  EXPECT_NEAR(state().angle_x, 0.06f, 1e-6f);
  this->look("rotation_noyau", 0.0f);
  f.frame(0.05);
  // A speed of 0 holds the angle reached; it does not turn the core back.
  EXPECT_NEAR(state().angle_y, 0.1f, 1e-6f);
  // The rightmost factor acts first, so the core turns about y and then about x. The 0.8 below is
  // its scale.
  const glm::mat3 r = web::rot_x(0.06f) * web::rot_y(0.1f);
  EXPECT_NEAR(state().core_batch.instances[0].transform[0].z, 0.8f * r[0].z, 1e-6f);
  // The core drawn as lines, the shards as solids; the light takes palette colour 2.
  EXPECT_EQ(f.mesh_of(f.meshes_under(top)[1])->topology, gfx::Topology::Lines);
  EXPECT_EQ(f.mesh_of(f.meshes_under(top)[0])->topology, gfx::Topology::Triangles);
  EXPECT_EQ(f.root(top).env.sv12, glm::vec3(f.palette[2]));
  EXPECT_EQ(f.root(top).env.rows[1], glm::vec3(3, 4, 5));
}

}  // namespace

// Building library scenes and the per-frame step every scene gets: clock,
// spin, beat pulse and shake, views, look re-sync, and the values fed to
// every material.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "transition/cross.h"
#include "web/kinds.h"
#include "web/read.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// Builds scenes through the fixture's app, or calls a builder directly, then checks the state left
// on the scene's root, meshes and materials. With the fixture, a spawned request becomes a root on
// the next frame, and that same frame also runs a first step. Bands, live state and project edits
// must therefore be set before the frame that should see them. The Step tests share one project
// scene, "s1", and spawn by its id, so a change to its look reaches the running root. The last
// test covers only the arithmetic of the output rectangle.
std::vector<glm::vec3> positions(const gfx::Mesh* m) {
  const auto* p = m ? m->values<glm::vec3>(gfx::attr::kPosition) : nullptr;
  return p ? *p : std::vector<glm::vec3>{};
}

TEST(LibraryBuild, APendingSceneBecomesARootWithItsMeshes) {
  SceneFixture f;
  const ecs::Entity top = f.spawn("tunnel");
  ASSERT_TRUE(f.world().get<web::WebPending>(top));
  f.frame(0.0);
  EXPECT_FALSE(f.world().get<web::WebPending>(top));
  ASSERT_TRUE(f.built(top));
  const web::WebRoot& r = f.root(top);
  EXPECT_EQ(r.kind, "tunnel");
  EXPECT_EQ(r.spin_axis, 2);
  // Exactly zero because the building frame also steps the scene, but by 0 s.
  EXPECT_EQ(r.time, 0.0f);
  EXPECT_EQ(r.materials.size(), 1u);
  EXPECT_EQ(f.world().get<ecs::Parent>(r.root)->entity, top);
  const auto meshes = f.meshes_under(top);
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(f.world().get<ecs::Parent>(meshes[0])->entity, r.root);
  EXPECT_TRUE(f.world().get<gfx::NoFrustumCulling>(meshes[0]));
  EXPECT_TRUE(f.world().get<gfx::CustomMaterial3d>(meshes[0]));
  // This makes 1540 vertices in one mesh: the rings are merged, not spawned as an entity each.
  EXPECT_EQ(f.mesh_of(meshes[0])->vertex_count(), 44u * 5u * 7u);  // 44 rings of 6-sided tori
}

TEST(LibraryBuild, TheSameKindAndLookBuildTheSameScene) {
  project::Look look;
  look.params["forme"] = 4.0f;
  std::vector<glm::vec3> first;
  for (int run = 0; run < 2; ++run) {
    // A fresh app for each run, so equal results can only come from the kind, the look and the
    // scripted bands. The comparison below is exact, with no tolerance.
    SceneFixture f;
    const ecs::Entity top = f.spawn("tunnel", look);
    f.frame(0.0);
    f.bands().bass = 0.7f;
    f.bands().beat = 1.0f;
    f.frame(1.0 / 60.0);
    const auto p = positions(f.mesh_of(f.meshes_under(top)[0]));
    // Without this check two runs with a missing mesh would compare empty with empty and pass.
    ASSERT_FALSE(p.empty());
    if (run == 0)
      first = p;
    else
      EXPECT_EQ(p, first);
  }
}

TEST(LibraryBuild, KindsNoTableKnowsStayPending) {
  SceneFixture f;
  for (const char* kind : {"xyz", "Tunnel", "../tunnel", "", "galaxie"}) {
    // The spawner refuses unknown kinds, so the request is placed directly to reach the build
    // system.
    const ecs::Entity top = f.spawn_request(kind);
    for (int i = 0; i < 3; ++i) f.frame(1.0 / 60.0);
    EXPECT_TRUE(f.world().get<web::WebPending>(top)) << kind;
    EXPECT_FALSE(f.built(top)) << kind;
    // A refused kind must leave nothing half-built below the top entity.
    EXPECT_FALSE(f.world().get<ecs::Children>(top)) << kind;
  }
}

TEST(LibraryBuild, UnbuiltKindsGetTheSharedNoOpAnimator) {
  // Every second-set kind whose builder is not written yet (none once all
  // are) is built as an empty scene with the shared no-op animator.
  std::vector<std::string> unbuilt;
  for (const web::SceneKind& k : web::lot2::KINDS) {
    ecs::World w;
    ecs::Commands cmd(w);
    gfx::Assets<gfx::Mesh> meshes;
    gfx::Assets<web::WebMat> mats;
    gfx::Assets<gfx::CustomMaterial> gpu;
    web::BuildCtx ctx{.commands = cmd, .meshes = meshes, .mats = mats, .gpu = gpu, .root = w.spawn(), .kind = k.id};
    // A null result marks a kind without a builder. The commands queued by the others are never
    // applied; the world is dropped with each turn of the loop.
    if (!web::lot2::build(k.id, ctx)) unbuilt.emplace_back(k.id);
  }
  SceneFixture f;
  for (const std::string& kind : unbuilt) {
    const ecs::Entity top = f.spawn(kind);
    f.frame(1.0 / 60.0);
    ASSERT_TRUE(f.built(top)) << kind;
    // Comparing addresses works because the no-op animator is one shared instance.
    EXPECT_EQ(f.root(top).anim.get(), web::no_anim().get()) << kind;
  }
  // The first set's builder matches ids exactly.
  for (const char* kind : {"Relief", "trou_noir", "averse ", "lasers"}) {
    ecs::World w;
    ecs::Commands cmd(w);
    gfx::Assets<gfx::Mesh> meshes;
    gfx::Assets<web::WebMat> mats;
    gfx::Assets<gfx::CustomMaterial> gpu;
    web::BuildCtx ctx{.commands = cmd, .meshes = meshes, .mats = mats, .gpu = gpu, .root = w.spawn()};
    // Wrong case, an underscore, a trailing space and an unknown word all fall through to the
    // no-op animator, and nothing is queued or added on the way.
    EXPECT_EQ(web::scenes::build(kind, ctx).get(), web::no_anim().get()) << kind;
    EXPECT_TRUE(ctx.materials.empty());
    EXPECT_TRUE(cmd.empty());
  }
}

TEST(ReadingRules, CountsChoicesAndBands) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    float v;
    std::uint64_t want;
  };
  // Halves round up, not to the even neighbour: 2.5 gives 3 and 0.5 gives 1. Negative and NaN
  // values give 0, and positive infinity saturates instead of overflowing the integer.
  for (const Row r : {Row{-3, 0}, Row{nan, 0}, Row{2.5f, 3}, Row{2.4999f, 2}, Row{0.5f, 1}, Row{-inf, 0},
                      Row{inf, std::numeric_limits<std::uint64_t>::max()}})
    EXPECT_EQ(web::read_count(r.v), r.want) << r.v;
  project::Look look;
  // Counts stop at the catalogue's max after the kind's floor.
  for (const float v : {3e38f, inf, 1e9f, 91.0f}) {
    look.params["n"] = v;
    EXPECT_EQ(web::count(look, "tunnel", "n", 2), 90u) << v;
  }
  look.params["n"] = nan;
  // NaN counts as 0, which the floor of 2 then raises.
  EXPECT_EQ(web::count(look, "tunnel", "n", 2), 2u);
  // A plain number that is not finite reads as its default; a divisor no
  // lower than its min; stored values stay as they are.
  look.params["torsion"] = nan;
  EXPECT_EQ(web::number(look, "tunnel", "torsion"), 0.13f);
  look.params["torsion"] = -1e30f;
  // A finite number passes through however extreme it is; only a divisor is held to its minimum.
  EXPECT_EQ(web::number(look, "tunnel", "torsion"), -1e30f);
  look.params["diametre"] = 0.0f;
  EXPECT_EQ(web::divisor(look, "tunnel", "diametre"), 0.5f);
  // The limits apply to the value returned, so the user's stored 0 survives the reading.
  EXPECT_EQ(look.params["diametre"], 0.0f);
  // Fractions are cut off, not rounded, and the result stays within 0 to 63. NaN has to be caught
  // before the conversion, since casting it to an integer is undefined in C++.
  for (const auto& [x, want] : std::vector<std::pair<float, std::size_t>>{
           {-1, 0}, {nan, 0}, {0.9f, 0}, {5.7f, 5}, {63, 63}, {64, 63}, {1e20f, 63}})
    EXPECT_EQ(web::band(x), want) << x;
}

// Spawning with the id "s1" ties the root to the project's scene, which the look tests depend on.
// Rotation 0.5 and pulse 1 give the expected numbers below their factors.
struct Step : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void SetUp() override {
    project::SceneDef s;
    s.id = "s1";
    s.look.rotation = 0.5f;
    s.look.pulse = 1.0f;
    f.project().scenes.push_back(s);
  }
  ecs::Entity scene(const std::string& kind, bool studio = false) {
    return f.spawn(kind, f.project().scenes[0].look, studio, std::string("s1"));
  }
  // A unit quaternion holds cos(a/2) in w and sin(a/2) as the length of its vector part, so twice
  // the arctangent gives the angle back. The length drops the sign, so the axis has to be checked
  // separately.
  float spin(ecs::Entity t) {
    const glm::quat q = f.transform(f.root(t).root).rotation;
    return 2.0f * std::atan2(glm::length(glm::vec3(q.x, q.y, q.z)), q.w);
  }
};

TEST_F(Step, ClockAndSpinFollowTheSoundAndTheCappedStep) {
  top = scene("tunnel");
  f.frame(0.0);
  f.bands().mid = 0.5f;
  f.bands().bass = 1.0f;
  f.frame(0.25);  // counts as 0.1 s
  const web::WebRoot& r = f.root(top);
  // The clock advances 0.1 x 1.2 = 0.12 s with mid at 0.5, and the angle below 0.05 x 1.5 = 0.075
  // with full bass. An uncapped step would give 0.3 and 0.1875.
  EXPECT_FLOAT_EQ(r.time, 0.1f * 1.0f * (1.0f + 0.4f * 0.5f));
  EXPECT_FLOAT_EQ(r.angle, 0.5f * 0.1f * (1.0f + 0.5f * 1.0f));
  EXPECT_NEAR(spin(top), r.angle, 1e-5f);
  const glm::quat q = f.transform(r.root).rotation;
  EXPECT_NEAR(q.x, 0.0f, 1e-7f);  // about Z
  EXPECT_NEAR(q.y, 0.0f, 1e-7f);
  // Every material gets the frame's values.
  const web::WebMat* m = f.mat(r.materials[0]);
  EXPECT_EQ(m->frame, glm::vec4(r.time, 1.0f, 0.5f, 0.0f));
  EXPECT_EQ(m->beat.y, 1.0f);
  EXPECT_EQ(m->beat.z, 4.0f);
  EXPECT_EQ(m->beat.w, 48.0f);
  EXPECT_EQ(m->output_a, glm::vec4(0, 0, 1, 1));
  EXPECT_FLOAT_EQ(m->output_b.x, 1.7777778f);
}

TEST_F(Step, SpinAxisZeroNeverWritesTheRotation) {
  top = scene("mur");
  f.frame(0.0);
  f.bands().bass = 1.0f;
  for (int i = 0; i < 5; ++i) f.frame(0.05);
  // Exact equality with the identity, while the angle itself still accumulates.
  EXPECT_EQ(f.transform(f.root(top).root).rotation, glm::quat(1, 0, 0, 0));
  EXPECT_GT(f.root(top).angle, 0.0f);
}

TEST_F(Step, APausedViewStandsButTheBeatStillPulsesAndShakes) {
  top = scene("tunnel");
  f.frame(0.0);
  // Moves the clock and the angle off zero first, so that holding them can be told from never
  // having started.
  f.frame(0.05);
  const float time = f.root(top).time, angle = f.root(top).angle;
  const std::uint32_t rng = f.root(top).rng.state();
  f.live().paused = true;
  f.bands().beat = 1.0f;
  f.frame(0.05);
  const web::WebRoot& r = f.root(top);
  EXPECT_EQ(r.time, time);
  EXPECT_EQ(r.angle, angle);
  // The shake draws random numbers even while paused.
  EXPECT_NE(r.rng.state(), rng);
  const ecs::Transform& t = f.transform(r.root);
  // A full beat with pulse 1 swells the root by 4 %. The shake stays within 0.03 in x and never
  // touches z.
  EXPECT_FLOAT_EQ(t.scale.x, 1.04f);
  EXPECT_NE(t.translation, glm::vec3(0.0f));
  EXPECT_LE(std::fabs(t.translation.x), 0.03f);
  EXPECT_EQ(t.translation.z, 0.0f);
  EXPECT_EQ(f.mat(r.materials[0])->beat.x, 1.0f);
}

TEST_F(Step, WithoutPulseTheRootStaysStill) {
  f.project().scenes[0].look.pulse = 0.0f;
  top = scene("tunnel");
  f.bands().beat = 1.0f;
  f.frame(0.0);
  f.frame(0.05);
  EXPECT_EQ(f.transform(f.root(top).root).translation, glm::vec3(0.0f));
  EXPECT_EQ(f.transform(f.root(top).root).scale, glm::vec3(1.0f));
}

TEST_F(Step, LiveScenesStandWhileNothingShowsTheLivePicture) {
  const ecs::Entity live = scene("tunnel");
  const ecs::Entity studio = scene("tunnel", true);
  // Both scenes are spawned before the live camera goes off. The studio scene must still run,
  // although the fixture spawns its camera inactive too.
  f.world().get_mut<gfx::Camera>(f.live_cam)->active = false;
  f.frame(0.0);
  f.frame(0.05);
  f.frame(0.05);
  EXPECT_EQ(f.root(live).time, 0.0f);
  // The generator still holds its seed, so no shake was drawn for the standing scene either.
  EXPECT_EQ(f.root(live).rng.state(), web::kRootSeed);
  EXPECT_FLOAT_EQ(f.root(studio).time, 0.1f);
}

TEST_F(Step, AnOutgoingSceneRunsWithItsOwnSpeedAndReactivity) {
  top = scene("tunnel");
  f.frame(0.0);
  // The second value replaces the live speed and the third the live reactivity: the clock gains
  // 0.05 x 2 = 0.1 s, and the material gets 0.25 instead of the live 1.
  f.world().insert(top, transition::Outgoing{1.0f, 2.0f, 0.25f});
  f.frame(0.05);
  EXPECT_FLOAT_EQ(f.root(top).time, 0.05f * 2.0f);
  EXPECT_EQ(f.mat(f.root(top).materials[0])->beat.y, 0.25f);
}

TEST_F(Step, LookChangesReachTheRunningSceneAndAGoneSceneKeepsTheLast) {
  top = scene("tunnel");
  f.frame(0.0);
  f.project().scenes[0].look.params["diametre"] = 2.0f;
  f.frame(0.05);
  EXPECT_EQ(f.root(top).look.params.at("diametre"), 2.0f);
  // The id no longer finds a scene; the root must keep its last look and not fall back to
  // defaults.
  f.project().scenes.clear();
  f.frame(0.05);
  EXPECT_EQ(f.root(top).look.params.at("diametre"), 2.0f);
}

TEST_F(Step, NonFiniteStepsAreLeftOutUntilTheValuesAreSane) {
  top = scene("tunnel");
  f.frame(0.0);
  f.frame(0.05);
  const float time = f.root(top).time;
  f.live().speed = std::numeric_limits<float>::quiet_NaN();
  f.project().scenes[0].look.rotation = std::numeric_limits<float>::infinity();
  f.frame(0.05);
  EXPECT_EQ(f.root(top).time, time);
  EXPECT_TRUE(std::isfinite(f.root(top).angle));
  // Only the speed is repaired. The rotation is still infinite, so the clock must recover
  // independently of the angle.
  f.live().speed = 1.0f;
  f.frame(0.05);
  EXPECT_GT(f.root(top).time, time);
}

TEST(StreamFraming, OutputRectangle) {
  struct Row {
    unsigned format;
    float x, y, size, aspect;
    glm::vec4 want;
  };
  // In the first row a 9:16 frame in a 16:9 output takes (9/16) / (16/9) = 0.3164 of the width,
  // and position 0.5 leaves half of the remaining 0.6836 on the left. In the last row the aspect 0
  // counts as 0.01 and the position -1 as 0.
  const Row rows[] = {
      {2, 0.5f, 0.5f, 1.0f, 16.0f / 9.0f, {0.341796875f, 0.0f, 0.31640625f, 1.0f}},
      {0, 0.5f, 0.5f, 1.0f, 1.7777778f, {0, 0, 1, 1}},
      {9, 0.0f, 1.0f, 0.05f, 1.0f, {0.0f, 0.85f, 0.15f, 0.15f}},  // past "Carré" counts as it; size at least 0.15
      {1, 2.0f, -1.0f, 1.0f, 0.0f, {0.0f, 0.0f, 1.0f, 0.01f / (1280.0f / 720.0f)}},
  };
  for (const Row& r : rows) {
    const auto [a, b] = web::output_framing(r.format, r.x, r.y, r.size, r.aspect);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], r.want[i], 1e-6f) << r.format << " " << i;
    // The aspect is handed on as given, so the last row gets its 0 back although its rectangle was
    // worked out with 0.01.
    EXPECT_EQ(b, glm::vec4(r.aspect, 0, 0, 0));
  }
}

}  // namespace

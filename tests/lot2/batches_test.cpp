// The shape-batch kinds: "polyedres", "lasers", "strobo", "cristaux",
// "egaliseur", "verre", "glitch-3d", "meteores", "petales", "boule" and
// "pixels", built by web::build and stepped by web::animate with scripted
// sound.
#include <cmath>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "probe.h"
#include "web/lot2/batches.h"

namespace {

using lot2_testing::k60fps;
using lot2_testing::Probe;
namespace lot2 = web::lot2;

using lot2_testing::with;

// The length of an instance's axis (its scale along it).
float axis_length(const web::ShapeInstance& in, int axis) { return glm::length(in.transform[axis]); }

// A beat edge in a paused frame: detected, but nothing decays or moves.
void paused_edge(Probe& p) {
  // The pause has to be on while beat_edge runs its frame, so that the envelopes it raises stay at
  // their full value. It is lifted again for the caller, but the beat itself stays up: a test that
  // wants to watch a decay sets sound.beat to 0 before it steps.
  p.pause(true);
  p.beat_edge();
  p.pause(false);
}

// --- polyedres ---------------------------------------------------------

TEST(Polyedres, OneShapeAtTheSwellOfTheBass) {
  for (const bool reversed : {false, true}) {
    Probe p("polyedres", with({{"n", 1}, {"inverse", reversed ? 1.0f : 0.0f}}));
    p.sound.bass = 0.5f;
    p.step(k60fps);
    const auto* s = p.state<lot2::PolyedresState>();
    ASSERT_TRUE(s);
    // Vertices are not shared between faces: 4 faces give 12, 20 faces give 60. With n at 1 only
    // the first solid of the order is built, so the reversed order shows the other end of the
    // list.
    ASSERT_EQ(s->batch.instances.size(), 1u);
    // A tetrahedron of radius 0.6 (4 faces) or an icosahedron of radius 0.5.
    EXPECT_EQ(p.mesh(0)->vertex_count(), reversed ? 60u : 12u);
    // The mesh holds positions with the instance transform already applied. Bass 0.5 swells by 1 +
    // 0.3 x 0.5 = 1.15, so a corner lies at 0.69 for the tetrahedron and at 0.575 for the
    // icosahedron.
    EXPECT_NEAR(glm::length(Probe::positions(*p.mesh(0))[0]), (reversed ? 0.5f : 0.6f) * 1.15f, 1e-4f);
    EXPECT_NEAR(axis_length(s->batch.instances[0], 0), 1.0f + 0.3f * 0.5f, 1e-5f);
  }
}

TEST(Polyedres, UnfoldingOnTheBeat) {
  // Five shapes, a beat edge in a paused frame: unfold is exactly 1.
  Probe p("polyedres", with({{"n", 5}, {"ecart", 2.0f}}));
  paused_edge(p);
  const auto* s = p.state<lot2::PolyedresState>();
  ASSERT_EQ(s->batch.instances.size(), 5u);
  EXPECT_FLOAT_EQ(s->unfold, 1.0f);
  // Each shape has its own share of the spread: at unfold 1 and a spread of 2 the outer reaches
  // 3.2 and the inner 1.6. The bass is silent here, so no swell is mixed in.
  EXPECT_NEAR(axis_length(s->batch.instances[4], 1), 1.0f + 1.1f * 2.0f, 1e-5f);  // the outer
  EXPECT_NEAR(axis_length(s->batch.instances[0], 1), 1.0f + 0.3f * 2.0f, 1e-5f);  // the inner
  // It decays with a time constant of 1/3 s.
  p.sound.beat = 0.0f;
  // Ten frames of 1/30 s make 1/3 s, one time constant, which leaves exp(-1), about 0.368. The
  // decay has to give the same result however the time is cut into frames.
  p.step(1.0 / 30.0, 10);
  EXPECT_NEAR(p.state<lot2::PolyedresState>()->unfold, std::exp(-1.0f), 1e-4f);

  // Without unfolding, the spread has nothing to act on.
  Probe off("polyedres", with({{"n", 5}, {"ecart", 3.0f}, {"deplier", 0}}));
  // The same beat edge as above, so the only difference is the switch: unfold stays at exactly 0
  // and the scale 1 + share x 3 x 0 stays at 1 for inner and outer shapes alike.
  paused_edge(off);
  const auto* o = off.state<lot2::PolyedresState>();
  EXPECT_EQ(o->unfold, 0.0f);
  for (const auto& in : o->batch.instances) EXPECT_NEAR(axis_length(in, 0), 1.0f, 1e-5f);
}

TEST(Polyedres, WireframesAndTranslucentSolidsOnAnyBackground) {
  // The two greys lie on either side of the 0.45 at which lines change from additive to blended:
  // added light would hardly show on a bright background. Solids blend on both.
  for (const float bg : {0.05f, 0.9f}) {
    for (const bool solid : {false, true}) {
      web_testing::SceneFixture f;
      f.palette[0] = glm::vec4(bg, bg, bg, 1.0f);
      const ecs::Entity top = f.spawn("polyedres", with({{"n", 2}, {"rendu", solid ? 1.0f : 0.0f}}));
      f.frame(0.0);
      f.frame(k60fps);
      const auto meshes = f.meshes_under(top);
      ASSERT_EQ(meshes.size(), 1u);
      const gfx::Mesh* m = f.mesh_of(meshes[0]);
      const web::WebMat* mat = f.mat_of(meshes[0]);
      ASSERT_TRUE(m && mat);
      // Tetrahedron (4 faces) and cube (12 triangles): each triangle's
      // three edges, or the triangles themselves.
      EXPECT_EQ(m->topology, solid ? gfx::Topology::Triangles : gfx::Topology::Lines);
      // 16 triangles in all: 48 indices as solids, or 96 as lines, since an edge shared by two
      // triangles is listed once for each of them.
      EXPECT_EQ(Probe::indices(*m).size(), (4u + 12u) * (solid ? 3u : 6u));
      if (solid) {
        EXPECT_EQ(mat->mode, 0u);
        EXPECT_EQ(mat->alpha_mode, gfx::AlphaMode::Blend) << bg;
        EXPECT_FLOAT_EQ(mat->opacity, 0.55f);
        EXPECT_EQ(mat->scene_values[6], glm::vec4(0.4f, 0.4f, 0.4f, 0.0f));  // its own ambient
      } else {
        EXPECT_EQ(mat->mode, 1u);
        EXPECT_EQ(mat->alpha_mode, bg > 0.45f ? gfx::AlphaMode::Blend : gfx::AlphaMode::Additive);
        EXPECT_EQ(mat->scene_values[8], glm::vec4(0.0f));  // no light
      }
    }
  }
}

// --- lasers ------------------------------------------------------------

TEST(Lasers, PatternsStepOncePerRisingBeat) {
  Probe p("lasers");
  std::vector<std::uint64_t> seen;
  for (int i = 0; i < 5; ++i) {
    // beat_edge has to produce a fresh rise each time, although the beat was left high by the
    // round before. The pattern then moves by one and wraps after the fourth: 1, 2, 3, 0, 1.
    p.beat_edge();
    p.step(k60fps, 3);  // held above the threshold: no second step
    seen.push_back(p.state<lot2::LasersAnim>()->pattern);
  }
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2, 3, 0, 1}));

  // A fixed pattern ("Tunnel") leaves the stored beat alone.
  Probe fixed("lasers", with({{"motifs", 3}}));
  fixed.beat_edge();
  // The setting is one above the pattern's index, so 3 selects pattern 2. The default setting is
  // the one that cycles.
  EXPECT_EQ(fixed.state<lot2::LasersAnim>()->pattern, 2u);
  EXPECT_EQ(fixed.state<lot2::LasersAnim>()->last_beat, 0.0f);
}

TEST(Lasers, StrobeHidesTheBeamsNotTheHaze) {
  Probe p("lasers", with({{"strobe", 1}, {"n", 14}}));
  p.step(k60fps);  // t = 1/60: 14 t = 0.23, shown
  EXPECT_EQ(p.state<lot2::LasersAnim>()->beams.instances.size(), 14u);
  // Hiding must empty the beam mesh as well as the instance list, or the last beams drawn would
  // stay on screen. The haze is a mesh of its own and keeps its 600 quads.
  p.step(k60fps, 2);  // t = 0.05: 14 t = 0.7, hidden
  EXPECT_NEAR(p.root().time, 0.05f, 1e-6f);
  EXPECT_TRUE(p.state<lot2::LasersAnim>()->beams.instances.empty());
  EXPECT_EQ(p.mesh(0)->vertex_count(), 0u);
  EXPECT_EQ(p.mesh(1)->vertex_count(), 600u * 4u);
}

TEST(Lasers, ASingleBeamAndTheBeamShape) {
  Probe p("lasers", with({{"n", 1}, {"epaisseur", 2}}));  // built at t = 0: s = 0
  const auto* s = p.state<lot2::LasersAnim>();
  ASSERT_EQ(s->beams.instances.size(), 1u);
  const web::ShapeInstance& in = s->beams.instances[0];
  const glm::vec3 d = glm::normalize(glm::vec3(std::sin(-0.8f), -0.8f, 0.6f));
  // Column 2 of the transform is the beam's direction times its length of 14, so dividing by 14
  // gives a unit vector to compare, here about (-0.58, -0.65, 0.49). Column 0 carries the
  // thickness and column 3 the starting point.
  const glm::vec3 along = in.transform[2] / 14.0f;
  EXPECT_NEAR(glm::distance(along, d), 0.0f, 1e-5f);
  EXPECT_NEAR(axis_length(in, 0), 2.0f, 1e-5f);  // (bass + 1) x epaisseur
  EXPECT_EQ(in.transform[3], glm::vec3(0.0f, 3.5f, -2.0f));
  // The beam runs from the rig (z = 0 of the unit beam) out 14 units.
  float nearest = 1e9f, farthest = 0.0f;
  // The unit beam could be correct in its transform and still be modelled around its middle.
  // Measuring the finished vertices from the rig rules that out: a centred beam would reach only 7
  // units and have nothing near the start. The 0.05 leaves room for the beam's own thickness.
  for (const glm::vec3& v : Probe::positions(*p.mesh(0))) {
    const float l = glm::distance(v, in.transform[3]);
    nearest = std::fmin(nearest, l);
    farthest = std::fmax(farthest, l);
  }
  EXPECT_LT(nearest, 0.05f);
  EXPECT_NEAR(farthest, 14.0f, 0.05f);
}

TEST(Lasers, CrossingBeamsStartOppositeToWhereTheyPoint) {
  Probe p("lasers", with({{"motifs", 2}, {"n", 4}}));
  p.step(k60fps);
  const auto& ins = p.state<lot2::LasersAnim>()->beams.instances;
  ASSERT_EQ(ins.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const float x0 = ins[i].transform[3].x;
    EXPECT_EQ(x0, i % 2 ? 3.0f : -3.0f);
    // A negative product means that the starting x and the direction's x have opposite signs: a
    // beam from -3 points toward +x and one from 3 toward -x, so that they cross in the middle.
    EXPECT_LT(x0 * ins[i].transform[2].x, 0.0f) << i;
  }
}

// --- strobo ------------------------------------------------------------

TEST(Strobo, EveryFourthBeatAndTheMix) {
  Probe p("strobo", with({{"frequence", 2}}));
  std::vector<std::size_t> flashes;
  for (int i = 0; i < 8; ++i) {
    // Pausing before every edge keeps earlier flashes from growing and leaving, so the list's size
    // counts the flashes born: one at the fourth beat and one at the eighth.
    p.pause(true);  // flashes hold still
    p.beat_edge();
    flashes.push_back(p.state<lot2::StroboAnim>()->flashes.size());
  }
  EXPECT_EQ(flashes, (std::vector<std::size_t>{0, 0, 0, 1, 1, 1, 1, 2}));

  // "Mélange": the shape follows how many flashes are alive.
  Probe mix("strobo");
  mix.pause(true);
  for (int i = 0; i < 4; ++i) mix.beat_edge();
  const auto& fl = mix.state<lot2::StroboAnim>()->flashes;
  ASSERT_EQ(fl.size(), 4u);
  // Nothing dies while paused, so flash i was born with i others alive: shapes 0, 1, 2, 0, with
  // the side alternating.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(fl[i].shape, i % 3);
    EXPECT_EQ(fl[i].side, i % 2 == 0);
  }
  EXPECT_EQ(mix.state<lot2::StroboAnim>()->batch.instances.size(), 4u);
}

TEST(Strobo, AFlashLeavesTheFrameItReachesTwelve) {
  // Find a speed whose one frame of 1/16 s takes a new flash to exactly 12.
  const float dt = 0.0625f;
  // The growth formula solved for the speed: (11.9875 / 0.05 - 1) / 0.09375, about 2546.7. A frame
  // of 1/16 s is exact in binary, which keeps rounding to the other factors.
  float v = ((12.0f - 0.2f * dt) / 0.05f - 1.0f) / (1.5f * dt);
  const auto grown = [&](float speed) { return 0.05f * (1.0f + (1.5f + 3.0f * 0.0f) * speed * dt) + 0.2f * dt; };
  // The solved speed may miss 12 by a few roundings, so it is moved one float at a time toward the
  // side that is needed. The formula in grown has to keep the animator's order of operations, as
  // the test rests on exact equality; the assertion below stops it if no speed fits.
  for (int i = 0; i < 1000 && grown(v) != 12.0f; ++i) v = std::nextafter(v, grown(v) < 12.0f ? 1e9f : 0.0f);
  ASSERT_EQ(grown(v), 12.0f);
  Probe p("strobo", with({{"vitesse", v}, {"forme", 0}}));
  p.pause(true);
  p.beat_edge();
  ASSERT_EQ(p.state<lot2::StroboAnim>()->flashes.size(), 1u);
  p.pause(false);
  p.sound.beat = 0.0f;
  p.step(dt);
  // The limit itself counts as gone: a flash of exactly 12 is removed in the frame that reaches
  // it, and the mesh is emptied in that same frame.
  EXPECT_TRUE(p.state<lot2::StroboAnim>()->flashes.empty());
  EXPECT_EQ(p.mesh(0)->vertex_count(), 0u);

  // Just below 12 it is still drawn, nearly faded.
  Probe q("strobo", with({{"vitesse", std::nextafter(v, 0.0f)}, {"forme", 0}}));
  // One float less in speed is the smallest change that can keep the flash below the limit, so the
  // two probes together pin the comparison to 12 itself.
  q.pause(true);
  q.beat_edge();
  q.pause(false);
  q.sound.beat = 0.0f;
  q.step(dt);
  ASSERT_EQ(q.state<lot2::StroboAnim>()->flashes.size(), 1u);
  EXPECT_LT(q.state<lot2::StroboAnim>()->flashes[0].size, 12.0f);
}

// Calls a built kind's animator once as a paused frame would (dt 0), with
// the beat envelope given, without the app's frame around it: for scripts
// of many thousands of beats.
void paused_animate(Probe& p, float beat) {
  ecs::World& w = p.fixture().world();
  web::WebRoot& r = w.get_mut<web::WebRoot>(p.top()).bypass_change_detection();
  const std::array<float, 64> spectrum{};
  // No frame time is given here, so it keeps its default, which a paused frame needs to be 0.
  // Speed and reactivity are 1, leaving the settings unscaled.
  const web::FrameCtx frame{.look = r.look, .kind = r.kind, .spectrum = spectrum, .palette = r.palette,
                            .time = r.time, .beat = beat, .reactivity = 1.0f, .speed = 1.0f};
  web::SceneTransforms transforms{w, 0, 1};
  web::AnimWorld world{.root = r.root,
                       .meshes = w.res_mut<gfx::Assets<gfx::Mesh>>().bypass_change_detection(),
                       .mats = w.res_mut<gfx::Assets<web::WebMat>>().bypass_change_detection(),
                       .transforms = transforms,
                       .env = r.env,
                       .rng = r.rng};
  r.anim->animate(frame, world);
}

TEST(Strobo, PausedBeatsKeepTheNewestFlashes) {
  Probe p("strobo", with({{"forme", 1}}));  // squares: a small batch for 20,000 frames
  // The beat has to go down before each rise to count as an edge, so two calls make one beat.
  // Paused flashes do not grow and so never reach the size at which they leave; the cap is what
  // bounds the list, while beat_count goes on counting all 10,000.
  for (int i = 0; i < 10000; ++i) {
    paused_animate(p, 0.0f);
    paused_animate(p, 1.0f);
  }
  p.pause(true);
  p.step(k60fps);  // and one frame of the app's own
  const auto* s = p.state<lot2::StroboAnim>();
  EXPECT_EQ(s->flashes.size(), lot2::StroboAnim::kMaxFlashes);
  EXPECT_EQ(s->beat_count, 10000u);
  EXPECT_TRUE(p.all_finite());
}

// --- cristaux ----------------------------------------------------------

TEST(Cristaux, CountsAndLayouts) {
  Probe few("cristaux", with({{"n", 1}}));
  // A request for 1 is raised to the least count of 3.
  EXPECT_EQ(few.state<lot2::CristauxAnim>()->crystals.size(), 3u);

  Probe grid("cristaux", with({{"n", 4}, {"disposition", 1}}));
  std::set<std::pair<float, float>> at;
  for (const auto& c : grid.state<lot2::CristauxAnim>()->crystals) {
    EXPECT_EQ(c.position.y, 0.0f);
    EXPECT_LT(c.band, 60u);
    at.insert({c.position.x, c.position.z});
  }
  // Four crystals form two rows of two, 3 apart and starting at -3. The set would shrink if two
  // crystals shared a place, so the comparison also shows that all four are distinct.
  EXPECT_EQ(at, (std::set<std::pair<float, float>>{{-3, -3}, {0, -3}, {-3, 0}, {0, 0}}));

  // Built twice from the same seed: the same field.
  Probe a("cristaux", with({{"disposition", 2}})), b("cristaux", with({{"disposition", 2}}));
  const auto &ca = a.state<lot2::CristauxAnim>()->crystals, &cb = b.state<lot2::CristauxAnim>()->crystals;
  ASSERT_EQ(ca.size(), 80u);
  for (std::size_t i = 0; i < ca.size(); ++i) {
    // Exact equality is intended: the same seed and the same order of draws give the same floats.
    // An added or reordered draw in the builder changes the whole field, but both probes would
    // still agree.
    EXPECT_EQ(ca[i].position, cb[i].position);
    EXPECT_EQ(ca[i].band, cb[i].band);
  }
}

TEST(Cristaux, DropsNeedCalmFirst) {
  Probe p("cristaux", with({{"n", 20}, {"seuil", 1.0f}}));
  // Bass at exactly 0.3 is not calm: a second of it gives no drop.
  p.sound.bass = 0.3f;
  // Calm grows only while the bass is strictly below 0.3; at the limit it stays at 0 however long
  // it lasts.
  p.step(k60fps, 60);
  EXPECT_EQ(p.state<lot2::CristauxAnim>()->calm, 0.0f);
  p.beat_edge();
  EXPECT_EQ(p.state<lot2::CristauxAnim>()->flash, 0.0f);
  EXPECT_TRUE(p.state<lot2::CristauxAnim>()->shards.empty());

  // Half a second of calm is not enough either.
  p.silence();
  p.step(0.1, 5);
  p.beat_edge();
  EXPECT_EQ(p.state<lot2::CristauxAnim>()->flash, 0.0f);

  // Past the threshold a strong beat drops: four shards per crystal.
  p.silence();
  // Seven steps make 0.7 s of calm by themselves, so it does not matter whether the calm before
  // the failed beat was kept. The time needed lies between the 0.5 s that failed and this.
  p.step(0.1, 7);
  p.beat_edge();
  const auto* s = p.state<lot2::CristauxAnim>();
  EXPECT_GT(s->flash, 0.99f);
  // The drop uses up the calm, so the next one has to wait for a new quiet spell. 20 crystals x 4
  // shards give 80, each with 4 vertices.
  EXPECT_EQ(s->calm, 0.0f);
  EXPECT_EQ(s->shards.size(), 80u);
  EXPECT_EQ(p.mesh(1)->vertex_count(), 80u * 4u);
}

TEST(Cristaux, CollapseRegrowAndTheLastShard) {
  Probe p("cristaux", with({{"n", 20}, {"seuil", 0.3f}}));
  p.sound.spec.fill(1.0f);
  // A full spectrum with no bass serves both needs at once: the crystals grow from their bands
  // while calm builds up for the drop.
  p.step(0.1, 20);  // grown tall, and calm (no bass)
  const float tall = p.state<lot2::CristauxAnim>()->heights[0];
  EXPECT_GT(tall, 2.0f);
  p.beat_edge();
  ASSERT_FALSE(p.state<lot2::CristauxAnim>()->shards.empty());
  // Shrinking toward 0, never drawn below 0.02, then growing back.
  float lowest = 1e9f;
  bool empty_mesh = false;
  for (int i = 0; i < 40; ++i) {
    p.sound.beat = 0.0f;
    p.step(0.1);
    const auto* s = p.state<lot2::CristauxAnim>();
    for (const auto& in : s->batch.instances) lowest = std::fmin(lowest, axis_length(in, 1));
    for (const auto& sh : s->shards) EXPECT_GT(sh.position.y, -1.0f);
    // When the last shard has gone its mesh must be rewritten as empty; skipping the update for an
    // empty list would leave that shard standing in the air. The flag makes sure this case is
    // reached within the 4 seconds.
    if (s->shards.empty()) {
      empty_mesh = true;
      EXPECT_EQ(p.mesh(1)->vertex_count(), 0u);
    }
  }
  EXPECT_GE(lowest, 0.02f);
  // Without this upper bound the floor of 0.02 would also hold for crystals that never collapsed.
  // The last check then asks for regrowth to at least half the old height.
  EXPECT_LT(lowest, 0.3f * tall);
  EXPECT_TRUE(empty_mesh);
  EXPECT_GT(p.state<lot2::CristauxAnim>()->heights[0], tall * 0.5f);
}

TEST(Cristaux, FinesseIsReadNoLowerThanItsMin) {
  for (const float fineness : {0.0f, -1.0f, 0.3f}) {
    Probe p("cristaux", with({{"finesse", fineness}}));
    p.step(k60fps);
    EXPECT_TRUE(p.all_finite());
    // The width is 1 / finesse with the divisor held to at least 0.3, so 0, -1 and 0.3 all give
    // 3.33 instead of an infinite or mirrored crystal. The limit applies when the value is read:
    // the stored setting keeps what was given.
    EXPECT_NEAR(axis_length(p.state<lot2::CristauxAnim>()->batch.instances[0], 0), 1.0f / 0.3f, 1e-4f);
    EXPECT_EQ(p.root().look.params.at("finesse"), fineness);
  }
}

// --- egaliseur ---------------------------------------------------------

TEST(Egaliseur, EighteenRowsASecondAndNoneWhilePaused) {
  Probe p("egaliseur", with({{"profondeur", 60}}));
  const auto* s = p.state<lot2::EgaliseurAnim>();
  std::size_t pushed = 0, head = s->head;
  for (int i = 0; i < 60; ++i) {
    p.step(k60fps);
    // The head moves backward round the ring, one place a row. From 0 to 59 with a depth of 60
    // this gives (0 + 60 - 59) % 60 = 1; adding the depth first keeps the unsigned difference from
    // wrapping below zero.
    const std::size_t n = (head + s->depth - s->head) % s->depth;
    EXPECT_LE(n, 1u);
    pushed += n;
    head = s->head;
  }
  EXPECT_NEAR(static_cast<double>(pushed), 18.0, 1.0);

  // Paused: no row, the flash holds, bars still follow the height.
  p.beat_edge();
  p.pause(true);
  p.sound.beat = 0.0f;
  head = s->head;
  const float flash = s->flash;
  // A flash that was already near 0 would make the equality below say nothing, so it has to be
  // well alive before the pause is tested.
  ASSERT_GT(flash, 0.5f);
  p.step(k60fps, 10);
  EXPECT_EQ(s->head, head);
  EXPECT_EQ(s->flash, flash);
}

TEST(Egaliseur, RowsTakeTheSpectrumMirroredOrNot) {
  for (const bool mirror : {false, true}) {
    Probe p("egaliseur", with({{"n", 32}, {"profondeur", 8}, {"miroir", mirror ? 1.0f : 0.0f}}));
    for (std::size_t k = 0; k < 64; ++k) p.sound.spec[k] = static_cast<float>(k) / 64.0f;
    p.step(0.1);  // 1.8 rows owed: one pushed
    const auto* s = p.state<lot2::EgaliseurAnim>();
    // The part of a row not yet due is carried over to the next frame; dropping it would make the
    // rate depend on the frame rate.
    EXPECT_NEAR(s->accumulator, 0.8f, 1e-5f);
    const float* row = s->row(0);
    if (mirror) {
      // Mirrored, the low bands meet in the middle and the high ones lie at both ends, so bars i
      // and 31 - i read the same bands. Unmirrored, bar 0 reads band 0, which is 0 in this ramp.
      EXPECT_NEAR(row[15], row[16], 1e-6f);  // the same bands, rounded apart
      EXPECT_NEAR(row[15], (1.83f / 64.0f), 0.002f);  // x of about 1.8
      EXPECT_NEAR(row[0], row[31], 1e-6f);
    } else {
      EXPECT_EQ(row[0], 0.0f);
      EXPECT_LT(row[15], row[16]);
    }
    // Rows are numbered by age from the newest, so row 1 is one that was there before the push.
    EXPECT_EQ(s->row(1)[16], 0.0f);  // the older rows still empty
    EXPECT_EQ(s->batch.instances.size(), 8u * 32u);
  }
}

TEST(Egaliseur, HugeSpeedAndDepthStayWithinTheLargestScene) {
  // Values near the largest float have to be limited before they become integers, since converting
  // a float that does not fit is undefined. Bars stop at 64 and depth at 60.
  Probe p("egaliseur", with({{"n", 3.4e38f}, {"profondeur", 3.4e38f}, {"vitesse", 3.4e38f}, {"forme", 1}}));
  p.sound.spec.fill(0.5f);
  p.step(0.1, 3);
  const auto* s = p.state<lot2::EgaliseurAnim>();
  EXPECT_EQ(s->bar_count, 64u);
  EXPECT_EQ(s->depth, 60u);
  EXPECT_EQ(s->batch.instances.size(), 64u * 60u);
  EXPECT_EQ(p.mesh(0)->vertex_count(), 64u * 60u * 120u);  // 12 segments of 10 vertices
  // Three frames are enough to fill all 60 rows, so the rows pushed in one frame are limited
  // without starving the ring. A row still at 0 would show too tight a limit.
  for (std::size_t k = 0; k < 60; ++k) EXPECT_EQ(s->row(k)[10], 0.5f) << k;
  EXPECT_TRUE(p.all_finite());
}

TEST(Egaliseur, PointsFloatAtTheirHeightUnstretched) {
  Probe p("egaliseur", with({{"forme", 2}, {"n", 16}, {"hauteur", 2}}));
  p.sound.spec.fill(0.25f);
  p.step(0.1);
  const auto* s = p.state<lot2::EgaliseurAnim>();
  // Instances run bar by bar within a row, newest row first, so with 16 bars index 3 is the fourth
  // bar of row 0.
  const web::ShapeInstance& in = s->batch.instances[3];  // row 0
  EXPECT_FLOAT_EQ(axis_length(in, 0), axis_length(in, 1));
  // 3 x 0.25 x 1 x 2 = 1.5 for the height, then 0.03 of lift and 1 down to the floor: y is 0.53.
  // The level moves the point and leaves its scale alone.
  EXPECT_NEAR(in.transform[3].y, 3.0f * 0.25f * 1.0f * 2.0f + 0.03f - 1.0f, 1e-5f);
  EXPECT_NEAR(in.transform[3].z, 2.0f, 1e-6f);
}

// --- verre -------------------------------------------------------------

TEST(Verre, TransparencyAndReflectionsReachTheMaterial) {
  for (const auto& [clear, opacity] : {std::pair{0.0f, 1.0f}, std::pair{0.9f, 0.1f}}) {
    Probe p("verre", with({{"transparence", clear}, {"reflets", 0.3f}}));
    p.step(k60fps);
    const web::WebMat* m = p.material(0);
    ASSERT_TRUE(m);
    // Opacity is 1 minus the transparency. The material stays blended even at opacity 1, so moving
    // the setting does not change the kind of pass.
    EXPECT_NEAR(m->opacity, opacity, 1e-6f);
    EXPECT_FLOAT_EQ(m->scene_values[4].y, 0.3f);
    EXPECT_EQ(m->alpha_mode, gfx::AlphaMode::Blend);
  }
}

TEST(Verre, SilentPiecesAndTheSameFieldEveryBuild) {
  Probe p("verre", with({{"n", 20}, {"forme", 2}}));
  p.step(k60fps);
  const auto* s = p.state<lot2::VerreAnim>();
  ASSERT_EQ(s->pieces.size(), 20u);
  const glm::vec3 a(p.fixture().palette[1]);
  for (const auto& in : s->batch.instances) {
    EXPECT_NEAR(axis_length(in, 0), 0.8f, 1e-5f);
    EXPECT_NEAR(glm::distance(in.colour, 0.6f * a), 0.0f, 1e-6f);
  }
  // The diamond: crown of 8 sides on an upturned pavilion, from y 0.5 down to -1.
  float top = -9, bottom = 9;
  // The shape's own positions are read here, before any instance scales or turns them, so the
  // heights are those of the model.
  for (const auto& v : s->batch.shapes[0].positions) {
    top = std::fmax(top, v.y);
    bottom = std::fmin(bottom, v.y);
  }
  EXPECT_FLOAT_EQ(top, 0.5f);
  EXPECT_FLOAT_EQ(bottom, -1.0f);
  Probe q("verre", with({{"n", 20}, {"forme", 2}}));
  const auto* t = q.state<lot2::VerreAnim>();
  for (std::size_t i = 0; i < 20; ++i) {
    // p has been stepped and q only built, so equal places show two things: the seed gives the
    // same field, and stepping does not move the pieces' stored positions. The axes have to be of
    // unit length to serve as rotation axes.
    EXPECT_EQ(s->pieces[i].position, t->pieces[i].position);
    EXPECT_NEAR(glm::length(s->pieces[i].axis), 1.0f, 1e-5f);
  }
}

// --- glitch-3d ---------------------------------------------------------

TEST(Glitch3d, FrequencyPicksTheSlices) {
  // The two ends of the setting have to be exact: at 0 no slice may ever be drawn and at 1 none
  // may be missed, whatever the random numbers are.
  Probe never("glitch-3d", with({{"frequence", 0}}));
  for (int i = 0; i < 20; ++i) never.beat_edge();
  for (const float o : never.state<lot2::Glitch3dAnim>()->slices) EXPECT_EQ(o, 0.0f);

  Probe always("glitch-3d", with({{"frequence", 1}, {"amplitude", 1}}));
  paused_edge(always);
  const auto* s = always.state<lot2::Glitch3dAnim>();
  for (const float o : s->slices) {
    EXPECT_NE(o, 0.0f);
    EXPECT_LE(std::fabs(o), 0.8f);
  }
  // A held beat glitches once; paused, offsets do not decay.
  const auto before = s->slices;
  always.pause(true);
  always.step(k60fps, 5);
  EXPECT_EQ(s->slices, before);
  // Three quarters of a second take them to 5 %.
  always.pause(false);
  always.silence();
  // Ten frames make 0.75 s, and exp(-3) is about 0.05, which means a decay rate of 4 a second.
  always.step(0.075, 10);
  EXPECT_NEAR(s->slices[7], before[7] * std::exp(-3.0f), 1e-4f);
}

TEST(Glitch3d, SlicesOfTheLattice) {
  struct Case {
    float y;
    std::size_t slice;
  };
  // Forty slices of 0.1 cover y from -2 to 2: -1.85 is 0.15 above the bottom and falls in slice 1,
  // 0 in slice 20. Heights outside go to the end slices, and a value that is not a number goes to
  // 0, so the result can always index the offsets.
  for (const Case c : {Case{-5.0f, 0}, Case{-2.0f, 0}, Case{-1.95f, 0}, Case{-1.85f, 1}, Case{0.0f, 20},
                       Case{1.9f, 39}, Case{7.0f, 39}, Case{std::nanf(""), 0}})
    EXPECT_EQ(lot2::glitch_slice(c.y), c.slice) << c.y;

  float step = 0.0f;
  const auto fine = lot2::glitch_lattice(0, 2, step);
  EXPECT_FLOAT_EQ(step, 0.08f);
  // A lattice point is kept when it lies within 0.8 of a step, here 0.064, of the sphere of radius
  // 1.6. The step comes back through the last argument.
  for (const glm::vec3& p : fine) EXPECT_LT(std::fabs(glm::length(p) - 1.6f), 0.8f * step);
  for (const std::uint64_t shape : {1u, 2u}) EXPECT_FALSE(lot2::glitch_lattice(shape, 0, step).empty());
}

TEST(Glitch3d, GlitchingSlicesTakeTheirColour) {
  struct Case {
    float mode;
    glm::vec3 colour;
  };
  web_testing::SceneFixture palette;
  const glm::vec3 a(palette.palette[1]), b(palette.palette[2]);
  for (const Case c : {Case{0, 1.5f * b}, Case{1, glm::vec3(1.5f)}, Case{2, glm::vec3(1.0f) - a}}) {
    Probe p("glitch-3d", with({{"frequence", 1}, {"amplitude", 3}, {"tranches", c.mode}, {"cubes", 0}}));
    paused_edge(p);
    const auto* s = p.state<lot2::Glitch3dAnim>();
    std::size_t struck = 0;
    for (std::size_t i = 0; i < s->cubes.size(); ++i) {
      // A cube finds its offset through the slice of its resting height. Only x moves, so a glitch
      // never carries a cube into another slice.
      const float o = s->slices[lot2::glitch_slice(s->cubes[i].y)];
      const web::ShapeInstance& in = s->batch.instances[i];
      EXPECT_NEAR(in.transform[3].x, s->cubes[i].x + o, 1e-5f);
      if (std::fabs(o) > 0.05f) {
        ++struck;
        EXPECT_NEAR(glm::distance(in.colour, c.colour), 0.0f, 1e-5f);
      } else {
        EXPECT_NEAR(glm::distance(in.colour, a), 0.0f, 1e-5f);
      }
    }
    // Keeps the loop from passing with nearly every cube at rest, in which case the struck colour
    // would hardly have been compared.
    EXPECT_GT(struck, s->cubes.size() / 2);
  }
}

// --- meteores ----------------------------------------------------------

TEST(Meteores, OwedAtRestAndPouredOnBeats) {
  Probe p("meteores");
  // Sixteenths of a second are exact in binary: 6 x 0.0625 = 0.375, and sixteen of those add up to
  // exactly 6, so the sixth meteor is not lost to rounding.
  p.step(0.0625, 16);  // one second of mid 0: 6 owed
  const auto* s = p.state<lot2::MeteoresAnim>();
  EXPECT_EQ(s->meteors.size(), 6u);
  EXPECT_EQ(s->batch.instances.size(), 6u);
  // A beat's rain at once, in a paused frame.
  paused_edge(p);
  EXPECT_EQ(s->meteors.size(), 12u);

  // Paused beats pile up to the capacity; the rest are counted off.
  Probe full("meteores", with({{"n", 20}, {"pluie", 3.4e38f}}));
  full.pause(true);
  for (int i = 0; i < 3; ++i) full.beat_edge();
  const auto* f = full.state<lot2::MeteoresAnim>();
  EXPECT_EQ(f->meteors.size(), 20u);
  // What does not fit is dropped and only a fraction is kept; a stored backlog would pour out
  // later as soon as places came free.
  EXPECT_LT(f->accumulator, 1.0f);
  EXPECT_EQ(full.root().look.params.at("pluie"), 3.4e38f);
}

TEST(Meteores, DirectionsAndStreaks) {
  struct Case {
    float direction;
    std::set<std::pair<float, float>> signs;
  };
  // Settings 4 and 5 draw among two and four headings, and an unknown 9 falls back to the first.
  // Four beats of 20 stay under the limit of 300 and give each heading plenty of chances to turn
  // up.
  for (const Case& c : {Case{0, {{1, -1}}}, Case{1, {{-1, -1}}}, Case{2, {{1, 1}}}, Case{3, {{-1, 1}}},
                        Case{4, {{1, -1}, {-1, -1}}}, Case{5, {{1, -1}, {-1, -1}, {1, 1}, {-1, 1}}}, Case{9, {{1, -1}}}}) {
    Probe p("meteores", with({{"direction", c.direction}, {"pluie", 20}, {"n", 300}, {"trainees", 1.5f}}));
    p.pause(true);
    for (int i = 0; i < 4; ++i) p.beat_edge();
    std::set<std::pair<float, float>> seen;
    const auto* s = p.state<lot2::MeteoresAnim>();
    for (std::size_t j = 0; j < s->meteors.size(); ++j) {
      const auto& m = s->meteors[j];
      seen.insert({m.signs.x, m.signs.y});
      // Streaks point along their travel, 2 x trainees long.
      const glm::vec3 along = s->batch.instances[j].transform[2];
      EXPECT_NEAR(glm::length(along), 3.0f, 1e-5f);
      EXPECT_GT(along.x * m.signs.x, 0.0f);
      EXPECT_GT(along.y * m.signs.y, 0.0f);
    }
    EXPECT_EQ(seen, c.signs) << c.direction;
  }
}

TEST(Meteores, SteepMeteorsLeaveThroughTheTopOrBottom) {
  Probe p("meteores", with({{"angle", 80}, {"pluie", 0}}));
  p.step(0.0625, 16);
  std::size_t born = p.state<lot2::MeteoresAnim>()->meteors.size();
  ASSERT_GT(born, 0u);
  for (int i = 0; i < 30 && !p.state<lot2::MeteoresAnim>()->meteors.empty(); ++i) {
    p.step(0.1);
    // At 80 degrees the travel is mostly vertical, so a meteor would go far past the picture if
    // only x ended its life. Both bounds are checked after every frame.
    for (const auto& m : p.state<lot2::MeteoresAnim>()->meteors) {
      EXPECT_LT(std::fabs(m.position.x), 16.0f);
      EXPECT_LT(std::fabs(m.position.y), 12.0f);
    }
  }
  EXPECT_LT(p.state<lot2::MeteoresAnim>()->meteors.size(), born + 20);
}

// --- petales -----------------------------------------------------------

TEST(Petales, NeverSmallerThanTheirSize) {
  Probe p("petales", with({{"taille", 2.0f}, {"n", 1}}));
  const auto* s = p.state<lot2::PetalesAnim>();
  // A request for 1 petal is raised to 5.
  EXPECT_EQ(s->petals.size(), 5u);
  p.sound.spec.fill(1.0f);
  p.step(k60fps);
  for (const auto& in : s->batch.instances)
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(axis_length(in, axis), 3.0f, 1e-4f);
  // Size 2 swells to 2 x 1.5 = 3 at full level and goes back to exactly 2 in silence, the setting
  // being the smallest scale.
  p.silence();
  p.step(k60fps);
  for (const auto& in : s->batch.instances) EXPECT_NEAR(axis_length(in, 0), 2.0f, 1e-4f);
}

TEST(Petales, FallingPetalsComeBackAtTheTop) {
  Probe p("petales", with({{"vitesse", 3}}));
  const auto* s = p.state<lot2::PetalesAnim>();
  for (int i = 0; i < 100; ++i) {
    p.step(0.1);
    for (const auto& pt : s->petals) EXPECT_GE(pt.position.y, -4.0f - 0.2f);
  }
  // Paused, they keep their place.
  const auto before = s->petals;
  p.pause(true);
  p.step(0.1, 5);
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(s->petals[i].position, before[i].position);
}

// --- boule -------------------------------------------------------------

TEST(Boule, TilesSpotsAndEveryThirdBeam) {
  Probe p("boule", with({{"taches", 20}, {"faisceaux", 1}, {"boule", 2}}));
  p.step(k60fps);
  const auto* s = p.state<lot2::BouleAnim>();
  // Rings of floor(36 sin(i pi / 18)) tiles, at least 4: 6, 12, 18, 23 ...
  const std::size_t tiles = 406;
  // Seventeen rings: the eight on each side of the equator hold 6 + 12 + 18 + 23 + 27 + 31 + 33 +
  // 35 = 185 tiles and the equator 36, so 2 x 185 + 36 = 406.
  EXPECT_EQ(s->tiles.size(), tiles);
  EXPECT_EQ(s->batch.instances.size(), tiles);
  for (const auto& in : s->batch.instances) EXPECT_NEAR(glm::length(in.transform[3]), 3.0f, 1e-4f);  // 1.5 S
  EXPECT_EQ(p.mesh(1)->vertex_count(), 20u * 4u);
  // Beams for spots 0, 3, 6 ... 18.
  ASSERT_EQ(s->beams.size(), 7u);
  for (std::size_t k = 0; k < 7; ++k) EXPECT_NEAR(glm::distance(s->beams[k].to, s->dots[3 * k].position), 0.0f, 1e-5f);
  EXPECT_EQ(p.mesh(2)->vertex_count(), 14u);

  Probe off("boule", with({{"taches", 20}}));
  off.step(k60fps);
  EXPECT_EQ(off.mesh(2)->vertex_count(), 0u);
}

TEST(Boule, BeatCountsFlashEvenWhilePaused) {
  Probe p("boule");
  // The ball flashes when the beat count differs from the one it last saw; the beat envelope is
  // not touched in this test.
  p.sound.beats = 7;  // a count the ball has not seen
  p.step(k60fps);
  const auto* s = p.state<lot2::BouleAnim>();
  EXPECT_GT(s->flash, 0.9f);  // the build's frame learnt 0
  p.step(0.1, 2);
  const float spin = s->spin;
  EXPECT_LT(s->flash, 0.5f);
  p.pause(true);
  p.sound.beats = 8;
  p.step(k60fps);
  // The new count raises the flash to 1 and the pause keeps it from decaying within the same
  // frame, hence the exact value; the spin stays where it was.
  EXPECT_EQ(s->flash, 1.0f);
  EXPECT_EQ(s->spin, spin);
}

// --- pixels ------------------------------------------------------------

// The row and column of a tile from its place.
glm::ivec2 cell_of(const web::ShapeInstance& in, std::uint32_t columns) {
  // Undoes the tiles' placing at (index + 0.5) x m from the lower left corner. With 64 columns m
  // is 0.134, so x = -4.233 gives column 0; rounding to the nearest absorbs small float errors
  // that cutting off would turn into a wrong cell.
  const float m = 8.6f / static_cast<float>(columns);
  return {static_cast<int>(std::lround((in.transform[3].x + 4.3f) / m - 0.5f)),
          static_cast<int>(std::lround((in.transform[3].y + 2.42f) / m - 0.5f))};
}

TEST(Pixels, TownBuildingsAreFourColumnsWide) {
  for (const float size : {0.0f, 1.0f, 2.0f}) {
    Probe p("pixels", with({{"decor", 1}, {"pixels", size}}));
    // A frame of zero length keeps the town from scrolling, so column 0 is still the start of a
    // building.
    p.step(0.0);
    const auto* s = p.state<lot2::PixelsAnim>();
    const glm::uvec2 grid = lot2::pixels_grid(s->pixels);
    const float scale = static_cast<float>(grid.x) / 64.0f;
    // Tiles below the lowest row any star may use: the buildings' rows.
    std::map<int, int> height;
    for (const auto& in : s->batch.instances) {
      const glm::ivec2 c = cell_of(in, grid.x);
      if (static_cast<float>(c.y) <= 13.0f * scale) height[c.x] = std::max(height[c.x], c.y + 1);
    }
    std::set<int> heights;
    for (std::uint32_t col = 0; col < grid.x; ++col) {
      const int building = static_cast<int>(std::floor(static_cast<float>(col) / (4.0f * scale)));
      // At 64 columns the scale is 1: column 6 is in building 1, which starts at column 4.
      // Rounding up finds the first whole column when a building's edge falls between two. A
      // column with no tile reads as height 0 from the map.
      const int first = static_cast<int>(std::ceil(4.0f * scale * static_cast<float>(building)));
      EXPECT_EQ(height[static_cast<int>(col)], height[first]) << size << " column " << col;
      heights.insert(height[static_cast<int>(col)]);
    }
    // Equal heights everywhere would pass the comparison above, so the town has to show more than
    // three different ones.
    EXPECT_GT(heights.size(), 3u);
  }
}

TEST(Pixels, OpenSkyHasNoTile) {
  Probe p("pixels", with({{"decor", 2}}));  // the sea: a low skyline
  p.step(k60fps);
  const auto* s = p.state<lot2::PixelsAnim>();
  std::set<std::pair<int, int>> cells;
  for (const auto& in : s->batch.instances) {
    const glm::ivec2 c = cell_of(in, 64);
    cells.insert({c.x, c.y});
  }
  EXPECT_LT(s->batch.instances.size(), 64u * 36u);
  // Row 14 of the first column: above the sea, below the stars, far from the sun.
  EXPECT_FALSE(cells.count({0, 14}));
  EXPECT_TRUE(cells.count({0, 0}));  // the ground
  EXPECT_TRUE(cells.count({44, 24}));  // the sun's centre
}

TEST(Pixels, ScrollWrapsInsteadOfOverflowing) {
  // 5 + 2147483647 is one past the range by 5 and comes round to -2147483644. Signed overflow is
  // undefined in C++, so the sum has to wrap by other means.
  EXPECT_EQ(lot2::scrolled_column(5, 2147483647), -2147483644);
  EXPECT_EQ(lot2::scrolled_column(0, -2147483647 - 1), -2147483647 - 1);
  Probe p("pixels", with({{"vitesse", 3.4e38f}, {"decor", 1}}));
  p.step(0.1, 3);
  EXPECT_TRUE(p.all_finite());
  EXPECT_FALSE(p.state<lot2::PixelsAnim>()->batch.instances.empty());
}

}  // namespace

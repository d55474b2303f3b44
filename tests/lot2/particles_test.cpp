// The particle kinds: "fumee", "flux", "vortex", "lucioles", "feu",
// "fibonacci" and "pluie-code", built by web::build and stepped by
// web::animate with scripted sound.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "probe.h"
#include "web/lot2/particles.h"

namespace {

using lot2_testing::k60fps;
using lot2_testing::Probe;
using lot2_testing::with;
namespace lot2 = web::lot2;

// A test sets an animator's particles where its case needs them.
template <typename S>
S& state_of(Probe& p) {
  // Probe::state finds the animator by dynamic_cast and gives null for a wrong type, and nothing
  // checks it here, so S must be the animator type of the probe's kind.
  return *const_cast<S*>(p.state<S>());
}

using lot2_testing::colours;

TEST(Particles, CountsBelowRangeAreRaised) {
  struct Case {
    const char* kind;
    std::size_t least;
  };
  for (const Case c : {Case{"fumee", 10}, Case{"flux", 10}, Case{"vortex", 10}, Case{"lucioles", 5},
                       Case{"fibonacci", 10}, Case{"pluie-code", 5}}) {
    Probe p(c.kind, with({{"n", 2}}));
    std::size_t n = 0;
    // state<S>() is null unless the animator is an S, so these lines pick the count by type. If no
    // type matches, n stays 0 and the check below fails.
    if (auto* s = p.state<lot2::FumeeState>()) n = s->particles.size();
    if (auto* s = p.state<lot2::FluxAnim>()) n = s->positions.size();
    if (auto* s = p.state<lot2::VortexAnim>()) n = s->particles.size();
    if (auto* s = p.state<lot2::LuciolesAnim>()) n = s->positions.size();
    if (auto* s = p.state<lot2::FibonacciAnim>()) n = s->count;
    if (auto* s = p.state<lot2::PluieCodeAnim>()) n = s->columns.size();
    EXPECT_EQ(n, c.least) << c.kind;
  }
  Probe fire("feu", with({{"n", 2}}));
  // The fire's particle list fills up as it emits, so after the constructor's frame of 0 s the
  // raised count is read from capacity, not from the list size.
  EXPECT_EQ(fire.state<lot2::FeuAnim>()->capacity, 10u);
}

// ---- fumee ----

TEST(Fumee, RebornOnTheLineInvisibleAtFirstAndRisingStraightWithoutTurbulence) {
  Probe p("fumee", with({{"n", 200}, {"source", 1}, {"turbulence", 0}, {"dissipation", 2}}));
  const auto& s = *p.state<lot2::FumeeState>();
  std::size_t reborn = 0;
  for (int frame = 0; frame < 40; ++frame) {
    // s refers to the live state, so the positions have to be copied before the step overwrites
    // them.
    std::vector<glm::vec3> before;
    for (const auto& q : s.particles) before.push_back(q.position);
    p.step(0.1);
    const auto& c = colours(*p.mesh(0));
    for (std::size_t i = 0; i < s.particles.size(); ++i) {
      const lot2::SmokeParticle& q = s.particles[i];
      // An age of exactly 0 marks a particle reborn during this step; a survivor has aged by the
      // step's length.
      if (q.age == 0.0f) {
        ++reborn;
        // Each particle owns four vertices in the mesh, so 4 * i is the first corner of particle
        // i.
        EXPECT_EQ(glm::vec3(c[4 * i]), glm::vec3(0.0f)) << i;  // F = 0: not seen yet
        EXPECT_EQ(q.position.x, lot2::smoke_source(1, i).x) << i;
        EXPECT_EQ(q.position.z, 0.0f);
        // The frame of rebirth already includes one step of rising: from -0.2 by 0.5 * 0.1 gives
        // -0.15, although the age still reads 0.
        EXPECT_NEAR(q.position.y, -0.2f + 0.5f * 0.1f, 1e-6f);  // silence: rises at 0.5 a second
      } else {
        EXPECT_EQ(q.position.x, before[i].x);  // straight up
        EXPECT_NEAR(q.position.y - before[i].y, 0.05f, 1e-5f);
      }
    }
  }
  // Guards the loop above: without enough rebirths in these 4 s, the checks on reborn particles
  // would pass by hardly running.
  EXPECT_GT(reborn, 100u);
  EXPECT_GE(lot2::smoke_source(1, 7).x, -3.0f);
  EXPECT_LT(lot2::smoke_source(1, 7).x, 3.0f);
}

TEST(Fumee, WithoutSpeedItOnlySwirlsAndPausedNothingMoves) {
  Probe p("fumee", with({{"vitesse", 0}, {"dissipation", 0.3f}}));
  const auto& s = *p.state<lot2::FumeeState>();
  p.step(k60fps);
  std::vector<lot2::SmokeParticle> before = s.particles;
  p.step(k60fps);
  float rise = 0.0f, moved = 0.0f;
  for (std::size_t i = 0; i < before.size(); ++i) {
    // A reborn particle jumps back to the source, and that jump would be counted as swirl or
    // climb.
    if (s.particles[i].age == 0.0f) continue;
    rise += s.particles[i].position.y - before[i].position.y;
    moved += glm::length(s.particles[i].position - before[i].position);
  }
  EXPECT_GT(moved, 0.0f);
  // rise adds signed steps, so ups and downs cancel, while moved adds lengths. A climb shared by
  // all the particles would bring rise close to moved.
  EXPECT_LT(std::fabs(rise), moved);  // swirling, no steady climb
  p.pause(true);
  before = s.particles;
  p.step(k60fps, 5);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(s.particles[i].position, before[i].position);
    EXPECT_EQ(s.particles[i].age, before[i].age);
  }
}

// ---- flux ----

TEST(Flux, PausedNothingMovesButColoursFollowAndFarParticlesWrap) {
  Probe p("flux", with({{"n", 600}}));
  auto& s = state_of<lot2::FluxAnim>(p);
  // The values are unsigned, so this one bound confines each of them to 0..59.
  for (const std::uint64_t b : s.bands) EXPECT_LE(b, 59u);
  p.pause(true);
  // With the motion paused, the wrap alone can change this position, so the expected value is
  // exact: 3.6 comes back as -0.3 * 3.6 = -1.08.
  s.positions[0] = glm::vec3(3.6f, 0.0f, 0.0f);
  p.step(k60fps);
  EXPECT_NEAR(s.positions[0].x, -1.08f, 1e-6f);  // re-entered on the other side
  // Both snapshots are copies taken after the wrap, so that the jump of particle 0 does not count
  // as movement.
  const std::vector<glm::vec3> still = s.positions;
  const std::vector<glm::vec4> quiet = colours(*p.mesh(0));
  p.sound.spec.fill(1.0f);
  p.step(k60fps, 3);
  EXPECT_EQ(s.positions, still);
  EXPECT_NE(colours(*p.mesh(0)), quiet);
}

TEST(Flux, TheRingKeepsAnAxisParticleOnItsAxisAndTrailsComeEveryThird) {
  Probe ring("flux", with({{"n", 600}, {"nuage", 2}, {"vitesse", 0}}));
  auto& s = state_of<lot2::FluxAnim>(ring);
  // On the vertical axis the horizontal distance is 0, so no outward direction exists. The
  // equality checks on x and z also fail on NaN, which a division by that distance could give.
  s.positions[0] = glm::vec3(0.0f, 2.0f, 0.0f);
  ring.step(k60fps);
  EXPECT_EQ(s.positions[0].x, 0.0f);
  EXPECT_EQ(s.positions[0].z, 0.0f);
  // One frame takes 3% off the height: 2.0 becomes 1.94.
  EXPECT_NEAR(s.positions[0].y, 2.0f * 0.97f, 1e-5f);

  Probe trails("flux", with({{"n", 3000}, {"trainees", 1}}));
  trails.step(k60fps);
  // One particle in three has a trail of two vertices: 3000 / 3 * 2 = 2000, beside 3000 * 4 =
  // 12000 for the particles themselves.
  EXPECT_EQ(trails.mesh(1)->vertex_count(), 1000u * 2u);
  EXPECT_EQ(trails.mesh(0)->vertex_count(), 3000u * 4u);
}

// The flow still hears the music: the bass turns the field of "flux" (its
// time), a beat speeds it up, and the bass stirs the smoke harder. Probes
// built alike start from the same particles.
TEST(Flow, TheBassTurnsTheFieldABeatSpeedsItAndTheBassStirsTheSmoke) {
  const auto steps = [](const std::vector<glm::vec3>& from, const std::vector<glm::vec3>& to) {
    std::vector<glm::vec3> d(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) d[i] = to[i] - from[i];
    return d;
  };
  const auto length_sum = [](const std::vector<glm::vec3>& d) {
    double sum = 0.0;
    for (const glm::vec3& v : d) sum += glm::length(v);
    return sum;
  };
  Probe quiet("flux", with({{"n", 600}})), bass("flux", with({{"n", 600}})), beat("flux", with({{"n", 600}}));
  bass.sound.bass = 1.0f;
  for (Probe* p : {&quiet, &bass, &beat}) p->step(k60fps);
  // Raised only after the first step, so that the measured frame is the one where the beat goes
  // from 0 to 1. The bass, in contrast, is on for both frames.
  beat.sound.beat = 1.0f;  // a rising beat
  std::vector<std::vector<glm::vec3>> moved;
  for (Probe* p : {&quiet, &bass, &beat}) {
    const std::vector<glm::vec3> before = state_of<lot2::FluxAnim>(*p).positions;
    p->step(k60fps);
    moved.push_back(steps(before, state_of<lot2::FluxAnim>(*p).positions));
  }
  const double still = length_sum(moved[0]);
  // Later bounds are multiples of this length, so a quiet flow that did not move would make them
  // meaningless; the assertion ends the test there.
  ASSERT_GT(still, 0.0);
  std::vector<glm::vec3> apart(moved[0].size());
  // Subtracts the movements as vectors, particle by particle. Comparing total lengths would miss a
  // field that changes direction but keeps its speed.
  for (std::size_t i = 0; i < apart.size(); ++i) apart[i] = moved[1][i] - moved[0][i];
  EXPECT_GT(length_sum(apart), 0.3 * still);  // another part of the field
  EXPECT_GT(length_sum(moved[2]), 2.0 * still);

  Probe calm("fumee", with({{"n", 400}})), stirred("fumee", with({{"n", 400}}));
  stirred.sound.bass = 1.0f;
  double swirl[2] = {0.0, 0.0};
  int k = 0;
  for (Probe* p : {&calm, &stirred}) {
    p->step(k60fps);
    const std::vector<lot2::SmokeParticle> before = state_of<lot2::FumeeState>(*p).particles;
    p->step(k60fps);
    const auto& after = state_of<lot2::FumeeState>(*p).particles;
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (after[i].age == 0.0f) continue;  // reborn at the source
      // Only x and z count, because the rise along y is there even without any stirring and would
      // blur the comparison.
      swirl[k] += glm::length(glm::vec2(after[i].position.x - before[i].position.x,
                                        after[i].position.z - before[i].position.z));
    }
    ++k;
  }
  EXPECT_GT(swirl[0], 0.0);
  EXPECT_GT(swirl[1], 2.0 * swirl[0]);
}

// ---- vortex ----

TEST(Vortex, FlatWithoutDepthThreeArmsAndStillWhilePaused) {
  Probe flat("vortex", with({{"n", 500}, {"profondeur", 0}}));
  flat.step(k60fps);
  for (const glm::vec3& q : Probe::positions(*flat.mesh(0))) EXPECT_LE(std::fabs(q.y), 0.2f);

  Probe arms("vortex", with({{"n", 500}, {"bras", 3}}));
  arms.step(k60fps);
  const auto& s = *arms.state<lot2::VortexAnim>();
  const auto& pos = Probe::positions(*arms.mesh(0));
  const float turn = 6.28318531f;
  for (std::size_t i = 0; i < 500; i += 37) {
    const lot2::VortexParticle& q = s.particles[i];
    // g is the number of the arm nearest in angle, and the particle is drawn halfway towards that
    // arm's spiral. With angle 2 and radius 1, 3 * 2 / 6.283 = 0.95 rounds to arm 1, whose angle
    // is 0.8 + 2.094 = 2.894, so a = 2.447.
    const float g = std::round(3.0f * q.angle / turn);
    const float a = q.angle + 0.5f * (0.8f * q.radius + g * turn / 3.0f - q.angle);
    EXPECT_NEAR(pos[4 * i].x, std::cos(a) * q.radius, 1e-4f) << i;
    EXPECT_NEAR(pos[4 * i].z, std::sin(a) * q.radius, 1e-4f) << i;
  }
  arms.pause(true);
  // pos refers to the mesh's own data, so a copy is needed to compare across the next steps.
  const std::vector<glm::vec3> before = pos;
  arms.step(k60fps, 3);
  EXPECT_EQ(Probe::positions(*arms.mesh(0)), before);
}

// ---- lucioles ----

TEST(Lucioles, FullSynchroFlashesTogetherAndNoneChangesNothing) {
  Probe sync("lucioles", with({{"n", 300}, {"synchro", 1}}));
  sync.beat_edge();
  const auto& s = *sync.state<lot2::LuciolesAnim>();
  for (const float ph : s.phases) EXPECT_NEAR(ph, s.phases[0], 2e-6f);
  // The beat is still held at 1 from beat_edge, so this frame has no new edge; the phases must
  // advance together.
  sync.step(k60fps);
  for (const float ph : s.phases) EXPECT_NEAR(ph, s.phases[0], 2e-6f);

  Probe beats("lucioles", with({{"n", 300}, {"synchro", 0}}));
  Probe calm("lucioles", with({{"n", 300}, {"synchro", 0}}));
  // beat_edge runs two frames of 1/60 s, so calm takes two as well. Equal time steps are what
  // allow the exact comparison of phases below.
  for (int k = 0; k < 4; ++k) {
    beats.beat_edge();
    calm.step(k60fps, 2);
  }
  EXPECT_EQ(beats.state<lot2::LuciolesAnim>()->phases, calm.state<lot2::LuciolesAnim>()->phases);
}

// ---- feu ----

TEST(Feu, EmissionRateFollowsTheWidthAndStopsAtCapacity) {
  struct Case {
    float width;
    std::size_t after_half_second;
  };
  // Half a second gives 100 particles per unit of width, so 3.0 gives 300, while 0.5 gives the
  // same 100 as 1.0.
  for (const Case c : {Case{0.5f, 100}, Case{1.0f, 100}, Case{3.0f, 300}}) {
    Probe p("feu", with({{"largeur", c.width}, {"n", 6000}}));
    p.step(0.1, 5);
    EXPECT_EQ(p.state<lot2::FeuAnim>()->particles.size(), c.after_half_second) << c.width;
    for (const auto& q : p.state<lot2::FeuAnim>()->particles) EXPECT_FALSE(q.spark);  // no treble
  }
  Probe full("feu", with({{"n", 10}}));
  full.step(0.1, 5);
  const auto& s = *full.state<lot2::FeuAnim>();
  EXPECT_EQ(s.particles.size(), 10u);
  EXPECT_GE(s.accumulator, 0.0f);
  // At capacity, emission that finds no room is not saved up: the accumulator stays below one
  // whole particle.
  EXPECT_LT(s.accumulator, 1.0f);
  full.pause(true);
  const std::size_t n = s.particles.size();
  const float age = s.particles[0].age;
  full.step(k60fps, 3);
  EXPECT_EQ(s.particles.size(), n);
  EXPECT_EQ(s.particles[0].age, age);

  // This width is close to the largest float, so multiplying it by an emission rate can overflow
  // to infinity. The accumulator must then end at 0 and the meshes stay finite.
  Probe huge("feu", with({{"largeur", 3.4e38f}}));
  huge.step(k60fps, 5);
  EXPECT_EQ(huge.state<lot2::FeuAnim>()->accumulator, 0.0f);
  EXPECT_TRUE(huge.all_finite());
}

TEST(Feu, TrebleThrowsSparks) {
  Probe p("feu", with({{"etincelles", 3}}));
  p.sound.high = 1.5f;
  p.step(0.1, 5);
  std::size_t sparks = 0;
  for (const auto& q : p.state<lot2::FeuAnim>()->particles) sparks += q.spark;
  EXPECT_GT(sparks, 0u);
}

// ---- fibonacci ----

TEST(Fibonacci, ARandomAngleOnTheFirstFrameAndOnEachNewBeatGlidedTo) {
  Probe p("fibonacci", with({{"angle_basses", 1}}));
  p.step(k60fps);
  const auto& s = *p.state<lot2::FibonacciAnim>();
  const float first = s.random_angle;
  EXPECT_GE(first, 120.0f);
  EXPECT_LT(first, 150.0f);
  p.step(k60fps, 3);
  EXPECT_EQ(s.random_angle, first);  // no new beat
  const float before = s.angle;
  // beats is a running count, and its change is what announces a new beat; the level in sound.beat
  // stays untouched here.
  p.sound.beats = 1;
  p.step(k60fps);
  EXPECT_NE(s.random_angle, first);
  EXPECT_GE(s.random_angle, 120.0f);
  EXPECT_LT(s.random_angle, 150.0f);
  // The angle closes a fixed share of the gap per frame, at a rate of 6 a second: 1 - exp(-0.1) is
  // about 0.095, so from 130 towards 140 it reaches about 130.95.
  EXPECT_NEAR(s.angle, before + (1.0f - std::exp(-6.0f / 60.0f)) * (s.random_angle - before), 1e-3f);
}

TEST(Fibonacci, BeatsOpenThePatternOnlyWithOpening) {
  Probe still("fibonacci", with({{"ouverture", 0}, {"n", 200}}));
  Probe open("fibonacci", with({{"ouverture", 3}, {"n", 200}}));
  for (Probe* p : {&still, &open}) p->beat_edge();
  // The beat drives opening even when "ouverture" is 0; that parameter only decides how far the
  // pattern spreads in response.
  EXPECT_GT(still.state<lot2::FibonacciAnim>()->opening, 0.9f);
  // 4 * 199 is the first corner of the last of the 200 points.
  const float r_still = glm::length(Probe::positions(*still.mesh(0))[4 * 199]);
  const float r_open = glm::length(Probe::positions(*open.mesh(0))[4 * 199]);
  EXPECT_NEAR(r_still, 2.0f, 1e-4f);  // silence: scale 2
  EXPECT_GT(r_open, 6.0f);
}

// ---- pluie-code ----

TEST(PluieCode, GlyphsBelowTheTopAtLeastTwoPerColumnFrozenWhilePaused) {
  Probe p("pluie-code", with({{"longueur", 0.3f}, {"caracteres", 2}, {"n", 20}}));
  p.step(k60fps, 30);
  const auto& pos = Probe::positions(*p.mesh(0));
  for (const glm::vec3& q : pos) EXPECT_LE(q.y, 3.2f + 1e-5f);
  // Blocks: one dot per glyph, the column's length times 0.3 but at least
  // 2, those below the top.
  const auto& s = *p.state<lot2::PluieCodeAnim>();
  std::size_t expected = 0;
  for (const lot2::CodeColumn& c : s.columns) {
    // A length of 12 gives floor(3.6) = 3 glyphs; a length of 5 gives floor(1.5) = 1, raised to 2.
    const int glyphs = std::max(static_cast<int>(std::floor(static_cast<float>(c.length) * 0.3f)), 2);
    EXPECT_GE(glyphs, 2);
    // Glyph j sits 0.16 * j above c.y. For c.y = 3.0, glyphs 0 and 1 (3.0 and 3.16) count, and
    // glyph 2 at 3.32 is over the top.
    for (int j = 0; j < glyphs; ++j) expected += c.y + 0.16f * static_cast<float>(j) <= 3.2f ? 1 : 0;
  }
  EXPECT_EQ(pos.size(), 4 * expected);
  p.pause(true);
  // One paused frame runs before the snapshot, so the comparison is between paused frames only.
  p.step(k60fps);
  const std::vector<glm::vec3> frozen = Probe::positions(*p.mesh(0));
  const std::vector<glm::vec4> colour = colours(*p.mesh(0));
  p.step(k60fps, 5);
  EXPECT_EQ(Probe::positions(*p.mesh(0)), frozen);
  EXPECT_EQ(colours(*p.mesh(0)), colour);
}

TEST(PluieCode, GlyphHashWrapsInThirtyTwoBits) {
  EXPECT_EQ(lot2::code_glyph(0, 0, 0), 0u);
  EXPECT_EQ(lot2::code_glyph(1, 0, 0), 0x85ebca77u);
  // The operands are unsigned, so the product wraps modulo 2^32 by the language's rules. The third
  // argument is divided by 4 as an integer, so it changes the glyph only once every four values.
  EXPECT_EQ(lot2::code_glyph(0xffffffffu, 1, 0xffffffffu),
            (0xffffffffu ^ 0x9e3779b1u ^ (0xffffffffu / 4u)) * 0x85ebca77u);
}

}  // namespace

// The line and strip kinds: "rubans", "aurore", "bulles", "mandala",
// "retroaction", "oscilloscope", "cretes", "eclairs" and "grille", built by
// web::build and stepped by web::animate with scripted sound.
#include <cmath>

#include <gtest/gtest.h>

#include "probe.h"
#include "web/lot2/scenes.h"

namespace {

using lot2_testing::k20fps;
using lot2_testing::k60fps;
using lot2_testing::Probe;
namespace lot2 = web::lot2;

using lot2_testing::with;

glm::vec3 rgb(const glm::vec4& v) { return glm::vec3(v); }

TEST(Rubans, HalfWidthInSilenceAndFadedEnds) {
  Probe p("rubans", with({{"n", 1}, {"taille", 0.5f}, {"torsion", 0}}));
  p.step(k60fps);
  const gfx::Mesh* m = p.mesh(0);
  ASSERT_TRUE(m);
  const auto& pos = Probe::positions(*m);
  ASSERT_EQ(pos.size(), 242u);
  EXPECT_EQ(Probe::indices(*m).size(), 120u * 6u);
  // Row A and row B lie 2 x 0.08 x taille apart at every column.
  for (std::size_t k = 0; k < 121; k += 20) EXPECT_NEAR(glm::length(pos[k] - pos[121 + k]), 0.08f, 1e-5f) << k;
  const auto& col = Probe::values<glm::vec4>(*m, gfx::attr::kColour);
  EXPECT_EQ(rgb(col[0]), glm::vec3(0.0f));    // the tail end
  EXPECT_EQ(rgb(col[120]), glm::vec3(0.0f));  // the head end
  const glm::vec3 a(p.fixture().palette[1]), b(p.fixture().palette[2]);
  // Column 15 (s 0.125) at half brightness of its ramp, column 60 in full.
  EXPECT_NEAR(col[15].r, ((a * 0.875f + b * 0.125f) * 0.35f * 0.5f).r, 1e-5f);
  EXPECT_NEAR(col[60].b, ((a + b) * 0.5f * 0.35f).b, 1e-5f);
  // Edges off: no segment.
  EXPECT_EQ(p.mesh(1)->vertex_count(), 0u);
  Probe e("rubans", with({{"n", 2}, {"bords", 1}}));
  e.step(k60fps);
  EXPECT_EQ(e.mesh(1)->vertex_count(), 2u * 240u * 2u);
}

TEST(Rubans, AVerticalMoveLeavesOnlyTheVerticalTwist) {
  // Spiral at u: the path's horizontal part turns, but a zero side vector
  // (no horizontal motion) must not give NaN. A long ribbon of the spiral
  // keeps every vertex finite; the side is zero where t has no x or z.
  Probe p("rubans", with({{"trajectoire", 2}, {"n", 8}}));
  p.step(k60fps, 3);
  EXPECT_TRUE(p.all_finite());
  // The writer's direction for a vertical motion.
  const glm::vec3 t = web::normalise(glm::vec3(0.0f, 0.01f, 0.0f));
  glm::vec3 flat = t;
  flat.y = 0.0f;
  EXPECT_EQ(web::normalise(glm::vec3(-flat.z, 0.0f, flat.x)), glm::vec3(0.0f));
}

TEST(Aurore, CurtainsDepthsReflectionAndStars) {
  Probe p("aurore", with({{"n", 6}}));
  p.step(k60fps);
  const gfx::Mesh* m = p.mesh(0);
  ASSERT_TRUE(m);
  ASSERT_EQ(m->vertex_count(), 6u * 2u * 121u);
  // The last curtain's bottom row sits at height 4.2 around depth -13.
  const auto& pos = Probe::positions(*m);
  const std::size_t last = 5 * 242;
  EXPECT_FLOAT_EQ(pos[last].y, 4.2f);
  EXPECT_NEAR(pos[last].z, -13.0f, 2.5f);
  EXPECT_EQ(p.mesh(1)->vertex_count(), 500u * 4u);

  Probe r("aurore", with({{"n", 1}, {"reflet", 1}}));
  r.step(k60fps);
  const auto& rp = Probe::positions(*r.mesh(0));
  ASSERT_EQ(rp.size(), 4u * 121u);
  const auto& rc = Probe::values<glm::vec4>(*r.mesh(0), gfx::attr::kColour);
  for (std::size_t k = 0; k < 121; k += 30) {
    // Mirrored about y 0.2 at 0.6 of the height and 0.12/0.35 of the light.
    EXPECT_NEAR(rp[242 + k].y, 0.4f - rp[k].y, 1e-5f);
    const float h = rp[121 + k].y - rp[k].y;
    EXPECT_NEAR(rp[242 + k].y - rp[363 + k].y, 0.6f * h, 1e-4f);
    EXPECT_NEAR(rc[242 + k].r, rc[k].r * 0.12f / 0.35f, 1e-5f);
  }
  Probe zero("aurore", with({{"n", 0}, {"etoiles", 0}}));
  zero.step(k60fps);
  EXPECT_EQ(zero.mesh(0)->vertex_count(), 242u);
  for (const glm::vec4& c : Probe::values<glm::vec4>(*zero.mesh(1), gfx::attr::kColour)) EXPECT_EQ(rgb(c), glm::vec3(0.0f));
}

TEST(Bulles, SilenceBlowsNothingAndAFullListDrawsNoMore) {
  Probe p("bulles");
  p.step(k60fps, 30);
  const lot2::BullesAnim* s = p.state<lot2::BullesAnim>();
  EXPECT_TRUE(s->bubbles.empty());
  // Loud bass fills the list; once full the generator only moves by the
  // frame's two draws.
  Probe full("bulles", with({{"n", 20}, {"eclatement", 10}}));
  full.sound.bass = 1.5f;
  const lot2::BullesAnim* f = full.state<lot2::BullesAnim>();
  for (int i = 0; i < 60 && f->bubbles.size() < 20; ++i) full.step(k60fps);
  ASSERT_EQ(f->bubbles.size(), 20u);
  full.pause(true);  // nothing rises off the top while we look
  web::Rng twin(full.root().rng.state());
  full.step(k60fps);
  for (int i = 0; i < 4; ++i) twin.next();  // two for web::animate's shake, two for the bass
  EXPECT_EQ(f->bubbles.size(), 20u);
  EXPECT_EQ(full.root().rng.state(), twin.state());
  // Bursts stop at an empty list: ten bursts a beat, twenty bubbles.
  full.sound.bass = 0.0f;
  full.pause(false);
  for (int i = 0; i < 3; ++i) full.beat_edge();
  EXPECT_TRUE(f->bubbles.empty());
  EXPECT_EQ(f->sparks.size(), 200u);
  EXPECT_EQ(full.mesh(1)->vertex_count(), 200u * 4u);
  // Sparks age with dt only: 0.5 s later they are gone.
  full.sound.beat = 0.0f;
  full.step(k20fps, 11);
  EXPECT_TRUE(f->sparks.empty());
  EXPECT_EQ(full.mesh(1)->vertex_count(), 0u);
  EXPECT_EQ(full.mesh(2)->vertex_count(), 0u);  // no fills with "remplies" off
}

TEST(Bulles, OutlinesAndFills) {
  Probe p("bulles", with({{"remplies", 1}}));
  p.sound.bass = 1.0f;
  p.step(k60fps, 10);
  const lot2::BullesAnim* s = p.state<lot2::BullesAnim>();
  ASSERT_FALSE(s->bubbles.empty());
  EXPECT_EQ(p.mesh(0)->vertex_count(), s->bubbles.size() * 20u * 2u);
  EXPECT_EQ(p.mesh(2)->vertex_count(), s->bubbles.size() * 4u);
  const auto& pos = Probe::positions(*p.mesh(0));
  EXPECT_NEAR(glm::length(pos[0] - s->bubbles[0].position), s->bubbles[0].radius, 1e-5f);
}

TEST(Mandala, OneRingAtRadius2Point8ReadingBand50Point4) {
  Probe p("mandala", with({{"n", 1}, {"branches", 2}}));  // 2 reads as 3 branches
  p.sound.spec.fill(0.0f);
  p.sound.spec[50] = 1.0f;
  p.step(k60fps);
  const lot2::MandalaAnim* s = p.state<lot2::MandalaAnim>();
  EXPECT_EQ(s->branches, 3u);
  EXPECT_EQ(s->rings, 1u);
  const gfx::Mesh* m = p.mesh(0);
  ASSERT_EQ(m->vertex_count(), (32u * 3u + 96u) * 2u);
  const auto& pos = Probe::positions(*m);
  EXPECT_NEAR(glm::length(pos[32 * 3 * 2]), 2.8f, 1e-5f);  // the ring circle
  // D = 0.6 x band 50 + 0.4 x band 51 = 0.6: brightness 0.5 + 0.9 = 1.4,
  // all colour B (t = 1).
  const glm::vec3 b(p.fixture().palette[2]);
  EXPECT_NEAR(Probe::values<glm::vec4>(*m, gfx::attr::kColour)[0].b, 1.4f * b.b, 1e-4f);
}

TEST(Mandala, PausedOpeningStaysAndRingsStop) {
  Probe p("mandala", with({{"n", 2}, {"contre", 0}}));
  p.beat_edge();
  const lot2::MandalaAnim* s = p.state<lot2::MandalaAnim>();
  const float open = s->open;
  EXPECT_GT(open, 0.9f);
  p.pause(true);
  const auto before = Probe::positions(*p.mesh(0));
  p.step(k60fps, 5);
  EXPECT_EQ(s->open, open);
  EXPECT_EQ(Probe::positions(*p.mesh(0)), before);
}

TEST(Retroaction, SnapshotsPerFrameRateAndFlips) {
  Probe p("retroaction");
  const lot2::RetroactionAnim* s = p.state<lot2::RetroactionAnim>();
  EXPECT_EQ(p.mesh(0)->vertex_count(), 0u);
  p.step(k60fps);
  EXPECT_TRUE(s->history.empty());
  p.step(k60fps);
  EXPECT_EQ(s->history.size(), 1u);
  p.step(k60fps, 2);
  EXPECT_EQ(s->history.size(), 2u);
  p.step(k20fps, 3);
  EXPECT_EQ(s->history.size(), 5u);
  EXPECT_EQ(p.mesh(0)->vertex_count(), 5u * 128u * 2u);
  // A held beat flips once; while paused a beat still flips and no
  // snapshot is taken.
  p.sound.beat = 1.0f;
  p.step(k60fps, 5);
  EXPECT_EQ(s->direction, -1.0f);
  p.pause(true);
  p.beat_edge();
  EXPECT_EQ(s->direction, 1.0f);
  EXPECT_EQ(s->history.size(), 7u);  // two snapshots in the five held frames, none paused
}

TEST(Retroaction, InwardRingsAndShapes) {
  Probe p("retroaction", with({{"n", 60}, {"sens", 1}, {"torsion", 0}}));
  p.step(k20fps, 70);
  const lot2::RetroactionAnim* s = p.state<lot2::RetroactionAnim>();
  ASSERT_EQ(s->history.size(), 60u);
  // In silence each ring is a plain circle of radius w; the oldest at 0.299.
  const auto& pos = Probe::positions(*p.mesh(0));
  EXPECT_NEAR(glm::length(pos[59 * 256]), 2.6f * (1.0f - 0.9f * 59.0f / 60.0f), 1e-4f);
  EXPECT_NEAR(glm::length(pos[0]), 2.6f, 1e-4f);
  Probe sq("retroaction", with({{"base", 1}, {"torsion", 0}}));
  sq.step(k20fps);
  // A corner of the square ring (a = 45 degrees, point 16) at sqrt(2) w.
  EXPECT_NEAR(glm::length(Probe::positions(*sq.mesh(0))[32]), std::sqrt(2.0f) * 0.6f, 1e-4f);
}

TEST(Oscilloscope, TrailsCopiesAndStillFigures) {
  for (const auto& [trails, curves] : std::vector<std::pair<float, std::size_t>>{{0.2f, 2}, {1, 8}, {3, 24}, {3.4e38f, 24}}) {
    Probe p("oscilloscope", with({{"trainees", trails}}));
    p.step(k60fps, 30);
    EXPECT_EQ(p.state<lot2::OscilloscopeAnim>()->history.size(), curves) << trails;
    EXPECT_EQ(p.mesh(0)->vertex_count(), curves * 512u * 2u) << trails;
  }
  Probe four("oscilloscope", with({{"trainees", 0.2f}, {"epaisseur", 4}}));
  four.step(k60fps, 3);
  EXPECT_EQ(four.mesh(0)->vertex_count(), 2u * 4u * 512u * 2u);
  const auto& fp = Probe::positions(*four.mesh(0));
  EXPECT_NEAR(fp[1024].y - fp[0].y, 0.012f, 1e-5f);  // copies side by side

  // Amplitude 0: a still circle of 0.6, a flat line, a circle of 1.3.
  struct Row {
    float mode;
    float radius;  // 0: the flat line
  };
  for (const Row r : {Row{0, 0.6f}, Row{1, 0.0f}, Row{2, 1.3f}}) {
    Probe p("oscilloscope", with({{"amplitude", 0}, {"mode", r.mode}}));
    p.sound.spec.fill(1.0f);
    p.step(k60fps);
    const auto& pos = Probe::positions(*p.mesh(0));
    for (std::size_t i = 0; i < pos.size(); i += 97) {
      if (r.radius > 0.0f)
        EXPECT_NEAR(glm::length(pos[i]), r.radius, 1e-5f) << r.mode;
      else
        EXPECT_EQ(pos[i].y, 0.0f);
    }
  }
  // Paused: a curve is still added each frame.
  Probe paused("oscilloscope");
  paused.pause(true);
  paused.step(k60fps, 4);
  EXPECT_EQ(paused.state<lot2::OscilloscopeAnim>()->history.size(), 5u);
}

TEST(Cretes, WholeRowsFromALongFrame) {
  Probe p("cretes", with({{"n", 1}, {"vitesse", 3}}));
  const lot2::CretesAnim* s = p.state<lot2::CretesAnim>();
  ASSERT_EQ(s->rows.size(), 4u);
  p.sound.spec.fill(0.5f);
  p.step(0.1);  // tick 3.6: three equal rows, 0.6 kept
  EXPECT_NEAR(s->tick, 0.6f, 1e-5f);
  EXPECT_EQ(s->rows[0], s->rows[1]);
  EXPECT_EQ(s->rows[1], s->rows[2]);
  EXPECT_NEAR(s->rows[0][0], 0.5f, 0.06f);
  EXPECT_EQ(s->rows[3], (std::array<float, 64>{}));
  // A huge speed adds a whole landscape and keeps a finite tick.
  Probe h("cretes", with({{"vitesse", 3.4e38f}}));
  h.step(0.1);
  EXPECT_EQ(h.state<lot2::CretesAnim>()->rows.size(), 40u);
  EXPECT_TRUE(std::isfinite(h.state<lot2::CretesAnim>()->tick));
}

TEST(Cretes, PausedAddsNoRowButHeightsFollowTheSound) {
  Probe p("cretes", with({{"n", 4}}));
  p.sound.spec.fill(1.0f);
  p.step(0.1);  // tick 1.2: one loud row
  const lot2::CretesAnim* s = p.state<lot2::CretesAnim>();
  const auto rows = s->rows;
  const float tick = s->tick;
  p.pause(true);
  p.step(0.1, 5);
  EXPECT_EQ(s->rows, rows);
  EXPECT_EQ(s->tick, tick);
  const float high = Probe::positions(*p.mesh(1))[64].y;  // the middle of the front ridge
  p.fixture().live().intensity = 0.5f;                    // the reactivity halves
  p.step(0.1);
  EXPECT_NEAR(Probe::positions(*p.mesh(1))[64].y, 0.5f * high, 1e-4f);
}

TEST(Cretes, CurtainsAndLiftedRidges) {
  Probe p("cretes", with({{"n", 20}}));
  p.step(k60fps);
  const gfx::Mesh* fill = p.mesh(0);
  const gfx::Mesh* lines = p.mesh(1);
  EXPECT_EQ(fill->vertex_count(), 20u * 128u);
  EXPECT_EQ(fill->index_count(), 20u * 378u);
  EXPECT_EQ(lines->vertex_count(), 20u * 63u * 2u);
  const glm::vec3 bg(p.fixture().palette[0]);
  for (const glm::vec4& c : Probe::values<glm::vec4>(*fill, gfx::attr::kColour)) ASSERT_EQ(rgb(c), bg);
  // The newest ridge at z 1.5 + 0.005, its curtain at 1.5.
  EXPECT_FLOAT_EQ(Probe::positions(*lines)[0].z, 1.505f);
  EXPECT_FLOAT_EQ(Probe::positions(*fill)[0].z, 1.5f);
  Probe off("cretes", with({{"cache", 0}}));
  off.step(k60fps);
  EXPECT_EQ(off.mesh(0)->vertex_count(), 0u);
}

TEST(Eclairs, StrikesOnBeatsWithBassOnly) {
  Probe p("eclairs", with({{"ramification", 0}}));
  const lot2::EclairsAnim* s = p.state<lot2::EclairsAnim>();
  p.sound.bass = 0.3f;
  p.beat_edge();
  EXPECT_TRUE(s->bolts.empty());
  EXPECT_EQ(s->flash, 0.0f);
  p.sound.bass = 1.0f;
  p.sound.beat = 0.0f;
  p.step(k60fps);
  p.sound.beat = 1.0f;
  p.step(k60fps, 5);  // held: one strike
  ASSERT_EQ(s->bolts.size(), 1u);
  EXPECT_EQ(s->bolts[0].segments.size(), 128u);
  EXPECT_NEAR(s->bolts[0].life, 0.35f - 5.0f / 60.0f, 1e-5f);
  EXPECT_FALSE(s->bolts[0].segments.empty());
  // Rain: mid 0 and pluie 1 show 120 drops.
  EXPECT_EQ(p.mesh(0)->vertex_count(), (128u + 120u) * 2u);
  EXPECT_EQ(p.mesh(1)->vertex_count(), 4u);
}

TEST(Eclairs, PausedBeatsKeepAtMost32Bolts) {
  Probe p("eclairs");
  p.pause(true);
  p.sound.bass = 1.0f;
  // 500 beats: many times the bolts kept.
  for (int i = 0; i < 1000; ++i) {
    p.sound.beat = (i % 2) ? 1.0f : 0.0f;
    p.step(k60fps);
  }
  const lot2::EclairsAnim* s = p.state<lot2::EclairsAnim>();
  EXPECT_EQ(s->bolts.size(), 32u);
  for (const lot2::Bolt& b : s->bolts) EXPECT_EQ(b.life, 0.35f);  // paused: none aged
}

TEST(Grille, FlatWithoutWavesAndBoundedWaves) {
  Probe p("grille");
  p.step(k60fps);
  const auto& pos = Probe::positions(*p.mesh(0));
  ASSERT_EQ(pos.size(), 25u * 2u * 48u * 2u);
  const glm::vec3 a(p.fixture().palette[1]);
  for (std::size_t i = 0; i < pos.size(); i += 37) EXPECT_EQ(pos[i].y, -1.0f);
  EXPECT_EQ(rgb(Probe::values<glm::vec4>(*p.mesh(0), gfx::attr::kColour)[0]), 0.5f * a);
  // A wave lifts the grid where it passes.
  p.beat_edge();
  p.step(k20fps, 10);  // radius 2.5 and growing
  float highest = -1.0f;
  for (const glm::vec3& q : Probe::positions(*p.mesh(0))) highest = std::fmax(highest, q.y);
  EXPECT_GT(highest, -0.9f);
  // Paused beats: waves pile up at radius 0, at most 128 of them (without
  // amplitude, so that the grid's heights are not summed 20,000 times).
  Probe q("grille", with({{"cases", 2}, {"horizon", 1}, {"amplitude", 0}}));
  q.pause(true);
  for (int i = 0; i < 10000; ++i) {
    q.sound.beat = (i % 2) ? 1.0f : 0.0f;
    q.step(k60fps);
  }
  EXPECT_EQ(q.state<lot2::GrilleAnim>()->waves.size(), 128u);
  EXPECT_EQ(q.mesh(0)->vertex_count(), (41u * 2u * 48u + 320u) * 2u);
}

}  // namespace

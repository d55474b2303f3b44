// "cordes" and "lissajous" built by web::build and stepped by web::animate.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "probe.h"
#include "web/lot2/scenes.h"

namespace {

using lot2_testing::k20fps;
using lot2_testing::k60fps;
using lot2_testing::Probe;
using web::lot2::CordesState;
using web::lot2::LissajousState;

using lot2_testing::with;

TEST(Cordes, EightStringsSevenApartOfFortyEightSegmentsPerLine) {
  Probe p("cordes", with({{"n", 8}, {"epaisseur", 4}}));
  p.step(k60fps);
  const CordesState* s = p.state<CordesState>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->count, 8u);
  const gfx::Mesh* m = p.mesh(0);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->topology, gfx::Topology::Lines);
  const auto& pos = Probe::positions(*m);
  ASSERT_EQ(pos.size(), 8u * 4u * 48u * 2u);
  // In silence nothing vibrates: each line is straight at x = 7c plus its
  // offset, the four lines of a string 0.012 apart.
  for (std::uint32_t j = 0; j < 8; ++j) {
    const float c = static_cast<float>(j) / 7.0f - 0.5f;
    for (int l = 0; l < 4; ++l) {
      const std::size_t first = (static_cast<std::size_t>(j) * 4 + static_cast<std::size_t>(l)) * 96;
      // c runs from -0.5 to 0.5, which puts the strings at -3.5 to 3.5, one apart. The lines of a
      // string lie at -0.018, -0.006, 0.006 and 0.018 around it.
      const float want = 7.0f * c + 0.012f * (static_cast<float>(l) - 1.5f);
      EXPECT_NEAR(pos[first].x, want, 1e-5f) << j << " " << l;
      EXPECT_NEAR(pos[first + 95].x, want, 1e-5f);
      EXPECT_NEAR(pos[first].y, -2.2f, 1e-5f);
      EXPECT_NEAR(pos[first + 95].y, 2.2f, 1e-5f);
    }
  }
}

TEST(Cordes, CountsAndOrientations) {
  struct Row {
    float n, orientation, thickness;
    std::size_t segments;
  };
  // Strings are held between 2 and 64 and lines between 1 and 4. Orientation 2 adds a ring of 64
  // segments. 3.4e38 is close to the largest float, so it has to be limited before any conversion
  // to an integer.
  const Row rows[] = {{8, 0, 1, 8 * 48},        {1, 0, 1, 2 * 48},          {-1, 0, 0, 2 * 48},
                      {100, 0, 1, 64 * 48},     {3.4e38f, 0, 3.4e38f, 64 * 4 * 48},
                      {8, 1, 2, 8 * 2 * 48},    {8, 2, 1, 64 + 8 * 48},     {8, 7, 1, 8 * 48},
                      {8, -1, 1, 8 * 48},       {8, 2.5f, 1, 8 * 48}};  // 2.5 rounds to 3: vertical
  for (const Row& r : rows) {
    Probe p("cordes", with({{"n", r.n}, {"orientation", r.orientation}, {"epaisseur", r.thickness}}));
    p.step(k60fps);
    ASSERT_TRUE(p.mesh(0));
    EXPECT_EQ(Probe::positions(*p.mesh(0)).size(), 2 * r.segments) << r.n << " " << r.orientation;
    // Stored values stay as written.
    EXPECT_EQ(p.root().look.params.at("n"), r.n);
  }
  // Horizontal strings lie across, rays start on the ring.
  Probe h("cordes", with({{"n", 8}, {"orientation", 1}}));
  h.step(k60fps);
  const auto& hp = Probe::positions(*h.mesh(0));
  EXPECT_NEAR(hp[0].x, -3.8f, 1e-5f);
  EXPECT_NEAR(hp[0].y, -2.0f, 1e-5f);
  Probe r("cordes", with({{"n", 8}, {"orientation", 2}}));
  r.step(k60fps);
  const auto& rp = Probe::positions(*r.mesh(0));
  EXPECT_NEAR(glm::length(rp[0]), 0.3f, 1e-5f);       // the ring first
  // The ring's 64 segments take the first 128 vertices, so string 0 runs from 128 to 128 + 95, out
  // to a radius of 2.7.
  EXPECT_NEAR(glm::length(rp[128]), 0.3f, 1e-5f);     // string 0 starts on it
  EXPECT_NEAR(glm::length(rp[128 + 95]), 2.7f, 1e-4f);
}

TEST(Cordes, LevelsFollowTheSpectrumAndPauseFreezesThem) {
  Probe p("cordes", with({{"n", 8}}));
  p.sound.spec.fill(1.0f);
  p.step(k60fps);
  const CordesState* s = p.state<CordesState>();
  // Levels close in on the spectrum at a rate of 12 a second: one frame covers 1 - e^-0.2 = 0.18
  // of the way.
  EXPECT_NEAR(s->levels[0], 1.0f - std::exp(-12.0f / 60.0f), 1e-5f);
  p.step(k20fps, 20);
  EXPECT_NEAR(s->levels[7], 1.0f, 1e-4f);
  EXPECT_EQ(s->levels[8], 0.0f);  // beyond the strings
  // A kick, then paused frames: levels and kick stand still.
  p.beat_edge();
  const float kick = s->kick;
  EXPECT_GT(kick, 0.9f);
  p.sound.spec.fill(0.0f);
  p.pause(true);
  // A copy, because s points at the running state and would otherwise be compared with itself.
  const std::array<float, 64> levels = s->levels;
  p.step(k60fps, 10);
  EXPECT_EQ(s->levels, levels);
  EXPECT_EQ(s->kick, kick);
  p.pause(false);
  p.step(k60fps);
  EXPECT_LT(s->kick, kick);
  EXPECT_LT(s->levels[0], levels[0]);
}

TEST(Cordes, OneKickPerHeldBeatReachingTheOuterStringsAtSixTenths) {
  // With an odd number of strings, string 4 lies exactly at c = 0, where the kick is not weakened.
  Probe p("cordes", with({{"n", 9}}));
  p.sound.beat = 1.0f;
  p.step(k60fps);
  const CordesState* s = p.state<CordesState>();
  EXPECT_NEAR(s->kick, std::exp(-2.5f / 60.0f), 1e-6f);
  p.step(k60fps, 30);  // held: no new kick
  // The decay over 31 frames is the product of the single ones, e^(-2.5 x 31 / 60) = 0.27. A fresh
  // kick during the hold would leave it far higher.
  EXPECT_NEAR(s->kick, std::exp(-2.5f * 31.0f / 60.0f), 1e-4f);
  // 0.5 counts as low enough to arm the next beat and 0.9 as a rise, so the beat need not fall to
  // 0 in between.
  p.sound.beat = 0.5f;
  p.step(k60fps);
  p.sound.beat = 0.9f;
  p.step(0.0);  // a frame of 0 s: the new kick at full strength
  EXPECT_EQ(s->kick, 1.0f);
  // Brightness is level + 0.4 + kick (1 - 0.8 |c|): with colour A white and
  // silence, the middle string gets the whole kick, the outer ones 0.6.
  const gfx::Mesh* m = p.mesh(0);
  const auto& col = Probe::values<glm::vec4>(*m, gfx::attr::kColour);
  const glm::vec3 b(p.fixture().palette[2]);
  const glm::vec3 a(p.fixture().palette[1]);
  // At the ends |c| = 0.5, so 1 - 0.8 x 0.5 = 0.6. This serves both as the kick's share and as the
  // blend from A to B, giving a brightness of 0.4 + 0.6 = 1.
  const float d_outer = 0.6f;
  const glm::vec3 outer = (0.4f + d_outer) * (a * (1.0f - d_outer) + b * d_outer);
  const glm::vec3 mid = (0.4f + 1.0f) * b;
  // At the default thickness a string is a single line of 96 vertices, so string 4 starts at 4 x
  // 96.
  const glm::vec4 got_outer = col[0], got_mid = col[4 * 96];
  EXPECT_NEAR(got_outer.r, outer.r, 1e-4f);
  EXPECT_NEAR(got_outer.b, outer.b, 1e-4f);
  EXPECT_NEAR(got_mid.r, mid.r, 1e-4f);
  EXPECT_NEAR(got_mid.b, mid.b, 1e-4f);
}

TEST(Lissajous, FiguresCycleOnRisingBeatsOnly) {
  Probe p("lissajous");
  const LissajousState* s = p.state<LissajousState>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->count, 3u);
  std::vector<std::uint32_t> seen;
  // Seven beats over six figures go once past the end, so the step from 5 back to 0 is covered.
  for (int i = 0; i < 7; ++i) {
    p.beat_edge();
    seen.push_back(s->figure);
    p.step(k60fps, 3);  // held: no change
    EXPECT_EQ(s->figure, seen.back());
  }
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 0, 1}));
  // The morph runs over 1/1.5 s.
  EXPECT_LT(s->morph, 1.0f);
  // 14 frames of 0.05 s make 0.7 s, just over the 0.67 s a morph takes. It has to stop at exactly
  // 1, not run past.
  p.step(k20fps, 14);
  EXPECT_EQ(s->morph, 1.0f);

  Probe off("lissajous", with({{"figure_beat", 0}}));
  for (int i = 0; i < 5; ++i) off.beat_edge();
  EXPECT_EQ(off.state<LissajousState>()->figure, 0u);
  EXPECT_EQ(off.state<LissajousState>()->morph, 1.0f);
}

TEST(Lissajous, TrailsOrDotsEachFrame) {
  Probe p("lissajous", with({{"n", 2}}));
  p.step(k60fps);
  const gfx::Mesh* lines = p.mesh(0);
  const gfx::Mesh* dots = p.mesh(1);
  ASSERT_TRUE(lines && dots);
  EXPECT_EQ(lines->vertex_count(), 2u * 400u * 2u);
  EXPECT_EQ(dots->vertex_count(), 0u);
  // The tail is black, the head in full colour B x (treble + 0.5).
  const auto& col = Probe::values<glm::vec4>(*lines, gfx::attr::kColour);
  EXPECT_EQ(glm::vec3(col[0]), glm::vec3(0.0f));
  // 799 is the last vertex of the first curve, 400 segments of two. The treble is 0 here, which
  // leaves the 0.5.
  EXPECT_NEAR(col[799].b, p.fixture().palette[2].b * 0.5f, 1e-5f);

  Probe d("lissajous", with({{"n", 2}, {"points", 1}}));
  d.step(k60fps);
  EXPECT_EQ(d.mesh(0)->vertex_count(), 0u);
  // Each dot is a quad of four vertices and six indices. Both meshes exist in either mode, and the
  // one not in use is emptied.
  EXPECT_EQ(d.mesh(1)->vertex_count(), 2u * 201u * 4u);
  EXPECT_EQ(d.mesh(1)->index_count(), 2u * 201u * 6u);
  const web::WebMat* m = d.material(1);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->mode, 2u);
  EXPECT_FLOAT_EQ(m->size, 0.04f);
  // Both bits of the mask have to be set; the other flags are left open.
  EXPECT_EQ(m->flags & 0x12u, 0x12u);
}

TEST(Lissajous, SwitchingToDotsEmptiesTheLinesThatFrame) {
  web_testing::SceneFixture f;
  project::SceneDef def;
  def.id = "s1";
  f.project().scenes.push_back(def);
  const ecs::Entity top = f.spawn("lissajous", def.look, false, std::string("s1"));
  f.frame(0.0);
  f.frame(k60fps);
  // The mesh is looked up again at each call, so the counts are those of the latest frame.
  auto lines = [&] { return f.mesh_of(f.meshes_under(top)[0])->vertex_count(); };
  auto dots = [&] { return f.mesh_of(f.meshes_under(top)[1])->vertex_count(); };
  EXPECT_EQ(lines(), 3u * 800u);
  EXPECT_EQ(dots(), 0u);
  f.project().scenes[0].look.params["points"] = 1.0f;
  f.frame(k60fps);
  EXPECT_EQ(lines(), 0u);
  EXPECT_EQ(dots(), 3u * 201u * 4u);
}

TEST(Lissajous, CountsBounded) {
  // Curves are held between 1 and 6 and rounded, so 2.5 gives 3.
  for (const auto& [n, want] : std::vector<std::pair<float, std::uint32_t>>{
           {0, 1}, {-1, 1}, {2.5f, 3}, {6, 6}, {7, 6}, {3.4e38f, 6}}) {
    Probe p("lissajous", with({{"n", n}}));
    EXPECT_EQ(p.state<LissajousState>()->count, want) << n;
  }
}

}  // namespace

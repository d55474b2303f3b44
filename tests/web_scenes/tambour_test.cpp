// "tambour": bars and rings, the slices' flight and refill (mirrored or
// not), ring offsets and lengths, and the point light.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fixture.h"
#include "web/scenes.h"

namespace {

using web_testing::SceneFixture;

// Spawns one "tambour" and gives access to its running state. build() comes first in each use, as
// state() and look() need top, and the unchecked cast in state() relies on top being this kind.
// look() writes to the live scene and is read back after a further frame.
struct TambourTest : ::testing::Test {
  SceneFixture f;
  ecs::Entity top;
  void build(project::Look look = {}) {
    top = f.spawn("tambour", look);
    f.frame(0.0);
    ASSERT_TRUE(f.built(top));
  }
  web::scenes::Tambour& state() { return static_cast<web::scenes::Tambour&>(*f.root(top).anim); }
  void look(const std::string& key, float v) { f.world().get_mut<web::WebRoot>(top)->look.params[key] = v; }
};

TEST_F(TambourTest, BarsRingsAndWidths) {
  struct Row {
    float n, anneaux;
    std::uint32_t bars, rings;
    float width;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Bars are held between 4 and 80 and rings between 1 and 3, infinity included; 2.5 rings round
  // up to 3. The widths fit 6.4 / bars with a cap of 0.4: 40 bars give 0.16, 80 give 0.08, and 12
  // would give 0.53 but are capped.
  const Row rows[] = {{40, 1, 40, 1, 0.16f}, {2, 0, 4, 1, 0.4f}, {12, 9, 12, 3, 0.4f},   {2.5f, 2.5f, 4, 3, 0.4f},
                      {1e9f, -1, 80, 1, 0.08f}, {inf, inf, 80, 3, 0.08f}};
  for (const Row& r : rows) {
    SceneFixture g;
    project::Look look;
    look.params = {{"n", r.n}, {"anneaux", r.anneaux}};
    const ecs::Entity t = g.spawn("tambour", look);
    g.frame(0.0);
    auto& s = static_cast<web::scenes::Tambour&>(*g.root(t).anim);
    EXPECT_EQ(s.bars, r.bars) << r.n;
    EXPECT_EQ(s.rings, r.rings) << r.anneaux;
    ASSERT_EQ(s.slices.size(), 36u);
    EXPECT_EQ(s.batch.instances.size(), 36u * r.bars * r.rings);
    // The width is measured on the shape's own vertices along x, before an instance scales or
    // turns it.
    float lo = 1e9f, hi = -1e9f;
    for (const glm::vec3& p : s.batch.shapes[0].positions) {
      lo = std::fmin(lo, p.x);
      hi = std::fmax(hi, p.x);
    }
    EXPECT_NEAR(hi - lo, r.width, 1e-6f) << r.n;
    EXPECT_EQ(g.root(t).look.params.at("n"), r.n);
  }
  build();
  const auto& s = state();
  for (std::size_t i = 0; i < 36; ++i) {
    // Slices start one unit apart, from 0 back to -35, which is why a refilled slice later moves
    // back by 36.
    EXPECT_EQ(s.slices[i].z, -static_cast<float>(i));
    for (float h : s.slices[i].heights) {
      EXPECT_GE(h, 0.1f);
      EXPECT_LT(h, 0.5f);
    }
  }
  const web::WebRoot& r = f.root(top);
  EXPECT_EQ(r.env.on, 1u);
  EXPECT_EQ(r.env.sv11, glm::vec3(0, 0, 2));
  EXPECT_EQ(r.env.sv11_w, 25.0f);
  EXPECT_EQ(r.materials.size(), 1u);
  EXPECT_EQ(f.mat(r.materials[0])->beat, glm::vec4(0, 1, 4, 34));
}

TEST_F(TambourTest, SlicesFlyPastThreeAndRefillMirroredOrNot) {
  project::Look look;
  look.params = {{"n", 40.0f}, {"symetrie", 1.0f}};
  build(look);
  // A rising ramp gives each band its own value, so an equal height shows which band a bar was
  // filled from.
  for (std::size_t i = 0; i < 64; ++i) f.bands().spec[i] = 0.01f * static_cast<float>(i);
  auto& slices = state().slices;
  const float z1 = slices[1].z;
  f.frame(0.05);
  EXPECT_NEAR(slices[1].z, z1 + 3.0f * 0.05f, 1e-6f);
  f.bands().bass = 1.0f;
  f.frame(0.05);
  // Without bass the slices move at 3 units a second, with full bass at 11, so this frame adds
  // 0.55 to the 0.15 of the last.
  EXPECT_NEAR(slices[1].z, z1 + 3.0f * 0.05f + 11.0f * 0.05f, 1e-5f);
  f.bands().bass = 0.0f;

  f.live().speed = 0.0f;
  slices[0].z = 3.0f;
  const std::vector<float> kept = slices[0].heights;
  f.frame(0.05);
  EXPECT_EQ(slices[0].z, 3.0f) << "exactly 3 is not past the camera";
  EXPECT_EQ(slices[0].heights, kept);
  f.live().speed = 1.0f;
  f.frame(0.05);  // 3.15
  // 3 + 3 * 0.05 = 3.15 is past the limit, and taking off 36 keeps the extra 0.15, so the spacing
  // to the other slices stays even.
  EXPECT_NEAR(slices[0].z, 3.15f - 36.0f, 1e-5f);
  const auto& h = slices[0].heights;
  EXPECT_EQ(h[0], f.bands().spec[0]);
  EXPECT_EQ(h[39], f.bands().spec[0]);
  // Mirrored, each half has 20 bars, and bar 19 reads 19 / 20 * 58 = 55.1, cut to 55. Bar 20 is
  // its mirror, as 39 is that of bar 0.
  EXPECT_EQ(h[19], f.bands().spec[55]);
  EXPECT_EQ(h[20], f.bands().spec[55]);

  this->look("symetrie", 0.0f);
  // 2.99 + 0.15 = 3.14 crosses the limit in the next frame, so this slice is filled with the new
  // setting.
  slices[2].z = 2.99f;
  f.frame(0.05);
  // Without the mirror the bars run once through the bands, up to 39 / 40 * 58 = 56.55, cut to 56.
  // The arithmetic is done in floats so that the cut falls alike on both sides.
  for (std::uint32_t i = 0; i < 40; ++i)
    EXPECT_EQ(slices[2].heights[i], f.bands().spec[static_cast<std::size_t>(static_cast<float>(i) / 40.0f * 58.0f)]) << i;
}

TEST_F(TambourTest, InnerRingsTurnAndShortenAndTheLightFollowsTheBass) {
  project::Look look;
  look.params = {{"n", 12.0f}, {"anneaux", 3.0f}, {"longueur", 1.0f}, {"rayon", 3.0f}, {"profondeur", 2.0f}};
  build(look);
  f.live().speed = 0.0f;  // the slices stay, the clock stands
  // Equal heights leave the ring as the only cause of different bar lengths.
  for (auto& s : state().slices) std::fill(s.heights.begin(), s.heights.end(), 1.0f);
  f.bands().bass = 0.5f;
  f.frame(0.05);
  // An instance is at slice * 36 + ring * 12 + bar, so 12 and 24 start the inner rings and 36
  // starts slice 1.
  const auto& in = state().batch.instances;  // slice 0: ring 0 bars 0..11, ring 1, ring 2
  const float len0 = glm::length(in[0].transform[1]);
  EXPECT_NEAR(len0, 2.5f, 1e-5f);
  EXPECT_NEAR(glm::length(in[12].transform[1]), 0.8f * len0, 1e-5f);
  EXPECT_NEAR(glm::length(in[24].transform[1]), 0.6f * len0, 1e-5f);
  // Bar 0 of ring 0 sits on +X pointing at the axis.
  EXPECT_NEAR(in[0].transform[3].x, 3.0f - 1.25f, 1e-5f);
  // The bar's y axis points inward, hence the minus, and its centre sits half a length in from the
  // radius: 3 - 1.25 = 1.75.
  EXPECT_NEAR(in[0].transform[1].x, -len0, 1e-5f);
  EXPECT_EQ(in[0].transform[3].z, 0.0f);
  EXPECT_EQ(in[36].transform[3].z, -2.0f);  // slice 1 at z -1, twice as deep
  EXPECT_EQ(in[0].colour, glm::vec3(f.palette[2]));
  const float t = f.root(top).time;
  const float a = 0.3f * t;  // ring 1 turns with the clock
  // Ring 1 has 0.76 of the radius and 0.8 of the length, so its centres sit at 2.28 - 1 = 1.28.
  const float r1 = 0.76f * 3.0f - 0.4f * 2.5f;
  EXPECT_NEAR(in[12].transform[3].x, r1 * std::cos(a), 1e-5f);
  EXPECT_NEAR(in[12].transform[3].y, r1 * std::sin(a), 1e-5f);
  const web::WebRoot& r = f.root(top);
  EXPECT_EQ(r.env.sv12, glm::vec3(f.palette[2]));
  EXPECT_EQ(r.env.sv12_gain, 45.0f);
}

}  // namespace

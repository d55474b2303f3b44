// Thick lines (shading mode 11) on the GPU: the width is in rows of a
// 1080-line picture, the same share of the view at every size, and a
// segment cut by the camera plane draws only its part in front.
#include <cmath>

#include <gtest/gtest.h>

#include "gfx/render/testing.h"
#include "web/lot2/mesh.h"

namespace {

using gfx::testing::Headless;
using web::lot2::Segment;

struct Band {
  std::size_t rows = 0;      // lit rows of the centre column
  std::size_t left = 0;      // lit pixels in the left half
  std::size_t lit = 0;       // lit pixels
  bool finite = true;
};

// The segments drawn as thick lines of `width` by a camera at (0, 0, 3)
// looking at the origin, read back in floats.
Band draw(std::vector<Segment> segments, float width, gfx::Size size) {
  Band band;
  Headless h{{32, 32}};
  EXPECT_TRUE(h.ok());
  if (!h.ok()) return band;
  gfx::Camera settings = Headless::plain_camera();
  settings.clear_colour = glm::vec4(0, 0, 0, 1);
  const ecs::Entity cam = h.camera(h.image(size, gfx::TargetFormat::Rgba16f), {0, 0, 3}, {0, 0, 0}, settings);
  gfx::Assets<gfx::Mesh> store;
  web::lot2::DynMesh d;
  d.mesh = store.add(gfx::Mesh{});
  web::lot2::write_quads(d, store, segments, width);
  web::WebMat m;
  m.mode = 11;
  m.scene_values[3] = glm::vec4(1.0f);  // the material colour: white
  h.spawn_mesh(*store.get(d.mesh), web::gpu_material(m));
  h.frame();
  auto img = h.read_hdr(cam);
  EXPECT_TRUE(img.ok()) << img.error();
  if (!img.ok()) return band;
  for (std::uint32_t y = 0; y < img->height; ++y)
    for (std::uint32_t x = 0; x < img->width; ++x) {
      const float* p = &img->rgba[(static_cast<std::size_t>(y) * img->width + x) * 4];
      for (int c = 0; c < 4; ++c) band.finite = band.finite && std::isfinite(p[c]);
      if (p[0] + p[1] + p[2] < 0.5f) continue;
      ++band.lit;
      if (x == img->width / 2) ++band.rows;
      if (x < img->width / 2) ++band.left;
    }
  return band;
}

const glm::vec3 kWhite(1.0f);

TEST(ThickLines, WidthInRowsOfA1080LinePicture) {
  const std::vector<Segment> across = {{{-5, 0, 0}, {5, 0, 0}, kWhite, kWhite}};
  const Band narrow = draw(across, 100.0f, {192, 108});   // 10 rows at 108 lines
  const Band wide = draw(across, 200.0f, {192, 108});
  const Band bigger = draw(across, 100.0f, {384, 216});  // the same share: 20 rows
  EXPECT_NEAR(static_cast<double>(narrow.rows), 10.0, 2.0);
  EXPECT_NEAR(static_cast<double>(wide.rows), 20.0, 2.0);
  EXPECT_NEAR(static_cast<double>(bigger.rows), 20.0, 2.0);
  EXPECT_TRUE(narrow.finite && wide.finite && bigger.finite);
}

TEST(ThickLines, WidthsOfNothingOrTooMuch) {
  const std::vector<Segment> across = {{{-5, 0, 0}, {5, 0, 0}, kWhite, kWhite}};
  for (const float w : {0.0f, -1.0f, -1e6f}) {
    const Band b = draw(across, w, {96, 54});
    EXPECT_EQ(b.lit, 0u) << w;
    EXPECT_TRUE(b.finite);
  }
  const Band huge = draw(across, 1e6f, {96, 54});  // at most the view's height
  EXPECT_TRUE(huge.finite);
  EXPECT_LE(huge.rows, 54u);
}

TEST(ThickLines, SegmentsThroughTheCameraPlaneOrOfNoLength) {
  // From in front of the camera (z 0) to behind it (z 10), to the right of
  // the view's centre: only the right half may light up.
  const Band cut = draw({{{0.5f, 0, 0}, {0.5f, 0, 10}, kWhite, kWhite}}, 40.0f, {192, 108});
  EXPECT_TRUE(cut.finite);
  EXPECT_GT(cut.lit, 0u);
  EXPECT_EQ(cut.left, 0u);
  // Behind it at both ends, and of no length: nothing.
  const Band behind = draw({{{0, 0, 4}, {1, 1, 8}, kWhite, kWhite}}, 40.0f, {96, 54});
  EXPECT_EQ(behind.lit, 0u);
  const Band point = draw({{{0, 0, 0}, {0, 0, 0}, kWhite, kWhite}}, 40.0f, {96, 54});
  EXPECT_EQ(point.lit, 0u);
  EXPECT_TRUE(behind.finite && point.finite);
}

}  // namespace

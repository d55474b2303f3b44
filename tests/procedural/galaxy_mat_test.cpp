// The galaxy material: its block layout, blending choice and companion.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "gfx/render/mesh.h"
#include "procedural/galaxy_mat.h"
#include "ulps.h"

namespace {

using procedural::GalaxyMat;

// Checks how the galaxy material becomes the 432-byte block and the render settings handed to the
// renderer. new_galaxy_mat picks the blending from the first colour, material() packs the fields,
// and read() turns the bytes back into fields. float_at copies single floats out of the block, so
// the tests compare actual bytes at known offsets.
float float_at(const std::vector<std::uint8_t>& b, std::size_t offset) {
  float f;
  std::memcpy(&f, b.data() + offset, 4);
  return f;
}

using proc_test::near_ulps;

TEST(GalaxyMat, CompanionIsTheFixedPlacement) {
  const glm::mat4 m = procedural::companion_matrix();
  // glm indexes by column first, so each braced row is one column. The first three each have
  // length 0.55, a rotation with uniform scale, and the last is the translation.
  const float want[4][4] = {{0.5065836f, 0.1331365f, 0.1677730f, 0.0f},
                            {-0.2141801f, 0.3148974f, 0.3968206f, 0.0f},
                            {8.195639e-9f, -0.4308299f, 0.3418855f, 0.0f},
                            {4.5f, 0.8f, -2.5f, 1.0f}};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(near_ulps(m[c][r], want[c][r], 4)) << "column " << c << " row " << r;
}

TEST(GalaxyMat, BlendingFollowsTheFirstColour) {
  struct Row {
    glm::vec4 colour;
    gfx::AlphaMode mode;
  };
  // The limit applies to the mean of red, green and blue, and 0.2 itself still adds light. Alpha
  // is left out: with it the third row would average 0.4 and blend. The fourth row has a mean of
  // about 0.203. NaN ends up additive.
  const Row rows[] = {
      {{0, 0, 0, 1}, gfx::AlphaMode::Additive},
      {{1, 1, 1, 1}, gfx::AlphaMode::Blend},
      {{0.2f, 0.2f, 0.2f, 1}, gfx::AlphaMode::Additive},  // the mean is exactly 0.2
      {{0.21f, 0.2f, 0.2f, 1}, gfx::AlphaMode::Blend},
      {{NAN, 1, 1, 1}, gfx::AlphaMode::Additive},
      {{0.6f, 0, 0, 0}, gfx::AlphaMode::Additive},
  };
  for (const Row& r : rows) {
    const GalaxyMat m = procedural::new_galaxy_mat(r.colour);
    EXPECT_EQ(m.alpha_mode, r.mode) << r.colour.r << " " << r.colour.g << " " << r.colour.b;
    EXPECT_EQ(m.options.z, r.mode == gfx::AlphaMode::Additive ? 1.0f : 0.0f);
    EXPECT_EQ(m.material().alpha_mode, r.mode);
  }
}

TEST(GalaxyMat, NewMaterialIsZeroWithIdentityCompanion) {
  const gfx::CustomMaterial mat = procedural::new_galaxy_mat(glm::vec4(0, 0, 0, 1)).material();
  ASSERT_EQ(mat.uniforms.size(), 432u);
  for (std::size_t off = 0; off < 432; off += 4) {
    float want = 0.0f;
    if (off == GalaxyMat::kOptions + 8) want = 1.0f;  // additive flag
    // Diagonal entries are 16 + 4 = 20 bytes apart, so the identity puts its ones at bytes 112,
    // 132, 152 and 172.
    for (int c = 0; c < 4; ++c)
      if (off == GalaxyMat::kCompanion + 16 * c + 4 * c) want = 1.0f;
    EXPECT_EQ(float_at(mat.uniforms, off), want) << "byte " << off;
  }
  EXPECT_EQ(mat.cull, gfx::CullMode::None);
  EXPECT_EQ(mat.vertex_shader, "galaxie.glsl");
  EXPECT_EQ(mat.fragment_shader, "galaxie.glsl");
  EXPECT_TRUE(mat.textures.empty());
  ASSERT_EQ(mat.layout.size(), 3u);
  EXPECT_EQ(mat.layout[0].attribute, gfx::attr::kPosition);
  EXPECT_EQ(mat.layout[0].location, 0u);
  EXPECT_EQ(mat.layout[1].attribute, gfx::attr::kUv0);
  EXPECT_EQ(mat.layout[1].location, 1u);
  EXPECT_EQ(mat.layout[2].attribute, gfx::attr::kUv1);
  EXPECT_EQ(mat.layout[2].location, 2u);
}

TEST(GalaxyMat, FieldsLandAtTheirOffsets) {
  GalaxyMat m;
  m.motion = {1, 2, 3, 4};
  m.shape = {5, 6, 7, 8};
  m.options = {9, 10, 11, 12};
  m.cam_right = {13, 14, 15, 16};
  m.cam_up = {17, 18, 19, 20};
  m.colour_a = {21, 22, 23, 24};
  m.colour_b = {25, 26, 27, 28};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) m.companion[c][r] = static_cast<float>(29 + 4 * c + r);
  // The 64 bands are packed four to a vector: band i is component i % 4 of vector i / 4, so band
  // 63 is spectrum[15].w.
  for (int i = 0; i < 64; ++i) m.spectrum[i / 4][i % 4] = static_cast<float>(45 + i);
  const std::vector<std::uint8_t> b = procedural::galaxy_uniform_buffer(m);
  ASSERT_EQ(b.size(), 432u);
  // Every float is its own index + 1, so the block is the sequence 1..108.
  for (std::size_t i = 0; i < 108; ++i) EXPECT_EQ(float_at(b, 4 * i), static_cast<float>(i + 1)) << i;
  EXPECT_EQ(float_at(b, 428), 108.0f);  // band 63: the last four bytes
  EXPECT_EQ(float_at(b, 176), 45.0f);   // band 0

  gfx::CustomMaterial mat = m.material();
  const auto back = GalaxyMat::read(mat);
  ASSERT_TRUE(back);
  EXPECT_EQ(procedural::galaxy_uniform_buffer(*back), b);
  // One byte short of the full block must give nullopt, not a partly filled material.
  mat.uniforms.pop_back();
  EXPECT_FALSE(GalaxyMat::read(mat));
}

}  // namespace

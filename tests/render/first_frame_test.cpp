// The renderer's basic path: a camera into an offscreen image, a standard
// and a custom material, read back as bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/render/material.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"

namespace {

using gfx::testing::Headless;

std::vector<std::uint8_t> uniform_bytes(glm::vec4 v) {
  std::vector<std::uint8_t> b(16);
  std::memcpy(b.data(), &v, 16);
  return b;
}

// Culls back faces, unlike the shared one.
gfx::CustomMaterial uni_culled(glm::vec4 colour) {
  gfx::CustomMaterial m;
  m.vertex_shader = "uni.glsl";
  m.fragment_shader = "uni.glsl";
  m.uniforms = uniform_bytes(colour);
  m.layout = {{std::string(gfx::attr::kPosition), 0}};
  return m;
}

TEST(FirstFrame, UnlitQuadFillsTheImageWithItsColour) {
  Headless h;
  ASSERT_TRUE(h.ok());
  auto img = h.image({8, 8});
  auto cam = h.camera(img, {0, 0, 1});
  gfx::StandardMaterial m;
  m.unlit = true;
  m.base_colour = glm::vec4(0.5f, 0.25f, 1.0f, 1.0f);
  h.spawn_mesh(gfx::shapes::quad(10, 10), m);
  h.frame();
  auto pic = h.read(cam);
  ASSERT_TRUE(pic.ok()) << pic.error();
  ASSERT_EQ(pic->width, 8u);
  const std::uint8_t* p = pic->pixel(4, 4);
  EXPECT_NEAR(p[0], 188, 1);  // sRGB of 0.5
  EXPECT_NEAR(p[1], 137, 1);  // sRGB of 0.25
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(p[3], 255);
}

TEST(FirstFrame, CustomMaterialWritesItsUniformColour) {
  Headless h;
  auto img = h.image({8, 8});
  auto cam = h.camera(img, {0, 0, 1});
  h.spawn_mesh(gfx::shapes::quad(10, 10), uni_culled({0.0f, 1.0f, 0.0f, 1.0f}));
  h.frame();
  auto pic = h.read(cam);
  ASSERT_TRUE(pic.ok()) << pic.error();
  const std::uint8_t* p = pic->pixel(3, 3);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 255);
  EXPECT_EQ(p[2], 0);
}

}  // namespace

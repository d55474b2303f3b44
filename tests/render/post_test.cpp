// The post slot: passes run after tone mapping, in order, each reading the
// picture the last one wrote; history pairs keep a picture across frames.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "gfx/render/gl.h"
#include "gfx/render/material.h"
#include "gfx/render/post.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"

namespace {

// The pass binds its input to texture unit 0, which the sampler's binding here must match. Alpha
// is carried through, so only the colour is inverted.
constexpr const char* kInvert = R"(#version 450 core
layout(location = 0) in vec2 uv;
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 colour;
void main() { vec4 c = texture(source, uv); colour = vec4(1.0 - c.rgb, c.a); }
)";
// Halving one channel makes the order of the two passes visible. Blue (0, 0, 1) inverted then
// halved gives red 0.5; halved first, it would stay blue and invert to red 1.0.
constexpr const char* kHalveRed = R"(#version 450 core
layout(location = 0) in vec2 uv;
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 colour;
void main() { vec4 c = texture(source, uv); colour = vec4(c.r * 0.5, c.gb, c.a); }
)";

TEST(Post, PassesRunInOrderOnTheToneMappedPicture) {
  gfx::testing::Headless h;
  auto vs = h.renderer().shaders().stage("plein_ecran.glsl", gfx::ShaderStage::Vertex);
  ASSERT_TRUE(vs.ok()) << vs.error();
  auto invert = gfx::gl::build_program(*vs, kInvert, "inverse");
  auto halve = gfx::gl::build_program(*vs, kHalveRed, "moitié");
  ASSERT_TRUE(invert.ok()) << invert.error();
  ASSERT_TRUE(halve.ok()) << halve.error();
  std::vector<gfx::Size> seen;
  // The program name is captured by value because the parameter is gone by the time the pass runs.
  // The program objects themselves stay owned by `invert` and `halve`, which must outlive the
  // frame.
  auto pass = [&](std::uint32_t program) {
    return [&seen, program](ecs::World&, gfx::PostView& view) {
      seen.push_back(view.size());
      // After write() the destination is already the current picture, so the next pass reads what
      // this one draws. The source has to be another texture, since sampling the one being drawn
      // into is undefined in GL.
      const gfx::PostWrite io = view.write();
      EXPECT_NE(io.source, io.destination);
      EXPECT_EQ(view.current(), io.destination);
      glBindFramebuffer(GL_FRAMEBUFFER, io.framebuffer);
      glViewport(0, 0, static_cast<GLsizei>(view.size().width), static_cast<GLsizei>(view.size().height));
      glBindTextureUnit(0, io.source);
      glUseProgram(program);
      gfx::draw_fullscreen_triangle();
    };
  };
  h.renderer().add_post_pass("inverse", pass(invert->id()));
  // It never calls write(), so the inverted picture must reach the third pass untouched.
  h.renderer().add_post_pass("rien", [](ecs::World&, gfx::PostView&) {});  // draws nothing
  h.renderer().add_post_pass("moitie", pass(halve->id()));
  auto img = h.image({8, 6});
  auto cam = h.camera(img, {0, 0, 3});
  gfx::StandardMaterial m;
  m.unlit = true;
  m.base_colour = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
  h.spawn_mesh(gfx::shapes::quad(10, 10), m);
  h.frame();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (gfx::Size{8, 6}));
  // Linear 0.5 encodes to about 0.735 in sRGB, and 0.735 * 255 is about 187.5, hence 188 give or
  // take one.
  auto pic = h.read(cam);
  ASSERT_TRUE(pic.ok());
  // Blue, inverted to yellow (1, 1, 0), then red halved (linear 0.5).
  EXPECT_NEAR(pic->pixel(4, 3)[0], 188, 1);
  EXPECT_EQ(pic->pixel(4, 3)[1], 255);
  EXPECT_EQ(pic->pixel(4, 3)[2], 0);
}

TEST(Post, HistoryPairsFlipAndAreMadeAnewOnResize) {
  gfx::testing::Headless h;
  h.frame();  // the renderer's GL state exists
  gfx::HistoryPair pair;
  pair.prepare({4, 4});
  EXPECT_TRUE(pair.empty());
  EXPECT_EQ(pair.index(), 0);
  const std::uint32_t a = pair.previous(), b = pair.next();
  EXPECT_NE(a, b);
  // Preparing again at the same size swaps the roles: the texture offered for writing last time is
  // now the one to read.
  pair.prepare({4, 4});
  EXPECT_FALSE(pair.empty());
  EXPECT_EQ(pair.previous(), b);
  EXPECT_EQ(pair.next(), a);
  pair.prepare({0, 0});  // a zero size counts as one pixel: a new pair
  EXPECT_TRUE(pair.empty());
  EXPECT_EQ(pair.size(), (gfx::Size{1, 1}));
  // A new texture reads as transparent black.
  float px[4] = {1, 1, 1, 1};
  // The buffer holds exactly one RGBA float texel, enough for the 1 x 1 pair. It starts at ones,
  // so a read that wrote nothing would fail the checks below.
  glGetTextureImage(pair.previous(), 0, GL_RGBA, GL_FLOAT, sizeof px, px);
  EXPECT_EQ(px[0], 0.0f);
  EXPECT_EQ(px[3], 0.0f);
}

}  // namespace

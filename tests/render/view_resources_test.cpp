// What a post pass keeps per view: history pairs and scratch targets that
// live, resize and die with their camera, the reset notice, the view's
// depth and HDR picture, and passes limited to some cameras.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include <epoxy/gl.h>

#include "gfx/render/material.h"
#include "gfx/render/post.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"
#include "materials.h"

namespace {

using gfx::testing::Headless;

using render_test::flat;

float texel(std::uint32_t texture, gfx::Size size, std::uint32_t x, std::uint32_t y, int channel = 0) {
  std::vector<float> px(std::size_t{size.width} * size.height * 4);
  glGetTextureImage(texture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(px.size() * sizeof(float)), px.data());
  return px[(std::size_t{y} * size.width + x) * 4 + static_cast<std::size_t>(channel)];
}

void resize(Headless& h, const gfx::Handle<gfx::RenderImage>& img, gfx::Size size) {
  h.world().res_mut<gfx::Assets<gfx::RenderImage>>()->get_mut(img)->size = size;
}

// What the pass saw on one camera's frame.
struct Seen {
  bool reset = false;
  bool empty = false;
  float previous = -1.0f;  // what the pass wrote into the history last frame
  std::uint32_t history[2] = {0, 0};
  gfx::Size history_size;
  std::uint32_t scratch = 0;
  gfx::Size scratch_size;
};

TEST(ViewResources, HistoriesLiveResizeAndDieWithTheirCamera) {
  Headless h;
  auto img = h.image({16, 8});
  auto cam = h.camera(img, {0, 0, 3});
  std::vector<Seen> seen;
  std::vector<ecs::Entity> released;
  float written = 0.0f;
  gfx::PostPassOptions opts;
  opts.view_released = [&](ecs::Entity c) { released.push_back(c); };
  h.renderer().add_post_pass(
      "trace",
      [&](ecs::World&, gfx::PostView& view) {
        Seen s;
        s.reset = view.history_reset();
        gfx::HistoryPair& pair = view.history("trace");
        gfx::HistoryPair& again = view.history("trace");  // the same pair, not flipped twice
        EXPECT_EQ(&pair, &again);
        s.empty = pair.empty();
        s.previous = texel(pair.previous(), pair.size(), 0, 0);
        s.history[0] = pair.previous();
        s.history[1] = pair.next();
        s.history_size = pair.size();
        // This frame's value for the next one.
        written += 1.0f;
        const float v[4] = {written, 0, 0, 1};
        glClearNamedFramebufferfv(pair.next_framebuffer(), GL_COLOR, 0, v);
        gfx::ScratchTarget half = view.scratch("moitie", 0.5f);
        s.scratch = half.texture;
        s.scratch_size = half.size;
        seen.push_back(s);
      },
      std::move(opts));

  h.frame(3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].reset);
  EXPECT_TRUE(seen[0].empty);
  EXPECT_EQ(seen[0].previous, 0.0f);  // a new history starts transparent black
  EXPECT_EQ(seen[0].history_size, (gfx::Size{16, 8}));
  EXPECT_EQ(seen[0].scratch_size, (gfx::Size{8, 4}));
  for (int i : {1, 2}) {
    EXPECT_FALSE(seen[i].reset);
    EXPECT_FALSE(seen[i].empty);
    EXPECT_EQ(seen[i].previous, static_cast<float>(i));  // last frame's value
    EXPECT_EQ(seen[i].history[0], seen[i - 1].history[1]);  // flipped once a frame
    EXPECT_EQ(seen[i].scratch, seen[0].scratch);
  }

  // A resize: the view's histories and scratch start again at the new size,
  // and the old textures are gone.
  const Seen before = seen.back();
  resize(h, img, {20, 10});
  h.frame();
  const Seen& after = seen.back();
  EXPECT_TRUE(after.reset);
  EXPECT_TRUE(after.empty);
  EXPECT_EQ(after.previous, 0.0f);
  EXPECT_EQ(after.history_size, (gfx::Size{20, 10}));
  EXPECT_EQ(after.scratch_size, (gfx::Size{10, 5}));
  // (Names may be reused by the new textures: only those not reused must be gone.)
  for (std::uint32_t old : {before.history[0], before.history[1], before.scratch})
    if (old != after.history[0] && old != after.history[1] && old != after.scratch) {
      EXPECT_FALSE(glIsTexture(old)) << old;
    }
  EXPECT_TRUE(released.empty());
  // Whoever holds the image's GL name is told it changed.
  bool told = false;
  for (const gfx::RenderImageRemade& m : h.world().messages<gfx::RenderImageRemade>().since(0))
    told = told || m.image == img.id();
  EXPECT_TRUE(told);

  // Despawned: everything the view held is freed and the pass is told.
  const Seen last = seen.back();
  h.world().despawn(cam);
  h.frame();
  EXPECT_EQ(seen.size(), 4u);  // the pass ran on no view
  for (std::uint32_t old : {last.history[0], last.history[1], last.scratch}) EXPECT_FALSE(glIsTexture(old)) << old;
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0], cam);
  EXPECT_EQ(h.renderer().target_count(), 0u);
}

TEST(ViewResources, AnInactiveCameraFreesItsHistoriesAndComesBackEmpty) {
  Headless h;
  auto img = h.image({8, 8});
  auto cam = h.camera(img, {0, 0, 3});
  std::vector<std::uint32_t> names;
  std::vector<bool> empties;
  int released = 0;
  gfx::PostPassOptions opts;
  opts.view_released = [&](ecs::Entity) { ++released; };
  h.renderer().add_post_pass(
      "trace",
      [&](ecs::World&, gfx::PostView& view) {
        gfx::HistoryPair& p = view.history("a", 1.0f, GL_RGBA8);
        names.push_back(p.previous());
        names.push_back(p.next());
        empties.push_back(p.empty());
      },
      std::move(opts));
  h.frame(2);
  const std::vector<std::uint32_t> held = names;
  h.world().get_mut<gfx::Camera>(cam)->active = false;
  h.frame();
  EXPECT_EQ(released, 1);
  for (std::uint32_t n : held) EXPECT_FALSE(glIsTexture(n));
  h.world().get_mut<gfx::Camera>(cam)->active = true;
  h.frame();
  ASSERT_EQ(empties.size(), 3u);
  EXPECT_TRUE(empties.back());
}

TEST(ViewResources, KeysArePerPassAndPerView) {
  Headless h;
  auto a = h.camera(h.image({8, 8}), {0, 0, 3});
  auto b = h.camera(h.image({4, 4}), {0, 0, 3});
  std::map<std::pair<int, std::uint64_t>, std::uint32_t> names;  // (pass, camera) -> texture
  auto pass = [&](int which) {
    return [&names, which](ecs::World&, gfx::PostView& view) {
      names[{which, view.camera().bits()}] = view.history("meme-cle").next();
    };
  };
  h.renderer().add_post_pass("un", pass(1));
  h.renderer().add_post_pass("deux", pass(2));
  h.frame();
  ASSERT_EQ(names.size(), 4u);
  std::set<std::uint32_t> distinct;
  for (const auto& [k, v] : names) distinct.insert(v);
  EXPECT_EQ(distinct.size(), 4u);
  (void)a;
  (void)b;
}

struct MarkedView {};

TEST(ViewResources, APassLimitedToSomeCamerasLeavesTheOthersAlone) {
  Headless h;
  auto vs = h.renderer().shaders().stage("plein_ecran.glsl", gfx::ShaderStage::Vertex);
  ASSERT_TRUE(vs.ok()) << vs.error();
  auto invert = gfx::gl::build_program(*vs, R"(#version 450 core
layout(location = 0) in vec2 uv;
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 colour;
void main() { vec4 c = texture(source, uv); colour = vec4(1.0 - c.rgb, c.a); }
)",
                                       "inverse");
  ASSERT_TRUE(invert.ok()) << invert.error();
  const std::uint32_t program = invert->id();
  std::vector<ecs::Entity> ran;
  auto draw = [&](ecs::World&, gfx::PostView& view) {
    ran.push_back(view.camera());
    const gfx::PostWrite io = view.write();
    glBindFramebuffer(GL_FRAMEBUFFER, io.framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(view.size().width), static_cast<GLsizei>(view.size().height));
    glBindTextureUnit(0, io.source);
    glUseProgram(program);
    gfx::draw_fullscreen_triangle();
  };
  h.spawn_mesh(gfx::shapes::quad(10, 10), flat({0, 0, 1, 1}));
  auto marked = h.camera(h.image({4, 4}), {0, 0, 3});
  auto plain = h.camera(h.image({4, 4}), {0, 0, 3});
  auto third = h.camera(h.image({4, 4}), {0, 0, 3});
  h.world().insert(marked, MarkedView{});
  h.renderer().add_post_pass("marque", draw, gfx::PostPassOptions{gfx::cameras_with<MarkedView>(), {}});
  h.renderer().add_post_pass("predicat", draw,
                             gfx::PostPassOptions{[third](const ecs::World&, ecs::Entity c) { return c == third; }, {}});
  h.frame();
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[0], marked);
  EXPECT_EQ(ran[1], third);
  auto inverted = h.read(marked);
  auto untouched = h.read(plain);
  ASSERT_TRUE(inverted.ok() && untouched.ok());
  EXPECT_EQ(inverted->pixel(2, 2)[2], 0);  // blue inverted: yellow
  EXPECT_EQ(inverted->pixel(2, 2)[0], 255);
  EXPECT_EQ(untouched->pixel(2, 2)[2], 255);
  EXPECT_EQ(untouched->pixel(2, 2)[0], 0);
}

// The view's depth and HDR picture, with and without multisampling.
TEST(ViewResources, APassReadsTheViewsDepthAndHdrPicture) {
  for (std::uint32_t samples : {1u, 4u}) {
    SCOPED_TRACE(samples);
    Headless h;
    gfx::Camera c = Headless::plain_camera();
    c.msaa_samples = samples;
    c.clear_colour = glm::vec4(0, 0, 0, 1);
    auto cam = h.camera(h.image({8, 8}), {0, 0, 3}, {0, 0, 0}, c);
    // A quad over the left half only, brighter than white.
    gfx::StandardMaterial m = flat({1, 1, 1, 1});
    m.base_colour = glm::vec4(0, 0, 0, 1);
    m.emissive = glm::vec3(3.0f, 2.0f, 1.0f);
    h.spawn_mesh(gfx::shapes::quad(10, 10), m, {-5, 0, 0});
    float depth_left = -1, depth_right = -1, hdr_left = -1;
    h.renderer().add_post_pass("lecture", [&](ecs::World&, gfx::PostView& view) {
      const std::uint32_t d = view.depth();
      ASSERT_NE(d, 0u);
      std::vector<float> px(64);
      glGetTextureImage(d, 0, GL_DEPTH_COMPONENT, GL_FLOAT, static_cast<GLsizei>(px.size() * sizeof(float)),
                        px.data());
      depth_left = px[4 * 8 + 1];
      depth_right = px[4 * 8 + 6];
      hdr_left = texel(view.hdr(), view.size(), 1, 4);
      EXPECT_EQ(view.depth(), d);  // asked twice: the same texture
    });
    h.frame();
    EXPECT_GT(depth_left, 0.0f);
    EXPECT_LT(depth_left, 1.0f);
    EXPECT_EQ(depth_right, 1.0f);  // nothing drawn: the far plane
    EXPECT_NEAR(hdr_left, 3.0f, 1e-3f);
    auto pic = h.read(cam);
    ASSERT_TRUE(pic.ok());
    EXPECT_EQ(pic->pixel(1, 4)[0], 255);  // the picture itself is as without the pass
    EXPECT_EQ(pic->pixel(6, 4)[0], 0);
  }
}

}  // namespace

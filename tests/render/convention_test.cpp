// The numbers a picture is made of: the photometric convention of
// docs/architecture.md measured in the HDR target, multisampling resolved,
// a camera without HDR, and one sRGB encoding whatever the target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <epoxy/gl.h>
#include <glm/gtc/quaternion.hpp>

#include "gfx/render/light.h"
#include "gfx/render/material.h"
#include "gfx/render/post.h"
#include "gfx/render/readback.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"
#include "gfx/render/tonemap.h"
#include "materials.h"

namespace {

using gfx::testing::Headless;

constexpr float kPi = 3.14159265358979f;

using render_test::unlit;

using render_test::uni;

// A white, fully rough dielectric plane seen and lit head-on: the light it
// sends back is E (0.96 ρ + 0.01) / π (Lambert with the Fresnel of f0 0.04,
// plus GGX at roughness 1: D = 1/π, V = 1/4), times the exposure scale.
TEST(Photometry, LightsAmbientEmissiveAndExposureFollowTheDocumentedUnits) {
  enum Kind { Directional, Point, Spot, Ambient, Emissive };
  struct Case {
    const char* name;
    Kind kind;
    float amount;  // lux, lumens, cd/m² or the emissive value
    float ev100;
    float expected;
  };
  const float lambert = (0.96f + 0.01f) / kPi;
  const float e_point = 50000.0f / (4.0f * kPi * 4.0f);  // lumens at 2 m
  const Case cases[] = {
      {"directional, lux", Directional, 1000.0f, 8.0f, 1000.0f * lambert * gfx::exposure_scale(8.0f)},
      {"one stop more exposure halves it", Directional, 1000.0f, 9.0f, 1000.0f * lambert * gfx::exposure_scale(9.0f)},
      {"point, lumens over 4 pi d squared", Point, 50000.0f, 8.0f, e_point * lambert * gfx::exposure_scale(8.0f)},
      {"spot, the point's intensity inside its cone", Spot, 50000.0f, 8.0f,
       e_point * lambert * gfx::exposure_scale(8.0f)},
      // Ambient: ρ L plus the split-sum specular of f0 0.04 at roughness 1 (about 0.0157 L).
      {"ambient, cd/m2", Ambient, 300.0f, 8.0f, 300.0f * 1.0157f * gfx::exposure_scale(8.0f)},
      {"emissive is not exposed", Emissive, 2.0f, 8.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Headless h;
    h.world().insert_resource(gfx::AmbientLight{glm::vec3(1.0f), c.kind == Ambient ? c.amount : 0.0f});
    auto img = h.image({16, 16});
    gfx::Camera cam = Headless::plain_camera();
    cam.exposure_ev100 = c.ev100;
    auto e = h.camera(img, {0, 0, 3}, {0, 0, 0}, cam);
    gfx::StandardMaterial m;
    m.base_colour = glm::vec4(1.0f);
    m.roughness = 1.0f;
    if (c.kind == Emissive) {
      m.base_colour = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
      m.emissive = glm::vec3(1.0f);
      m.emissive_strength = c.amount;
    }
    h.spawn_mesh(gfx::shapes::quad(20, 20), m);
    const auto down = gfx::testing::looking_at({0, 0, 2}, {0, 0, 0});
    if (c.kind == Directional) h.world().spawn(gfx::DirectionalLight{glm::vec3(1.0f), c.amount}, down, ecs::GlobalTransform{});
    if (c.kind == Point) {
      gfx::PointLight l;
      l.intensity = c.amount;
      l.range = 1000.0f;
      h.world().spawn(l, down, ecs::GlobalTransform{});
    }
    if (c.kind == Spot) {
      gfx::SpotLight l;
      l.intensity = c.amount;
      l.range = 1000.0f;
      l.inner_angle = 0.3f;
      l.outer_angle = 0.5f;
      h.world().spawn(l, down, ecs::GlobalTransform{});
    }
    h.frame();
    auto hdr = h.read_hdr(e);
    ASSERT_TRUE(hdr.ok()) << hdr.error();
    const float got = hdr->pixel(8, 8)[0];
    EXPECT_NEAR(got, c.expected, 0.03f * c.expected) << "got " << got;
    EXPECT_FLOAT_EQ(hdr->pixel(8, 8)[1], got);
  }
}

// Counts pixels between black and white in the resolved picture.
int partly_covered(const gfx::FloatImage& img) {
  int n = 0;
  for (std::uint32_t y = 0; y < img.height; ++y)
    for (std::uint32_t x = 0; x < img.width; ++x)
      if (img.pixel(x, y)[0] > 0.05f && img.pixel(x, y)[0] < 0.95f) ++n;
  return n;
}

TEST(Multisampling, EdgesAreResolvedAndInsidesKeepTheirValue) {
  for (const std::uint32_t samples : {1u, 4u}) {
    SCOPED_TRACE(samples);
    Headless h;
    auto img = h.image({16, 16});
    gfx::Camera cam = Headless::plain_camera();
    cam.msaa_samples = samples;
    auto e = h.camera(img, {0, 0, 3}, {0, 0, 0}, cam);
    auto quad = h.spawn_mesh(gfx::shapes::quad(1.2f, 1.2f), unlit({1, 1, 1, 1}));
    // Turned by 30 degrees, so its edges cross pixels slantwise.
    h.world().get_mut<ecs::Transform>(quad)->rotation = glm::angleAxis(0.5236f, glm::vec3(0, 0, 1));
    h.frame();
    auto hdr = h.read_hdr(e);
    ASSERT_TRUE(hdr.ok()) << hdr.error();
    EXPECT_FLOAT_EQ(hdr->pixel(8, 8)[0], 1.0f);
    EXPECT_FLOAT_EQ(hdr->pixel(0, 0)[0], 0.0f);
    if (samples > 1)
      EXPECT_GE(partly_covered(*hdr), 8);
    else
      EXPECT_EQ(partly_covered(*hdr), 0);
    auto pic = h.read(e);
    ASSERT_TRUE(pic.ok());
    EXPECT_EQ(pic->pixel(8, 8)[0], 255);
  }
}

// A camera without HDR: the same picture as with HDR and no bloom (bloom
// asked for is not drawn), still exposed and tone-mapped.
TEST(LowDynamicRange, ACameraWithoutHdrDrawsNoBloomButIsToneMapped) {
  std::vector<std::uint8_t> pictures[2];
  for (const bool hdr : {true, false}) {
    SCOPED_TRACE(hdr);
    Headless h;
    auto img = h.image({32, 32});
    gfx::Camera cam = Headless::plain_camera();
    cam.hdr = hdr;
    cam.tonemapping = gfx::Tonemapping::Filmic;
    if (!hdr) {
      cam.bloom = gfx::Bloom{};
      cam.bloom->intensity = 0.5f;
    }
    auto e = h.camera(img, {0, 0, 5}, {0, 0, 0}, cam);
    h.spawn_mesh(gfx::shapes::quad(0.6f, 0.6f), uni({4, 4, 4, 1}));
    h.frame();
    auto hdr_pic = h.read_hdr(e);
    ASSERT_TRUE(hdr_pic.ok());
    EXPECT_EQ(hdr_pic->pixel(16 + 6, 16)[0], 0.0f);  // no halo
    EXPECT_FLOAT_EQ(hdr_pic->pixel(16, 16)[0], 4.0f);
    auto pic = h.read(e);
    ASSERT_TRUE(pic.ok());
    EXPECT_NEAR(pic->pixel(16, 16)[0], gfx::tonemapped_byte(4.0f, true), 1);
    pictures[hdr ? 0 : 1] = pic->rgba;
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

// Linear 0.5 through each kind of target: the picture read back (at once
// or through the asynchronous copy) holds sRGB bytes 188 whatever the
// target; an 8-bit image holds those bytes, a float image 0.5; never
// encoded twice.
TEST(Encoding, EachTargetKindIsEncodedOnce) {
  struct Case {
    const char* name;
    gfx::TargetFormat format;
    bool window;
  };
  const Case cases[] = {
      {"sRGB image", gfx::TargetFormat::Srgb8Alpha8, false},
      {"8-bit image", gfx::TargetFormat::Rgba8, false},
      {"float image", gfx::TargetFormat::Rgba16f, false},
      {"window", gfx::TargetFormat::Srgb8Alpha8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Headless h({8, 8});
    auto img = h.image({8, 8}, c.format);
    gfx::Camera cam = Headless::plain_camera();
    ecs::Entity e;
    if (c.window) {
      cam.target = gfx::WindowTarget{};
      e = h.world().spawn(cam, gfx::testing::looking_at({0, 0, 3}, {0, 0, 0}), ecs::GlobalTransform{});
    } else {
      e = h.camera(img, {0, 0, 3}, {0, 0, 0}, cam);
    }
    h.world().insert(e, gfx::Readback{});
    int copies = 0;
    h.world().add_observer<gfx::ReadbackComplete>([&](ecs::World&, const gfx::ReadbackComplete& r) {
      ++copies;
      EXPECT_NEAR((*r.rgba)[(4 * 8 + 4) * 4], 188, 1);
    });
    h.spawn_mesh(gfx::shapes::quad(10, 10), unlit({0.5f, 0.5f, 0.5f, 1}));
    h.frame(4);
    EXPECT_GE(copies, 1);
    if (c.format == gfx::TargetFormat::Rgba16f) {
      const std::uint32_t tex = h.renderer().image_texture(h.world(), img.id());
      ASSERT_NE(tex, 0u);
      std::vector<float> px(8 * 8 * 4);
      glGetTextureImage(tex, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(px.size() * sizeof(float)), px.data());
      EXPECT_NEAR(px[(4 * 8 + 4) * 4], 0.5f, 1e-3f);
    }
    auto pic = h.read(e);
    ASSERT_TRUE(pic.ok()) << pic.error();
    EXPECT_NEAR(pic->pixel(4, 4)[0], 188, 1);
    if (!c.window && c.format != gfx::TargetFormat::Rgba16f) {
      // The image's own bytes, as the GUI or a later camera finds them.
      const std::uint32_t tex = h.renderer().image_texture(h.world(), img.id());
      std::vector<std::uint8_t> px(8 * 8 * 4);
      glGetTextureImage(tex, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(px.size()), px.data());
      EXPECT_NEAR(px[(4 * 8 + 4) * 4], 188, 1);
      // Sampled as the GUI samples it and written as it is into plain bytes.
      GLuint out = 0, fbo = 0;
      glCreateTextures(GL_TEXTURE_2D, 1, &out);
      glTextureStorage2D(out, 1, GL_RGBA8, 8, 8);
      glCreateFramebuffers(1, &fbo);
      glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, out, 0);
      const GLuint copy = h.renderer().program("presentation.glsl", "presentation.glsl");
      ASSERT_NE(copy, 0u);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glViewport(0, 0, 8, 8);
      glDisable(GL_FRAMEBUFFER_SRGB);
      glDisable(GL_BLEND);
      glUseProgram(copy);
      glProgramUniform1i(copy, 0, 0);
      glBindTextureUnit(0, tex);
      gfx::draw_fullscreen_triangle();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glGetTextureImage(out, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(px.size()), px.data());
      EXPECT_NEAR(px[(4 * 8 + 4) * 4], 188, 1);
      glDeleteFramebuffers(1, &fbo);
      glDeleteTextures(1, &out);
    }
  }
}

}  // namespace

namespace {

// A light with NaN or infinite values is left out: the others still light
// the surface, which does not turn black.
TEST(Photometry, ALightWithNonFiniteValuesIsLeftOut) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    gfx::PointLight bad;
    glm::vec3 at;
  };
  gfx::PointLight nan_power;
  nan_power.intensity = nan;
  gfx::PointLight inf_colour;
  inf_colour.colour = glm::vec3(inf, 1.0f, 1.0f);
  gfx::PointLight nan_range;
  nan_range.range = nan;
  const Case cases[] = {
      {"NaN power", nan_power, {0, 0, 2}},
      {"infinite colour", inf_colour, {0, 0, 2}},
      {"NaN range", nan_range, {0, 0, 2}},
      {"NaN position", gfx::PointLight{}, {nan, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Headless h;
    h.world().insert_resource(gfx::AmbientLight{glm::vec3(1.0f), 0.0f});
    auto img = h.image({8, 8});
    gfx::Camera cam = Headless::plain_camera();
    cam.exposure_ev100 = 8.0f;
    auto e = h.camera(img, {0, 0, 3}, {0, 0, 0}, cam);
    gfx::StandardMaterial m;
    m.roughness = 1.0f;
    h.spawn_mesh(gfx::shapes::quad(20, 20), m);
    h.world().spawn(gfx::DirectionalLight{glm::vec3(1.0f), 1000.0f}, gfx::testing::looking_at({0, 0, 2}, {0, 0, 0}),
                    ecs::GlobalTransform{});
    h.world().spawn(c.bad, ecs::Transform::from_translation(c.at), ecs::GlobalTransform{});
    h.frame();
    auto hdr = h.read_hdr(e);
    ASSERT_TRUE(hdr.ok());
    const float v = hdr->pixel(4, 4)[0];
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(v, 1000.0f * (0.97f / kPi) * gfx::exposure_scale(8.0f), 0.05f);
  }
}

}  // namespace

namespace {

// A camera without a clear colour lays its picture over what the target
// holds: a half-transparent white quad gives the even mix, additive light
// adds to it, and what it does not draw leaves the target as it was. Into
// an sRGB image (blended in linear light) and into the window (blended as
// the window's bytes).
TEST(Overlay, ACameraWithoutAClearColourBlendsItsPictureOverTheTarget) {
  for (const bool window : {false, true}) {
    SCOPED_TRACE(window ? "window" : "image");
    Headless h({16, 8});
    auto img = h.image({16, 8});
    gfx::Camera under = Headless::plain_camera();
    under.clear_colour = glm::vec4(1, 0, 0, 1);
    gfx::Camera over = Headless::plain_camera();
    over.order = 1;
    over.clear_colour.reset();
    if (window) {
      under.target = gfx::WindowTarget{};
      over.target = gfx::WindowTarget{};
    } else {
      under.target = img;
      over.target = img;
    }
    const auto view = gfx::testing::looking_at({0, 0, 3}, {0, 0, 0});
    h.world().spawn(under, view, ecs::GlobalTransform{});
    auto top = h.world().spawn(over, view, ecs::GlobalTransform{}, gfx::RenderLayers::layer(1));
    // Left half: translucent white; right quarter: additive green; the
    // rest of the right half: nothing.
    gfx::StandardMaterial veil = unlit({1, 1, 1, 0.5f});
    veil.alpha_mode = gfx::AlphaMode::Blend;
    auto a = h.spawn_mesh(gfx::shapes::quad(2.0f, 10.0f), veil, {-1.2f, 0, 0});
    gfx::StandardMaterial glow = unlit({0, 0.5f, 0, 1});
    glow.alpha_mode = gfx::AlphaMode::Additive;
    auto b = h.spawn_mesh(gfx::shapes::quad(0.6f, 10.0f), glow, {1.8f, 0, 0});
    h.world().insert(a, gfx::RenderLayers::layer(1));
    h.world().insert(b, gfx::RenderLayers::layer(1));
    h.frame();
    std::vector<std::uint8_t> px(16 * 8 * 4);
    if (window) {
      glReadPixels(0, 0, 16, 8, GL_RGBA, GL_UNSIGNED_BYTE, px.data());  // the window's back buffer
    } else {
      glGetTextureImage(h.renderer().image_texture(h.world(), img.id()), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        static_cast<GLsizei>(px.size()), px.data());
    }
    auto at = [&](int x) { return &px[(4 * 16 + x) * 4]; };
    // Over red: white at one half, in linear light for the image, in bytes for the window.
    EXPECT_NEAR(at(3)[0], 255, 1);
    EXPECT_NEAR(at(3)[1], window ? 128 : 188, 2);
    EXPECT_NEAR(at(3)[2], window ? 128 : 188, 2);
    EXPECT_EQ(at(14)[0], 255);  // additive green over red
    EXPECT_NEAR(at(14)[1], 188, 2);
    EXPECT_EQ(at(10)[0], 255);  // untouched
    EXPECT_EQ(at(10)[1], 0);
    (void)top;
  }
}

}  // namespace

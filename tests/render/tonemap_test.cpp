// Tone mapping pinned by a table: scene-linear inputs to the bytes the
// picture holds, through the filmic curve and through the plain clamp, on
// the GPU and in the CPU twin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "gfx/render/material.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"
#include "gfx/render/tonemap.h"

namespace {

struct Row {
  float input;
  int filmic;
  int clamp;
};

// Display bytes of the filmic curve: middle grey 0.18 near the middle,
// white 1.0 at about 80 %, highlights rolled off towards +6.5 stops.
constexpr Row kTable[] = {
    {0.0f, 0, 0},       {0.001f, 2, 3},     {0.01f, 15, 25},   {0.05f, 55, 63},  {0.1f, 87, 89},
    {0.18f, 119, 118},  {0.5f, 177, 188},   {1.0f, 208, 255},  {2.0f, 229, 255}, {4.0f, 243, 255},
    {8.0f, 251, 255},   {16.0f, 255, 255},  {1000.0f, 255, 255}, {-1.0f, 0, 0},
};

TEST(Tonemapping, CpuTwinMatchesTheTable) {
  for (const Row& r : kTable) {
    SCOPED_TRACE(r.input);
    EXPECT_EQ(gfx::tonemapped_byte(r.input, true), r.filmic);
    EXPECT_EQ(gfx::tonemapped_byte(r.input, false), r.clamp);
  }
  EXPECT_EQ(gfx::filmic(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_NEAR(gfx::exposure_scale(9.7f), 1.0f / (1.2f * 831.7464f), 1e-9f);
  EXPECT_EQ(gfx::exposure_scale(0.0f), 1.0f / 1.2f);
}

TEST(Tonemapping, GpuPictureMatchesTheTable) {
  for (const bool filmic : {true, false}) {
    SCOPED_TRACE(filmic ? "filmic" : "clamp");
    gfx::testing::Headless h;
    auto img = h.image({4, 4});
    gfx::Camera c = gfx::testing::Headless::plain_camera();
    c.tonemapping = filmic ? gfx::Tonemapping::Filmic : gfx::Tonemapping::None;
    auto cam = h.camera(img, {0, 0, 2}, {0, 0, 0}, c);
    gfx::CustomMaterial m;
    m.vertex_shader = m.fragment_shader = "uni.glsl";
    m.uniforms.resize(16);
    m.layout = {{std::string(gfx::attr::kPosition), 0}};
    auto e = h.spawn_mesh(gfx::shapes::quad(10, 10), m);
    const auto handle = h.world().get<gfx::CustomMaterial3d>(e)->material;
    for (const Row& r : kTable) {
      SCOPED_TRACE(r.input);
      const glm::vec4 v(r.input, r.input, r.input, 1.0f);
      std::memcpy(h.world().res_mut<gfx::Assets<gfx::CustomMaterial>>()->get_mut(handle)->uniforms.data(), &v, 16);
      h.frame();
      auto pic = h.read(cam);
      ASSERT_TRUE(pic.ok()) << pic.error();
      EXPECT_NEAR(pic->pixel(2, 2)[0], filmic ? r.filmic : r.clamp, 1);
      EXPECT_EQ(pic->pixel(2, 2)[0], pic->pixel(2, 2)[2]);
    }
  }
}

}  // namespace

// Each camera is lit by the lights of its own render layers only: two
// scenes on two layers (a cross-fade's) keep their lights apart.
#include <gtest/gtest.h>

#include "gfx/render/light.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"

namespace {

using gfx::testing::Headless;

TEST(LightLayers, ACameraIsLitOnlyByTheLightsOfItsLayers) {
  Headless h;
  if (!h.ok()) GTEST_SKIP() << "no display";
  h.world().insert_resource(gfx::AmbientLight{glm::vec3(1.0f), 0.0f});
  gfx::Camera plain = Headless::plain_camera();
  plain.exposure_ev100 = 8.0f;
  // Two white floors, one on each layer, each seen by its own camera.
  gfx::StandardMaterial white;
  white.base_colour = glm::vec4(1.0f);
  white.roughness = 1.0f;
  auto img0 = h.image({16, 16}, gfx::TargetFormat::Rgba16f);
  auto img1 = h.image({16, 16}, gfx::TargetFormat::Rgba16f);
  const ecs::Entity cam0 = h.camera(img0, {0, 0, 3}, {0, 0, 0}, plain);
  const ecs::Entity cam1 = h.camera(img1, {0, 0, 3}, {0, 0, 0}, plain);
  h.world().insert(cam1, gfx::RenderLayers::layer(1));
  h.spawn_mesh(gfx::shapes::quad(20, 20), white);
  const ecs::Entity floor1 = h.spawn_mesh(gfx::shapes::quad(20, 20), white);
  h.world().insert(floor1, gfx::RenderLayers::layer(1));
  const auto down = gfx::testing::looking_at({0, 0, 2}, {0, 0, 0});
  // A red sun on layer 0 (no RenderLayers), a blue one on layer 1, a green
  // one on both.
  h.world().spawn(gfx::DirectionalLight{glm::vec3(1, 0, 0), 1000.0f}, down, ecs::GlobalTransform{});
  h.world().spawn(gfx::DirectionalLight{glm::vec3(0, 0, 1), 1000.0f}, down, ecs::GlobalTransform{},
                  gfx::RenderLayers::layer(1));
  h.world().spawn(gfx::DirectionalLight{glm::vec3(0, 1, 0), 1000.0f}, down, ecs::GlobalTransform{},
                  gfx::RenderLayers{0b11u});
  h.frame();
  auto p0 = h.read_hdr(cam0);
  auto p1 = h.read_hdr(cam1);
  ASSERT_TRUE(p0.ok() && p1.ok());
  const float* a = p0->pixel(8, 8);
  const float* b = p1->pixel(8, 8);
  EXPECT_GT(a[0], 0.05f);
  EXPECT_GT(a[1], 0.05f);
  EXPECT_EQ(a[2], 0.0f) << "layer 0 lit by layer 1's light";
  EXPECT_EQ(b[0], 0.0f) << "layer 1 lit by layer 0's light";
  EXPECT_GT(b[1], 0.05f);
  EXPECT_GT(b[2], 0.05f);
  EXPECT_NEAR(a[0], b[2], 1e-4f);  // the same light each, the same picture
}

}  // namespace

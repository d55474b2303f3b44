// The standard material's maps and modes: base colour texture orientation,
// mask cut-off, double-sided faces, emissive, occlusion and normal maps.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "gfx/render/light.h"
#include "gfx/render/material.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"

namespace {

using gfx::testing::Headless;

// Nearest filtering without mipmaps makes a sample return one texel unmixed, so tests can compare
// exact bytes. The pixels come row by row, top row first, four bytes a texel.
gfx::Texture texture(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> px,
                     gfx::TextureFormat f = gfx::TextureFormat::Rgba8) {
  gfx::Texture t;
  t.width = w;
  t.height = h;
  t.format = f;
  t.pixels = std::move(px);
  t.sampler.mag = gfx::Filter::Nearest;
  t.sampler.min = gfx::Filter::Nearest;
  t.sampler.mipmaps = false;
  return t;
}

// One headless renderer with an 8 x 8 target and a camera on +Z facing the origin. The order of
// the members matters: img is initialised from h, so h has to be declared before it. Tests with
// several cases build a new Scene for each, so no mesh or light carries over.
struct Scene {
  Headless h;
  gfx::Handle<gfx::RenderImage> img = h.image({8, 8});
  ecs::Entity cam;
  explicit Scene(float ev100 = 0.0f) {
    gfx::Camera c = Headless::plain_camera();
    c.exposure_ev100 = ev100;
    cam = h.camera(img, {0, 0, 2.4f}, {0, 0, 0}, c);
  }
  gfx::Handle<gfx::Texture> add(gfx::Texture t) { return h.world().res_mut<gfx::Assets<gfx::Texture>>()->add(std::move(t)); }
  // Call it once the scene is complete: it renders one frame, then reads the picture back. EXPECT
  // stands here because gtest's ASSERT macros return void and cannot be used in a function that
  // returns a value.
  gfx::Image draw() {
    h.frame();
    auto pic = h.read(cam);
    EXPECT_TRUE(pic.ok());
    return pic.ok() ? *pic : gfx::Image{};
  }
};

TEST(StandardMaterial, BaseColourTextureTopRowAtTheTop) {
  Scene s;
  gfx::StandardMaterial m;
  m.unlit = true;
  m.base_colour_texture.texture = s.add(texture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255,  // top: red, green
                                                       0, 0, 255, 255, 255, 255, 255, 255}));
  s.h.spawn_mesh(gfx::shapes::quad(2, 2), m);
  const gfx::Image pic = s.draw();
  EXPECT_EQ(pic.pixel(1, 1)[0], 255);  // top left red
  EXPECT_EQ(pic.pixel(6, 1)[1], 255);  // top right green
  // The fourth texel is white, which also has green and blue at 255; the zero red here and at the
  // bottom left tells those texels from it.
  EXPECT_EQ(pic.pixel(6, 1)[0], 0);
  EXPECT_EQ(pic.pixel(1, 6)[2], 255);  // bottom left blue
  EXPECT_EQ(pic.pixel(1, 6)[0], 0);
}

TEST(StandardMaterial, MaskCutsBelowTheCutoff) {
  for (const float alpha : {0.3f, 0.7f}) {
    SCOPED_TRACE(alpha);
    Scene s;
    gfx::StandardMaterial m;
    m.unlit = true;
    m.alpha_mode = gfx::AlphaMode::Mask;
    m.base_colour = glm::vec4(1, 1, 1, alpha);
    s.h.spawn_mesh(gfx::shapes::quad(4, 4), m);
    const gfx::Image pic = s.draw();
    // The two alphas lie on either side of 0.5. At 0.3 the fragment is dropped and the black
    // background shows; at 0.7 it is drawn at full strength.
    EXPECT_EQ(pic.pixel(4, 4)[0], alpha > 0.5f ? 255 : 0);
    EXPECT_EQ(pic.pixel(4, 4)[3], 255);  // drawn opaque, not blended
  }
}

TEST(StandardMaterial, BackFacesOnlyWhenDoubleSided) {
  for (const bool two : {false, true}) {
    SCOPED_TRACE(two);
    Scene s;
    gfx::StandardMaterial m;
    m.unlit = true;
    m.double_sided = two;
    auto e = s.h.spawn_mesh(gfx::shapes::quad(4, 4), m);
    // Half a turn about Y shows the camera the quad's back.
    s.h.world().get_mut<ecs::Transform>(e)->rotation = glm::angleAxis(3.14159265f, glm::vec3(0, 1, 0));
    const gfx::Image pic = s.draw();
    EXPECT_EQ(pic.pixel(4, 4)[0], two ? 255 : 0);
  }
}

TEST(StandardMaterial, EmissiveMapTintsTheEmission) {
  Scene s(9.7f);
  s.h.world().insert_resource(gfx::AmbientLight{glm::vec3(1.0f), 0.0f});
  gfx::StandardMaterial m;
  // Black base colour and zero ambient leave emission as the only source of light: white emission
  // times a red texel gives (1, 0, 0).
  m.base_colour = glm::vec4(0, 0, 0, 1);
  m.emissive = glm::vec3(1.0f);
  m.emissive_texture.texture = s.add(texture(1, 1, {255, 0, 0, 255}, gfx::TextureFormat::Rgba8Srgb));
  s.h.spawn_mesh(gfx::shapes::quad(4, 4), m);
  const gfx::Image pic = s.draw();
  EXPECT_EQ(pic.pixel(4, 4)[0], 255);
  EXPECT_EQ(pic.pixel(4, 4)[1], 0);
}

TEST(StandardMaterial, OcclusionDarkensTheAmbientLight) {
  int seen[2] = {0, 0};
  for (const int occluded : {0, 1}) {
    Scene s(0.0f);
    s.h.world().insert_resource(gfx::AmbientLight{glm::vec3(1.0f), 0.5f});
    gfx::StandardMaterial m;
    m.base_colour = glm::vec4(1.0f);
    m.roughness = 1.0f;
    // 64 / 255 lets about a quarter of the ambient light through, and ambient is all the light
    // this scene has. The unoccluded run is the reference.
    if (occluded) m.occlusion_texture.texture = s.add(texture(1, 1, {64, 64, 64, 255}));
    s.h.spawn_mesh(gfx::shapes::quad(4, 4), m);
    seen[occluded] = s.draw().pixel(4, 4)[0];
  }
  EXPECT_GT(seen[0], 100);
  EXPECT_LT(seen[1], seen[0] - 40);
}

TEST(StandardMaterial, NormalMapTurnsTheSurfaceTowardsTheLight) {
  int seen[2] = {0, 0};
  for (const int tilted : {0, 1}) {
    Scene s(0.0f);
    s.h.world().insert_resource(gfx::AmbientLight{glm::vec3(1.0f), 0.0f});
    gfx::DirectionalLight sun;
    sun.illuminance = 2.0f;
    // Light coming from +X, grazing the quad that faces +Z.
    s.h.world().spawn(sun, gfx::testing::looking_at({1, 0, 0.15f}, {0, 0, 0}), ecs::GlobalTransform{});
    gfx::StandardMaterial m;
    m.base_colour = glm::vec4(1.0f);
    m.roughness = 1.0f;
    // Tangent-space normal: flat (0, 0, 1) or leaning towards +X.
    m.normal_texture.texture = s.add(tilted ? texture(1, 1, {218, 128, 218, 255}) : texture(1, 1, {128, 128, 255, 255}));
    s.h.spawn_mesh(gfx::shapes::quad(4, 4), m);
    seen[tilted] = s.draw().pixel(4, 4)[0];
  }
  EXPECT_GT(seen[1], seen[0] + 40) << seen[0] << " " << seen[1];
}

}  // namespace

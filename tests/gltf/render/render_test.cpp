// Imported models drawn offscreen: they show where their nodes put them,
// animated nodes move, colour textures are decoded as sRGB.
#include <chrono>

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "fixtures.h"
#include "gfx/assets/asset_plugin.h"
#include "gfx/gltf/plugin.h"
#include "gfx/render/testing.h"
#include "support/temp_dir.h"

namespace gltf_test {
namespace {

// A red unlit cube under "Socle", at x = `x`; optional texture on it.
Writer red_cube(float x, const std::vector<std::uint8_t>& png = {}) {
  Writer w;
  // Unlit surfaces show their base colour directly, so the pixel checks need no light in the
  // scene.
  w.use_extension("KHR_materials_unlit");
  json mat = {{"pbrMetallicRoughness", {{"baseColorFactor", {1.0, 0.0, 0.0, 1.0}}}},
              {"extensions", {{"KHR_materials_unlit", json::object()}}}};
  if (!png.empty()) {
    // The factor multiplies the texture, so it has to be white for the texels to come through
    // unchanged.
    mat["pbrMetallicRoughness"]["baseColorFactor"] = {1.0, 1.0, 1.0, 1.0};
    mat["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
    // Image, sampler and texture are the first of their kind in this fresh writer, which is why
    // the references to them are all 0.
    w.push("images", {{"uri", "data:image/png;base64," + Writer::base64(png)}});
    w.push("samplers", {{"magFilter", 9728}, {"minFilter", 9728}});
    w.push("textures", {{"source", 0}, {"sampler", 0}});
  }
  const int m = w.material(mat);
  add_cube_mesh(w, "Cube", m);
  const int socle = w.node({{"name", "Socle"}});
  // This is node 1, after "Socle" at 0; the animation test aims its channel at that number.
  const int cube = w.node({{"name", "Cube"}, {"mesh", 0}, {"translation", {x, 0.0, 0.0}}});
  w.add_child(socle, cube);
  w.scene({socle});
  return w;
}

std::vector<std::uint8_t> png_of(int w, int h, std::array<std::uint8_t, 4> rgba) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  std::vector<std::uint8_t> out;
  // The encoder takes a plain function pointer, so the lambda captures nothing and receives out
  // through the context pointer.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<std::vector<std::uint8_t>*>(ctx);
        // Appends rather than assigns, so the result is whole even if the data arrives in several
        // pieces.
        o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, w, h, 4, pixels.data(), w * 4);
  return out;
}

struct Scene {
  testing_support::TempDir dir;
  gfx::testing::Headless h{{64, 32}};
  gfx::Handle<gfx::RenderImage> image;
  ecs::Entity cam, root;

  explicit Scene(const Writer& model) {
    gltf::add_to_app(h.app(), dir.path());
    // The model must be on disk before the loads below ask for it.
    model.write_glb(dir / "m.glb");
    image = h.image({64, 32});
    cam = h.camera(image, {0, 0, 6});
    gfx::AssetServer& s = h.world().res_mut<gfx::AssetServer>().bypass_change_detection();
    file = s.load<gltf::Gltf>(gfx::AssetPath{"m.glb"});
    auto scene = s.load<gltf::Scene>(gfx::AssetPath{"m.glb", "Scene0"});
    root = h.world().spawn(ecs::Name{"Modèle"}, ecs::Transform{}, ecs::GlobalTransform{}, gltf::SceneRoot{scene});
    // Loading runs beside the frames, and the instance appears in one of them. The limit of 100
    // turns keeps a failed load from hanging the test.
    for (int i = 0; i < 100 && !h.world().has<gltf::SceneInstance>(root); ++i) {
      s.wait_idle(std::chrono::milliseconds(5000));
      h.frame();
    }
    h.frame(2);
  }
  gfx::Handle<gltf::Gltf> file;
  gfx::Image picture() {
    auto img = h.read(cam);
    EXPECT_TRUE(img.ok());
    // A failed read is recorded as a test failure and gives an empty image instead of
    // dereferencing an error.
    return img.ok() ? *img : gfx::Image{};
  }
};

// The limits leave a wide gap to those of dark(), so a half-covered edge pixel can fail both.
bool reddish(const gfx::Image& img, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = img.pixel(x, y);
  return p[0] > 200 && p[1] < 40 && p[2] < 40;
}
bool dark(const gfx::Image& img, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = img.pixel(x, y);
  return p[0] < 20 && p[1] < 20 && p[2] < 20;
}

TEST(GltfRender, ACubeShowsWhereItsNodePutsIt) {
  Scene s(red_cube(1.5f));
  if (!s.h.ok()) GTEST_SKIP() << "pas d'affichage";
  const gfx::Image img = s.picture();
  ASSERT_TRUE(img.valid());
  // 45° vertical field, aspect 2, 6 units away: x = 1.5 is at pixel ~42.
  EXPECT_TRUE(reddish(img, 42, 16));
  // The cube reaches from x = 1 to 2, roughly pixels 38 to 46, so the centre stays background.
  // Pixel 22 mirrors 42 and would light up if x were flipped.
  EXPECT_TRUE(dark(img, 32, 16));
  EXPECT_TRUE(dark(img, 22, 16));
}

TEST(GltfRender, AnAnimatedNodeMovesInThePicture) {
  Writer w = red_cube(-1.5f);
  // Two keys, at 0 s and 1 s, take the cube from x = -1.5 to 1.5, that is from pixel 22 to pixel
  // 42.
  const int times = w.floats({0.0f, 1.0f}, "SCALAR");
  const int values = w.floats({-1.5f, 0, 0, 1.5f, 0, 0}, "VEC3");
  w.push("animations", {{"samplers", json::array({{{"input", times}, {"output", values}}})},
                        {"channels", json::array({{{"sampler", 0}, {"target", {{"node", 1}, {"path", "translation"}}}}})}});
  Scene s(w);
  if (!s.h.ok()) GTEST_SKIP() << "pas d'affichage";
  gfx::Image before = s.picture();
  EXPECT_TRUE(reddish(before, 22, 16));
  EXPECT_TRUE(dark(before, 42, 16));

  // Play the clip to its end (the test clock: the frames' own time).
  const ecs::Entity socle = s.h.world().children_of(s.root)[0];
  const gltf::Gltf* file = s.h.world().res<gfx::Assets<gltf::Gltf>>()->get(s.file);
  ASSERT_NE(file, nullptr);
  auto [graph, nodes] = gltf::AnimationGraph::from_clips(file->animations);
  auto& graphs = s.h.world().res_mut<gfx::Assets<gltf::AnimationGraph>>().bypass_change_detection();
  s.h.world().insert(socle, gltf::AnimationGraphHandle{graphs.add(std::move(graph))});
  // Jumps straight to the last key, so the result does not depend on how long the frames take.
  s.h.world().get_mut<gltf::AnimationPlayer>(socle)->play(nodes[0]).seek_to(1.0f);
  s.h.frame(2);
  gfx::Image after = s.picture();
  EXPECT_TRUE(reddish(after, 42, 16));
  EXPECT_TRUE(dark(after, 22, 16));
}

TEST(GltfRender, ColourTexturesAreSrgb) {
  // A texel of sRGB (128, 64, 32) on an unlit white material comes out as
  // the same bytes in an sRGB picture; read as linear it would be brighter.
  Scene s(red_cube(0.0f, png_of(2, 2, {128, 64, 32, 255})));
  if (!s.h.ok()) GTEST_SKIP() << "pas d'affichage";
  const gfx::Image img = s.picture();
  ASSERT_TRUE(img.valid());
  // The cube sits at x = 0 and covers the centre pixel.
  const std::uint8_t* p = img.pixel(32, 16);
  // Taken as linear, 128 would come out near 188 and 64 near 137, far beyond the tolerance of 3
  // left for rounding.
  EXPECT_NEAR(p[0], 128, 3);
  EXPECT_NEAR(p[1], 64, 3);
  EXPECT_NEAR(p[2], 32, 3);
}

}  // namespace
}  // namespace gltf_test

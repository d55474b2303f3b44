// The galaxy drawn by the renderer, read back from the GPU: its block as GL
// lays it out, a galaxy with silent bands, and two frames a beat apart.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "gfx/render/gl.h"
#include "gfx/render/testing.h"
#include "model/view.h"
#include "procedural/galaxy.h"
#include "project/project.h"

namespace {

using gfx::testing::Headless;
using procedural::GalaxyMat;

// Draws the galaxy offscreen and judges the pixels read back, after first checking that the
// compiled shader places the block's members where the material writes them. The picture tests
// share a fixture: build sets up the app, a camera and a small galaxy, then shot moves the clock,
// draws one frame and reads it. Each test starts with shot(0.0), because the first frame has no
// time step. Pictures are judged by counts of bright or changed pixels, not by exact colours.
TEST(GalaxyShader, BlockLayoutIsTheMaterials) {
  Headless h;
  ASSERT_TRUE(h.ok());
  const std::uint32_t program = h.renderer().program("galaxie.glsl", "galaxie.glsl");
  ASSERT_NE(program, 0u);
  auto layout = gfx::gl::block_layout(program, "Galaxie");
  ASSERT_TRUE(layout.ok()) << layout.error();
  EXPECT_EQ(layout->size, static_cast<std::int32_t>(GalaxyMat::kUniformBytes));
  EXPECT_EQ(layout->binding, 1);
  struct Row {
    const char* member;
    std::size_t offset;
  };
  // If an offset differed, the shader would read one field's bytes as another's with no error
  // raised. Only the first band is looked up; the size check above covers the length of the array.
  const Row rows[] = {
      {".motion", GalaxyMat::kMotion},       {".shape", GalaxyMat::kShape},
      {".options", GalaxyMat::kOptions},     {".cam_right", GalaxyMat::kCamRight},
      {".cam_up", GalaxyMat::kCamUp},        {".colour_a", GalaxyMat::kColourA},
      {".colour_b", GalaxyMat::kColourB},    {".companion", GalaxyMat::kCompanion},
      {".spectrum[0]", GalaxyMat::kSpectrum},
  };
  for (const Row& r : rows) EXPECT_EQ(layout->offset_of(r.member), static_cast<std::int32_t>(r.offset)) << r.member;
}

struct GalaxyPicture : ::testing::Test {
  Headless h{{32, 32}};
  std::shared_ptr<double> now = std::make_shared<double>(0.0);
  ecs::Entity cam;
  ecs::Entity galaxy;

  void build(glm::vec4 first_colour, std::map<std::string, float> params = {}) {
    ASSERT_TRUE(h.ok());
    // The clock captures the shared pointer by value, so each later change to *now is what the app
    // reads on its next frame.
    h.app().set_clock([n = now] { return *n; });
    procedural::add_to_app(h.app());
    ecs::World& w = h.world();
    model::ModelState live;
    live.speed = 1.0f;
    live.intensity = 1.0f;
    w.insert_resource(live);
    w.insert_resource(model::Edit{});
    w.insert_resource(analysis::Bands{});
    w.insert_resource(analysis::Settings{});
    w.insert_resource(project::Project{});
    auto img = h.image({96, 96});
    cam = h.camera(img, {0, 4.2f, 6.8f}, {0, 0, 0});
    // The galaxy systems need exactly one camera with this marker; without it the galaxy would
    // stand still and its block would stay unwritten.
    w.insert(cam, model::MainCam{});
    project::Look look;
    look.params = std::move(params);
    // Set after the caller's parameters, so it wins over any "n" among them: 5000 stars instead of
    // the default 30000.
    look.params["n"] = 5.0f;
    ecs::Commands cmd(w);
    const std::array<glm::vec4, 3> palette{first_colour, glm::vec4(1.0f, 0.6f, 0.2f, 1), glm::vec4(0.3f, 0.5f, 1, 1)};
    // With no scene id the galaxy uses the look given here, so the empty project above is enough.
    auto root = procedural::spawn_galaxy("galaxie", palette, look, std::nullopt, cmd,
                                         *w.res_mut<gfx::Assets<gfx::Mesh>>(),
                                         *w.res_mut<gfx::Assets<gfx::CustomMaterial>>());
    cmd.apply();
    ASSERT_TRUE(root);
    for (auto [e, c] : ecs::Query<ecs::Entity, const procedural::GalaxyCloud>(w, 0, 1)) {
      (void)c;
      galaxy = e;
    }
  }
  gfx::Image shot(double dt) {
    *now += dt;
    h.frame();
    auto img = h.read(cam);
    EXPECT_TRUE(img.ok()) << img.error();
    // ASSERT macros need a void function, so a failed read is recorded with EXPECT and an empty
    // image is returned.
    return img.ok() ? *img : gfx::Image{};
  }
  static std::size_t lit(const gfx::Image& img) {
    std::size_t n = 0;
    // Sums red, green and blue and skips alpha, so a black opaque pixel counts as dark.
    for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4)
      if (img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2] > 60) ++n;
    return n;
  }
  static std::size_t differing(const gfx::Image& a, const gfx::Image& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
      if (std::abs(int(a.rgba[i]) - int(b.rgba[i])) + std::abs(int(a.rgba[i + 1]) - int(b.rgba[i + 1])) +
              std::abs(int(a.rgba[i + 2]) - int(b.rgba[i + 2])) > 30)
        ++n;
    return n;
  }
};

TEST_F(GalaxyPicture, SilentBandsStillShowAGalaxy) {
  build(glm::vec4(0, 0, 0, 1));
  shot(0.0);
  const gfx::Image img = shot(1.0 / 60.0);
  const std::size_t n = lit(img);
  // Stars in the middle, dark corners.
  EXPECT_GT(n, 300u);
  // 96 * 96 * 3 / 4 = 6912 pixels: an evenly lit picture would fail here although it passes the
  // lower bound.
  EXPECT_LT(n, 96u * 96u * 3 / 4);
  const std::uint8_t* corner = img.pixel(0, 0);
  EXPECT_LT(corner[0] + corner[1] + corner[2], 30);
}

TEST_F(GalaxyPicture, AFrameABeatLaterDiffers) {
  build(glm::vec4(0, 0, 0, 1));
  shot(0.0);
  const gfx::Image a = shot(1.0 / 60.0);
  analysis::Bands& b = *h.world().res_mut<analysis::Bands>();
  b.beat = 1.0f;
  b.bass = 1.0f;
  b.mid = 0.8f;
  b.spec.fill(0.9f);
  // Half a second later, frame by frame.
  gfx::Image c;
  // A frame counts for at most 0.1 s, so a single jump of 0.5 s would advance only a fifth as far.
  // With mid at 0.8 the galaxy's time runs 1.32 times as fast: 5 * 0.1 * 1.32 plus the earlier
  // 1/60 is about 0.68.
  for (int i = 0; i < 5; ++i) c = shot(0.1);
  EXPECT_GT(differing(a, c), 100u);
  EXPECT_GT(h.world().get<procedural::GalaxyCloud>(galaxy)->time, 0.5f);
}

TEST_F(GalaxyPicture, LightFirstColourBlendsAndTheCompanionShows) {
  build(glm::vec4(1, 1, 1, 1), {{"collision", 1.0f}});
  shot(0.0);
  const gfx::Image img = shot(1.0 / 60.0);
  EXPECT_GT(lit(img), 300u);
  const auto* mat = h.world().res<gfx::Assets<gfx::CustomMaterial>>()->get(
      h.world().get<procedural::GalaxyCloud>(galaxy)->material);
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->alpha_mode, gfx::AlphaMode::Blend);
  // A "collision" of 0.5 or more is stored in the block as 1, the flag that turns the companion
  // on.
  EXPECT_EQ(GalaxyMat::read(*mat)->options.y, 1.0f);
}

}  // namespace

// The effect image array on a real GL context (uploads, levels) and the
// image layers the effects shader draws from it: where the box sits, the
// blends, the cut-outs and the animations.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "effects/images.h"
#include "effects/uniform.h"
#include "fxpass/fxpass.h"
#include "fxpass/layers.h"
#include "gfx/render/testing.h"
#include "srgb.h"

namespace {

namespace fs = std::filesystem;


// One texel of one layer and level of the array, read back.
std::array<int, 4> texel(GLuint tex, int level, int layer, int x, int y) {
  std::uint8_t px[4] = {9, 9, 9, 9};
  glGetTextureSubImage(tex, level, x, y, layer, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4, px);
  return {px[0], px[1], px[2], px[3]};
}

std::vector<std::uint8_t> filled(std::size_t n, std::uint8_t v) { return std::vector<std::uint8_t>(n, v); }

struct Stage {
  gfx::testing::Headless h{{16, 16}};
  gfx::Handle<gfx::RenderImage> img;
  ecs::Entity cam;
  float value = 0.2f;  // the linear grey under the layers

  explicit Stage(gfx::Size size = {64, 36}) {
    effects::take_uploads();
    fxpass::FxPassPlugin p;
    p.shader_dir = gfx::testing::shader_dir();
    h.app().add_plugin(p);
    img = h.image(size, gfx::TargetFormat::Rgba16f);
    cam = h.camera(img, {0, 0, 3});
    h.world().insert(cam, effects::FxUniform{});
  }
  void frame() {
    const gfx::Size s = h.world().res<gfx::Assets<gfx::RenderImage>>()->get(img)->size;
    gfx::FloatImage pic(s.width, s.height);
    for (std::size_t i = 0; i < pic.rgba.size(); ++i) pic.rgba[i] = (i % 4 == 3) ? 1.0f : value;
    h.renderer().inject_hdr(cam, std::move(pic));
    h.frame();
  }
  bool settle() {
    for (int i = 0; i < 3000; ++i) {
      auto st = h.world().res_mut<fxpass::FxPassState>();
      if (st->plain.state() != gfx::ProgramState::Waiting && st->history.state() != gfx::ProgramState::Waiting)
        return st->plain.state() == gfx::ProgramState::Ready;
      frame();
    }
    return false;
  }
  GLuint array() { return fxpass::image_array(h.world()); }
  void chunk(const effects::FxUniform& u) { *h.world().get_mut<effects::FxUniform>(cam) = u; }
  gfx::Image shot() {
    frame();
    auto pic = h.read(cam);
    EXPECT_TRUE(pic.ok());
    return pic.ok() ? std::move(*pic) : gfx::Image{};
  }
};

gfx::Image solid(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> c) {
  gfx::Image img(w, h);
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) std::copy(c.begin(), c.end(), img.rgba.begin() + static_cast<long>(i));
  return img;
}

// A chunk with one layer: array layer 0, the given parameters.
effects::FxUniform one_layer(float aspect, float size, float x, float y, float angle = 0.0f, float blend = 0.0f,
                             float cutout = 0.0f, float anim = 0.0f, float opacity = 1.0f) {
  effects::FxUniform u;
  u.aspect = 0.0f;  // set by the stage's caller
  u.layer_count = 1;
  u.layers_a[0] = {0.0f, opacity, size, x};
  u.layers_b[0] = {y, angle, blend, cutout};
  u.layers_c[0] = {anim, 0.0f, aspect, 0.0f};
  return u;
}

TEST(ImageArray, UploadsWaitForTheArrayThenFillTheirLevels) {
  Stage s;
  // Queued before the array exists: kept.
  auto a = effects::prepare_slot_image(solid(2, 2, {255, 0, 0, 255}), std::nullopt);
  effects::queue_upload(3, std::move(a.bytes));
  s.frame();
  EXPECT_EQ(s.array(), 0u);
  s.h.world().insert_resource(effects::FxImages{});
  s.frame();
  ASSERT_NE(s.array(), 0u);
  EXPECT_EQ(texel(s.array(), 0, 3, 10, 10), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(texel(s.array(), 10, 3, 0, 0), (std::array<int, 4>{255, 0, 0, 255})) << "the last level";
  // Before any upload a layer is transparent black, every level.
  for (int level : {0, 4, 10}) EXPECT_EQ(texel(s.array(), level, 0, 0, 0), (std::array<int, 4>{0, 0, 0, 0})) << level;
  EXPECT_EQ(texel(s.array(), 0, 7, 1023, 1023), (std::array<int, 4>{0, 0, 0, 0}));

  // A level-0-only upload keeps the other levels; bytes past the levels are ignored.
  effects::queue_upload(3, filled(1024 * 1024 * 4, 40));
  s.frame();
  EXPECT_EQ(texel(s.array(), 0, 3, 5, 5), (std::array<int, 4>{40, 40, 40, 40}));
  EXPECT_EQ(texel(s.array(), 1, 3, 5, 5), (std::array<int, 4>{255, 0, 0, 255}));
  effects::queue_upload(2, filled(effects::kPreparedBytes + 1000, 70));
  s.frame();
  EXPECT_EQ(texel(s.array(), 10, 2, 0, 0), (std::array<int, 4>{70, 70, 70, 70}));
  // A layer past the array: skipped, the others still written.
  effects::queue_upload(9, filled(effects::kPreparedBytes, 1));
  effects::queue_upload(1, filled(effects::kPreparedBytes, 90));
  s.frame();
  EXPECT_EQ(texel(s.array(), 0, 1, 0, 0), (std::array<int, 4>{90, 90, 90, 90}));
  EXPECT_TRUE(effects::take_uploads().empty());
}

// The workshop's first box: 1600 x 900, taille 0.12, y 0.12, aspect 3 gives
// 324 by 108 centred at (800, 792). The picture (red top, blue bottom)
// fills it top up, and nothing outside it changes.
TEST(ImageLayers, ALayerFillsItsBoxTopUpAndNothingElse) {
  Stage s({1600, 900});
  s.h.world().insert_resource(effects::FxImages{});
  gfx::Image pic(300, 100);
  for (std::uint32_t y = 0; y < 100; ++y)
    for (std::uint32_t x = 0; x < 300; ++x) {
      std::uint8_t* p = pic.pixel(x, y);
      p[0] = y < 50 ? 255 : 0;
      p[2] = y < 50 ? 0 : 255;
      p[3] = 255;
    }
  effects::queue_upload(0, effects::prepare_slot_image(pic, std::nullopt).bytes);
  ASSERT_TRUE(s.settle());
  effects::FxUniform u = one_layer(3.0f, 0.12f, 0.5f, 0.12f);
  u.aspect = 1600.0f / 900.0f;
  s.chunk(u);
  const gfx::Image shot = s.shot();
  ASSERT_EQ(shot.width, 1600u);
  const int grey = static_cast<int>(std::lround(fxtest::srgb_encode(s.value) * 255.0f));
  auto at = [&](int x, int y) { return shot.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)); };
  // Inside: red above the centre, blue below (rows 738..845, columns 638..961).
  EXPECT_GE(at(800, 745)[0], 250);
  EXPECT_LE(at(800, 745)[2], 5);
  EXPECT_GE(at(800, 840)[2], 250);
  EXPECT_LE(at(800, 840)[0], 5);
  EXPECT_GE(at(641, 760)[0], 250) << "near the left edge";
  EXPECT_GE(at(958, 840)[2], 250) << "near the right edge";
  // Outside, a few pixels off each side: the picture as it was.
  for (auto [x, y] : {std::pair{634, 792}, std::pair{966, 792}, std::pair{800, 733}, std::pair{800, 850},
                      std::pair{100, 100}, std::pair{800, 450}})
    EXPECT_NEAR(at(x, y)[0], grey, 1) << x << "," << y;

  // Turned 90 degrees clockwise: the red (top) half is now on the right.
  u.layers_b[0][1] = 90.0f;
  s.chunk(u);
  const gfx::Image turned = s.shot();
  auto tp = [&](int x, int y) { return turned.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)); };
  EXPECT_GE(tp(820, 792)[0], 250);
  EXPECT_GE(tp(780, 792)[2], 250);
  EXPECT_NEAR(tp(700, 792)[0], grey, 1) << "the turned box is narrow";
}

// Each blend mode and cut-out on a known picture: a layer covering the
// centre over the grey picture, compared in display encoding.
TEST(ImageLayers, BlendsAndCutOuts) {
  Stage s;
  s.h.world().insert_resource(effects::FxImages{});
  effects::queue_upload(0, effects::prepare_slot_image(solid(8, 8, {128, 64, 255, 255}), std::nullopt).bytes);
  ASSERT_TRUE(s.settle());
  const float g = fxtest::srgb_encode(s.value);
  const float L[3] = {128 / 255.0f, 64 / 255.0f, 1.0f};
  struct Case {
    float blend;
    std::array<float, 3> want;
  } cases[] = {
      {0, {L[0], L[1], L[2]}},
      {1, {g + L[0], g + L[1], g + L[2]}},
      {2, {g + L[0] - g * L[0], g + L[1] - g * L[1], g + L[2] - g * L[2]}},
      {3, {g * L[0], g * L[1], g * L[2]}},
      {4, {1 - g, 1 - g, 1 - g}},
  };
  for (const Case& c : cases) {
    effects::FxUniform u = one_layer(1.0f, 0.8f, 0.5f, 0.5f, 0.0f, c.blend);
    u.aspect = 64.0f / 36.0f;
    s.chunk(u);
    const gfx::Image shot = s.shot();
    const std::uint8_t* p = shot.pixel(32, 18);
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_NEAR(p[ch], std::lround(std::fmin(c.want[static_cast<std::size_t>(ch)], 1.0f) * 255.0f), 2)
          << "blend " << c.blend << " channel " << ch;
  }
  // Half opacity, normal: halfway between.
  effects::FxUniform half = one_layer(1.0f, 0.8f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f);
  half.aspect = 64.0f / 36.0f;
  s.chunk(half);
  EXPECT_NEAR(s.shot().pixel(32, 18)[0], std::lround((0.5f * L[0] + 0.5f * g) * 255.0f), 2);

  // Cut-outs: a black picture keyed out on "Fond noir", a white one on "Fond blanc".
  const int grey = static_cast<int>(std::lround(g * 255.0f));
  struct Cut {
    std::uint8_t v;
    float cutout;
    int want;
  } cuts[] = {{0, 0, 0}, {0, 1, grey}, {255, 0, 255}, {255, 2, grey}, {255, 1, 255}};
  for (const Cut& c : cuts) {
    effects::queue_upload(0, effects::prepare_slot_image(solid(8, 8, {c.v, c.v, c.v, 255}), std::nullopt).bytes);
    effects::FxUniform u = one_layer(1.0f, 0.8f, 0.5f, 0.5f, 0.0f, 0.0f, c.cutout);
    u.aspect = 64.0f / 36.0f;
    s.chunk(u);
    EXPECT_NEAR(s.shot().pixel(32, 18)[0], c.want, 2) << int(c.v) << " cut-out " << c.cutout;
  }
}

// Every animation moves or changes the layer at some moment, stays inside
// the picture's frame, and "Fixe" stands still.
TEST(ImageLayers, AnimationsMoveTheLayer) {
  Stage s;
  s.h.world().insert_resource(effects::FxImages{});
  gfx::Image pic(16, 8);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) {
      std::uint8_t* p = pic.pixel(x, y);
      p[0] = x < 8 ? 255 : 0;
      p[1] = y < 4 ? 255 : 0;
      p[3] = 255;
    }
  effects::queue_upload(0, effects::prepare_slot_image(pic, std::nullopt).bytes);
  ASSERT_TRUE(s.settle());
  auto picture = [&](float anim, float time, float beats) {
    effects::FxUniform u = one_layer(2.0f, 0.4f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, anim);
    u.aspect = 64.0f / 36.0f;
    u.time = time;
    u.beats = beats;
    s.chunk(u);
    return s.shot().rgba;
  };
  const auto still = picture(0, 0, 0);
  EXPECT_EQ(picture(0, 3.7f, 2.4f), still) << "still";
  for (float anim : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) {
    bool moved = false;
    for (int k = 1; k <= 24 && !moved; ++k) moved = picture(anim, static_cast<float>(k) / 12.0f + 0.01f, 0.3f) != still;
    EXPECT_TRUE(moved) << "animation " << anim;
  }
}

}  // namespace

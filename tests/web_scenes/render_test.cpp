// web.glsl on the GPU: its block as GL lays it out, each shading mode and
// output over a known background, and the tunnel read back in floats.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "fixture.h"
#include "gfx/render/gl.h"
#include "gfx/render/testing.h"
#include "web/geometry.h"
#include "web/kinds.h"
#include "web/params.h"
#include "web/material.h"

namespace {

using gfx::testing::Headless;

// The Mode fixture clears with this grey and material() repeats it in scene_values[2], so the
// expected blends below all use one constant. Its green equals the test colour's 0.2, so a
// half-and-half mix shows in red and blue.
const glm::vec4 kBackground(0.2f, 0.2f, 0.2f, 1.0f);

TEST(WebShader, BlockLayoutIsTheMaterials) {
  Headless h;
  ASSERT_TRUE(h.ok());
  const std::uint32_t program = h.renderer().program("web.glsl", "web.glsl");
  ASSERT_NE(program, 0u);
  auto layout = gfx::gl::block_layout(program, "WebMat");
  ASSERT_TRUE(layout.ok()) << layout.error();
  EXPECT_EQ(layout->size, static_cast<std::int32_t>(web::kWebMatBytes));
  EXPECT_EQ(layout->binding, 1);
  struct Row {
    const char* member;
    std::size_t offset;
  };
  // mode, flags, size and opacity are four bytes each and share the sixteen bytes at kExtra, hence
  // the + 4, + 8 and + 12. Moving one of them on the C++ side or in the block alone fails its row
  // here, and the message names the member.
  const Row rows[] = {{".frame", web::WebMat::kFrame},         {".beat", web::WebMat::kBeat},
                      {".mode", web::WebMat::kExtra},          {".flags", web::WebMat::kExtra + 4},
                      {".size", web::WebMat::kExtra + 8},      {".opacity", web::WebMat::kExtra + 12},
                      {".scene_values[0]", web::WebMat::kSceneValues}, {".spectrum[0]", web::WebMat::kSpectrum},
                      {".slots_a[0]", web::WebMat::kSlotsA},   {".slots_b[0]", web::WebMat::kSlotsB},
                      {".output_a", web::WebMat::kOutputA},    {".output_b", web::WebMat::kOutputB}};
  for (const Row& r : rows) EXPECT_EQ(layout->offset_of(r.member), static_cast<std::int32_t>(r.offset)) << r.member;
}

// One quad (or point) 3 units in front of the camera, drawn with a
// material, read back as linear floats.
struct Mode : ::testing::Test {
  // Pixel indices follow the 48 by 48 camera image made in SetUp, not the 32 by 32 given here, so
  // 24, 24 is the middle of the picture.
  Headless h{{32, 32}};
  ecs::Entity cam;
  // A failed ASSERT here makes gtest skip the test body, so no test draws with a renderer that did
  // not start.
  void SetUp() override {
    ASSERT_TRUE(h.ok());
    gfx::Camera settings = Headless::plain_camera();
    settings.clear_colour = kBackground;
    cam = h.camera(h.image({48, 48}), {0, 0, 3}, {0, 0, 0}, settings);
  }
  // Sets the blend state and the shader's flag bit together, since the two have to agree. Slot 3
  // holds the colour the tests expect back, slot 2 the colour fog fades toward.
  static web::WebMat material(std::uint32_t mode, gfx::AlphaMode alpha = gfx::AlphaMode::Opaque) {
    web::WebMat m;
    m.mode = mode;
    m.alpha_mode = alpha;
    m.flags = alpha == gfx::AlphaMode::Blend ? web::kFlagAlpha : alpha == gfx::AlphaMode::Additive ? web::kFlagAdditive : 0;
    m.scene_values[2] = kBackground;
    m.scene_values[3] = glm::vec4(0.8f, 0.2f, 0.1f, 1.0f);
    return m;
  }
  // The mesh is left in the world, so a second draw() in one test would show both meshes. Tests
  // that compare several pictures spawn and despawn for themselves. A failed read returns -1 in
  // all channels, which matches no expected colour.
  glm::vec4 draw(const web::WebMat& m, gfx::Mesh mesh = web::quad(), int x = 24, int y = 24) {
    h.spawn_mesh(std::move(mesh), web::gpu_material(m));
    h.frame();
    auto img = h.read_hdr(cam);
    EXPECT_TRUE(img.ok()) << img.error();
    if (!img.ok()) return glm::vec4(-1.0f);
    // Four floats a pixel, row by row: 24, 24 in a 48 wide image starts at (24 * 48 + 24) * 4 =
    // 4704.
    const float* p = &img->rgba[(static_cast<std::size_t>(y) * img->width + static_cast<std::size_t>(x)) * 4];
    return glm::vec4(p[0], p[1], p[2], p[3]);
  }
};

// Alpha is not compared; 0.01 leaves room for rounding on the GPU.
void expect_rgb(const glm::vec4& got, const glm::vec3& want) {
  EXPECT_NEAR(got.r, want.r, 0.01f);
  EXPECT_NEAR(got.g, want.g, 0.01f);
  EXPECT_NEAR(got.b, want.b, 0.01f);
}

TEST_F(Mode, FlatColourOpaque) { expect_rgb(draw(material(1)), {0.8f, 0.2f, 0.1f}); }

TEST_F(Mode, AnUnknownModeDrawsAsMode1) { expect_rgb(draw(material(99)), {0.8f, 0.2f, 0.1f}); }

TEST_F(Mode, AlphaBlendHonoursOpacity) {
  web::WebMat m = material(1, gfx::AlphaMode::Blend);
  m.opacity = 0.5f;
  // Half of each colour: red 0.4 + 0.1 = 0.5, green 0.2, blue 0.05 + 0.1 = 0.15.
  expect_rgb(draw(m), glm::vec3(0.8f, 0.2f, 0.1f) * 0.5f + glm::vec3(kBackground) * 0.5f);
}

TEST_F(Mode, AdditiveAddsLight) {
  web::WebMat m = material(1, gfx::AlphaMode::Additive);
  m.opacity = 0.5f;
  // The background keeps its full weight, unlike in the blend above: red 0.2 + 0.4 = 0.6, green
  // 0.3, blue 0.25.
  expect_rgb(draw(m), glm::vec3(kBackground) + glm::vec3(0.8f, 0.2f, 0.1f) * 0.5f);
}

TEST_F(Mode, FogFadesTowardTheBackgroundColour) {
  web::WebMat m = material(1);
  m.flags |= web::kFlagFog;
  // z and w are the distances where the fog starts and ends: (3 - 1) / (5 - 1) = 0.5.
  m.beat = glm::vec4(0, 1, 1, 5);  // the quad's middle is 3 away: half-way
  expect_rgb(draw(m), glm::vec3(0.8f, 0.2f, 0.1f) * 0.5f + glm::vec3(kBackground) * 0.5f);
}

TEST_F(Mode, LitFacetsWithTheScenesLights) {
  web::WebMat m = material(0);
  m.scene_values[6] = glm::vec4(0.1f, 0.1f, 0.1f, 0);  // ambient
  m.scene_values[7] = glm::vec4(0, 0, 10, 0);          // key light in front
  // The light meets the quad head-on and gives its full 0.5, which with the 0.1 of ambient makes
  // the factor 0.6 below.
  m.scene_values[8] = glm::vec4(0.5f, 0.5f, 0.5f, 0);
  // The quad's own normals are the padding: mode 0 shades the facet itself.
  expect_rgb(draw(m), glm::vec3(0.8f, 0.2f, 0.1f) * 0.6f);
}

// The point light (scene_values[11] place and range, [12] colour times the
// gain the animators write) brightens the facets with its gain.
TEST_F(Mode, ThePointLightFollowsItsGain) {
  // Draws the quad with one gain and returns the red of the middle pixel, or -1 if the read
  // failed. The quad is despawned after the read so that the next call does not draw over it.
  auto lit = [&](float gain) {
    web::WebMat m = material(0);
    m.scene_values[6] = glm::vec4(0.05f, 0.05f, 0.05f, 0);
    m.scene_values[11] = glm::vec4(0, 0, 2, 10);
    m.scene_values[12] = glm::vec4(glm::vec3(1.0f, 0.5f, 0.25f) * gain, 2);
    const ecs::Entity e = h.spawn_mesh(web::quad(), web::gpu_material(m));
    h.frame();
    auto img = h.read_hdr(cam);
    h.world().despawn(e);
    EXPECT_TRUE(img.ok());
    return img.ok() ? img->rgba[(24 * img->width + 24) * 4] : -1.0f;
  };
  const float dim = lit(0.1f), bright = lit(0.4f);
  EXPECT_GT(dim, 0.8f * 0.05f);
  // Ambient alone gives a red of 0.8 * 0.05 = 0.04. It is taken off both sides first, because only
  // the point light's share grows with the gain, here by 0.4 / 0.1 = 4.
  EXPECT_NEAR(bright - 0.8f * 0.05f, 4.0f * (dim - 0.8f * 0.05f), 0.02f);
}

// material(0) writes no ambient and no light, so a shader that simply multiplied by the light
// would draw black here.
TEST_F(Mode, ASceneWithoutLightsDrawsMode0Unlit) { expect_rgb(draw(material(0)), {0.8f, 0.2f, 0.1f}); }

TEST_F(Mode, PointsAreDotsFacingTheCamera) {
  web::WebMat m = material(2);
  m.size = 0.5f;  // half-size in scene units
  const glm::vec3 one[] = {{0, 0, 0}};
  expect_rgb(draw(m, web::points_geometry(one)), {0.8f, 0.2f, 0.1f});
  // Outside the dot: the background.
  Headless& hh = h;
  // There is no new frame here: this reads again the picture that draw() made, and its first pixel
  // is a corner.
  auto img = hh.read_hdr(cam);
  ASSERT_TRUE(img.ok());
  const float* corner = &img->rgba[0];
  EXPECT_NEAR(corner[0], kBackground.r, 0.01f);
}

// The outline a point animator picks: a square covers its whole quad, the
// disc less of it, the five-pointed star less again.
TEST_F(Mode, PointOutlinesSquareDiscAndStar) {
  // Counts the pixels an outline covers. The threshold of 0.5 lies midway between the point's red,
  // 0.8, and the background's, 0.2. A failed read counts 0.
  auto covered = [&](float outline) {
    web::WebMat m = material(2);
    m.size = 0.5f;
    m.scene_values[4].z = outline;
    const glm::vec3 one[] = {{0, 0, 0}};
    const ecs::Entity e = h.spawn_mesh(web::points_geometry(one), web::gpu_material(m));
    h.frame();
    auto img = h.read_hdr(cam);
    h.world().despawn(e);
    EXPECT_TRUE(img.ok());
    std::size_t n = 0;
    for (std::size_t i = 0; img.ok() && i < img->rgba.size(); i += 4) n += img->rgba[i] > 0.5f;
    return n;
  };
  // scene_values[4].z picks the outline: 2 is the square, 3 the star, and both 1 and the default 0
  // give the disc.
  const std::size_t square = covered(2.0f), disc = covered(1.0f), star = covered(3.0f), plain = covered(0.0f);
  EXPECT_GT(disc, 50u);
  EXPECT_EQ(plain, disc);
  // A disc fills pi r * r of the 4 r * r of its square, about 0.785; the 0.05 allows for pixels
  // cut by the edge.
  EXPECT_NEAR(static_cast<double>(disc) / static_cast<double>(square), 3.14159 / 4.0, 0.05);
  EXPECT_LT(star, disc * 3 / 4);
  // The lower bound catches a star that is missing or has shrunk to a few pixels, which the upper
  // bound alone would pass.
  EXPECT_GT(star, disc / 5);
}

TEST(TunnelPicture, RingsCoverTheViewAndNoPixelIsNotANumber) {
  Headless h{{32, 32}};
  ASSERT_TRUE(h.ok());
  web_testing::SceneFixture f(h.app());
  gfx::Camera settings = Headless::plain_camera();
  settings.clear_colour = glm::vec4(0, 0, 0, 1);
  const ecs::Entity cam = h.camera(h.image({96, 54}), {0, 0, 4}, {0, 0, -10}, settings);
  h.world().insert(cam, model::MainCam{});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  project::Look look;
  // 3e38 is close to the largest float, about 3.4e38, so even doubling it gives infinity. NaN is
  // there because ordinary comparisons with it are false, and a limit written as a plain if can
  // let it through.
  look.params = {{"diametre", 1e9f}, {"torsion", nan}, {"virages", -1e30f}, {"acceleration", 3e38f}};
  const ecs::Entity plain = f.spawn("tunnel");
  (void)plain;
  // Both tunnels are in the same picture, so one bad pixel from either fails the test.
  const ecs::Entity wild = f.spawn("tunnel", look);
  (void)wild;
  f.bands().beat = 1.0f;
  f.bands().bass = 1.0f;
  f.bands().spec.fill(0.5f);
  for (int i = 0; i < 4; ++i) {
    f.frame(0.05);  // a whole frame: schedules and render
  }
  auto img = h.read_hdr(cam);
  ASSERT_TRUE(img.ok()) << img.error();
  std::size_t lit = 0;
  for (std::size_t i = 0; i < img->rgba.size(); i += 4) {
    for (int c = 0; c < 4; ++c) ASSERT_TRUE(std::isfinite(img->rgba[i + static_cast<std::size_t>(c)])) << i;
    if (img->rgba[i] + img->rgba[i + 1] + img->rgba[i + 2] > 0.05f) ++lit;
  }
  // More than one pixel in twenty has to be lit: 96 * 54 = 5184 pixels, so at least 260.
  EXPECT_GT(lit, img->rgba.size() / 4 / 20);
}

// Every built kind with loud sound, once with its defaults and once with
// every parameter at nonsense values: no pixel that is not a number. One
// test per kind, so that the shards of the run share the sweep out.
class LoudAndNonsense : public ::testing::TestWithParam<const char*> {};

TEST_P(LoudAndNonsense, ScenesDrawOnlyNumbers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const char* kind = GetParam();
  // 0 is no parameter value here but stands for the run with the kind's defaults. Each value gets
  // its own Headless and fixture, so nothing carries over from the run before.
  for (const float wild : {0.0f, nan, -1e30f, 3e38f, 1e9f}) {
    Headless h{{32, 32}};
    ASSERT_TRUE(h.ok());
    web_testing::SceneFixture f(h.app());
    gfx::Camera settings = Headless::plain_camera();
    const web::SceneKind* info = web::kind_info(kind);
    const ecs::Entity cam = h.camera(h.image({32, 18}), info->camera, info->target, settings);
    h.world().insert(cam, model::MainCam{});
    project::Look look;
    // NaN differs from everything, 0 included, so it passes this test and is written to every
    // parameter.
    if (wild != 0.0f)
      for (const web::ParamSpec& p : web::param_specs(kind)) look.params[std::string(p.key)] = wild;
    f.spawn(kind, look);
    f.bands().beat = 1.0f;
    f.bands().bass = 1.5f;
    f.bands().mid = 1.5f;
    f.bands().high = 1.5f;
    f.bands().spec.fill(1.0f);
    for (int i = 0; i < 3; ++i) f.frame(0.1);
    auto img = h.read_hdr(cam);
    ASSERT_TRUE(img.ok()) << img.error();
    for (std::size_t i = 0; i < img->rgba.size(); ++i)
      ASSERT_TRUE(std::isfinite(img->rgba[i])) << kind << " " << wild << " at " << i;
  }
}

// The kinds are listed by hand: a kind joins the sweep only when its name is added here.
INSTANTIATE_TEST_SUITE_P(KindPictures, LoudAndNonsense,
                         ::testing::Values("orbites", "asteroides", "tunnel", "averse", "lanternes", "prairie",
                                           "tambour", "constellation", "eclats", "essaim", "geode", "mur", "systeme",
                                           "gyroide", "champ", "ocean", "relief", "hyperespace", "trou-noir",
                                           "meduse"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           std::string name;
                           // gtest accepts only letters, digits and underscores in these names, so
                           // "trou-noir" becomes "trou_noir".
                           for (const char* c = i.param; *c; ++c) name += *c == '-' ? '_' : *c;
                           return name;
                         });

}  // namespace

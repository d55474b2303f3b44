// The second set drawn headless through each kind's own camera, read back
// as floats: lines over the background, and no pixel that is not a number,
// also with nonsense parameters.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "probe.h"
#include "web/lot2/particles.h"
#include "web/params.h"

namespace {

using lot2_testing::Picture;

// One kind a test, so that they run side by side.
class Lot2LinePictures : public ::testing::TestWithParam<const char*> {};

TEST_P(Lot2LinePictures, LinesOverTheBackgroundAndOnlyNumbers) {
  const glm::vec4 background(0.02f, 0.02f, 0.05f, 1.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const char* kind = GetParam();
  {
    // Once as the user sees it, once with four nonsense scenes in one view:
    // those only need numbers, at a size where their largest settings (a
    // ribbon as wide as the view, many times over) cost little to fill.
    for (const bool wild : {false, true}) {
      Picture pic(kind, {}, wild ? gfx::Size{32, 18} : gfx::Size{96, 54}, background);
      ASSERT_TRUE(pic.ok());
      if (wild) {
        for (const float v : {nan, -1.0f, 1e6f, 3.4e38f}) {
          project::Look look;
          for (const web::ParamSpec& p : web::param_specs(kind)) look.params[std::string(p.key)] = v;
          pic.add(kind, look);
        }
      }
      pic.sound.bass = 0.8f;
      pic.sound.mid = 0.5f;
      pic.sound.spec.fill(0.6f);
      for (int i = 0; i < 6; ++i) {
        pic.sound.beat = i % 2 ? 1.0f : 0.0f;  // beats that strike, burst and send waves
        pic.step(0.05);
      }
      pic.sound.beat = 0.0f;
      pic.step(0.1, 24);  // bubbles rise into the view
      auto img = pic.read();
      ASSERT_TRUE(img.ok()) << img.error();
      EXPECT_TRUE(Picture::all_finite(*img)) << kind << (wild ? " wild" : "");
      if (!wild) {
        EXPECT_GT(Picture::lit(*img, background), 96u * 54u / 100u) << kind;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Lot2LinePictures,
                         ::testing::Values("cordes", "lissajous", "rubans", "aurore", "bulles", "mandala",
                                           "retroaction", "oscilloscope", "cretes", "eclairs", "grille", "tesseract",
                                           "couloir", "neurones", "pendules", "tentacules"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// "cretes" in the centre of the picture: a loud front row's curtain hides
// the flat ridges behind it; with hidden lines off they show; the front
// ridge shows either way.
TEST(Lot2Pictures, CretesCurtainsHideTheRidgesBehind) {
  const glm::vec4 background(0.0f, 0.0f, 0.0f, 1.0f);
  struct Column {
    int top = -1;            // first lit row from the top
    std::size_t lit = 0;     // lit pixels
  };
  const auto centre = [&](bool hidden) {
    project::Look look;
    look.params = {{"n", 4}, {"vitesse", 0.84f}, {"cache", hidden ? 1.0f : 0.0f}};
    Picture pic("cretes", look, {160, 90}, background);
    EXPECT_TRUE(pic.ok());
    pic.step(0.0);  // built, flat
    pic.sound.spec.fill(1.0f);
    pic.step(0.1);  // one loud row at the front: tick 1.008
    pic.sound.spec.fill(0.0f);
    pic.fixture().live().paused = true;
    pic.step(0.1);
    Column c;
    auto img = pic.read();
    EXPECT_TRUE(img.ok());
    if (!img.ok()) return c;
    EXPECT_TRUE(Picture::all_finite(*img));
    for (std::uint32_t y = 0; y < img->height; ++y)
      for (std::uint32_t x = img->width / 2 - 2; x <= img->width / 2 + 2; ++x) {
        const float* p = &img->rgba[(static_cast<std::size_t>(y) * img->width + x) * 4];
        if (p[0] + p[1] + p[2] > 0.05f) {
          ++c.lit;
          if (c.top < 0) c.top = static_cast<int>(y);
        }
      }
    return c;
  };
  const Column shown = centre(false), hidden = centre(true);
  ASSERT_GE(hidden.top, 0);
  EXPECT_NEAR(hidden.top, shown.top, 1);  // the front ridge, not hidden
  EXPECT_GT(shown.lit, hidden.lit + 5);   // the three ridges behind, hidden
}

}  // namespace

namespace {

// Horizontal neighbours inside the middle of the picture that are the
// same colour (a facet's inside) among those that are lit.
double flat_share(const gfx::FloatImage& img) {
  std::size_t same = 0, pairs = 0;
  for (std::uint32_t y = img.height / 3; y < 2 * img.height / 3; ++y)
    for (std::uint32_t x = img.width / 3; x + 1 < 2 * img.width / 3; ++x) {
      const float* a = img.pixel(x, y);
      const float* b = img.pixel(x + 1, y);
      if (a[0] + a[1] + a[2] < 0.05f) continue;
      ++pairs;
      if (std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) < 1e-4f) ++same;
    }
  return pairs ? static_cast<double>(same) / static_cast<double>(pairs) : 0.0;
}

// The pulsing sphere, still (no amplitude, silence), lit by the key light:
// faceted it is made of flat patches, one colour each; smooth it shades
// across its triangles, so neighbouring pixels differ.
TEST(Lot2Pictures, FacetedPulsingSphereShowsFlatFacetsAndTheSmoothOneDoesNot) {
  const glm::vec4 background(0.0f, 0.0f, 0.0f, 1.0f);
  const auto share = [&](bool facets) {
    project::Look look;
    look.params = {{"amplitude", 0}, {"facettes", facets ? 1.0f : 0.0f}};
    look.rotation = 0.0f;
    Picture pic("sphere-pulsante", look, {640, 360}, background);
    EXPECT_TRUE(pic.ok());
    pic.step(0.1, 2);
    auto img = pic.read();
    EXPECT_TRUE(img.ok());
    if (!img.ok()) return -1.0;
    EXPECT_TRUE(Picture::all_finite(*img));
    EXPECT_GT(Picture::lit(*img, background), 640u * 360u / 10u);
    return flat_share(*img);
  };
  const double faceted = share(true), smooth = share(false);
  EXPECT_GT(faceted, 0.35) << smooth;
  EXPECT_GT(faceted, 2.0 * smooth);
}

// The other field, point and particle kinds show something over the background, with
// only numbers in the picture.
TEST(Lot2Pictures, FieldsPointsAndWordsOverTheBackground) {
  const glm::vec4 background(0.02f, 0.02f, 0.05f, 1.0f);
  for (const char* kind : {"turing", "nebuleuse", "sphere-pulsante", "nuage", "typo", "fumee", "flux", "vortex",
                           "lucioles", "feu", "fibonacci", "pluie-code"}) {
    Picture pic(kind, {}, {96, 54}, background);
    ASSERT_TRUE(pic.ok());
    pic.sound.bass = 0.8f;
    pic.sound.spec.fill(0.6f);
    for (int i = 0; i < 6; ++i) {
      pic.sound.beat = i % 2 ? 1.0f : 0.0f;
      pic.step(0.05);
    }
    auto img = pic.read();
    ASSERT_TRUE(img.ok()) << img.error();
    EXPECT_TRUE(Picture::all_finite(*img)) << kind;
    EXPECT_GT(Picture::lit(*img, background), 96u * 54u / 100u) << kind;
  }
}

}  // namespace

namespace {

// Billboards face the camera: fireflies gathered on the spin axis cover
// the same pixels whether the scene root is turned or not (a quad fixed in
// the scene would be seen edge-on after a quarter turn).
TEST(Lot2Pictures, ABillboardCoversTheSameAreaFromTheFrontAndTheSide) {
  const glm::vec4 background(0.0f, 0.0f, 0.0f, 1.0f);
  const auto area = [&](float turn) {
    project::Look look;
    look.params = {{"n", 5}, {"taille", 3}};
    Picture pic("lucioles", look, {320, 180}, background);
    EXPECT_TRUE(pic.ok());
    pic.step(0.0);
    auto& root = const_cast<web::WebRoot&>(pic.fixture().root(pic.top()));
    auto* s = dynamic_cast<web::lot2::LuciolesAnim*>(root.anim.get());
    EXPECT_TRUE(s);
    if (!s) return std::size_t{0};
    for (glm::vec3& p : s->positions) p = glm::vec3(0.0f, 1.0f, 0.0f);
    for (float& ph : s->phases) ph = 0.0f;  // all flashing
    root.angle = turn;
    pic.fixture().live().paused = true;  // nothing drifts, the turn stays
    pic.step(0.1, 2);
    auto img = pic.read();
    EXPECT_TRUE(img.ok());
    if (!img.ok()) return std::size_t{0};
    EXPECT_TRUE(Picture::all_finite(*img));
    return Picture::lit(*img, background, 0.05f);
  };
  const std::size_t front = area(0.0f), side = area(1.5707963f);
  EXPECT_GT(front, 50u);
  EXPECT_NEAR(static_cast<double>(side), static_cast<double>(front), 0.05 * static_cast<double>(front));
}

}  // namespace

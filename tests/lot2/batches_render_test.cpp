// The shape-batch kinds drawn headless through their own cameras, read back
// as floats: solids over the background and no pixel that is not a number
// (also with nonsense scenes in the same view), lit solids brighter on the
// side of the key light, and translucent glass showing the background.
#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "probe.h"
#include "web/params.h"

namespace {

using lot2_testing::Picture;

using lot2_testing::with;

// One kind a test, so that they run side by side.
class Lot2BatchPictures : public ::testing::TestWithParam<const char*> {};

TEST_P(Lot2BatchPictures, SolidsOverTheBackgroundAndOnlyNumbers) {
  const char* kind = GetParam();
  const glm::vec4 background(0.02f, 0.02f, 0.05f, 1.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const bool wild : {false, true}) {
    // The nonsense scenes only need numbers: a small picture, cheap to fill
    // at their largest settings.
    Picture pic(kind, {}, wild ? gfx::Size{32, 18} : gfx::Size{160, 90}, background);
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
    pic.sound.high = 0.5f;
    pic.sound.spec.fill(0.6f);
    for (int i = 0; i < 14; ++i) {
      pic.sound.beat = i % 2 ? 1.0f : 0.0f;  // beats that flash and glitch
      ++pic.sound.beats;
      pic.step(i < 10 ? 0.1 : 0.05);  // grown, moved in, poured
    }
    auto img = pic.read();
    ASSERT_TRUE(img.ok()) << img.error();
    EXPECT_TRUE(Picture::all_finite(*img)) << kind << (wild ? " wild" : "");
    if (!wild) {
      EXPECT_GT(Picture::lit(*img, background), 160u * 90u / 200u) << kind;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Lot2BatchPictures,
                         ::testing::Values("polyedres", "lasers", "strobo", "cristaux", "egaliseur", "verre",
                                           "glitch-3d", "meteores", "petales", "boule", "pixels"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// The median brightness of the lit pixels of a quarter of the picture.
float quarter_median(const gfx::FloatImage& img, bool right, bool top) {
  std::vector<float> v;
  for (std::uint32_t y = top ? 0 : img.height / 2; y < (top ? img.height / 2 : img.height); ++y)
    for (std::uint32_t x = right ? img.width / 2 : 0; x < (right ? img.width : img.width / 2); ++x) {
      const float* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
      if (p[0] + p[1] + p[2] > 0.05f) v.push_back(p[0] + p[1] + p[2]);
    }
  if (v.empty()) return 0.0f;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

TEST(Lot2BatchLight, TheKeyLightSideIsBrighter) {
  // A cubic shell of big cubes in silence, all in colour A, seen face on:
  // most of what shows are the cubes' front faces, lit more the nearer they
  // are to the key light, which stands up, right and in front.
  const glm::vec4 background(0.0f, 0.0f, 0.0f, 1.0f);
  Picture pic("glitch-3d", with({{"forme", 1}, {"cubes", 0}}), {192, 108}, background);
  ASSERT_TRUE(pic.ok());
  pic.step(0.0);
  pic.step(1.0 / 60.0);
  auto img = pic.read();
  ASSERT_TRUE(img.ok()) << img.error();
  ASSERT_TRUE(Picture::all_finite(*img));
  const float lit_side = quarter_median(*img, true, true), far_side = quarter_median(*img, false, false);
  EXPECT_GT(far_side, 0.0f);
  EXPECT_GT(lit_side, 1.1f * far_side);
}

TEST(Lot2BatchLight, ClearGlassShowsTheBackground) {
  const glm::vec4 background(0.1f, 0.45f, 0.2f, 1.0f);
  const auto deviation = [&](float clear) {
    Picture pic("verre", with({{"transparence", clear}, {"forme", 1}, {"n", 20}}), {96, 54}, background);
    EXPECT_TRUE(pic.ok());
    pic.step(0.0);
    pic.step(1.0 / 60.0);
    auto img = pic.read();
    EXPECT_TRUE(img.ok());
    if (!img.ok()) return 0.0;
    EXPECT_TRUE(Picture::all_finite(*img));
    double d = 0.0;
    for (std::size_t i = 0; i + 3 < img->rgba.size(); i += 4)
      d += std::fabs(img->rgba[i] - background.r) + std::fabs(img->rgba[i + 1] - background.g) +
           std::fabs(img->rgba[i + 2] - background.b);
    return d / static_cast<double>(img->rgba.size() / 4);
  };
  const double solid = deviation(0.0f), clear = deviation(0.9f);
  EXPECT_GT(solid, 0.05);
  EXPECT_LT(clear, 0.5 * solid);
  EXPECT_GT(clear, 0.0);  // the glass is still there
}

}  // namespace

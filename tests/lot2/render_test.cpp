// The second set drawn headless through each kind's own camera, read back
// as floats: lines over the background, and no pixel that is not a number,
// also with nonsense parameters.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "probe.h"
#include "web/params.h"

namespace {

using lot2_testing::Picture;

TEST(Lot2Pictures, LinesOverTheBackgroundAndOnlyNumbers) {
  const glm::vec4 background(0.02f, 0.02f, 0.05f, 1.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const char* kind : {"cordes", "lissajous"}) {
    for (const float wild : {0.0f, nan, -1.0f, 1e6f, 3.4e38f}) {
      project::Look look;
      if (wild != 0.0f)
        for (const web::ParamSpec& p : web::param_specs(kind)) look.params[std::string(p.key)] = wild;
      Picture pic(kind, look, {96, 54}, background);
      ASSERT_TRUE(pic.ok());
      pic.sound.bass = 0.8f;
      pic.sound.beat = 1.0f;
      pic.sound.spec.fill(0.6f);
      pic.step(0.05, 4);
      auto img = pic.read();
      ASSERT_TRUE(img.ok()) << img.error();
      EXPECT_TRUE(Picture::all_finite(*img)) << kind << " " << wild;
      if (wild == 0.0f) {
        EXPECT_GT(Picture::lit(*img, background), 96u * 54u / 100u) << kind;
      }
    }
  }
}

}  // namespace

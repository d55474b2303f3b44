// kelvaro started for real with the galaxy as its live scene: two captures
// a beat apart differ, and with a silent sound the picture is still a galaxy.
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/image.h"
#include "platform/process.h"
#include "support/scene_run.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

// The galaxy until its capture at `at` seconds.
std::optional<gfx::Image> capture(const TempDir& dir, const std::string& name, double at,
                                  const testing_support::EnvList& extra = {}) {
  return testing_support::capture_scene(dir, name, "proc:galaxie", at, extra);
}
using testing_support::lit_pixels;

TEST(GalaxyE2e, TwoCapturesABeatApartDiffer) {
  TempDir dir;
  auto shots = testing_support::capture_kinds(dir, "galaxie", {"galaxie"}, {2.0, 3.0});
  ASSERT_TRUE(shots);
  const gfx::Image& a = (*shots)[0][0];
  const gfx::Image& b = (*shots)[0][1];
  ASSERT_EQ(a.rgba.size(), b.rgba.size());
  EXPECT_GT(lit_pixels(a), a.rgba.size() / 4 / 20);
  std::size_t differing = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c]));
    if (d > 30) ++differing;
  }
  EXPECT_GT(differing, a.rgba.size() / 4 / 20);
}

TEST(GalaxyE2e, SilenceStillShowsAGalaxy) {
  TempDir dir;
  const std::string wav = (dir.path() / "silence.wav").string();
  auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "anullsrc=r=48000:cl=stereo", "-t", "5", wav},
                            std::chrono::seconds(30));
  ASSERT_TRUE(made && made->exit_code == 0);
  auto img = capture(dir, "silence", 2.0, {{"TIRLUNE_SOURCE", wav}});
  ASSERT_TRUE(img);
  // Stars in the middle of the picture, a top corner far darker (on
  // average: a drifting star may cross any one pixel of it). The corner is
  // judged against the middle, not a fixed level: the glow around the
  // galaxy lifts the empty sky to a dark grey that varies a little with how
  // many frames were drawn (a loaded machine draws fewer).
  EXPECT_GT(lit_pixels(*img), img->rgba.size() / 4 / 20);
  const auto mean = [&](std::uint32_t x0, std::uint32_t y0) {
    unsigned sum = 0;
    for (std::uint32_t y = y0; y < y0 + 16; ++y)
      for (std::uint32_t x = x0; x < x0 + 16; ++x) {
        const std::uint8_t* p = img->pixel(x, y);
        sum += p[0] + p[1] + p[2];
      }
    return sum / 256;
  };
  const unsigned corner = mean(0, 0);
  const unsigned middle = mean(img->width / 2 - 8, img->height / 2 - 8);
  EXPECT_LT(corner * 3, middle) << "corner " << corner << ", middle " << middle;
}

}  // namespace

// kelvaro started for real with the galaxy as its live scene: two captures
// a beat apart differ, and with a silent sound the picture is still a galaxy.
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/image.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

// Runs kelvaro until its capture at `at` seconds; the picture, or nothing.
std::optional<gfx::Image> capture(const TempDir& dir, const std::string& name, double at,
                                  std::vector<std::pair<std::string, std::string>> extra = {}) {
  platform::SpawnOptions app;
  app.argv = {KELVARO_EXE};
  const std::string shot = (dir.path() / (name + ".png")).string();
  app.env = {{"KELVARO_DONNEES", (dir.path() / ("donnees-" + name)).string()},
             {"SDL_VIDEODRIVER", "offscreen"}, {"KELVARO_TEST_IMAGE_SEULE", "1"},
             {"TIRLUNE_MODEL", "proc:galaxie"},
             {"TIRLUNE_TAILLE", "320x180"},
             {"TIRLUNE_CAPTURE", shot},
             {"TIRLUNE_CAPTURE_AT", std::to_string(at)}};
  for (auto& e : extra) app.env.push_back(e);
  app.pipe_stdout = false;
  app.pipe_stderr = false;
  auto out = platform::run(app, std::chrono::seconds(60));
  if (!out) {
    ADD_FAILURE() << out.error();
    return std::nullopt;
  }
  EXPECT_EQ(out->exit_code, 0) << name;
  auto img = gfx::read_image(shot);
  if (!img) {
    ADD_FAILURE() << name << ": " << img.error();
    return std::nullopt;
  }
  return *img;
}

std::size_t lit(const gfx::Image& img) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4)
    if (img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2] > 120) ++n;
  return n;
}

TEST(GalaxyE2e, TwoCapturesABeatApartDiffer) {
  TempDir dir;
  auto a = capture(dir, "a", 2.0);
  auto b = capture(dir, "b", 3.0);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->rgba.size(), b->rgba.size());
  EXPECT_GT(lit(*a), a->rgba.size() / 4 / 20);
  std::size_t differing = 0;
  for (std::size_t i = 0; i + 3 < a->rgba.size(); i += 4) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += std::abs(int(a->rgba[i + c]) - int(b->rgba[i + c]));
    if (d > 30) ++differing;
  }
  EXPECT_GT(differing, a->rgba.size() / 4 / 20);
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
  // Stars in the middle of the picture, a dark top corner (on average: a
  // drifting star may cross any one pixel of it).
  EXPECT_GT(lit(*img), img->rgba.size() / 4 / 20);
  unsigned corner = 0;
  for (std::uint32_t y = 0; y < 16; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) {
      const std::uint8_t* p = img->pixel(x, y);
      corner += p[0] + p[1] + p[2];
    }
  EXPECT_LT(corner / 256, 120u);
}

}  // namespace

// End to end: the built program, rendering offscreen, captures its window
// and exits with the capture's status.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gfx/image.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace {

platform::RunOutput run_kelvaro(std::vector<std::pair<std::string, std::string>> env) {
  platform::SpawnOptions o;
  o.argv = {KELVARO_EXE};
  env.emplace_back("SDL_VIDEODRIVER", "offscreen");
  o.env = std::move(env);
  auto r = platform::run(o, std::chrono::seconds(90));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? *r : platform::RunOutput{};
}

TEST(Kelvaro, CapturesTheClearedMainWindowAndExitsWithSuccess) {
  testing_support::TempDir dir;
  const auto shot = dir / "shot.png";
  const auto out = run_kelvaro({{"TIRLUNE_CAPTURE", shot.string()},
                                {"TIRLUNE_CAPTURE_AT", "1"},
                                {"TIRLUNE_TAILLE", ""}});
  EXPECT_FALSE(out.timed_out);
  EXPECT_EQ(out.exit_code, 0) << out.err;
  auto img = gfx::read_image(shot);
  ASSERT_TRUE(img.ok()) << img.error() << "\n" << out.err;
  EXPECT_EQ(img->width, 1600u);
  EXPECT_EQ(img->height, 900u);
  std::size_t off = 0;
  for (std::size_t i = 0; i < img->rgba.size(); i += 4)
    if (img->rgba[i] != 9 || img->rgba[i + 1] != 9 || img->rgba[i + 2] != 10 || img->rgba[i + 3] != 255)
      ++off;
  EXPECT_EQ(off, 0u) << "pixels that are not the clear colour";
}

TEST(Kelvaro, WindowTakesTheSizeOfTirluneTaille) {
  testing_support::TempDir dir;
  const auto shot = dir / "shot.png";
  const auto out = run_kelvaro({{"TIRLUNE_CAPTURE", shot.string()},
                                {"TIRLUNE_CAPTURE_AT", "0"},
                                {"TIRLUNE_TAILLE", "1280x720"}});
  EXPECT_EQ(out.exit_code, 0) << out.err;
  auto img = gfx::read_image(shot);
  ASSERT_TRUE(img.ok()) << img.error() << "\n" << out.err;
  EXPECT_EQ(img->width, 1280u);
  EXPECT_EQ(img->height, 720u);
}

TEST(Kelvaro, CaptureIntoAMissingFolderFails) {
  testing_support::TempDir dir;
  const auto shot = dir / "absent" / "shot.png";
  const auto out = run_kelvaro({{"TIRLUNE_CAPTURE", shot.string()},
                                {"TIRLUNE_CAPTURE_AT", "0"},
                                {"TIRLUNE_TAILLE", "320x200"}});
  EXPECT_FALSE(out.timed_out);
  EXPECT_EQ(out.exit_code, 1) << "the exit message's code is the process status";
  const std::string log = out.out + out.err;
  EXPECT_NE(log.find("capture : image non écrite (" + shot.string() + ")"), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(shot));
}

}  // namespace

// kelvaro started for real with media sources as its live scene: a video
// file fills the view, a camera that is not there is said and retried, and a
// window of a test X server shows its colour. No ffmpeg outlives the program.
#include <dirent.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/image.h"
#include "platform/process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "../media/xvfb.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

struct Outcome {
  int exit_code = -1;
  std::string log;
  std::optional<gfx::Image> picture;
};

Outcome run_kelvaro(const TempDir& dir, const std::string& model, double at,
                std::vector<std::pair<std::string, std::string>> extra = {}) {
  platform::SpawnOptions app;
  app.argv = {KELVARO_EXE};
  const std::string shot = (dir.path() / "capture.png").string();
  app.env = {{"KELVARO_DONNEES", (dir.path() / "donnees").string()},
             {"SDL_VIDEODRIVER", "offscreen"}, {"KELVARO_TEST_IMAGE_SEULE", "1"},
             {"TIRLUNE_MODEL", model},
             {"TIRLUNE_TAILLE", "320x180"},
             {"TIRLUNE_CAPTURE", shot},
             {"TIRLUNE_CAPTURE_AT", std::to_string(at)}};
  for (auto& e : extra) app.env.push_back(e);
  Outcome r;
  // Wide: only a run that would hang ends here (the program's own watchdog
  // allows a run on the scenes' clock twenty times its time).
  auto out = platform::run(app, std::chrono::seconds(300));
  if (!out) {
    ADD_FAILURE() << out.error();
    return r;
  }
  r.exit_code = out->exit_code;
  r.log = out->out + out->err;
  if (auto img = gfx::read_image(shot)) r.picture = std::move(*img);
  return r;
}

// Processes whose command line holds the text (ffmpeg children left behind).
std::size_t processes_with(const std::string& text) {
  std::size_t n = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmd.find("ffmpeg") != std::string::npos && cmd.find(text) != std::string::npos) ++n;
  }
  return n;
}

TEST(MediaE2e, VideoFillsTheView) {
  TempDir dir;
  const fs::path clip = dir / "barres de test.mp4";
  auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "smptebars=size=320x240:rate=25", "-t", "2", "-pix_fmt", "yuv420p", clip.string()},
                            std::chrono::seconds(60));
  ASSERT_TRUE(made && made->exit_code == 0);
  const Outcome r = run_kelvaro(dir, "video:" + clip.string(), 2.0);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  ASSERT_TRUE(r.picture) << r.log;
  const gfx::Image& img = *r.picture;
  // The bars cover the whole view: bright colours along the top row, edge to edge.
  for (std::uint32_t x : {2u, img.width / 2, img.width - 3}) {
    const std::uint8_t* p = img.pixel(x, 2);
    EXPECT_GT(p[0] + p[1] + p[2], 150) << x;
  }
  // The seven bars: grey at the left, blue at the right (no tone curve on video).
  const std::uint8_t* left = img.pixel(10, 40);
  const std::uint8_t* right = img.pixel(img.width - 10, 40);
  EXPECT_NEAR(left[0], 191, 20);
  EXPECT_NEAR(left[2], 191, 20);
  EXPECT_LT(right[0], 40);
  EXPECT_GT(right[2], 150);
  // Its decoders die with it (killed as their parent thread ends); the
  // kernel takes a moment to tear a killed process down.
  EXPECT_TRUE(testing_support::eventually([&] { return processes_with(clip.string()) == 0; },
                                          std::chrono::seconds(30)))
      << processes_with(clip.string());
}

TEST(MediaE2e, ShortClipLoops) {
  TempDir dir;
  const fs::path clip = dir / "court.mp4";
  auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc2=size=320x180:rate=25", "-t", "1", "-pix_fmt", "yuv420p", clip.string()},
                            std::chrono::seconds(60));
  ASSERT_TRUE(made && made->exit_code == 0);
  // A video's pictures advance by the frames' steps, each capped at 0.1 s as
  // the scenes' are: a machine drawing a few frames a second plays the clip
  // slower than the wall clock (wall time gave one loop where two were due).
  // The run counts the same steps, so six seconds of it are six of the
  // clip's playing, however slowly they come.
  const Outcome r = run_kelvaro(dir, "video:" + clip.string(), 6.0,
                                {{"TIRLUNE_DEBUG_VIDEO", "1"}, {"KELVARO_TEST_TEMPS_SCENES", "1"}});
  EXPECT_EQ(r.exit_code, 0) << r.log;
  std::size_t loops = 0;
  for (std::size_t at = r.log.find("vidéo : reprise à 0.0 s (position "); at != std::string::npos;
       at = r.log.find("vidéo : reprise à 0.0 s (position ", at + 1))
    ++loops;
  EXPECT_GE(loops, 2u) << r.log;
  ASSERT_TRUE(r.picture);
  // The test pattern is colourful all over.
  std::size_t bright = 0;
  for (std::size_t i = 0; i + 3 < r.picture->rgba.size(); i += 4)
    if (r.picture->rgba[i] + r.picture->rgba[i + 1] + r.picture->rgba[i + 2] > 150) ++bright;
  EXPECT_GT(bright, r.picture->rgba.size() / 4 / 3);
}

TEST(MediaE2e, AbsentCameraIsSaidAndTheProgramEndsWell) {
  TempDir dir;
  const Outcome r = run_kelvaro(dir, "camera:absente", 4.0);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.log.find("source vidéo : caméra introuvable : absente"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("source en direct interrompue : camera:absente"), std::string::npos) << r.log;
  // Said once, however many retries.
  EXPECT_EQ(r.log.find("source en direct interrompue", r.log.find("source en direct interrompue") + 1),
            std::string::npos);
}

TEST(MediaE2e, NoFfmpegAnywhere) {
  TempDir dir;
  const Outcome r = run_kelvaro(dir, "video:/tmp/nulle-part.mp4", 3.0, {{"PATH", "/nonexistent-kelvaro"}});
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_NE(r.log.find("ffmpeg introuvable : "), std::string::npos) << r.log;
  EXPECT_TRUE(r.picture) << r.log;
}

TEST(MediaE2e, WindowOfATestServer) {
  testing_support::Xvfb x;
  ASSERT_TRUE(x.ok());
  x.window("Fenêtre verte", 40, 30, 120, 90, 0x20c040);
  TempDir dir;
  const Outcome r = run_kelvaro(dir, "window:Fenêtre verte", 6.0, {{"DISPLAY", x.display()}});
  EXPECT_EQ(r.exit_code, 0) << r.log;
  ASSERT_TRUE(r.picture) << r.log;
  const std::uint8_t* mid = r.picture->pixel(r.picture->width / 2, r.picture->height / 2);
  EXPECT_NEAR(mid[0], 0x20, 12) << r.log;
  EXPECT_NEAR(mid[1], 0xc0, 12) << r.log;
  EXPECT_NEAR(mid[2], 0x40, 12);
}

}  // namespace

// kelvaro started for real on a video: once the video has been on screen a
// moment its thumbnail is in the cache, 320 x 180 RGB, named by the hash of
// its source key (CPython's bytes hash as the oracle); a second run finds it
// and leaves the file alone.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/image.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

platform::RunOutput run_kelvaro(const TempDir& dir, const std::string& model, const char* at = "4",
                               std::vector<std::pair<std::string, std::string>> extra = {}) {
  platform::SpawnOptions app;
  app.argv = {KELVARO_EXE};
  app.env = {{"KELVARO_DONNEES", (dir.path() / "donnees").string()},
             {"SDL_VIDEODRIVER", "offscreen"},
             {"TIRLUNE_TAILLE", "640x360"},
             {"TIRLUNE_CAPTURE", (dir.path() / "a.png").string()},
             {"TIRLUNE_CAPTURE_AT", at}};
  if (!model.empty()) app.env.emplace_back("TIRLUNE_MODEL", model);
  for (auto& e : extra) app.env.push_back(std::move(e));
  auto out = platform::run(app, std::chrono::seconds(120));
  EXPECT_TRUE(out.ok()) << (out ? "" : out.error());
  return out ? *out : platform::RunOutput{};
}

// "src-" + CPython 3.11's hash of the key's bytes and 0xFF (PYTHONHASHSEED=0).
std::optional<std::string> oracle_key(const std::string& source) {
  platform::SpawnOptions o;
  o.argv = {"python3", "-c",
            "import sys; t=sys.argv[1]; print('src-%016x' % (hash(t.encode()+b'\\xff') & (2**64-1)), end='')", source};
  o.env = {{"PYTHONHASHSEED", "0"}};
  auto out = platform::run(o, std::chrono::seconds(30));
  if (!out || out->exit_code != 0) return std::nullopt;
  return out->out;
}

bool make_clip(const fs::path& clip, const char* source) {
  auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source, "-t", "3",
                             "-pix_fmt", "yuv420p", clip.string()},
                            std::chrono::seconds(60));
  return made && made->exit_code == 0;
}

fs::path thumbnails_of(const TempDir& dir) {
  return dir.path() / "donnees" / "AppData" / "kelvaro" / "cache" / "thumbnails";
}

TEST(ThumbsE2e, AVideoShownGetsItsThumbnailOnce) {
  TempDir dir;
  const fs::path clip = dir / "mire.mp4";
  ASSERT_TRUE(make_clip(clip, "testsrc=size=320x240:rate=25"));
  const std::string source = "video:" + clip.string();
  const auto key = oracle_key(source);
  if (!key) GTEST_SKIP() << "no python3";
  const fs::path thumb = thumbnails_of(dir) / (*key + ".png");

  const platform::RunOutput first = run_kelvaro(dir, source);
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  auto img = gfx::read_image(thumb);
  ASSERT_TRUE(img.ok()) << thumb << "\n" << first.out << first.err;
  EXPECT_EQ(img->width, 320u);
  EXPECT_EQ(img->height, 180u);
  // Colour type 2 in the PNG header: 8-bit RGB, no alpha.
  const std::string bytes = testing_support::read_file(thumb);
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(bytes[24], 8);
  EXPECT_EQ(bytes[25], 2);
  // The test pattern's colours, not a black frame.
  long sum = 0;
  for (std::size_t i = 0; i < img->rgba.size(); i += 4) sum += img->rgba[i] + img->rgba[i + 1] + img->rgba[i + 2];
  EXPECT_GT(sum / (320 * 180 * 3), 40) << "mean level";
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(thumb.parent_path())) files += e.path().extension() == ".png";
  EXPECT_EQ(files, 1u) << "no temporary or backup left";

  struct stat before {};
  ASSERT_EQ(::stat(thumb.c_str(), &before), 0);
  const platform::RunOutput second = run_kelvaro(dir, source);
  ASSERT_EQ(second.exit_code, 0) << second.out << second.err;
  struct stat after {};
  ASSERT_EQ(::stat(thumb.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "not rewritten";
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// A batch run over the project folder's videos: each gets its thumbnail, in
// the library's order, and the capture waits for the run to end.
TEST(ThumbsE2e, TheBatchRunMakesTheLibrarysMissingThumbnailsInOrder) {
  TempDir dir;
  const platform::RunOutput setup = run_kelvaro(dir, "", "1");  // makes the first project
  ASSERT_EQ(setup.exit_code, 0) << setup.out << setup.err;
  const fs::path project = dir.path() / "donnees" / "Documents" / "kelvaro" / "Projects" / "My first project";
  ASSERT_TRUE(fs::is_directory(project));
  ASSERT_TRUE(make_clip(project / "a.mp4", "testsrc=size=320x240:rate=25"));
  ASSERT_TRUE(make_clip(project / "b.mp4", "smptebars=size=320x240:rate=25"));
  const auto ka = oracle_key("video:" + (project / "a.mp4").string());
  const auto kb = oracle_key("video:" + (project / "b.mp4").string());
  if (!ka || !kb) GTEST_SKIP() << "no python3";

  const platform::RunOutput run = run_kelvaro(dir, "", "7", {{"TIRLUNE_THUMBS", "1"}});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  struct stat a {}, b {};
  ASSERT_EQ(::stat((thumbnails_of(dir) / (*ka + ".png")).c_str(), &a), 0) << run.out << run.err;
  ASSERT_EQ(::stat((thumbnails_of(dir) / (*kb + ".png")).c_str(), &b), 0) << run.out << run.err;
  const auto ns = [](const struct stat& s) { return s.st_mtim.tv_sec * 1000000000LL + s.st_mtim.tv_nsec; };
  EXPECT_LT(ns(a), ns(b)) << "a before b, as the library lists them";
}

}  // namespace

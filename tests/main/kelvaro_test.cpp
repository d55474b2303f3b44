// End to end: the built program, rendering offscreen, captures its window
// and exits with the capture's status.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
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

TEST(Kelvaro, AFirstRunMakesTheDataFoldersAndOneLogFile) {
  namespace fs = std::filesystem;
  testing_support::TempDir dir;
  const fs::path root = dir / "donnees";
  const auto shot = dir / "shot.png";
  const auto out = run_kelvaro({{"KELVARO_DONNEES", root.string()},
                                {"TIRLUNE_CAPTURE", shot.string()},
                                {"TIRLUNE_CAPTURE_AT", "0.5"},
                                {"TIRLUNE_TAILLE", "320x200"}});
  EXPECT_FALSE(out.timed_out);
  EXPECT_EQ(out.exit_code, 0) << out.err;
  auto img = gfx::read_image(shot);
  ASSERT_TRUE(img.ok()) << img.error();
  EXPECT_EQ(img->width, 320u);

  std::set<std::string> folders;
  std::vector<fs::path> logs;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).generic_string();
    if (e.is_directory()) folders.insert(rel);
    else if (rel.starts_with("AppData/kelvaro/journal/")) logs.push_back(e.path());
  }
  // The song timeline keeps the analysis of the demo track in the cache.
  folders.erase("AppData/kelvaro/cache/analyses");
  const std::set<std::string> want = {
      "AppData", "AppData/kelvaro", "AppData/kelvaro/cache", "AppData/kelvaro/cache/catalogue",
      "AppData/kelvaro/cache/thumbnails", "AppData/kelvaro/journal", "Documents", "Documents/kelvaro",
      "Documents/kelvaro/Content", "Documents/kelvaro/Projects", "Documents/kelvaro/Recordings",
      "Documents/kelvaro/Library", "Documents/kelvaro/Library/Templates"};
  EXPECT_EQ(folders, want);

  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(std::regex_match(logs[0].filename().string(),
                               std::regex(R"(journal-\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}\.txt)")))
      << logs[0];
  std::ifstream f(logs[0]);
  const std::regex record(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}Z (TRACE|DEBUG| INFO| WARN|ERROR|FATAL) [^ :]+: .*)");
  std::size_t lines = 0;
  for (std::string line; std::getline(f, line); ++lines) {
    EXPECT_TRUE(std::regex_match(line, record)) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << "no colour codes: " << line;
  }
  EXPECT_GE(lines, 1u);
}

}  // namespace

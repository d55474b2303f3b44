// End to end: the real program plays its first project in the live mode
// (the automaton's timer with the short gaps of the live test run) and ends
// once the live run's 14 seconds have passed.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

platform::RunOutput run(const fs::path& data, std::vector<std::pair<std::string, std::string>> env) {
  platform::SpawnOptions o;
  o.argv = {KELVARO_EXE};
  env.emplace_back("SDL_VIDEODRIVER", "offscreen");
  env.emplace_back("KELVARO_TEST_IMAGE_SEULE", "1");  // the live picture alone, without the panels
  env.emplace_back("KELVARO_DONNEES", data.string());
  env.emplace_back("TIRLUNE_TAILLE", "160x90");
  o.env = std::move(env);
  auto r = platform::run(o, std::chrono::seconds(120));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? *r : platform::RunOutput{};
}

std::vector<fs::path> files_named(const fs::path& root, const std::string& suffix) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file() && it->path().string().ends_with(suffix)) out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LiveShow, TheFirstProjectIsPlayedAndTheLiveRunEndsAfterFourteenSeconds) {
  testing_support::TempDir dir;
  const fs::path data = dir / "donnees";
  // A first run makes the first project.
  auto first = run(data, {{"TIRLUNE_CAPTURE", (dir / "a.png").string()}, {"TIRLUNE_CAPTURE_AT", "0.5"}});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const auto projects = files_named(data, ".kelvaro");
  ASSERT_EQ(projects.size(), 1u);
  auto project = nlohmann::json::parse(read(projects[0]));
  ASSERT_GE(project["scenes"].size(), 2u) << "the first project has scenes to play";
  // Gaps of their own, through black.
  project["settings"]["duree_auto"] = false;
  project["settings"]["transition"] = "noir";
  std::ofstream(projects[0], std::ios::binary) << project.dump(2);

  const auto out = run(data, {{"TIRLUNE_CAPTURE", (dir / "b.png").string()},
                              {"TIRLUNE_CAPTURE_AT", "12"},
                              {"TIRLUNE_TEST_LIVE", ""},
                              // A live source has no whole-song analysis, so the show is not
                              // following a song's breaks and its own timer changes scenes.
                              {"TIRLUNE_SOURCE", "system"},
                              {"TIRLUNE_DEBUG_DETECT", ""}});
  EXPECT_FALSE(out.timed_out);
  ASSERT_EQ(out.exit_code, 0) << out.err;
  const auto logs = files_named(data, ".txt");
  ASSERT_FALSE(logs.empty());
  const std::string log = read(logs.back());
  // The timer's changes, 1 to 2 s apart, each written once.
  const std::regex change(R"(live : scène \d+ \([^)]+\) · repère \d+\.\d · tempo (—|\d+) · rythme \d+ s)");
  const std::regex timer(R"(live : scène \d+ \(scène longue\))");
  std::size_t changes = 0, timers = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, change)) ++changes;
    if (std::regex_search(line, timer)) ++timers;
  }
  EXPECT_GE(timers, 2u) << log;
  EXPECT_LE(changes, 14u) << "at most one change a second: " << log;
  EXPECT_TRUE(fs::exists(dir / "b.png"));
}

}  // namespace

// The real program keeps an older project it was given: upgraded and
// autosaved on its own (the previous text kept as the ".bak"), so a kill
// loses nothing, and the next run opens it as it is.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::read_file;

// The upgraded text is recognised by its version, and the backup must equal this string byte for
// byte.
const std::string kVersion2 =
    R"({"version":2,"name":"Vieux","scenes":[{"id":"s1","name":"G","source":{"type":"procedurale","nom":"galaxie"}}],)"
    R"("playlists":[{"id":"p1","name":"Principale","scenes":["s1"],"styles":[],"style":null}]})";

// Spaces around the colon are accepted, since the layout of the saved file is free. The word
// boundary keeps 30 or 31 from passing as 3.
bool version_3(const std::string& text) {
  static const std::regex v3(R"re("version"\s*:\s*3\b)re");
  return std::regex_search(text, v3);
}

// Counts the files put aside as unreadable in a folder; each comparison adds 0 or 1.
std::size_t set_aside(const fs::path& folder) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder)) n += e.path().filename().string().find(".illisible ") != std::string::npos;
  return n;
}

TEST(ProjectEndToEnd, AnOlderProjectIsUpgradedAndAutosavedBeforeAKillAndReopensAsItIs) {
  testing_support::TempDir dir;
  const fs::path root = dir / "donnees";
  const fs::path file = dir / "Vieux" / "Vieux.kelvaro";
  const fs::path backup = fs::path(file.string() + ".bak");
  testing_support::write_file(file, kVersion2);

  platform::SpawnOptions o;
  o.argv = {KELVARO_EXE, file.string()};
  // The data folder lies inside the temporary one, so the run does not touch the user's own, and
  // SDL's offscreen driver needs no display.
  o.env = {{"KELVARO_DONNEES", root.string()}, {"SDL_VIDEODRIVER", "offscreen"}, {"TIRLUNE_TAILLE", "160x100"}};
  // The output is not read while the test waits, and a pipe left to fill up would block the
  // program.
  o.pipe_stdout = false;
  o.pipe_stderr = false;
  auto run = platform::Child::spawn(o);
  ASSERT_TRUE(run.ok()) << run.error();
  // No exit, no capture: only the autosave can have written the upgrade.
  ASSERT_TRUE(testing_support::eventually(
      [&] { return version_3(read_file(file)) && read_file(backup) == kVersion2; }, 180s))
      << read_file(file);
  // Killed without a chance to save on exit, so the text read next is what the autosave alone
  // left.
  run->kill();
  const std::string saved = read_file(file);
  EXPECT_TRUE(version_3(saved)) << saved;
  EXPECT_NE(saved.find("\"s1\""), std::string::npos) << saved;
  EXPECT_EQ(read_file(backup), kVersion2);

  // Same file and same data folder as the killed run, so this one starts from what that run left
  // on the disk.
  platform::SpawnOptions again = o;
  again.env.emplace_back("TIRLUNE_CAPTURE", (dir / "a.png").string());
  again.env.emplace_back("TIRLUNE_CAPTURE_AT", "0.2");
  // This time both streams are captured, because the checks below search the log for messages that
  // must or must not appear.
  again.pipe_stdout = true;
  again.pipe_stderr = true;
  auto second = platform::run(again, 120s);
  ASSERT_TRUE(second.ok()) << second.error();
  const std::string log = second->out + second->err;
  EXPECT_EQ(second->exit_code, 0) << log;
  EXPECT_NE(log.find("projet : Vieux"), std::string::npos) << log;
  EXPECT_EQ(log.find("illisible"), std::string::npos) << log;
  EXPECT_EQ(log.find("repris dans son nouveau format"), std::string::npos) << "upgraded twice: " << log;
  // A file put aside would mean that the saved project had been taken for a damaged one.
  EXPECT_EQ(set_aside(file.parent_path()), 0u);
  EXPECT_TRUE(version_3(read_file(file)));
}

}  // namespace

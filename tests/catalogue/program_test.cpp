// The real program against the loopback service: one list request at
// start-up with its query, the cache and the installation id written, and
// the service's failures logged without harm.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/contenu.h"
#include "chemins/chemins.h"
#include "loopback.h"
#include "platform/process.h"
#include "project/config.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using catalogue_testing::Loopback;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Starts the real program as a child process on a temporary data folder and judges it by what it
// leaves behind: exit code, journal, settings, cache and the requests the service recorded.
// run_kelvaro does the run and gathers output and journal into a ProgramRun. A test must put the
// service's answer in place before that call, because the program asks for the list while it runs,
// and look at the files only after the call returns. Both tests share one Loopback, so each counts
// only the requests under its own prefix.
struct ProgramRun {
  platform::RunOutput out;
  std::string log;  // the run's log file
};

ProgramRun run_kelvaro(const fs::path& data, const std::string& service, const std::string& ca) {
  platform::SpawnOptions o;
  o.argv = {KELVARO_EXE};
  o.env = {{"KELVARO_DONNEES", data.string()},      {"KELVARO_SERVICE", service},
           {"KELVARO_SERVICE_CA", ca},              {"SDL_VIDEODRIVER", "offscreen"},
           {"TIRLUNE_CAPTURE", (data / "a.png").string()}, {"TIRLUNE_CAPTURE_AT", "0.5"},
           {"TIRLUNE_TAILLE", "320x180"}};
  auto r = platform::run(o, std::chrono::seconds(120));
  // EXPECT rather than ASSERT: a fatal gtest assertion needs a function returning void. If the
  // program could not be run, the caller gets a default RunOutput and its own checks go on.
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  ProgramRun run;
  if (r.ok()) run.out = *r;
  const fs::path journal = chemins::custom_root(data).local / "journal";
  std::error_code ec;
  // With the error_code form a missing journal folder gives an empty loop, so log stays empty
  // instead of throwing. Directory order is unspecified, so with several journal files only a
  // search inside the text is meaningful.
  for (const auto& e : fs::directory_iterator(journal, ec))
    if (e.path().filename().string().rfind("journal-", 0) == 0) run.log += read_file(e.path());
  return run;
}

std::string item_text(const std::string& id) {
  return R"({"id": ")" + id + R"(", "famille": "video", "publie_le": "2026-01-01T00:00:00Z", "taille": 3, "sha256": ")" +
         std::string(64, 'c') + R"("})";
}

TEST(CatalogueProgram, FetchesTheListOnceAndKeepsIt) {
  Loopback& net = Loopback::get();
  ASSERT_TRUE(net.ok());
  write_file(net.folder("programme") / "liste.json",
             R"({"contenus": [)" + item_text("clip-1") + ", " + item_text("scene-2") + "]}");
  TempDir dir;
  const ProgramRun r = run_kelvaro(dir.path(), net.origin() + "/programme", net.ca());
  EXPECT_FALSE(r.out.timed_out);
  EXPECT_EQ(r.out.exit_code, 0) << r.out.err;

  const auto asked = net.requests("/programme/api/v1/catalogue");
  ASSERT_EQ(asked.size(), 1u);
  const std::string path = asked[0]["path"];
  std::smatch m;
  // Group 1 is the installation id, compared below with the one in the settings file. The match
  // results point into path, which must therefore be a named string that outlives m.
  ASSERT_TRUE(std::regex_match(path, m, std::regex(R"(^/programme/api/v1/catalogue\?installation=([0-9a-f-]{36})&version=0\.1\.1&systeme=[A-Za-z0-9.-]+&langue=(en|fr|de|it|es)$)")))
      << path;
  const auto settings = project::Config::load(chemins::custom_root(dir.path()).settings / "kelvaro.json");
  EXPECT_EQ(settings.installation, m[1].str());

  const fs::path cache = chemins::custom_root(dir.path()).cache / "catalogue" / "catalogue.json";
  ASSERT_TRUE(fs::exists(cache));
  // read_list_text takes a bare array and refuses the service's object with "contenus", so success
  // here shows that the cache is not a plain copy of the answer.
  const auto items = catalogue::read_list_text(read_file(cache));
  ASSERT_TRUE(items.ok()) << items.error();
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[1].id, "scene-2");
  EXPECT_NE(r.log.find("catalogue : 2 contenus"), std::string::npos) << r.log;
}

TEST(CatalogueProgram, AServiceThatIsDownOrHostileChangesNothing) {
  Loopback& net = Loopback::get();
  ASSERT_TRUE(net.ok());
  // Nobody listens on the discard port.
  {
    TempDir dir;
    const ProgramRun r = run_kelvaro(dir.path(), "https://127.0.0.1:9", net.ca());
    EXPECT_EQ(r.out.exit_code, 0) << r.out.err;
    // The search stops at the opening parenthesis, so the wording of the connection error does not
    // matter.
    EXPECT_NE(r.log.find("catalogue : liste indisponible ("), std::string::npos) << r.log;
    EXPECT_FALSE(fs::exists(chemins::custom_root(dir.path()).cache / "catalogue" / "catalogue.json"));
  }
  // An id that would climb out of the content folder fails the whole list;
  // the cache of the last good list stays as it was.
  write_file(net.folder("hostile") / "liste.json",
             R"({"contenus": [)" + item_text("bon") + ", " + item_text("../../x") + "]}");
  TempDir dir;
  const fs::path cache = chemins::custom_root(dir.path()).cache / "catalogue" / "catalogue.json";
  const std::string kept = "[" + item_text("ancien") + "]";
  // An earlier good list, later compared byte for byte: even rewriting the same item in another
  // layout would fail the test.
  write_file(cache, kept);
  const ProgramRun r = run_kelvaro(dir.path(), net.origin() + "/hostile", net.ca());
  EXPECT_EQ(r.out.exit_code, 0) << r.out.err;
  EXPECT_EQ(net.requests("/hostile/api/v1/catalogue").size(), 1u);
  EXPECT_NE(r.log.find("catalogue : liste indisponible (invalid value: string \"../../x\""), std::string::npos) << r.log;
  EXPECT_EQ(read_file(cache), kept);
  EXPECT_FALSE(fs::exists(chemins::custom_root(dir.path()).documents / "x"));
}

}  // namespace

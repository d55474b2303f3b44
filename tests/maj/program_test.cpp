// The real program's scripted update run (TIRLUNE_TEST_MAJ) against the
// loopback service: the verified installer is kept in the cache's
// "updates" folder; a damaged one is not; nothing is run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/loopback.h"
#include "catalogue/sha256.h"
#include "chemins/chemins.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using catalogue_testing::Loopback;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Runs the program to its end with its data folder and its service redirected by environment
// variables, and returns the text of its journal files. Failures are recorded with EXPECT, so the
// caller still gets the log to print.
std::string run_with_update(const fs::path& data, const std::string& prefix) {
  Loopback& net = Loopback::get();
  platform::SpawnOptions o;
  o.argv = {KELVARO_EXE};
  o.env = {{"KELVARO_DONNEES", data.string()},
           {"KELVARO_SERVICE", net.origin() + "/" + prefix},
           {"KELVARO_SERVICE_CA", net.ca()},
           {"SDL_VIDEODRIVER", "offscreen"},
           {"TIRLUNE_TEST_MAJ", "1"},
           {"TIRLUNE_CAPTURE", (data / "a.png").string()},
           {"TIRLUNE_CAPTURE_AT", "0.5"},
           {"TIRLUNE_TAILLE", "320x180"}};
  auto r = platform::run(o, std::chrono::seconds(120));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  // The result holds an exit code only if the process ran and finished within the limit, hence the
  // test before it is read.
  if (r.ok()) {
    EXPECT_EQ(r->exit_code, 0) << r->err;
  }
  std::string log;
  std::error_code ec;
  // If the folder is missing the log stays empty, and the caller's search for a line then fails
  // with a clear message instead of an exception.
  for (const auto& e : fs::directory_iterator(chemins::custom_root(data).local / "journal", ec))
    if (e.path().filename().string().rfind("journal-", 0) == 0) log += read_file(e.path());
  return log;
}

// The digest is passed separately from the bytes, so that a test can announce a wrong one while
// the size stays right. Must be called before the run, since the program reads the manifest from
// the service.
void offer(const std::string& prefix, const std::string& name, const std::string& bytes, const std::string& digest) {
  Loopback& net = Loopback::get();
  const std::string url = net.serve(name, bytes) + "?v=2";
  write_file(net.folder(prefix) / "versions.json",
             nlohmann::json{{"version", "0.2.0"}, {"url", url}, {"taille", bytes.size()}, {"sha256", digest}}.dump());
  write_file(net.folder(prefix) / "liste.json", R"({"contenus": []})");
}

// The names are not sorted, which is enough while at most one file is expected.
std::vector<std::string> updates(const fs::path& data) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(chemins::custom_root(data).cache / "updates", ec))
    out.push_back(e.path().filename().string());
  return out;
}

TEST(MajProgram, TheScriptedRunKeepsTheVerifiedInstaller) {
  ASSERT_TRUE(Loopback::get().ok());
  // An archive that would run something if anything ran it.
  const std::string bytes = "#!/bin/sh\ntouch ran\n" + std::string(100000, '#');
  offer("maj-programme", "kelvaro-0.2.0-linux.tar.gz", bytes, catalogue::sha256_hex(bytes));
  TempDir dir;
  const std::string log = run_with_update(dir.path(), "maj-programme");
  EXPECT_NE(log.find("mise \xc3\xa0 jour : 0.2.0 disponible"), std::string::npos) << log;
  EXPECT_NE(log.find("mise \xc3\xa0 jour : 0.2.0 t\xc3\xa9l\xc3\xa9" "charg\xc3\xa9" "e et v\xc3\xa9rifi\xc3\xa9" "e"), std::string::npos) << log;
  // The exact list also rules out a partial file next to the installer.
  EXPECT_EQ(updates(dir.path()), (std::vector<std::string>{"kelvaro-0.2.0-linux.tar.gz"}));
  EXPECT_EQ(read_file(chemins::custom_root(dir.path()).cache / "updates" / "kelvaro-0.2.0-linux.tar.gz"), bytes);
  EXPECT_FALSE(fs::exists(dir.path() / "ran"));
}

TEST(MajProgram, ADamagedInstallerIsNotKept) {
  ASSERT_TRUE(Loopback::get().ok());
  const std::string bytes(50000, 'x');
  // The announced size is the true one, so only the digest can refuse this file, as the log line
  // below confirms with "taille true, empreinte false".
  offer("maj-abime", "abime-0.2.0.tar.gz", bytes, std::string(64, 'f'));
  TempDir dir;
  const std::string log = run_with_update(dir.path(), "maj-abime");
  EXPECT_NE(log.find("mise \xc3\xa0 jour : installateur ab\xc3\xaem\xc3\xa9 (taille true, empreinte false)"), std::string::npos)
      << log;
  EXPECT_TRUE(updates(dir.path()).empty());
}

}  // namespace

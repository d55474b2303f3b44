// The update check and the installer download: the rules as tables, the
// resource's frames with the check's and download's results handed over as
// their threads post them, and both requests against the loopback service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/loopback.h"
#include "catalogue/sha256.h"
#include "maj/maj.h"
#include "maj/version.h"
#include "maj/window.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using catalogue_testing::Loopback;
using maj::DownloadState;
using maj::FailureKind;
using testing_support::eventually;
using testing_support::read_file;
using testing_support::write_file;

TEST(MajRules, Versions) {
  const std::vector<std::pair<std::string, std::vector<std::uint64_t>>> parsed = {
      {"0.1.1", {0, 1, 1}}, {"1.2.0.0", {1, 2}},   {"2rc1", {2}},     {"x0.2.0", {0, 2}}, {"x1", {}},
      {"", {}},             {" 3.4\n", {3, 4}},    {"0", {}},         {"1..2", {1, 0, 2}},
      {"99999999999999999999.1", {0, 1}},
  };
  for (const auto& [text, numbers] : parsed) EXPECT_EQ(maj::parse_version(text), numbers) << text;
  struct Row {
    const char* version;
    bool newer;
  };
  // The running version is 0.1.1. "x0.2.0" reads as {0, 2} and is newer, while "x1" reads as an
  // empty list and so ranks below everything, as does the empty string.
  for (const Row& r : std::vector<Row>{{"0.1.1", false}, {"0.1.1.0", false}, {"0.0.9", false}, {"0.1.2", true},
                                       {"0.2", true}, {"1", true}, {"x0.2.0", true}, {"x1", false}, {"2rc1", true},
                                       {"", false}})
    EXPECT_EQ(!maj::version_le(r.version, "0.1.1"), r.newer) << r.version;
}

TEST(MajRules, InstallerAddressAndName) {
  using maj::Platform;
  struct Url {
    const char* url;
    Platform p;
    bool ok;
  };
  // The ending is looked for in the path, not in the query: "setup.exe?v=2" passes on Windows,
  // "get?f=setup.exe" does not. The comparison is case-sensitive, and each platform accepts only
  // its own ending.
  for (const Url& r : std::vector<Url>{{"https://h/setup.tar.gz?v=2", Platform::Linux, true},
                                       {"https://h/setup.exe?v=2", Platform::Windows, true},
                                       {"https://h/setup.exe?v=2", Platform::Linux, false},
                                       {"https://h/SETUP.TAR.GZ", Platform::Linux, false},
                                       {"https://h/SETUP.EXE", Platform::Windows, false},
                                       {"https://h/setup.msi", Platform::Windows, false},
                                       {"https://h/setup.zip?f=a.tar.gz", Platform::Linux, false},
                                       {"https://h/get?f=setup.exe", Platform::Windows, false}})
    EXPECT_EQ(maj::installer_url_ok(r.url, r.p), r.ok) << r.url;

  struct Name {
    std::string url;
    std::string version;
    Platform p;
    std::string name;
  };
  // The name is the last path segment without its query, provided it has the platform's ending and
  // can serve as a plain file name. Otherwise a name is built from version and platform. A leading
  // dot, a backslash or an encoded slash leads to the built name. The limit is 100 characters: 93
  // + 7 for ".tar.gz" is kept, 94 + 7 = 101 is not. The version is filtered as well, so "0.2/../x
  // y" loses its slashes and its space and becomes "0.2..xy".
  for (const Name& r : std::vector<Name>{
           {"https://h/files/Setup-0.2.0.tar.gz?v=2", "0.2.0", Platform::Linux, "Setup-0.2.0.tar.gz"},
           {"https://h/files/Setup-0.2.0.exe?v=2", "0.2.0", Platform::Windows, "Setup-0.2.0.exe"},
           {"https://h/latest", "0.2.0", Platform::Linux, "kelvaro-0.2.0-linux.tar.gz"},
           {"https://h/latest", "0.2.0", Platform::Windows, "kelvaro-0.2.0-windows.exe"},
           {"https://h/..", "0.2.0", Platform::Linux, "kelvaro-0.2.0-linux.tar.gz"},
           {"https://h/a%2F..%2Fb.tar.gz", "0.2.0", Platform::Linux, "kelvaro-0.2.0-linux.tar.gz"},
           {"https://h/.cache.tar.gz", "0.2.0", Platform::Linux, "kelvaro-0.2.0-linux.tar.gz"},
           {"https://h/a\\b.tar.gz", "0.2.0", Platform::Linux, "kelvaro-0.2.0-linux.tar.gz"},
           {"https://h/" + std::string(93, 'a') + ".tar.gz", "1", Platform::Linux, std::string(93, 'a') + ".tar.gz"},
           {"https://h/" + std::string(94, 'a') + ".tar.gz", "1", Platform::Linux, "kelvaro-1-linux.tar.gz"},
           {"https://h/", "0.2/../x y", Platform::Linux, "kelvaro-0.2..xy-linux.tar.gz"},
       })
    EXPECT_EQ(maj::installer_name(r.url, r.version, r.p), r.name) << r.url;
}

TEST(MajRules, DigestsManifestsAndTheCheckSwitch) {
  // Hex digits compare without regard to case, but a digest that is merely a prefix of the other
  // is different.
  EXPECT_TRUE(maj::same_digest("ABCdef01", "abcDEF01"));
  EXPECT_FALSE(maj::same_digest("abc", "abcd"));
  EXPECT_FALSE(maj::same_digest("abc", "abd"));

  // Unknown keys are ignored and the optional ones may be null. A missing url, a repeated key or a
  // negative size makes the whole manifest invalid, rather than letting one of two urls win.
  EXPECT_TRUE(maj::Version::from_json(R"({"version": "0.2.0", "url": "u", "autre": 1})").ok());
  EXPECT_TRUE(maj::Version::from_json(R"({"version": "0.2.0", "url": "u", "taille": null, "sha256": null, "notes": null})").ok());
  EXPECT_FALSE(maj::Version::from_json(R"({"version": "0.2.0"})").ok());
  EXPECT_FALSE(maj::Version::from_json(R"({"version": "0.2.0", "url": "u", "url": "v"})").ok());
  EXPECT_FALSE(maj::Version::from_json(R"({"version": "0.2.0", "url": "u", "taille": -1})").ok());

  EXPECT_FALSE(maj::may_check(false, std::nullopt)) << "development layout, KELVARO_MAJ unset";
  // A variable that is set but empty counts as set, so it turns the check on in the development
  // layout.
  EXPECT_TRUE(maj::may_check(false, std::string()));
  EXPECT_TRUE(maj::may_check(true, std::nullopt));
  EXPECT_EQ(maj::check_url("https://s/api/v1"), "https://s/api/v1/versions?canal=stable&plateforme=linux");
}

// Sets the version and the url only; a test that needs a size or a digest adds them to the result.
maj::Version offer(const std::string& version, const std::string& url = "https://h/x.tar.gz") {
  maj::Version v;
  v.version = version;
  v.url = url;
  return v;
}

// Walks one resource through a whole run, a tick standing for a frame. The first part makes a real
// check against a port that gives no answer; after that the results are put into the slots by
// hand, so no service is needed.
TEST(MajFrames, TheCheckAnswerAndTheDownloadStateReachTheResource) {
  maj::Maj m;
  bool allowed = false;
  int asked = 0;
  // Captured by reference, so that changing allowed below takes effect at the next tick.
  m.settings.check_allowed = [&] {
    ++asked;
    return allowed;
  };
  m.settings.api = "https://127.0.0.1:9/api/v1";
  m.tick();
  m.tick();
  EXPECT_FALSE(m.started);
  EXPECT_EQ(asked, 2) << "asked again each frame";
  allowed = true;
  m.tick();
  EXPECT_TRUE(m.started);
  EXPECT_TRUE(eventually([&] {
    m.tick();
    return m.check_done;
  })) << "the closed port answers nothing";
  EXPECT_FALSE(m.manifest.has_value());
  m.tick();
  // Two refusals and one acceptance make 3. The many ticks spent waiting for check_done added
  // none, since a started check is not asked about again.
  EXPECT_EQ(asked, 3) << "one check per run";

  testing_support::LogCapture log(spdlog::level::info);
  for (const auto& [v, kept] : std::vector<std::pair<std::string, bool>>{{"0.1.1", false}, {"0.0.9", false}, {"0.2.0", true}}) {
    // Cleared for each row, otherwise a manifest kept from an earlier row could pass for this
    // one's result.
    m.manifest.reset();
    m.check_slot->value = std::optional<maj::Version>(offer(v));
    m.tick();
    EXPECT_EQ(m.manifest.has_value(), kept) << v;
  }
  // Only the offer that is kept is announced; the two refused versions log no such line.
  EXPECT_EQ(log.count("mise \xc3\xa0 jour : 0.2.0 disponible"), 1u);

  // Progress from the counters; 0 % while the size is unknown.
  m.download = DownloadState{DownloadState::Downloading};
  // With a total of 0 the 500 bytes received must not lead to a division by zero.
  m.total->store(0);
  m.received->store(500);
  m.tick();
  EXPECT_EQ(m.download.progress, 0.0f);
  // The counters are read again at each tick, so a size that becomes known during the download
  // takes effect at once: 500 / 1000 = 0.5.
  m.total->store(1000);
  m.tick();
  EXPECT_EQ(m.download.progress, 0.5f);
  // The flag in DownloadFailed selects Damaged. The progress of 0.5 reached above goes back to 0
  // with the failure.
  m.download_slot->value = maj::DownloadFailed{true};
  m.tick();
  EXPECT_EQ(m.download, (DownloadState{DownloadState::Failed, 0.0f, {}, FailureKind::Damaged}));
  m.download_slot->value = std::string("/u/kelvaro.tar.gz");
  m.tick();
  EXPECT_EQ(m.download.kind, DownloadState::Ready);
  EXPECT_EQ(m.download.path, "/u/kelvaro.tar.gz");
}

// Checks the dialog in two halves: dialog_body turns a state into texts and flags, and window_step
// applies clicks to the resource and returns whether the window stays open.
TEST(MajWindow, BodyByStateAndWhatClicksDo) {
  const auto idle = maj::dialog_body("0.2.0", std::string("  \n"), DownloadState{}, false);
  EXPECT_EQ(idle.heading, "kelvaro 0.2.0 est disponible (vous avez la version 0.1.1).");
  EXPECT_FALSE(idle.notes.has_value()) << "blank notes are not shown";
  EXPECT_TRUE(idle.buttons);
  EXPECT_FALSE(idle.failure || idle.progress || idle.ready_text);

  // 0.427 is shown as 42 %: the percentage is cut, not rounded to 43.
  const auto running = maj::dialog_body("0.2.0", std::string("Nouveau"), DownloadState{DownloadState::Downloading, 0.427f}, false);
  EXPECT_EQ(running.notes, "Nouveau");
  EXPECT_FALSE(running.buttons);
  // The literal is split after \xa9 because a hex escape takes every hex digit that follows it:
  // the "c" of "chargement" would otherwise become part of the escape. The other split strings
  // here have the same reason.
  EXPECT_EQ(running.progress_text, "T\xc3\xa9l\xc3\xa9" "chargement\xe2\x80\xa6 42 %");
  EXPECT_TRUE(running.repaint);

  for (const auto& [kind, line] : std::vector<std::pair<FailureKind, std::string>>{
           {FailureKind::Network, "T\xc3\xa9l\xc3\xa9" "chargement impossible : v\xc3\xa9rifiez votre connexion \xc3\xa0 internet."},
           {FailureKind::Damaged, "Fichier ab\xc3\xaem\xc3\xa9, r\xc3\xa9" "essayez."},
           {FailureKind::NotLaunched, "L'installateur n'a pas pu \xc3\xaatre lanc\xc3\xa9."}}) {
    // A failure keeps the buttons visible next to its message, so the user can try again.
    const auto b = maj::dialog_body("0.2.0", std::nullopt, DownloadState{DownloadState::Failed, 0, {}, kind}, false);
    EXPECT_EQ(b.failure, line);
    EXPECT_TRUE(b.buttons);
  }
  const DownloadState ready{DownloadState::Ready, 1.0f, "/maj/kelvaro-0.2.0-linux.tar.gz"};
  EXPECT_TRUE(maj::dialog_body("0.2.0", std::nullopt, ready, false).launch_enabled);
  // The last argument says that a recording or a live output is running. The launch button then
  // stays but is disabled, and its hover text gives the reason.
  const auto busy = maj::dialog_body("0.2.0", std::nullopt, ready, true);
  EXPECT_FALSE(busy.launch_enabled);
  EXPECT_EQ(busy.launch_hover, "Apr\xc3\xa8s l'enregistrement ou la sortie live.");

  maj::Maj m;
  std::vector<fs::path> opened;
  // Records the folders instead of opening them, which lets the test see exactly what a click
  // would have shown.
  const maj::FolderOpener opener = [&](const fs::path& p) { opened.push_back(p); };
  // After the resource come the busy flag, the clicks, whether the window is still open, and
  // whether Escape was pressed. Among the clicks the second one dismisses and the third one
  // launches.
  EXPECT_FALSE(maj::window_step(m, false, {}, true, false, opener)) << "no manifest, no window";
  m.manifest = offer("0.2.0");
  EXPECT_TRUE(maj::window_step(m, false, {}, true, false, opener));
  // Closing ends the window for this call only: the manifest stays, and the steps below get an
  // open window again from the same resource.
  EXPECT_FALSE(maj::window_step(m, false, {}, false, false, opener)) << "close button";
  EXPECT_FALSE(maj::window_step(m, false, {}, true, true, opener)) << "Escape";
  m.download = ready;
  EXPECT_TRUE(maj::window_step(m, true, {false, false, true}, true, false, opener));
  EXPECT_TRUE(opened.empty()) << "busy: nothing happens";
  EXPECT_TRUE(maj::window_step(m, false, {false, false, true}, true, false, opener));
  // The folder is the parent of the ready path: /maj/kelvaro-0.2.0-linux.tar.gz gives /maj.
  ASSERT_EQ(opened, (std::vector<fs::path>{"/maj"})) << "the folder is shown, nothing is run";
  EXPECT_EQ(m.download.kind, DownloadState::Ready);
  EXPECT_FALSE(maj::window_step(m, false, {false, true, false}, true, false, opener));
  EXPECT_TRUE(m.dismissed);
}

// Runs the check and the download of one resource against the loopback service. A test writes the
// service's answer with versions(), calls check(), then download(); both helpers tick the resource
// until the threads' results have arrived. The service is shared by the tests, so each one works
// under a prefix made from its own name.
class MajService : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // service.
    ASSERT_TRUE(net_.ok());
    prefix_ = std::string("maj-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    m_.settings.api = net_.api(prefix_);
    m_.settings.ca_file = net_.ca();
    m_.settings.folder = dir_.path() / "updates";
    m_.settings.check_allowed = [] { return true; };
  }
  void versions(const nlohmann::json& v) { write_file(net_.folder(prefix_) / "versions.json", v.dump()); }
  // Needs a resource that has not checked yet, see fresh(). The ASSERT leaves this helper only,
  // not the calling test, which is why callers go on to examine the manifest themselves.
  void check() {
    m_.tick();
    ASSERT_TRUE(eventually([&] {
      m_.tick();
      return m_.check_done;
    }));
  }
  // Expects m_.manifest to be set, by check() or by hand. It uses EXPECT because the ASSERT macros
  // return without a value and cannot be used in a function that returns one.
  DownloadState download() {
    m_.start_download();
    EXPECT_TRUE(eventually([&] {
      m_.tick();
      return m_.download.kind != DownloadState::Downloading;
    }));
    return m_.download;
  }
  // A resource checks once per run, so a second check needs a new one. The settings are copied out
  // first because the assignment replaces them too.
  void fresh() {
    maj::Settings s = m_.settings;
    m_ = maj::Maj{};
    m_.settings = s;
  }
  std::vector<std::string> files() {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code, a folder that does not exist yet gives an empty list instead of an
    // exception. The listing order is unspecified, hence the sort.
    for (const auto& e : fs::directory_iterator(m_.settings.folder, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  Loopback& net_ = Loopback::get();
  testing_support::TempDir dir_;
  std::string prefix_;
  maj::Maj m_;
};

const std::string INSTALLER(300000, 'k');

TEST_F(MajService, ANewerVersionIsDownloadedAndVerified) {
  std::string upper = catalogue::sha256_hex(INSTALLER);
  // The manifest carries the digest in upper case, so the download only succeeds if case is
  // ignored all the way through. The inner cast is there because toupper is undefined for negative
  // char values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string url = net_.serve("Setup-0.2.0.tar.gz", INSTALLER) + "?v=2";
  versions({{"version", "0.2.0"}, {"url", url}, {"taille", INSTALLER.size()}, {"sha256", upper}, {"notes", "Notes"}});
  testing_support::LogCapture log(spdlog::level::info);
  check();
  ASSERT_TRUE(m_.manifest.has_value());
  const auto asked = net_.requests("/" + prefix_ + "/");
  // check() ticks many times but must send a single request.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0]["path"], "/" + prefix_ + "/api/v1/versions?canal=stable&plateforme=linux");
  EXPECT_EQ(asked[0]["headers"]["accept"], "application/json");

  // A file already there under the same name must be replaced. The listing below also shows that
  // no partial file stays beside the result.
  write_file(m_.settings.folder / "Setup-0.2.0.tar.gz", "an older download");
  const DownloadState d = download();
  ASSERT_EQ(d.kind, DownloadState::Ready);
  EXPECT_EQ(d.path, (m_.settings.folder / "Setup-0.2.0.tar.gz").string());
  EXPECT_EQ(read_file(d.path), INSTALLER);
  EXPECT_EQ(files(), (std::vector<std::string>{"Setup-0.2.0.tar.gz"}));
  EXPECT_EQ(log.count("mise \xc3\xa0 jour : 0.2.0 t\xc3\xa9l\xc3\xa9" "charg\xc3\xa9" "e et v\xc3\xa9rifi\xc3\xa9" "e"), 1u);
}

TEST_F(MajService, WhatTheCheckRefuses) {
  const std::string url = net_.serve("refus.tar.gz", INSTALLER);
  // Not newer, an installer of another platform, a 404, a silent service.
  for (const nlohmann::json& v : {nlohmann::json{{"version", "0.1.1"}, {"url", url}},
                                  nlohmann::json{{"version", "0.2.0"}, {"url", net_.serve("refus.exe", "x")}},
                                  nlohmann::json{{"version", "0.2.0"}}}) {
    versions(v);
    // Without a new resource the second row would not be checked at all, and its empty manifest
    // would prove nothing.
    fresh();
    check();
    EXPECT_FALSE(m_.manifest.has_value()) << v.dump();
  }
  // This manifest would be accepted by itself, so the refusal that follows comes from the 404
  // status alone.
  versions({{"version", "0.2.0"}, {"url", url}});
  write_file(net_.folder(prefix_) / "versions.status", "404");
  fresh();
  check();
  EXPECT_FALSE(m_.manifest.has_value());
  EXPECT_EQ(maj::Settings{}.check_limit, std::chrono::seconds(20));
  write_file(net_.folder(prefix_) / "muet", "");
  maj::Settings quick = m_.settings;
  // The default of 20 s is verified just above, then shortened so that the silent service does not
  // hold the test up.
  quick.check_limit = std::chrono::milliseconds(300);
  m_ = maj::Maj{};
  m_.settings = quick;
  check();
  EXPECT_FALSE(m_.manifest.has_value());
}

TEST_F(MajService, DamagedOrMissingInstallersAreNotKept) {
  struct Row {
    const char* what;
    nlohmann::json extra;
    std::string served;
    std::string line;
  };
  // Size and digest are judged separately, and the log line names both results. A manifest without
  // a digest is treated as a mismatch, so such an installer is not kept. In the third row 300005
  // bytes are announced and 300000 arrive: the digest is right, yet the size alone refuses the
  // file. In the last row the digest matches the first 10 bytes, which must not be enough once
  // more bytes follow.
  const std::vector<Row> rows = {
      {"wrong digest", {{"taille", INSTALLER.size()}, {"sha256", std::string(64, '0')}}, INSTALLER,
       "mise \xc3\xa0 jour : installateur ab\xc3\xaem\xc3\xa9 (taille true, empreinte false)"},
      {"no digest", {{"taille", INSTALLER.size()}}, INSTALLER,
       "mise \xc3\xa0 jour : installateur ab\xc3\xaem\xc3\xa9 (taille true, empreinte false)"},
      {"shorter than announced", {{"taille", INSTALLER.size() + 5}, {"sha256", catalogue::sha256_hex(INSTALLER)}}, INSTALLER,
       "mise \xc3\xa0 jour : installateur ab\xc3\xaem\xc3\xa9 (taille false, empreinte true)"},
      {"more than announced", {{"taille", 10}, {"sha256", catalogue::sha256_hex(INSTALLER.substr(0, 10))}},
       std::string(3 << 20, 'k'), "mise \xc3\xa0 jour : installateur ab\xc3\xaem\xc3\xa9 (taille false, empreinte false)"},
  };
  int n = 0;
  for (const Row& r : rows) {
    nlohmann::json manifest = r.extra;
    manifest["version"] = "0.2.0";
    // Every row gets its own file name, so no row can be answered with another row's bytes.
    manifest["url"] = net_.serve("abime-" + std::to_string(n++) + ".tar.gz", r.served);
    m_.manifest = maj::Version::from_json(manifest.dump()).value();
    m_.download = DownloadState{};
    testing_support::LogCapture log;
    EXPECT_EQ(download(), (DownloadState{DownloadState::Failed, 0.0f, {}, FailureKind::Damaged})) << r.what;
    EXPECT_EQ(log.count(r.line), 1u) << r.what;
    // The list holds every file in the folder, so a partial file left behind would fail here too.
    EXPECT_TRUE(files().empty()) << r.what;
  }
  // The counter still belongs to the last row, where 3 MiB were served for 10 announced.
  EXPECT_LE(m_.received->load(), 10u) << "writing stopped at the announced size";

  // Not found: a network failure.
  m_.manifest = offer("0.2.0", net_.origin() + "/fichiers/absent.tar.gz");
  EXPECT_EQ(download(), (DownloadState{DownloadState::Failed, 0.0f, {}, FailureKind::Network}));
}

// Several MiB reach the writer and the digest in blocks gathered from the
// network's small pieces: every byte must land once and in order, and a
// disk that refuses the bytes part-way must end the download, not hang it.
TEST_F(MajService, ALargeInstallerLandsWholeAndAFullDiskEndsTheDownload) {
  // 3 MiB plus 12345 bytes is not a multiple of a usual block size, so a shorter last block has to
  // be written as well.
  std::string big((3 << 20) + 12345, '\0');
  // The content depends on the position, so a lost, repeated or swapped block changes it; a run of
  // one letter would hide a swap.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::string url = net_.serve("Setup-0.2.0.tar.gz", big);
  m_.settings.check_allowed = [] { return false; };  // no check to replace the offer below
  m_.manifest = offer("0.2.0", url);
  m_.manifest->taille = big.size();
  m_.manifest->sha256 = catalogue::sha256_hex(big);
  const DownloadState d = download();
  ASSERT_EQ(d.kind, DownloadState::Ready);
  // A plain boolean comparison keeps a failure from printing megabytes of binary data.
  EXPECT_TRUE(read_file(d.path) == big);

  // Removes the good file from the first half, so that its absence at the end says something about
  // the second download.
  fs::remove(d.path);
  // The download writes under the ".part" name first. The link sends those writes to /dev/full,
  // which on Linux refuses them with a "no space left" error.
  fs::create_symlink("/dev/full", m_.settings.folder / "Setup-0.2.0.tar.gz.part");
  m_.download = DownloadState{};
  // Damaged is kept for a wrong size or digest; a failed write is reported as Network.
  EXPECT_EQ(download(), (DownloadState{DownloadState::Failed, 0.0f, {}, FailureKind::Network}));
  EXPECT_FALSE(fs::exists(m_.settings.folder / "Setup-0.2.0.tar.gz"));
}

TEST_F(MajService, WithoutASizeTheDeclaredLengthGivesTheProgress) {
  const std::string url = net_.serve("sans-taille.tar.gz", INSTALLER);
  m_.manifest = offer("0.2.0", url);
  m_.manifest->sha256 = catalogue::sha256_hex(INSTALLER);
  EXPECT_EQ(download().kind, DownloadState::Ready);
  // The manifest has no size, so the total of 300000 comes from the length the service declared.
  // Unlike a missing digest, a missing size does not refuse the installer.
  EXPECT_EQ(m_.total->load(), INSTALLER.size());
}

}  // namespace

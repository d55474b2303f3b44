/*
 * Checks log-file creation and rotation, the layout of a log line, the naming, choice and upload
 * text of crash reports, and thread names. A typical test fills a temporary folder, calls the
 * journal functions on it and compares the file names or text left there. A layer is an spdlog
 * sink that owns one new log file, so tests log through it and find the file with path(). Some
 * state belongs to the process, not to a folder: the path held by FICHIER, the installed layer and
 * the KELVARO_SERVICE variable. Tests must allow for values left by earlier ones, or clear what
 * they set.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "journal/cible/cible.h"
#include "journal/layer.h"
#include "journal/plantage.h"
#include "journal/rapports.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// directory_iterator gives entries in no fixed order, so a set lets a test compare whole folders
// by content. Subfolders are listed but not entered, and a missing folder throws.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// A newline ends a line and does not start another: "a\nb\n" gives two lines, "a\n\n" gives "a"
// and an empty one, and empty text gives none.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a newline runs to the end of the text; at then becomes size + 1, which
    // still ends the loop.
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

TEST(Names, LogFilesAndPendingReports) {
  struct Case {
    const char* name;
    bool log, pending;
  };
  // The prefix and suffix decide, and what lies between may be empty or no date at all. Case
  // counts, a name that is not valid UTF-8 is refused by both tests, and the "-traite" ending
  // takes a report out of the pending ones.
  const Case cases[] = {
      {"journal-2026-12-14 13-05-09.txt", true, false},
      {"journal-notes.txt", true, false},
      {"journal-.txt", true, false},
      {"journal.txt", false, false},
      {"journal-x.log", false, false},
      {"Journal-x.txt", false, false},
      {"journal-\xff.txt", false, false},
      {"plantage-2026-12-14 13-05-09.txt", false, true},
      {"plantage-2026-12-14 13-05-09 (2).txt", false, true},
      {"plantage-2026-12-14 13-05-09-traite.txt", false, false},
      {"plantage-.txt", false, true},
      {"plantage-\xc3.txt", false, false},
      {"plantage.txt", false, false},
      {"plantage-x.log", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(journal::is_log_file_name(c.name), c.log) << c.name;
    EXPECT_EQ(journal::is_pending_report_name(c.name), c.pending) << c.name;
  }
}

TEST(Layer, RotationKeepsFourEarlierFiles) {
  struct Case {
    std::vector<std::string> earlier;
    std::vector<std::string> deleted;
  };
  // Four earlier files survive, and the new one makes five. Six earlier files therefore lose the
  // two oldest, three lose none, and five lose one. Age is read from the name, not from the file's
  // times.
  const Case cases[] = {
      {{"journal-2026-01-01 00-00-01.txt", "journal-2026-01-01 00-00-02.txt", "journal-2026-01-01 00-00-03.txt",
        "journal-2026-01-01 00-00-04.txt", "journal-2026-01-01 00-00-05.txt", "journal-2026-01-01 00-00-06.txt"},
       {"journal-2026-01-01 00-00-01.txt", "journal-2026-01-01 00-00-02.txt"}},
      {{"journal-2026-01-01 00-00-01.txt", "journal-2026-01-01 00-00-02.txt", "journal-2026-01-01 00-00-03.txt"}, {}},
      // journal-notes.txt is a log file too, and sorts after the dated ones.
      {{"journal-2026-01-01 00-00-01.txt", "journal-2026-01-01 00-00-02.txt", "journal-2026-01-01 00-00-03.txt",
        "journal-2026-01-01 00-00-04.txt", "journal-notes.txt"},
       {"journal-2026-01-01 00-00-01.txt"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path folder = dir / "journal";
    for (const auto& n : c.earlier) write_file(folder / n, "ancien\n");
    // Files that are no log files are never touched.
    for (const char* other : {"journal.txt", "journal-x.log", "plantage-2026-01-01 00-00-00.txt"})
      write_file(folder / other, "x");
    auto layer = journal::layer(folder);
    ASSERT_NE(layer, nullptr);
    std::set<std::string> want;
    for (const auto& n : c.earlier)
      if (std::find(c.deleted.begin(), c.deleted.end(), n) == c.deleted.end()) want.insert(n);
    // The new file's name depends on the clock, so it is taken from the layer. Comparing the whole
    // folder catches a file deleted by mistake as well as one wrongly kept.
    want.insert({"journal.txt", "journal-x.log", "plantage-2026-01-01 00-00-00.txt"});
    want.insert(layer->path().filename().string());
    EXPECT_EQ(names_in(folder), want);
    // The new file is counted too: six earlier files give min(7, 5) = 5, and three give 4.
    const std::vector<fs::path> logs = journal::next_log_file(folder);
    EXPECT_EQ(logs.size(), std::min<std::size_t>(c.earlier.size() + 1, 5));
    // The optional " (n)" part appears when the name for this second is already taken.
    EXPECT_TRUE(std::regex_match(layer->path().filename().string(),
                                 std::regex(R"(journal-\d{4}-\d\d-\d\d \d\d-\d\d-\d\d( \(\d+\))?\.txt)")));
  }
}

// If the clock moves to the next second between the two calls, the names differ anyway, so the
// test does not depend on timing. The files are read with no flush, so a line must have reached
// its file by the time the logging call returns.
TEST(Layer, TwoStartsInOneSecondKeepBothFiles) {
  TempDir dir;
  auto a = journal::layer(dir.path());
  auto b = journal::layer(dir.path());
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->path(), b->path());
  spdlog::logger la("a", a), lb("b", b);
  la.info("premier");
  lb.info("second");
  EXPECT_NE(read_file(a->path()).find("a: premier"), std::string::npos);
  EXPECT_NE(read_file(b->path()).find("b: second"), std::string::npos);
}

TEST(Layer, NumberedFilesSortAfterTheirFirst) {
  std::vector<fs::path> names = {"journal-a 2.txt", "journal-a 1 (10).txt", "journal-a 1 (2).txt", "journal-a 1.txt",
                                 "journal-a 0.txt", "journal-a 1 (x).txt"};
  std::sort(names.begin(), names.end(), journal::file_order_less);
  // Plain byte order would be wrong here: a space sorts before a dot, so " (10).txt" and "
  // (2).txt" would both precede ".txt", with 10 ahead of 2. The number is compared as a number,
  // and the file without one comes first. "(x)" is no number, so that name keeps its byte-order
  // place.
  EXPECT_EQ(names, (std::vector<fs::path>{"journal-a 0.txt", "journal-a 1 (x).txt", "journal-a 1.txt",
                                          "journal-a 1 (2).txt", "journal-a 1 (10).txt", "journal-a 2.txt"}));
  // Rotation keeps the newest of one second, and the newest report is offered.
  TempDir dir;
  // Five earlier files are one too many. The unnumbered file is the oldest of its second and is
  // deleted; in byte order "(2)" would come first and be lost instead.
  for (const char* n : {"journal-s.txt", "journal-s (2).txt", "journal-s (3).txt", "journal-s (4).txt",
                        "journal-s (5).txt"})
    write_file(dir / n, "x");
  auto layer = journal::layer(dir.path());
  ASSERT_NE(layer, nullptr);
  EXPECT_FALSE(fs::exists(dir / "journal-s.txt"));
  EXPECT_TRUE(fs::exists(dir / "journal-s (2).txt"));
  write_file(dir / "plantage-t.txt", "x");
  write_file(dir / "plantage-t (2).txt", "x");
  // The same order picks the report to offer: "(2)" was made after the unnumbered one, so it is
  // the newest.
  EXPECT_EQ(journal::offer_report(dir.path(), false, std::nullopt).report, dir / "plantage-t (2).txt");
}

// The return value is an open descriptor that the caller must close, and the chosen path comes
// back through the pointer. Numbering starts at 2, because the unnumbered file counts as the
// first.
TEST(Layer, ExclusiveCreationAddsANumber) {
  TempDir dir;
  fs::path p1, p2, p3;
  const int a = journal::create_unique(dir.path(), "plantage-x", &p1);
  const int b = journal::create_unique(dir.path(), "plantage-x", &p2);
  const int c = journal::create_unique(dir.path(), "plantage-x", &p3);
  ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0);
  ::close(a);
  ::close(b);
  ::close(c);
  EXPECT_EQ(p1.filename(), "plantage-x.txt");
  EXPECT_EQ(p2.filename(), "plantage-x (2).txt");
  EXPECT_EQ(p3.filename(), "plantage-x (3).txt");
  // A missing folder is not created: the call fails with -1.
  EXPECT_EQ(journal::create_unique(dir / "absent", "y", nullptr), -1);
}

// A regular file stands where the folder, or its parent, should be, so no log file can be made.
// The failure comes back as a null pointer, which callers must check before they use the layer.
TEST(Layer, UnusableFolderGivesNoLayer) {
  TempDir dir;
  write_file(dir / "fichier", "x");
  EXPECT_EQ(journal::layer(dir / "fichier"), nullptr);
  EXPECT_EQ(journal::layer(dir / "fichier" / "journal"), nullptr);
}

TEST(Layer, RecordLineLayout) {
  TempDir dir;
  auto layer = journal::layer(dir.path());
  ASSERT_NE(layer, nullptr);
  spdlog::logger target("kelvaro::essai", layer);
  spdlog::logger plain("", layer);
  // An spdlog logger starts at level info, so without this the trace and debug lines would be
  // dropped before they reached the layer.
  target.set_level(spdlog::level::trace);
  target.trace("t");
  target.debug("d");
  target.info("i");
  target.warn("w {}", 3);
  target.error("e");
  // There is no separate label for critical: it is written as ERROR.
  target.critical("c");
  // A logger with an empty name is shown as "kelvaro".
  plain.info("sans cible");
  // Characters that could break a line or disturb a terminal are written as escapes: control
  // characters, the C1 control U+0085, the direction override U+202E and a stray byte. The valid
  // two-byte é passes unchanged.
  target.warn("utilisateur : a\nb\r\tc\x1b[31mrouge\x7f \xc2\x85 \xe2\x80\xae \xff fin caf\xc3\xa9");

  const std::vector<std::string> lines = split_lines(read_file(layer->path()));
  // Eight calls give eight lines: the newline inside the last message must not start a ninth.
  ASSERT_EQ(lines.size(), 8u);
  const std::regex layout(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z) (TRACE|DEBUG| INFO| WARN|ERROR) (.*))");
  const char* want[] = {
      "TRACE kelvaro::essai: t", "DEBUG kelvaro::essai: d", " INFO kelvaro::essai: i", " WARN kelvaro::essai: w 3",
      "ERROR kelvaro::essai: e", "ERROR kelvaro::essai: c", " INFO kelvaro: sans cible",
      " WARN kelvaro::essai: utilisateur : a\\nb\\r\\tc\\x1b[31mrouge\\x7f \\u{85} \\u{202e} \\xff fin caf\xc3\xa9",
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, layout)) << lines[i];
    // The time takes 27 characters (19 up to the seconds, a dot, six digits and Z) and a space
    // follows, so the level starts at offset 28. Levels are padded to five characters.
    EXPECT_EQ(lines[i].substr(28), want[i]);
  }
  // The time is UTC, within a few seconds of now.
  std::tm tm{};
  // The first 19 characters leave out the fraction and the Z. timegm reads the fields as UTC, so a
  // local time written by mistake would be off by the zone's offset and fail the 60-second bound.
  ASSERT_NE(strptime(lines[0].substr(0, 19).c_str(), "%Y-%m-%dT%H:%M:%S", &tm), nullptr);
  EXPECT_LT(std::llabs(static_cast<long long>(timegm(&tm)) - static_cast<long long>(std::time(nullptr))), 60);
}

TEST(Layer, FirstFileBecomesTheRunsLogFile) {
  TempDir dir;
  auto first = journal::layer(dir.path());
  ASSERT_NE(first, nullptr);
  // An earlier test in the same process may already have set this path, so it is compared with its
  // own later value and not with first->path().
  const auto fichier = journal::FICHIER();
  ASSERT_TRUE(fichier.has_value());
  auto second = journal::layer(dir.path());
  EXPECT_EQ(journal::FICHIER(), fichier) << "set once";
}

TEST(Layer, InstallSendsEveryTargetToTheFile) {
  TempDir dir;
  // Taken before install on purpose: a logger that a caller already holds must also write to the
  // file afterwards.
  auto early = journal::target("kelvaro::avant");
  auto layer = journal::layer(dir.path());
  journal::install(layer);
  early->info("un");
  journal::target("kelvaro::apres")->warn("deux");
  // This goes through spdlog's default logger, whose name is empty, hence the "kelvaro" label
  // expected below.
  spdlog::info("trois");
  const std::string text = read_file(layer->path());
  EXPECT_NE(text.find(" INFO kelvaro::avant: un\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" WARN kelvaro::apres: deux\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" INFO kelvaro: trois\n"), std::string::npos) << text;
  journal::install(nullptr);
}

// A final newline closes the last line and is not counted as another, and the result has no
// closing newline. "a\n\n" holds the lines "a" and "", which join to "a\n"; a lone "\n" holds one
// empty line, which joins to "".
TEST(Reports, LastLines) {
  EXPECT_EQ(journal::last_lines("a\nb\nc\n", 2), "b\nc");
  EXPECT_EQ(journal::last_lines("a\nb\nc", 2), "b\nc");
  EXPECT_EQ(journal::last_lines("a\nb\nc\n", 5), "a\nb\nc");
  EXPECT_EQ(journal::last_lines("a\n\n", 5), "a\n");
  EXPECT_EQ(journal::last_lines("", 5), "");
  EXPECT_EQ(journal::last_lines("\n", 5), "");
}

// Both reports are likely to be written in the same second, so their dated names would clash
// without numbering. The message is the report's second line, and the source position and thread
// name form the third.
TEST(Reports, WrittenReportsNeverReplaceEachOther) {
  TempDir dir;
  const auto a = journal::write_report_in(dir.path(), "premier", "a.cpp:1", "main");
  const auto b = journal::write_report_in(dir.path(), "second", "b.cpp:2", "?");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(split_lines(read_file(*a)).at(1), "premier");
  EXPECT_EQ(split_lines(read_file(*b)).at(1), "second");
  EXPECT_EQ(split_lines(read_file(*b)).at(2), "b.cpp:2 (fil ?)");
  EXPECT_EQ(journal::pending_reports(dir.path()).size(), 2u);
}

TEST(Reports, TreatedNames) {
  EXPECT_EQ(journal::treated_name("plantage-2026-12-14 13-05-09.txt"), "plantage-2026-12-14 13-05-09-traite.txt");
  // Each ".txt" in the name is replaced, not just the last one.
  EXPECT_EQ(journal::treated_name("plantage-a.txt.txt"), "plantage-a-traite.txt-traite.txt");
  EXPECT_EQ(journal::treated_name("plantage-x (2).txt"), "plantage-x (2)-traite.txt");
}

// The wanted name is already taken, so the number goes in before "-traite". The ending stays
// intact, and the renamed file still does not count as pending.
TEST(Reports, MarkTreatedRenamesWithoutReplacing) {
  TempDir dir;
  write_file(dir / "plantage-a.txt", "nouveau");
  write_file(dir / "plantage-a-traite.txt", "ancien");
  ASSERT_TRUE(journal::mark_treated(dir / "plantage-a.txt").ok());
  EXPECT_EQ(read_file(dir / "plantage-a-traite.txt"), "ancien");
  EXPECT_EQ(read_file(dir / "plantage-a (2)-traite.txt"), "nouveau");
  EXPECT_FALSE(fs::exists(dir / "plantage-a.txt"));
  EXPECT_TRUE(journal::pending_reports(dir.path()).empty());
  const auto missing = journal::mark_treated(dir / "plantage-absent.txt");
  EXPECT_FALSE(missing.ok());
}

TEST(Reports, OfferDependsOnLayout) {
  TempDir dir;
  write_file(dir / "plantage-2026-01-01 00-00-01.txt", "x");
  write_file(dir / "plantage-2026-01-01 00-00-03.txt", "x");
  write_file(dir / "plantage-2026-01-01 00-00-09-traite.txt", "x");
  write_file(dir / "plantage-2026-01-01 00-00-02.txt", "x");
  // Newest means last by name: the report ending in 02 was written after this one, and the one
  // ending in 09 is already treated.
  const fs::path newest = dir / "plantage-2026-01-01 00-00-03.txt";
  struct Case {
    bool dev;
    std::optional<std::string> env;
    bool offered, send_now;
  };
  // With dev false the variable changes nothing. With dev true, leaving it unset offers nothing,
  // setting it to anything, even an empty string, offers the report, and the exact text "envoyer"
  // also sends it at once.
  const Case cases[] = {
      {false, std::nullopt, true, false},  {false, "envoyer", true, false},  // never sent unasked when installed
      {true, std::nullopt, false, false},  {true, "", true, false},
      {true, "oui", true, false},          {true, "envoyer", true, true},
      {true, "Envoyer", true, false},
  };
  for (const auto& c : cases) {
    const journal::Offer o = journal::offer_report(dir.path(), c.dev, c.env);
    EXPECT_EQ(o.report.has_value(), c.offered) << c.dev << " " << c.env.value_or("(unset)");
    if (o.report) {
      EXPECT_EQ(*o.report, newest);
    }
    EXPECT_EQ(o.send_now, c.send_now) << c.dev << " " << c.env.value_or("(unset)");
  }
  TempDir empty;
  EXPECT_FALSE(journal::offer_report(empty.path(), false, std::nullopt).report);
}

TEST(Reports, UploadBody) {
  const std::string long_line(600, 'm');
  const std::string accented(30000, 'e');
  std::string accents;
  for (int i = 0; i < 700; ++i) accents += "\xc3\xa9";  // é, two bytes each

  struct Case {
    std::string report;
    std::string message;
    std::size_t details_chars;
  };
  // The message is the report's second line, cut to 500 characters. Without a second line it is
  // "plantage", but a second line that is there and empty stays empty. The last report has 5 +
  // 30000 characters, and its details are cut to 20000.
  const Case cases[] = {
      {"kelvaro 0.1.1 \xc2\xb7 x\nboum\na.cpp:1 (fil main)\n", "boum", 0},
      {"une seule ligne", "plantage", 0},
      {"", "plantage", 0},
      {"l1\n\nsuite", "", 0},
      {"l1\n" + long_line + "\n", std::string(500, 'm'), 0},
      {"l1\n" + accents, std::string(accents.substr(0, 1000)), 0},  // 500 characters, 1000 bytes
      {"l1\nm\n" + accented, "m", 20000},
  };
  for (const auto& c : cases) {
    const nlohmann::json body = nlohmann::json::parse(journal::report_body(c.report, "debian-12"));
    EXPECT_EQ(body.size(), 4u);
    EXPECT_EQ(body.at("app_version"), "0.1.1");
    EXPECT_EQ(body.at("os"), "debian-12");
    EXPECT_EQ(body.at("message"), c.message);
    const std::string details = body.at("details");
    // Zero stands for details equal to the whole report, so the long second lines are shortened in
    // the message alone.
    if (c.details_chars) {
      EXPECT_EQ(details.size(), c.details_chars);
    } else {
      EXPECT_EQ(details, c.report);
    }
  }
  // Stray bytes in a report do not stop it from being sent.
  const nlohmann::json bad = nlohmann::json::parse(journal::report_body("a\nb\xff", "x"));
  EXPECT_EQ(bad.at("message"), "b\xef\xbf\xbd");
}

// The "/api/v1" part is added when the address lacks it and not repeated when it is there, and a
// final slash is dropped. With the variable unset, the built-in address is used.
TEST(Reports, ServiceAddress) {
  ::setenv("KELVARO_SERVICE", "https://exemple.test", 1);
  EXPECT_EQ(journal::service_api(), "https://exemple.test/api/v1");
  ::setenv("KELVARO_SERVICE", "https://exemple.test/api/v1/", 1);
  EXPECT_EQ(journal::service_api(), "https://exemple.test/api/v1");
  ::unsetenv("KELVARO_SERVICE");
  EXPECT_EQ(journal::service_api(), std::string(KELVARO_SERVICE_URL) + "/api/v1");
}

// The name belongs to the thread that sets it: the first thread has none and gives "?", and naming
// the second does not affect the others. Each join comes before its string is read, so the worker
// has finished writing it.
TEST(Threads, Names) {
  EXPECT_EQ(journal::thread_name(), "main");
  std::string anonymous, named;
  std::thread([&] { anonymous = journal::thread_name(); }).join();
  std::thread([&] {
    journal::set_thread_name("analyse de piste");
    named = journal::thread_name();
  }).join();
  EXPECT_EQ(anonymous, "?");
  EXPECT_EQ(named, "analyse de piste");
}

}  // namespace

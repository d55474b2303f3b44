// The crash helper crashes on purpose; each run must leave one report with
// the first lines, a backtrace and exactly the tail of the log file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "journal/layer.h"
#include "journal/plantage.h"
#include "platform/process.h"
#include "platform/system.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;

// The outcome of one helper run. exit_code stays -1 and the lists stay empty if the helper could
// not be run.
struct CrashRun {
  int exit_code = -1;
  std::string err;
  fs::path journal;
  std::vector<fs::path> reports;
  std::vector<fs::path> logs;
};

// Runs the helper as a process of its own, so that its crash does not end the tests, with its data
// folder set to a new temporary one. The logs named in earlier_logs are written there before the
// start, for the helper to find.
CrashRun crash(const std::string& mode, const std::vector<std::string>& earlier_logs = {}) {
  // Kept until the end of the test program, which removes them.
  static std::vector<std::unique_ptr<TempDir>> roots;
  roots.push_back(std::make_unique<TempDir>());
  // The folders are held by pointer, so this one stays valid when the vector grows in a later
  // call.
  TempDir* root = roots.back().get();
  // Has to be the place where the helper puts its journal below the data folder, or the lists
  // further down would come back empty.
  const fs::path journal_dir = root->path() / "AppData" / "kelvaro" / "journal";
  for (const auto& name : earlier_logs) testing_support::write_file(journal_dir / name, "ancien\n");
  platform::SpawnOptions o;
  o.argv = {KELVARO_CRASH_HELPER, mode};
  o.env = {{"KELVARO_DONNEES", root->path().string()}};
  auto out = platform::run(o, std::chrono::seconds(30));
  CrashRun r;
  if (!out.ok()) {
    // ADD_FAILURE and a return, because the ASSERT macros work only in functions that return void.
    ADD_FAILURE() << out.error();
    return r;
  }
  r.exit_code = out->exit_code;
  r.err = out->err;
  r.journal = journal_dir;
  r.reports = journal::pending_reports(r.journal);
  r.logs = journal::next_log_file(r.journal);
  // Sorted by path, so a test that goes through several reports does not depend on the order in
  // which the folder lists them.
  std::sort(r.reports.begin(), r.reports.end());
  return r;
}

// Splits at line breaks and keeps the empty piece after the last one: "a\n" gives "a" and "", and
// an empty text gives one empty line. The <= in the loop is what yields that last piece.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Checks one report against the run's log file; `location` is a regex.
void check_report(const CrashRun& r, const fs::path& report, const std::string& message, const std::string& location,
                  const std::string& thread, bool backtrace = true) {
  // The tail is compared with one log file, so the run must have left exactly one. This assertion
  // leaves check_report alone, not the test that called it.
  ASSERT_EQ(r.logs.size(), 1u);
  const std::string text = read_file(report);
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_GE(lines.size(), 5u) << text;
  EXPECT_EQ(lines[0], "kelvaro 0.1.1 \xc2\xb7 " + platform::os_label());
  EXPECT_EQ(lines[1], message);
  // The whole line has to match, so location and thread are both patterns: an unknown one, written
  // as a question mark, must be passed with a backslash.
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(location + " \\(fil " + thread + "\\)"))) << lines[2];
  EXPECT_EQ(lines[3], "");
  if (backtrace) {
    EXPECT_NE(text.find("[0x"), std::string::npos) << "backtrace frames";
  }

  // Exactly the last 300 lines of the log file, joined, no final line break.
  const fs::path log = fs::absolute(r.logs[0]);
  const std::string header = "\n\n--- journal (" + log.string() + ") ---\n";
  const std::size_t at = text.find(header);
  ASSERT_NE(at, std::string::npos) << text.substr(0, 2000);
  const std::string tail = text.substr(at + header.size());
  EXPECT_EQ(tail, journal::last_lines(read_file(log), 300));
  // 300 lines joined have 299 breaks between them. This also shows that the log was long enough
  // for the cut to matter.
  EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 299);
  // The user's line break and escape character stand in the log as visible text, so one record
  // stays on one line and cannot colour a terminal.
  EXPECT_NE(tail.find("texte d'utilisateur : a\\nb\\x1b[31m"), std::string::npos) << "escaped in the log";
}

TEST(Crash, UncaughtException) {
  const CrashRun r = crash("exception");
  EXPECT_NE(r.exit_code, 0);
  ASSERT_EQ(r.reports.size(), 1u) << r.err;
  // A caught exception does not carry the place where it was thrown, hence the unknown location.
  check_report(r, r.reports[0], "plantage volontaire", "\\?:0", "main");
  EXPECT_TRUE(std::regex_match(r.reports[0].filename().string(),
                               std::regex(R"(plantage-\d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.txt)")));
}

TEST(Crash, PanicKnowsWhereItWasRaised) {
  const CrashRun r = crash("panic");
  EXPECT_NE(r.exit_code, 0);
  ASSERT_EQ(r.reports.size(), 1u) << r.err;
  // Unlike an exception, a panic gives file and line. The pattern leaves the folder and the line
  // number open, so edits to the helper do not break it.
  check_report(r, r.reports[0], "plantage volontaire 42", ".*crash_helper\\.cpp:\\d+", "main");
}

TEST(Crash, ExceptionThatIsNoText) {
  const CrashRun r = crash("non-texte");
  ASSERT_EQ(r.reports.size(), 1u) << r.err;
  // Something thrown that has no text still gets a full report; its message line is just empty.
  check_report(r, r.reports[0], "", "\\?:0", "main");
}

TEST(Crash, FatalSignal) {
  const CrashRun r = crash("signal");
  EXPECT_NE(r.exit_code, 0);
  ASSERT_EQ(r.reports.size(), 1u) << r.err;
  check_report(r, r.reports[0], "signal fatal SIGSEGV (acc\xc3\xa8s m\xc3\xa9moire invalide)", "\\?:0", "main");
}

TEST(Crash, Abort) {
  const CrashRun r = crash("abort");
  EXPECT_NE(r.exit_code, 0);
  ASSERT_EQ(r.reports.size(), 1u) << r.err;
  check_report(r, r.reports[0], "signal fatal SIGABRT (abandon)", "\\?:0", "main");
}

TEST(Crash, FaultOnAnUnnamedThread) {
  const CrashRun r = crash("fil-anonyme");
  EXPECT_NE(r.exit_code, 0);
  ASSERT_EQ(r.reports.size(), 1u) << r.err;
  // The thread was never given a name, so a question mark stands in its place.
  check_report(r, r.reports[0], "signal fatal SIGSEGV (acc\xc3\xa8s m\xc3\xa9moire invalide)", "\\?:0", "\\?");
}

TEST(Crash, CrashInsideTheHookKeepsTheReport) {
  const CrashRun r = crash("dans-le-rapport");
  EXPECT_NE(r.exit_code, 0);
  ASSERT_EQ(r.reports.size(), 1u) << r.err;
  const std::string text = read_file(r.reports[0]);
  // 11 is the number of SIGSEGV: the second fault, inside the hook, is noted in the report that
  // was being written.
  EXPECT_NE(text.find("(plantage pendant l'\xc3\xa9""criture du rapport, signal 11)"), std::string::npos) << text;
  // The first lines and the log tail must be there even so. Only the backtrace is not asked for,
  // since the hook may have been stopped before writing it.
  check_report(r, r.reports[0], "signal fatal SIGSEGV (acc\xc3\xa8s m\xc3\xa9moire invalide)", "\\?:0", "main",
               false);
}

TEST(Crash, WorkerExceptionEndsOnlyTheWorker) {
  const CrashRun r = crash("fil");
  EXPECT_EQ(r.exit_code, 0) << "the process goes on";
  ASSERT_EQ(r.reports.size(), 1u) << r.err;
  check_report(r, r.reports[0], "dans le fil", "\\?:0", "calcul");
  // at(0) throws when there is no log, which fails the test; a failed check inside check_report
  // would not have kept this line from running.
  const std::string log = read_file(r.logs.at(0));
  EXPECT_NE(log.find("ERROR kelvaro::journal: fil calcul : exception non rattrap\xc3\xa9""e (dans le fil)\n"),
            std::string::npos);
}

TEST(Crash, ProgramKeepsFiveLogFiles) {
  const std::vector<std::string> earlier = {
      "journal-2026-01-01 00-00-01.txt", "journal-2026-01-01 00-00-02.txt", "journal-2026-01-01 00-00-03.txt",
      "journal-2026-01-01 00-00-04.txt", "journal-2026-01-01 00-00-05.txt", "journal-2026-01-01 00-00-06.txt"};
  const CrashRun r = crash("fil", earlier);
  EXPECT_EQ(r.exit_code, 0);
  // Seven files with the run's own, cut to five: the new one and the four latest earlier ones, so
  // the two oldest go.
  ASSERT_EQ(r.logs.size(), 5u);
  EXPECT_FALSE(fs::exists(r.journal / earlier[0]));
  EXPECT_FALSE(fs::exists(r.journal / earlier[1]));
  for (std::size_t i = 2; i < earlier.size(); ++i) EXPECT_TRUE(fs::exists(r.journal / earlier[i]));
  // The run's own file: every line has the record layout.
  const auto own = std::find_if(r.logs.begin(), r.logs.end(), [](const fs::path& p) {
    return p.filename().string().rfind("journal-2026-01-01", 0) != 0;
  });
  ASSERT_NE(own, r.logs.end());
  // Level names are padded to five characters, which is why INFO and WARN have a blank in front.
  const std::regex layout(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z (TRACE|DEBUG| INFO| WARN|ERROR) [^ ]+: .*)");
  const std::vector<std::string> lines = lines_of(read_file(*own));
  ASSERT_EQ(lines.size(), 343u) << "341 records and the error of the worker, then the end";
  // Stops before the last piece, which is the empty one after the final line break and has no
  // layout.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], layout)) << lines[i];
  EXPECT_EQ(lines.back(), "");
}

// Report names go down to the second, so two workers failing within the same one would get the
// same name. Both reports must survive, neither written over the other.
TEST(Crash, TwoWorkersInOneSecondKeepTwoReports) {
  const CrashRun r = crash("deux-fils");
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.reports.size(), 2u) << r.err;
  std::vector<std::string> messages;
  for (const auto& p : r.reports) messages.push_back(lines_of(read_file(p)).at(1));
  // Which worker fails first is not fixed, so the messages are sorted before they are compared.
  std::sort(messages.begin(), messages.end());
  EXPECT_EQ(messages, (std::vector<std::string>{"deux", "un"}));
}

// The overflow arrives as SIGSEGV on a thread with no stack left, so its handler has to run on a
// separate one. Such a stack is set per thread, which is why this is tried on a worker and not on
// the main thread.
TEST(Crash, StackOverflowOnAWorker) {
  const CrashRun r = crash("debordement");
  EXPECT_NE(r.exit_code, 0);
  ASSERT_EQ(r.reports.size(), 1u) << r.err;
  check_report(r, r.reports[0], "signal fatal SIGSEGV (acc\xc3\xa8s m\xc3\xa9moire invalide)", "\\?:0", "profond");
}

}  // namespace

/*
 * Checks which addresses and folders are handed to the desktop's opener, and what is logged when
 * one is not. The fixture puts a shell script named xdg-open first on PATH; it writes a file per
 * call into a temporary folder, while a ring buffer replaces spdlog's default logger. Tests call
 * the code, then read both records back. The opener is a separate process, so its effects arrive
 * late and are polled for with a deadline. PATH and the default logger belong to the whole
 * process, so TearDown puts them back.
 */
#include "liens/liens.h"
#include "platform/open.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/eventually.h"

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// A stand-in xdg-open first on PATH records its arguments, so nothing is
// really opened; log lines are caught in a ring buffer.
class OpenAddress : public ::testing::Test {
protected:
  void SetUp() override {
    // The script writes to a dot file, then renames it, so calls() can't read a half-written
    // record. The argument count comes first: "1\n" followed by the address proves it was not
    // split. An address containing "fail" exits with 4, after its record is in place.
    write_file(bin_ / "xdg-open",
               "#!/bin/sh\n"
               "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$KELVARO_FAKE_OPEN/.t$$\"\n"
               "mv \"$KELVARO_FAKE_OPEN/.t$$\" \"$KELVARO_FAKE_OPEN/call-$$\"\n"
               "case \"$2$1\" in *fail*) exit 4;; esac\n");
    ::chmod((bin_ / "xdg-open").c_str(), 0755);
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    // The stand-in, then the system's programs only (no per-user shim folders).
    ::setenv("PATH", (bin_.path().string() + ":/usr/bin:/bin").c_str(), 1);
    ::setenv("KELVARO_FAKE_OPEN", calls_.path().c_str(), 1);
    sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    old_logger_ = spdlog::default_logger();
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink_));
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    spdlog::set_default_logger(old_logger_);
  }
  // Polls until at least expect records exist, or ten seconds pass. On timeout it returns what it
  // found, so callers must check the size; calls(0) returns after one scan.
  std::vector<std::string> calls(std::size_t expect) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> out;
    while (std::chrono::steady_clock::now() < deadline) {
      out.clear();
      for (auto& e : fs::directory_iterator(calls_.path())) {
        if (e.path().filename().string().rfind("call-", 0) == 0) out.push_back(read_file(e.path()));
      }
      if (out.size() >= expect) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Neither directory order nor the order in which openers finish is fixed; sorting lets tests
    // compare by index.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> logged() { return sink_->last_formatted(); }
  std::string log_text() {
    std::string all;
    for (auto& l : logged()) all += l;
    return all;
  }

  TempDir bin_, calls_;
  std::string old_path_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  std::shared_ptr<spdlog::logger> old_logger_;
};

TEST_F(OpenAddress, WebAddressesReachTheOpenerAsOneArgument) {
  liens::open_address("https://kelvaro.invalid/aide?x=1&y='2';rm");
  liens::open_address("HTTP://exemple.invalid/");
  auto got = calls(2);
  ASSERT_EQ(got.size(), 2u);
  // Uppercase sorts before lowercase, so the second call comes first.
  EXPECT_EQ(got[0], "1\nHTTP://exemple.invalid/\n");
  EXPECT_EQ(got[1], "1\nhttps://kelvaro.invalid/aide?x=1&y='2';rm\n");
}

TEST_F(OpenAddress, EverythingElseIsRefusedWithAWarning) {
  const char* refused[] = {
      "file:///etc/passwd", "/etc/passwd", "javascript:alert(1)", "--help", "-h", "ftp://x.invalid",
      "https://", "http:///etc/passwd", "https://a.invalid/x y", "https://a.invalid/\nx", "smb://srv/x",
      "C:\\Windows\\system32\\calc.exe", "", "httpx://a.invalid", " https://a.invalid",
  };
  for (const char* a : refused) liens::open_address(a);
  // There is no event to wait for when nothing should happen; the pause gives a wrongly started
  // opener time to leave a record.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(calls(0).empty());
  auto lines = logged();
  // One line per refusal keeps log indexes equal to table indexes: entry 9 holds the newline,
  // which must be logged as \x0a.
  ASSERT_EQ(lines.size(), std::size(refused));
  EXPECT_NE(lines[0].find("adresse non ouverte (file:///etc/passwd) : "), std::string::npos) << lines[0];
  EXPECT_NE(lines[9].find("adresse non ouverte (https://a.invalid/\\x0ax) : "), std::string::npos) << lines[9];
}

TEST_F(OpenAddress, TableOfWebAddresses) {
  EXPECT_TRUE(liens::is_web_address("https://a.invalid"));
  EXPECT_TRUE(liens::is_web_address("http://127.0.0.1:8080/x#y"));
  EXPECT_TRUE(liens::is_web_address("https://exemple.invalid/été"));
  EXPECT_FALSE(liens::is_web_address("https:/a.invalid"));
  EXPECT_FALSE(liens::is_web_address("https://?q"));
  EXPECT_FALSE(liens::is_web_address("https://a.invalid/\x7f"));
  EXPECT_FALSE(liens::is_web_address("https://a.invalid/\t"));
}

TEST_F(OpenAddress, FoldersTheProgramChoseAreOpenedByAbsolutePath) {
  TempDir dir;
  // Passed as a bare relative name, the leading dash could be taken for an option.
  fs::create_directories(dir / "-Enregistrements");
  liens::open_folder(dir / "-Enregistrements");
  auto got = calls(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "1\n" + (dir / "-Enregistrements").string() + "\n");
  liens::open_folder(dir / "absent");
  EXPECT_NE(log_text().find("adresse non ouverte (" + (dir / "absent").string() + ") : introuvable"),
            std::string::npos);
}

TEST_F(OpenAddress, OpenerFailureIsLoggedWithItsCode) {
  liens::open_address("https://fail.invalid/");
  ASSERT_EQ(calls(1).size(), 1u);
  // The record appears before the script exits, so the exit code is logged later and needs its own
  // wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (log_text().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(log_text().find("adresse non ouverte (https://fail.invalid/) : xdg-open, code 4"), std::string::npos)
      << log_text();
}

// Linux lists one entry per thread in /proc/self/task.
std::size_t threads_of_this_process() {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST_F(OpenAddress, OpenersThatStayAreWaitedForByOneThread) {
  // An opener that stays (as xdg-open does while the program it started
  // runs) until the test lets it go.
  write_file(bin_ / "xdg-open",
             "#!/bin/sh\n"
             "while [ ! -e \"$KELVARO_FAKE_OPEN/go\" ]; do sleep 0.02; done\n"
             "exit 3\n");
  // The count covers the whole process, so openers left from earlier tests must end before 12 can
  // be exact.
  ASSERT_TRUE(testing_support::eventually([] { return platform::openers_running() == 0; }));
  const std::size_t before = threads_of_this_process();
  std::atomic<int> ended{0};
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(platform::open_with_desktop("https://a.invalid/" + std::to_string(i), [&](int code) {
      if (code == 3) ++ended;
    }).ok());
  EXPECT_EQ(platform::openers_running(), 12u);
  // The waiting thread may or may not exist already, hence at most one more, not twelve.
  EXPECT_LE(threads_of_this_process(), before + 1);
  // This file releases all twelve scripts, which then exit with 3.
  write_file(calls_ / "go", "");
  EXPECT_TRUE(testing_support::eventually([&] { return ended.load() == 12; })) << ended.load();
  EXPECT_TRUE(testing_support::eventually([&] { return platform::openers_running() == 0; }));
  EXPECT_LE(threads_of_this_process(), before + 1);
}

TEST_F(OpenAddress, MissingOpenerIsLogged) {
  ::setenv("PATH", "/nonexistent", 1);
  liens::open_address("https://a.invalid/");
  EXPECT_NE(log_text().find("adresse non ouverte (https://a.invalid/) : "), std::string::npos);
}

}  // namespace

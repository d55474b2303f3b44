/*
 * Checks how the platform layer answers questions about the machine: where user folders are, which
 * language and system label apply, how much room is left, and whether syncing, sleeping and thread
 * priority behave. Tests about the environment hand in a fake_env lookup in place of the process's
 * own variables, so their results don't depend on who runs them. Tests that need files write them
 * in a TempDir of their own. Where the host decides the answer, only its shape is checked.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// The map moves into the closure, so the returned Env doesn't depend on anything the caller keeps.
// A name that isn't in the map gives nullopt, while one mapped to "" gives an empty string; the
// fallback tests rely on that difference.
platform::Env fake_env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(KnownFolders, XdgVariablesWinOverHomeDefaults) {
  auto env = fake_env({{"HOME", "/home/ana"},
                       {"XDG_CONFIG_HOME", "/cfg"},
                       {"XDG_DATA_HOME", "/data"},
                       {"XDG_CACHE_HOME", "/cache"}});
  EXPECT_EQ(platform::known_folder(platform::KnownFolder::RoamingAppData, env), fs::path("/cfg"));
  EXPECT_EQ(platform::known_folder(platform::KnownFolder::LocalAppData, env), fs::path("/data"));
  EXPECT_EQ(platform::known_folder(platform::KnownFolder::Cache, env), fs::path("/cache"));
  EXPECT_EQ(platform::known_folder(platform::KnownFolder::Profile, env), fs::path("/home/ana"));
}

TEST(KnownFolders, EmptyOrRelativeXdgValuesFallBackToHome) {
  auto env = fake_env({{"HOME", "/home/ana"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", "rel/data"}});
  EXPECT_EQ(platform::known_folder(platform::KnownFolder::RoamingAppData, env), fs::path("/home/ana/.config"));
  EXPECT_EQ(platform::known_folder(platform::KnownFolder::LocalAppData, env), fs::path("/home/ana/.local/share"));
  EXPECT_EQ(platform::known_folder(platform::KnownFolder::Cache, env), fs::path("/home/ana/.cache"));
}

TEST(KnownFolders, DocumentsFromUserDirsWithHomeSubstitution) {
  TempDir home;
  struct Case {
    std::string line;
    std::optional<fs::path> want;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", home.path() / "Dokumente"},
      {"XDG_DOCUMENTS_DIR=\"${HOME}/Mes documents\"", home.path() / "Mes documents"},
      {"XDG_DOCUMENTS_DIR=\"/srv/docs\"", fs::path("/srv/docs")},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"", home.path()},
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"", std::nullopt},  // invalid in this file
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"", std::nullopt},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"", std::nullopt},
      {"# XDG_DOCUMENTS_DIR=\"$HOME/commented\"", std::nullopt},
  };
  for (const auto& c : cases) {
    // Each round rewrites the same file, so a case sees only its own line after the comment.
    // $HOMEWORK must not be read as $HOME followed by WORK, which would give a path instead of
    // nullopt.
    write_file(home / ".config/user-dirs.dirs", "# written by xdg-user-dirs-update\n" + c.line + "\n");
    auto env = fake_env({{"HOME", home.path().string()}});
    EXPECT_EQ(platform::known_folder(platform::KnownFolder::Documents, env), c.want) << c.line;
  }
  // The file is looked for in XDG_CONFIG_HOME.
  TempDir cfg;
  write_file(cfg / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  auto env = fake_env({{"HOME", "/home/bo"}, {"XDG_CONFIG_HOME", cfg.path().string()}});
  EXPECT_EQ(platform::known_folder(platform::KnownFolder::Documents, env), fs::path("/home/bo/Docs"));
  // No file at all: nothing (the caller falls back to the profile folder).
  TempDir empty;
  EXPECT_EQ(platform::known_folder(platform::KnownFolder::Documents, fake_env({{"HOME", empty.path().string()}})),
            std::nullopt);
}

TEST(KnownFolders, ProfileWithoutHomeComesFromThePasswordDatabase) {
  auto p = platform::known_folder(platform::KnownFolder::Profile, fake_env({}));
  ASSERT_TRUE(p.has_value());
  EXPECT_TRUE(p->is_absolute());
}

TEST(ExecutablePath, IsThisTestProgram) {
  auto exe = platform::executable_path();
  ASSERT_TRUE(exe.has_value());
  // Tied to the name of the built test binary: renaming the target means changing this string.
  EXPECT_EQ(exe->filename(), "tests_platform");
  EXPECT_TRUE(fs::exists(*exe));
}

TEST(InterfaceLanguage, Table) {
  // The expected code is two lowercase letters, cut before the territory, codeset or modifier, or
  // empty when the value has no such code (C, POSIX, the three-letter deu). The rows with several
  // variables fix the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG. Empty values and empty list items
  // are passed over, so ":de:fr" gives de.
  struct Case {
    std::map<std::string, std::string> env;
    std::string want;
  } cases[] = {
      {{{"LANG", "fr_FR.UTF-8"}}, "fr"},
      {{{"LANG", "de_DE@euro"}}, "de"},
      {{{"LANG", "it.UTF-8"}}, "it"},
      {{{"LANG", "es"}}, "es"},
      {{{"LANG", "EN_gb"}}, "en"},
      {{{"LANG", "C.UTF-8"}}, ""},
      {{{"LANG", "POSIX"}}, ""},
      {{{"LANG", "deu_DE"}}, ""},
      {{}, ""},
      {{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, "de"},
      {{{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}, {"LC_ALL", "it_IT"}}, "it"},
      {{{"LC_ALL", "it_IT"}, {"LANGUAGE", "es_ES:fr"}}, "es"},
      {{{"LANGUAGE", ":de:fr"}}, "de"},
      {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "fr_CA"}}, "fr"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
    EXPECT_EQ(platform::interface_language(fake_env(c.env)), c.want) << shown;
  }
}

TEST(OsLabel, FromOsReleaseFixtures) {
  TempDir dir;
  // Runs of characters other than letters, digits and dots come out as one dash, with none at
  // either end: the space and bracket in "12 (bookworm)" give "12-bookworm". An empty PRETTY_NAME
  // counts as missing and NAME takes over, with VERSION_ID joined to it when there is one, as in
  // Fedora-40.
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
       "Debian-GNU-Linux-12-bookworm"},
      {"NAME=Fedora\nVERSION_ID=40\n", "Fedora-40"},
      {"NAME='Arch Linux'\n", "Arch-Linux"},
      {"# comment\nPRETTY_NAME=\"Ubuntu 24.04.1 LTS\"\n", "Ubuntu-24.04.1-LTS"},
      {"PRETTY_NAME=\"\\\"$(rm -rf)\\\"; é\"\n", "rm-rf"},
      {"PRETTY_NAME=\"\"\nNAME=\"openSUSE Tumbleweed\"\n", "openSUSE-Tumbleweed"},
      {"", "linux"},
  };
  for (const auto& c : cases) {
    write_file(dir / "os-release", c.text);
    EXPECT_EQ(platform::os_label_from(dir / "os-release"), c.want) << c.text;
  }
  EXPECT_EQ(platform::os_label_from(dir / "missing"), "linux");
  auto here = platform::os_label();
  EXPECT_FALSE(here.empty());
  EXPECT_EQ(here.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-"),
            std::string::npos);
}

TEST(SleepUntil, WakesAtTheDeadlineNotBefore) {
  auto start = std::chrono::steady_clock::now();
  auto deadline = start + std::chrono::milliseconds(20);
  platform::sleep_until(deadline);
  // The clock is read after the call, so waking even slightly early would fail here; no upper
  // limit is set because a busy machine may wake the thread late.
  EXPECT_GE(std::chrono::steady_clock::now(), deadline);
  // A deadline in the past returns at once.
  platform::sleep_until(start - std::chrono::seconds(1));
}

TEST(Sync, FilesAndFolders) {
  TempDir dir;
  write_file(dir / "a.txt", "x");
  EXPECT_TRUE(platform::sync_file(dir / "a.txt").ok());
  EXPECT_TRUE(platform::sync_folder(dir.path()).ok());
  EXPECT_FALSE(platform::sync_file(dir / "missing").ok());
  EXPECT_FALSE(platform::sync_folder(dir / "a.txt").ok());
}

TEST(Sync, DataOnlyAndAStartedWriteOut) {
  TempDir dir;
  write_file(dir / "a.txt", "x");
  const int fd = ::open((dir / "a.txt").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  platform::start_writeback(fd);  // nothing to wait for
  EXPECT_TRUE(platform::sync_data(fd).ok());
  ::close(fd);
  EXPECT_FALSE(platform::sync_data(fd).ok());  // closed: an error, not a success
}

TEST(ThreadPriority, LowersTheCallingThreadOnlyAndNeverRaisesIt) {
  // On Linux the nice value belongs to the thread, so PRIO_PROCESS with a thread id reads that
  // thread alone.
  const auto nice_of = [](pid_t tid) { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid)); };
  const pid_t main_tid = static_cast<pid_t>(::syscall(SYS_gettid));
  const int before = nice_of(main_tid);
  for (int start : {0, 15}) {
    // -100 lies outside the nice range, so a value the thread never filled in can't pass for a
    // real one.
    int after = -100, again = -100;
    // Each round uses a fresh thread because an unprivileged one can't lower its nice value again.
    // It inherits the nice value of its creator, hence max(start, before): asking for less could
    // be refused.
    std::thread([&] {
      const pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), std::max(start, before));
      platform::lower_thread_priority();
      after = nice_of(tid);
      platform::lower_thread_priority();
      again = nice_of(tid);
    }).join();
    // With before at 0, start 0 ends at 10 and start 15 stays at 15; a second call adds nothing.
    EXPECT_EQ(after, std::max({10, start, before})) << start;
    EXPECT_EQ(again, after) << start;
  }
  EXPECT_EQ(nice_of(main_tid), before);
}

TEST(FreeSpace, KnownForAnExistingFolderOnly) {
  TempDir dir;
  auto free = platform::free_space(dir.path());
  ASSERT_TRUE(free.has_value());
  EXPECT_GT(*free, 0u);
  EXPECT_FALSE(platform::free_space(dir / "missing").has_value());
}

}  // namespace

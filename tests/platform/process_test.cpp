/*
 * Runs small real programs to check how processes are started, fed, drained, timed out, killed and
 * reaped. Tests of platform::run get a finished result holding both outputs, the exit code and the
 * timeout flag; tests of platform::Child drive the steps themselves, from spawn through reads and
 * writes to wait_for or kill. In both, death by a signal is reported as 128 plus the signal
 * number. Several tests then ask the kernel, through waitpid or /proc, whether a process is really
 * gone.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

using namespace std::chrono_literals;

namespace {

// Children start from the system's own programs and PATH: a per-user shim
// folder early on the test machine's PATH (a language version manager) can
// answer for "cat" or "head" with messages of its own.
const std::vector<std::pair<std::string, std::string>> kSystemPath = {{"PATH", "/usr/bin:/bin"}};

// An error result means the program could not be run. A nonzero exit or an expired limit still
// gives ok(), so tests check exit_code and timed_out separately.
core::Result<platform::RunOutput> run_sys(std::vector<std::string> argv, std::chrono::milliseconds limit,
                                          std::string_view stdin_text = {}) {
  platform::SpawnOptions o;
  o.argv = std::move(argv);
  o.env = kSystemPath;
  return platform::run(o, limit, stdin_text);
}

// The counterpart for tests that need a Child or further options. Pass pipe_stdin as true when the
// test will call write_stdin.
platform::SpawnOptions sys(std::vector<std::string> argv, bool pipe_stdin = false) {
  platform::SpawnOptions o;
  o.argv = std::move(argv);
  o.pipe_stdin = pipe_stdin;
  o.env = kSystemPath;
  return o;
}

TEST(Process, BothStreamsOfAMebibyteNeitherHangNorLoseBytes) {
  // Each stream gets 1 MiB, interleaved, far more than a pipe buffer holds.
  auto r = run_sys({"/bin/sh", "-c",
                   "head -c 1048576 /dev/zero | tr '\\0' a; "
                   "head -c 1048576 /dev/zero | tr '\\0' b >&2; "
                   "head -c 1048576 /dev/zero | tr '\\0' c"},
                  20s);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(r->timed_out);
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->out.size(), 2u * 1048576u);
  EXPECT_EQ(r->err.size(), 1048576u);
  // The first byte that is not 'a' sits exactly at 1 MiB, so the first block is whole and the 'c'
  // block follows it in order.
  EXPECT_EQ(r->out.find_first_not_of('a'), 1048576u);
  EXPECT_EQ(r->err.find_first_not_of('b'), std::string::npos);
}

TEST(Process, TimeLimitKillsTheChild) {
  auto start = std::chrono::steady_clock::now();
  auto r = run_sys({"/bin/sleep", "10"}, 300ms);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r->timed_out);
  EXPECT_EQ(r->exit_code, 128 + SIGKILL);
  // Well under the ten seconds of sleep, so the child was killed rather than left to finish.
  EXPECT_LT(took, 5s);
}

TEST(Process, ExitCodesAndSignals) {
  struct Case {
    std::vector<std::string> argv;
    int code;
  } cases[] = {
      {{"/bin/true"}, 0},
      {{"/bin/false"}, 1},
      {{"/bin/sh", "-c", "exit 42"}, 42},
      {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
      {{"/bin/sh", "-c", "kill -SEGV $$"}, 128 + SIGSEGV},
  };
  for (const auto& c : cases) {
    auto r = run_sys(c.argv, 10s);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->exit_code, c.code) << c.argv.back();
    EXPECT_FALSE(r->timed_out);
  }
}

TEST(Process, ArgumentsReachTheChildUntouched) {
  // No shell in between: quotes, spaces and $ stay as they are.
  auto r = run_sys({"/usr/bin/printf", "%s|", "a b", "$HOME", "'q'", ";ls"}, 10s);
  ASSERT_TRUE(r.ok()) << r.error();
  // printf reuses its format for the remaining arguments, so four bars mean four separate
  // arguments.
  EXPECT_EQ(r->out, "a b|$HOME|'q'|;ls|");
}

TEST(Process, StdinTextIsFedWhileOutputIsDrained) {
  // cat echoes its input: 2 MiB in and out at once must not deadlock.
  std::string text(2 * 1048576, 'x');
  // A distinct tail makes a lost or reordered last piece visible among identical bytes. cat ends
  // at end of file, so run must also close the pipe after the last byte.
  text += "end";
  auto r = run_sys({"/bin/cat"}, 20s, text);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->out, text);
}

TEST(Process, StdinIsDevNullByDefault) {
  // A child reading stdin sees end of file at once instead of waiting forever.
  auto r = run_sys({"/bin/cat"}, 5s);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(r->timed_out);
  EXPECT_EQ(r->out, "");
}

TEST(Process, ProgramWithoutSlashIsSearchedOnPath) {
  // The search uses this process's PATH; a missing folder first is skipped.
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  ::setenv("PATH", "/nonexistent-kelvaro:/usr/bin:/bin", 1);
  // Called without run_sys, since the search depends on this process's PATH. PATH is restored
  // before the assertions, as a failing ASSERT would leave the test early.
  auto r = platform::run({"sh", "-c", "echo found"}, 10s);
  ::setenv("PATH", saved.c_str(), 1);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->out, "found\n");
}

TEST(Process, MissingProgramIsACleanError) {
  auto r = platform::run({"kelvaro-no-such-program-here"}, 5s);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("kelvaro-no-such-program-here"), std::string::npos);
  auto c = platform::Child::spawn({.argv = {"/nonexistent/bin/tool"}});
  EXPECT_FALSE(c.ok());
  // An empty argument list is an error too. The type is spelled out because a bare {} could also
  // mean an empty SpawnOptions.
  EXPECT_FALSE(platform::run(std::vector<std::string>{}, 1s).ok());
}

TEST(Process, ChildStreamsThenKillLeavesNoZombie) {
  auto c = platform::Child::spawn(sys({"/bin/sh", "-c", "while :; do echo tick; sleep 0.01; done"}));
  ASSERT_TRUE(c.ok()) << c.error();
  platform::Child child = std::move(c.value());
  int pid = child.pid();
  char buf[64];
  std::string got;
  // A read may return part of a line, so pieces are joined until two full ticks are seen. End of
  // file or an error fails the assertion instead of looping forever.
  while (got.find("tick\ntick\n") == std::string::npos) {
    auto n = child.read_stdout(buf, sizeof buf);
    ASSERT_GT(n, 0);
    got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_TRUE(child.running());
  child.kill();
  EXPECT_FALSE(child.running());
  EXPECT_EQ(child.exit_code(), 128 + SIGKILL);
  // Reaped already: the pid is no child of ours any more.
  int status = 0;
  // A zombie would return its pid here and a live child 0; -1 with ECHILD means kill() had already
  // collected it.
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(Process, DestructorKillsAndReaps) {
  int pid = -1;
  {
    // The Child stays inside the result, so leaving this block runs its destructor; just the pid
    // number survives.
    auto c = platform::Child::spawn(sys({"/bin/sleep", "30"}));
    ASSERT_TRUE(c.ok()) << c.error();
    pid = c->pid();
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(Process, ReaderThreadSeesEndWhenAnotherThreadKills) {
  auto c = platform::Child::spawn(sys({"/bin/sleep", "30"}));
  ASSERT_TRUE(c.ok()) << c.error();
  platform::Child child = std::move(c.value());
  // Starts at 1 so that the 0 checked below must come from the read, as end of file.
  std::ptrdiff_t last = 1;
  std::thread reader([&] {
    char buf[16];
    last = child.read_stdout(buf, sizeof buf);
  });
  // Gives the reader time to block in its read, so that kill() has to wake it from another thread.
  std::this_thread::sleep_for(50ms);
  child.kill();
  reader.join();
  EXPECT_EQ(last, 0);
}

TEST(Process, WaitForHonoursItsLimitThenReturnsTheCode) {
  auto c = platform::Child::spawn(sys({"/bin/sh", "-c", "sleep 0.2; exit 7"}));
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_FALSE(c->wait_for(10ms).has_value());
  EXPECT_EQ(c->wait_for(10s), 7);
  // The code is remembered after the child is reaped, so asking again with no time to wait still
  // answers.
  EXPECT_EQ(c->wait_for(0ms), 7);
}

TEST(Process, WriteStdinCloseStdinAndBrokenPipe) {
  auto c = platform::Child::spawn(sys({"/bin/sh", "-c", "read line; echo \"got $line\""}, true));
  ASSERT_TRUE(c.ok()) << c.error();
  ASSERT_TRUE(c->write_stdin("hello\n", 6));
  c->close_stdin();
  std::string got;
  char buf[64];
  // Reads until end of file, which comes when the shell exits and its end of the pipe closes.
  for (std::ptrdiff_t n; (n = c->read_stdout(buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(got, "got hello\n");
  EXPECT_EQ(c->wait_for(5s), 0);
  // The reader has gone: writing fails instead of raising SIGPIPE.
  auto d = platform::Child::spawn(sys({"/bin/true"}, true));
  ASSERT_TRUE(d.ok());
  // Waiting first ensures the read end is closed; otherwise early bytes could still land in the
  // pipe's buffer.
  ASSERT_EQ(d->wait_for(5s), 0);
  std::string big(1 << 20, 'z');
  EXPECT_FALSE(d->write_stdin(big.data(), big.size()));
}

TEST(Process, WorkingFolderAndEnvironment) {
  testing_support::TempDir dir;
  platform::SpawnOptions o;
  o.argv = {"/bin/sh", "-c", "pwd; echo \"$KELVARO_PROBE\"; echo \"${HOME:+home}\""};
  o.cwd = dir.path();
  // Added to the inherited environment, not replacing it: the third echo prints "home" when HOME
  // is still set.
  o.env = {{"KELVARO_PROBE", "yes"}};
  auto c = platform::Child::spawn(o);
  ASSERT_TRUE(c.ok()) << c.error();
  std::string got;
  char buf[256];
  for (std::ptrdiff_t n; (n = c->read_stdout(buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(c->wait_for(5s), 0);
  // The shell may print the resolved path, so symbolic links in the temporary folder's path are
  // resolved here too.
  EXPECT_EQ(got, std::filesystem::canonical(dir.path()).string() + "\nyes\nhome\n");
}

TEST(Process, NoDescriptorLeaksIntoTheChild) {
  // Only 0, 1 and 2 are open in the child (ls itself opens one for /proc/self/fd).
  auto r = run_sys({"/bin/sh", "-c", "ls /proc/$$/fd"}, 5s);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->out, "0\n1\n2\n");
}

}  // namespace

namespace {

// The state letter follows the program name in brackets, which may itself contain brackets, hence
// the search for the last one. In "812 (sleep) Z 1", the bracket is at 10 and the state at 12. A
// zombie counts as ended, since reaping an orphan is up to another process.
bool gone_or_zombie(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!in || !std::getline(in, stat)) return true;
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'Z' || stat[close + 2] == 'X');
}

TEST(Process, ExitEndsTheWaitWhileAGrandchildHoldsThePipes) {
  // The child exits at once, leaving a program in the background that
  // keeps its output pipes open far beyond the limit.
  auto r = run_sys({"/bin/sh", "-c", "echo avant; echo erreur >&2; (sleep 8 &); exit 0"}, 4s);
  ASSERT_TRUE(r.ok()) << r.error();
  // The background sleep lasts 8 s against a limit of 4 s, so waiting for the pipes to close would
  // have timed out.
  EXPECT_FALSE(r->timed_out);
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->out, "avant\n");
  EXPECT_EQ(r->err, "erreur\n");
}

TEST(Process, TimeLimitEndsTheWholeProcessGroup) {
  auto r = run_sys({"/bin/sh", "-c", "sleep 30 & echo $!; wait"}, 300ms);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r->timed_out);
  // Output read before the timeout is kept, which is how the pid gets here. atoi gives 0 for text
  // that is no number, and the next check stops on it.
  const int grandchild = std::atoi(r->out.c_str());
  ASSERT_GT(grandchild, 0) << r->out;
  EXPECT_TRUE(testing_support::eventually([&] { return gone_or_zombie(grandchild); })) << grandchild;
}

TEST(Process, EveryChildLeadsItsOwnGroup) {
  auto c = platform::Child::spawn(sys({"/bin/sleep", "5"}));
  ASSERT_TRUE(c.ok()) << c.error();
  // Leading its own group lets a kill reach the child's descendants without touching this process.
  EXPECT_EQ(::getpgid(c->pid()), c->pid());
  c->kill();
}

TEST(Process, OutputPastTheBoundIsCountedAndDropped) {
  testing_support::LogCapture logs(spdlog::level::warn);
  platform::SpawnOptions o = sys({"/bin/sh", "-c", "head -c 5000 /dev/zero; head -c 300 /dev/zero >&2"});
  // The bound applies to each stream separately: of 5000 bytes on stdout 1000 are kept and 4000
  // counted as dropped, while the 300 on stderr fit whole.
  o.max_kept = 1000;
  auto r = platform::run(o, 20s);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->out.size(), 1000u);
  EXPECT_EQ(r->dropped_out, 4000u);
  EXPECT_EQ(r->err.size(), 300u);
  EXPECT_EQ(r->dropped_err, 0u);
  EXPECT_EQ(logs.count("processus : sortie de /bin/sh tronquée (4000 octets ignorés)"), 1u);
}

TEST(Process, ChildrenDieWithTheThreadThatStartedThem) {
  // A thread starts two children and ends: the one left to die with it is
  // killed by the system, the one asked to outlive it keeps running.
  std::optional<platform::Child> dies, stays;
  std::thread([&] {
    auto a = platform::Child::spawn(sys({"/bin/sleep", "30"}));
    auto o = sys({"/bin/sleep", "30"});
    o.die_with_parent = false;
    auto b = platform::Child::spawn(o);
    // A failed spawn leaves its optional empty, and the assertion after the join reports it on the
    // test's own thread.
    if (a) dies.emplace(std::move(*a));
    if (b) stays.emplace(std::move(*b));
  }).join();
  ASSERT_TRUE(dies && stays);
  // The limit is shorter than the 30 s sleep, so the code must come from the kill. Checking the
  // other child afterwards means the thread's end has already taken effect.
  EXPECT_EQ(dies->wait_for(20s), std::optional<int>(128 + SIGKILL));
  EXPECT_TRUE(stays->running());
  stays->kill();
  EXPECT_EQ(stays->exit_code(), std::optional<int>(128 + SIGKILL));
}

}  // namespace

#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "support/temp_dir.h"

using namespace std::chrono_literals;

namespace {

TEST(Process, BothStreamsOfAMebibyteNeitherHangNorLoseBytes) {
  // Each stream gets 1 MiB, interleaved, far more than a pipe buffer holds.
  auto r = platform::run({"sh", "-c",
                          "head -c 1048576 /dev/zero | tr '\\0' a; "
                          "head -c 1048576 /dev/zero | tr '\\0' b >&2; "
                          "head -c 1048576 /dev/zero | tr '\\0' c"},
                         20s);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(r->timed_out);
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->out.size(), 2u * 1048576u);
  EXPECT_EQ(r->err.size(), 1048576u);
  EXPECT_EQ(r->out.find_first_not_of('a'), 1048576u);
  EXPECT_EQ(r->err.find_first_not_of('b'), std::string::npos);
}

TEST(Process, TimeLimitKillsTheChild) {
  auto start = std::chrono::steady_clock::now();
  auto r = platform::run({"sleep", "10"}, 300ms);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r->timed_out);
  EXPECT_EQ(r->exit_code, 128 + SIGKILL);
  EXPECT_LT(took, 5s);
}

TEST(Process, ExitCodesAndSignals) {
  struct Case {
    std::vector<std::string> argv;
    int code;
  } cases[] = {
      {{"true"}, 0},
      {{"false"}, 1},
      {{"sh", "-c", "exit 42"}, 42},
      {{"sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
      {{"sh", "-c", "kill -SEGV $$"}, 128 + SIGSEGV},
  };
  for (const auto& c : cases) {
    auto r = platform::run(c.argv, 10s);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->exit_code, c.code) << c.argv.back();
    EXPECT_FALSE(r->timed_out);
  }
}

TEST(Process, ArgumentsReachTheChildUntouched) {
  // No shell in between: quotes, spaces and $ stay as they are.
  auto r = platform::run({"printf", "%s|", "a b", "$HOME", "'q'", ";ls"}, 10s);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->out, "a b|$HOME|'q'|;ls|");
}

TEST(Process, StdinTextIsFedWhileOutputIsDrained) {
  // cat echoes its input: 2 MiB in and out at once must not deadlock.
  std::string text(2 * 1048576, 'x');
  text += "end";
  auto r = platform::run({"cat"}, 20s, text);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->out, text);
}

TEST(Process, StdinIsDevNullByDefault) {
  // A child reading stdin sees end of file at once instead of waiting forever.
  auto r = platform::run({"cat"}, 5s);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_FALSE(r->timed_out);
  EXPECT_EQ(r->out, "");
}

TEST(Process, MissingProgramIsACleanError) {
  auto r = platform::run({"kelvaro-no-such-program-here"}, 5s);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("kelvaro-no-such-program-here"), std::string::npos);
  auto c = platform::Child::spawn({.argv = {"/nonexistent/bin/tool"}});
  EXPECT_FALSE(c.ok());
  EXPECT_FALSE(platform::run(std::vector<std::string>{}, 1s).ok());
}

TEST(Process, ChildStreamsThenKillLeavesNoZombie) {
  auto c = platform::Child::spawn({.argv = {"sh", "-c", "while :; do echo tick; sleep 0.01; done"}});
  ASSERT_TRUE(c.ok()) << c.error();
  platform::Child child = std::move(c.value());
  int pid = child.pid();
  char buf[64];
  std::string got;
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
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(Process, DestructorKillsAndReaps) {
  int pid = -1;
  {
    auto c = platform::Child::spawn({.argv = {"sleep", "30"}});
    ASSERT_TRUE(c.ok()) << c.error();
    pid = c->pid();
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(Process, ReaderThreadSeesEndWhenAnotherThreadKills) {
  auto c = platform::Child::spawn({.argv = {"sleep", "30"}});
  ASSERT_TRUE(c.ok()) << c.error();
  platform::Child child = std::move(c.value());
  std::ptrdiff_t last = 1;
  std::thread reader([&] {
    char buf[16];
    last = child.read_stdout(buf, sizeof buf);
  });
  std::this_thread::sleep_for(50ms);
  child.kill();
  reader.join();
  EXPECT_EQ(last, 0);
}

TEST(Process, WaitForHonoursItsLimitThenReturnsTheCode) {
  auto c = platform::Child::spawn({.argv = {"sh", "-c", "sleep 0.2; exit 7"}});
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_FALSE(c->wait_for(10ms).has_value());
  EXPECT_EQ(c->wait_for(10s), 7);
  EXPECT_EQ(c->wait_for(0ms), 7);
}

TEST(Process, WriteStdinCloseStdinAndBrokenPipe) {
  auto c = platform::Child::spawn({.argv = {"sh", "-c", "read line; echo \"got $line\""}, .pipe_stdin = true});
  ASSERT_TRUE(c.ok()) << c.error();
  ASSERT_TRUE(c->write_stdin("hello\n", 6));
  c->close_stdin();
  std::string got;
  char buf[64];
  for (std::ptrdiff_t n; (n = c->read_stdout(buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(got, "got hello\n");
  EXPECT_EQ(c->wait_for(5s), 0);
  // The reader has gone: writing fails instead of raising SIGPIPE.
  auto d = platform::Child::spawn({.argv = {"true"}, .pipe_stdin = true});
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(d->wait_for(5s), 0);
  std::string big(1 << 20, 'z');
  EXPECT_FALSE(d->write_stdin(big.data(), big.size()));
}

TEST(Process, WorkingFolderAndEnvironment) {
  testing_support::TempDir dir;
  platform::SpawnOptions o;
  o.argv = {"sh", "-c", "pwd; echo \"$KELVARO_PROBE\"; echo \"${HOME:+home}\""};
  o.cwd = dir.path();
  o.env = {{"KELVARO_PROBE", "yes"}};
  auto c = platform::Child::spawn(o);
  ASSERT_TRUE(c.ok()) << c.error();
  std::string got;
  char buf[256];
  for (std::ptrdiff_t n; (n = c->read_stdout(buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(c->wait_for(5s), 0);
  EXPECT_EQ(got, std::filesystem::canonical(dir.path()).string() + "\nyes\nhome\n");
}

TEST(Process, NoDescriptorLeaksIntoTheChild) {
  // Only 0, 1 and 2 are open in the child (ls itself opens one for /proc/self/fd).
  auto r = platform::run({"sh", "-c", "ls /proc/$$/fd"}, 5s);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->out, "0\n1\n2\n");
}

}  // namespace

#pragma once
// Child processes: an argument vector, never a shell. Standard input is
// /dev/null unless asked for; every wait has a time limit.
//
// Every child leads a process group of its own (so a time limit ends what it
// started too) and, unless asked otherwise, dies with us: the kernel kills
// it when the thread that started it ends, which includes the end of the
// program however it ends (quick_exit, a crash, a kill). Start children on a
// thread that lives as long as they should.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace platform {

// One end of a pipe taken from a child (Child::take_stdout and
// take_stderr): the reader that holds it owns it and closes it when it ends,
// so no other thread can close it under that reader or see its number
// reused for another file.
class PipeEnd {
public:
  PipeEnd() = default;
  explicit PipeEnd(int fd) : fd_(fd) {}
  PipeEnd(PipeEnd&& o) noexcept : fd_(o.release()) {}
  PipeEnd& operator=(PipeEnd&& o) noexcept;
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;
  ~PipeEnd();

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Blocking read (interrupted reads retried): 0 at end of stream, -1 on error.
  std::ptrdiff_t read(void* buf, std::size_t n);
  // Reads exactly n bytes unless the stream ends or fails first: false then.
  bool read_exact(void* buf, std::size_t n);
  int release() {
    const int f = fd_;
    fd_ = -1;
    return f;
  }

private:
  int fd_ = -1;
};

struct SpawnOptions {
  std::vector<std::string> argv;           // argv[0] is the program (searched in PATH when it has no '/')
  bool pipe_stdin = false;                 // false: /dev/null
  bool pipe_stdout = true;                 // false: /dev/null
  bool pipe_stderr = true;                 // false: /dev/null (or stderr_file)
  // Standard error written into this file (created or truncated) instead of
  // a pipe; used only when pipe_stderr is false. A file that cannot be
  // opened leaves it on /dev/null.
  std::optional<std::filesystem::path> stderr_file;
  std::optional<std::filesystem::path> cwd;
  std::vector<std::pair<std::string, std::string>> env;  // added to (or replacing in) the environment
  // Killed (SIGKILL) when the starting thread ends. Off only for programs
  // that must outlive us (what the desktop opener starts).
  bool die_with_parent = true;
  // run(): the bytes of each output stream kept; the rest is counted and dropped.
  std::size_t max_kept = std::size_t{64} << 20;
};

// A running child with its pipe ends. Destroying it kills the child (SIGKILL)
// and reaps it, so no zombie is ever left behind.
class Child {
public:
  Child() = default;
  Child(Child&&) noexcept;
  Child& operator=(Child&&) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  static core::Result<Child> spawn(const SpawnOptions& options);

  int pid() const { return pid_; }
  bool running();  // not yet exited (reaps it when it has)

  // Blocking reads; 0 at end of stream, -1 on error. Safe to call from
  // a reader thread of its own while another thread waits or kills.
  std::ptrdiff_t read_stdout(void* buf, std::size_t n);
  std::ptrdiff_t read_stderr(void* buf, std::size_t n);
  // Writes everything or fails (broken pipe returns false; SIGPIPE is ignored).
  bool write_stdin(const void* buf, std::size_t n);
  void close_stdin();
  // Hands the write end of standard input over to the caller, who closes it
  // (a writer thread that feeds the child while another thread waits);
  // -1 when there is none.
  int take_stdin();

  // Waits for the exit up to the limit: the exit code (128+signal for a
  // signal), or nothing when it is still running.
  std::optional<int> wait_for(std::chrono::milliseconds limit);
  // SIGKILL to the child's whole process group (what it started and left
  // in it too), then reaps the child.
  void kill();
  // A descriptor that becomes readable when the child exits (-1 on kernels
  // without pidfd).
  int exit_fd() const { return pidfd_; }

  // Hands a pipe end over to its reader: the child no longer reads or
  // closes it (an invalid end when the stream was not piped or was taken).
  PipeEnd take_stdout();
  PipeEnd take_stderr();

  int stdin_fd() const { return in_; }
  int stdout_fd() const { return out_; }
  int stderr_fd() const { return err_; }

  // The exit code once reaped (128+signal for a signal).
  std::optional<int> exit_code() const;

private:
  // Reaps without blocking (or blocking when asked); caller holds the lock.
  bool reap_locked(bool block);
  void close_fds();

  int pid_ = -1;
  int pidfd_ = -1;  // lets a wait sleep in poll() instead of a polling loop
  int in_ = -1, out_ = -1, err_ = -1;
  std::optional<int> status_;
  // Guards pid_/status_ so that a waiting thread and a killing thread never
  // reap twice (or signal a pid that was already reaped and reused).
  std::unique_ptr<std::mutex> mu_ = std::make_unique<std::mutex>();
};

struct RunOutput {
  int exit_code = -1;      // 128+signal when killed by a signal
  bool timed_out = false;  // the child was killed at the time limit
  std::string out;
  std::string err;
  std::uint64_t dropped_out = 0;  // bytes past SpawnOptions::max_kept, not kept
  std::uint64_t dropped_err = 0;
};

// Runs a child to its exit, draining both pipes while it waits (a child that
// prints more than a pipe buffer never hangs). The child's exit ends the
// wait: what its pipes hold then is read, and a program it left running in
// the background (holding the pipes) is not waited for. At the time limit
// the child's whole process group is killed.
core::Result<RunOutput> run(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                            std::string_view stdin_text = {});
// The same with a working folder and environment; the pipe choices of the
// options are ignored (stdin is piped only when there is text to feed).
core::Result<RunOutput> run(const SpawnOptions& options, std::chrono::milliseconds limit,
                            std::string_view stdin_text = {});

}  // namespace platform

// Child processes over vfork and execve: pipes are close-on-exec on our side,
// every other descriptor is closed in the child, standard input defaults to
// /dev/null, SIGPIPE never kills us, and the child leads its own process
// group. Between vfork and execve the child only makes system calls on what
// the parent prepared (the program's path, argument and environment arrays,
// descriptors), so nothing in it can take a lock another thread holds.
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern char** environ;

namespace platform {
namespace {

void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

int open_pidfd(int pid) {
#ifdef SYS_pidfd_open
  long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#else
  (void)pid;
#endif
  return -1;
}

// The environment for the child: ours, with the given entries added or replaced.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    auto eq = entry.find('=');
    std::string_view key = entry.substr(0, eq);
    bool replaced = false;
    for (const auto& [k, v] : extra) {
      if (k == key) replaced = true;
    }
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [k, v] : extra) env.push_back(k + "=" + v);
  return env;
}

struct Pipe {
  int r = -1, w = -1;
  ~Pipe() {
    close_fd(r);
    close_fd(w);
  }
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    r = fds[0];
    w = fds[1];
    return true;
  }
};

// The program to run: argv[0] itself when it holds a '/', else the first
// executable regular file of that name along PATH (the child's PATH when
// the options replace it). Searched here, before vfork.
std::optional<std::string> find_program(const std::string& prog,
                                        const std::vector<std::pair<std::string, std::string>>& env) {
  auto usable = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (prog.find('/') != std::string::npos) return prog;
  std::string path;
  bool set = false;
  for (const auto& [k, v] : env)
    if (k == "PATH") path = v, set = true;
  if (!set) {
    const char* p = ::getenv("PATH");
    path = p ? p : "/usr/local/bin:/usr/bin:/bin";
  }
  std::size_t start = 0;
  while (start <= path.size()) {
    auto colon = path.find(':', start);
    std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + prog;
    if (usable(candidate)) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return std::nullopt;
}

// Everything the child needs between vfork and execve.
struct ChildPlan {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* cwd = nullptr;
  int fds[3] = {-1, -1, -1};  // become 0, 1, 2
  int max_fd = 1024;
  pid_t parent = 0;
  bool die_with_parent = true;
};

// The child's side: system calls only, then execve or _exit.
[[noreturn]] void exec_child(const ChildPlan& p, volatile int* failure) {
  if (p.die_with_parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone before the line above took effect.
    if (::getppid() != p.parent) ::_exit(127);
  }
  ::setpgid(0, 0);
  for (int target = 0; target < 3; ++target) {
    const int fd = p.fds[target];
    if (fd == target) {
      ::fcntl(fd, F_SETFD, 0);
    } else if (::dup2(fd, target) < 0) {
      *failure = errno;
      ::_exit(127);
    }
  }
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
#endif
    for (int fd = 3; fd < p.max_fd; ++fd) ::close(fd);
  if (p.cwd && ::chdir(p.cwd) != 0) {
    *failure = errno;
    ::_exit(127);
  }
  // Default dispositions and nothing blocked, whatever this process did
  // with SIGPIPE or its signal mask (handlers are reset by execve; ignored
  // signals would stay ignored).
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD, SIGHUP, SIGQUIT}) ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(p.program, p.argv, p.envp);
  *failure = errno;
  ::_exit(127);
}

// vfork in a frame of its own that holds nothing the child could clobber.
[[gnu::noinline]] pid_t vfork_and_exec(const ChildPlan& plan, volatile int* failure) {
  const pid_t pid = ::vfork();
  if (pid == 0) exec_child(plan, failure);
  return pid;
}

}  // namespace

Child::Child(Child&& o) noexcept { *this = std::move(o); }

Child& Child::operator=(Child&& o) noexcept {
  if (this != &o) {
    if (pid_ > 0) kill();
    close_fds();
    close_fd(pidfd_);
    pid_ = std::exchange(o.pid_, -1);
    pidfd_ = std::exchange(o.pidfd_, -1);
    in_ = std::exchange(o.in_, -1);
    out_ = std::exchange(o.out_, -1);
    err_ = std::exchange(o.err_, -1);
    status_ = std::exchange(o.status_, std::nullopt);
    if (!mu_) mu_ = std::make_unique<std::mutex>();
  }
  return *this;
}

Child::~Child() {
  if (pid_ > 0) kill();
  close_fds();
  close_fd(pidfd_);
}

void Child::close_fds() {
  close_fd(in_);
  close_fd(out_);
  close_fd(err_);
}

core::Result<Child> Child::spawn(const SpawnOptions& options) {
  ignore_sigpipe_once();
  if (options.argv.empty() || options.argv[0].empty()) {
    return core::err("processus : aucun programme à lancer");
  }
  Pipe in, out, err;
  if ((options.pipe_stdin && !in.open()) || (options.pipe_stdout && !out.open()) ||
      (options.pipe_stderr && !err.open())) {
    return core::err(std::string("processus : tube impossible (") + std::strerror(errno) + ")");
  }

  // Standard streams that are not piped read and write /dev/null.
  Pipe null_in, null_out;
  if (!options.pipe_stdin) null_in.r = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (!options.pipe_stdout || !options.pipe_stderr) null_out.w = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if ((!options.pipe_stdin && null_in.r < 0) || ((!options.pipe_stdout || !options.pipe_stderr) && null_out.w < 0))
    return core::err(std::string("processus : /dev/null inaccessible (") + std::strerror(errno) + ")");
  Pipe err_file;
  if (!options.pipe_stderr && options.stderr_file)
    err_file.w = ::open(options.stderr_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

  auto program = find_program(options.argv[0], options.env);
  if (!program) {
    return core::err("processus : lancement impossible (" + options.argv[0] + " : " + std::strerror(ENOENT) + ")");
  }

  std::vector<char*> argv;
  argv.reserve(options.argv.size() + 1);
  for (const auto& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  std::vector<std::string> env_text;
  std::vector<char*> envp;
  char** env = environ;
  if (!options.env.empty()) {
    env_text = child_environment(options.env);
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    env = envp.data();
  }
  std::string cwd;
  if (options.cwd) cwd = options.cwd->string();

  ChildPlan plan;
  plan.program = program->c_str();
  plan.argv = argv.data();
  plan.envp = env;
  plan.cwd = options.cwd ? cwd.c_str() : nullptr;
  plan.fds[0] = options.pipe_stdin ? in.r : null_in.r;
  plan.fds[1] = options.pipe_stdout ? out.w : null_out.w;
  plan.fds[2] = options.pipe_stderr ? err.w : (err_file.w >= 0 ? err_file.w : null_out.w);
  const long open_max = ::sysconf(_SC_OPEN_MAX);
  plan.max_fd = static_cast<int>(std::clamp<long>(open_max, 256, 65536));
  plan.parent = ::getpid();
  plan.die_with_parent = options.die_with_parent;

  volatile int failure = 0;
  const pid_t pid = vfork_and_exec(plan, &failure);
  if (pid < 0) {
    return core::err("processus : lancement impossible (" + options.argv[0] + " : " + std::strerror(errno) + ")");
  }
  if (failure != 0) {
    // The child reported why execve failed, then ended: reap it.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return core::err("processus : lancement impossible (" + options.argv[0] + " : " + std::strerror(failure) + ")");
  }

  Child child;
  child.pid_ = pid;
  child.pidfd_ = open_pidfd(pid);
  child.in_ = std::exchange(in.w, -1);
  child.out_ = std::exchange(out.r, -1);
  child.err_ = std::exchange(err.r, -1);
  return child;
}

bool Child::reap_locked(bool block) {
  if (status_) return true;
  if (pid_ <= 0) return true;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r == pid_) {
      status_ = decode_status(status);
      return true;
    }
    if (r == 0) return false;
    if (errno == EINTR) continue;
    // ECHILD: someone else reaped it (SIGCHLD set to ignore); never touch the pid again.
    status_ = -1;
    return true;
  }
}

bool Child::running() {
  if (!mu_) return false;
  std::lock_guard lock(*mu_);
  return !reap_locked(false);
}

std::optional<int> Child::exit_code() const {
  if (!mu_) return std::nullopt;
  std::lock_guard lock(*mu_);
  return status_;
}

std::optional<int> Child::wait_for(std::chrono::milliseconds limit) {
  if (!mu_) return std::nullopt;
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + limit;
  for (;;) {
    {
      std::lock_guard lock(*mu_);
      if (reap_locked(false)) return status_;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    if (left.count() <= 0) return std::nullopt;
    if (pidfd_ >= 0) {
      // The pidfd becomes readable when the child exits; the lock is not
      // held here so a kill from another thread is never delayed.
      pollfd p{pidfd_, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    } else {
      ::usleep(static_cast<useconds_t>(std::min<long long>(left.count(), 5) * 1000));
    }
  }
}

void Child::kill() {
  if (!mu_) return;
  std::lock_guard lock(*mu_);
  if (pid_ <= 0 || status_) return;
  // The group first, while the child is not reaped (so its id cannot have
  // been reused): what it started and left in its group goes with it.
  ::kill(-pid_, SIGKILL);
  if (reap_locked(false)) return;
  ::kill(pid_, SIGKILL);
  reap_locked(true);
}

namespace {
std::ptrdiff_t read_fd(int fd, void* buf, std::size_t n) {
  if (fd < 0) return -1;
  for (;;) {
    ssize_t r = ::read(fd, buf, n);
    if (r >= 0) return r;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    return -1;
  }
}
}  // namespace

std::ptrdiff_t Child::read_stdout(void* buf, std::size_t n) { return read_fd(out_, buf, n); }

PipeEnd Child::take_stdout() { return PipeEnd(std::exchange(out_, -1)); }
PipeEnd Child::take_stderr() { return PipeEnd(std::exchange(err_, -1)); }

PipeEnd& PipeEnd::operator=(PipeEnd&& o) noexcept {
  if (this != &o) {
    close_fd(fd_);
    fd_ = o.release();
  }
  return *this;
}

PipeEnd::~PipeEnd() { close_fd(fd_); }

std::ptrdiff_t PipeEnd::read(void* buf, std::size_t n) { return read_fd(fd_, buf, n); }

bool PipeEnd::read_exact(void* buf, std::size_t n) {
  auto* p = static_cast<unsigned char*>(buf);
  while (n > 0) {
    const std::ptrdiff_t r = read_fd(fd_, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}
std::ptrdiff_t Child::read_stderr(void* buf, std::size_t n) { return read_fd(err_, buf, n); }

bool Child::write_stdin(const void* buf, std::size_t n) {
  if (in_ < 0) return false;
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t w = ::write(in_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd q{in_, POLLOUT, 0};
        ::poll(&q, 1, -1);
        continue;
      }
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

void Child::close_stdin() { close_fd(in_); }

int Child::take_stdin() { return std::exchange(in_, -1); }

core::Result<RunOutput> run(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                            std::string_view stdin_text) {
  SpawnOptions opt;
  opt.argv = argv;
  return run(opt, limit, stdin_text);
}

core::Result<RunOutput> run(const SpawnOptions& options, std::chrono::milliseconds limit,
                            std::string_view stdin_text) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + limit;
  SpawnOptions opt = options;
  opt.pipe_stdin = !stdin_text.empty();
  opt.pipe_stdout = true;
  opt.pipe_stderr = true;
  auto spawned = Child::spawn(opt);
  if (!spawned) return core::err(spawned.error());
  Child child = std::move(spawned.value());

  RunOutput out;
  // Input, output, errors and the child's exit move together in one poll
  // loop: a child that echoes its input or fills one pipe before reading
  // never blocks us, and its exit ends the wait even when something it left
  // behind still holds the pipes.
  int in = child.stdin_fd();
  if (in >= 0) ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) | O_NONBLOCK);
  for (int fd : {child.stdout_fd(), child.stderr_fd()}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::size_t written = 0;
  bool out_open = true, err_open = true;
  char buf[65536];
  // Reads what the pipe holds now (a bounded amount, so the time limit is
  // still looked at while a child floods it); false once it is closed.
  auto drain = [&](int fd, std::string& kept, std::uint64_t& dropped) {
    for (int reads = 0; reads < 16; ++reads) {
      ssize_t got = ::read(fd, buf, sizeof buf);
      if (got > 0) {
        const std::size_t n = static_cast<std::size_t>(got);
        const std::size_t room = kept.size() < opt.max_kept ? opt.max_kept - kept.size() : 0;
        kept.append(buf, std::min(n, room));
        dropped += n - std::min(n, room);
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
  };
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    if (left.count() <= 0) {
      child.kill();
      out.timed_out = true;
      break;
    }
    pollfd p[4];
    int n = 0, io = -1, oo = -1, eo = -1;
    if (in >= 0 && written < stdin_text.size()) {
      io = n;
      p[n++] = {in, POLLOUT, 0};
    }
    if (out_open) {
      oo = n;
      p[n++] = {child.stdout_fd(), POLLIN, 0};
    }
    if (err_open) {
      eo = n;
      p[n++] = {child.stderr_fd(), POLLIN, 0};
    }
    if (child.exit_fd() >= 0) p[n++] = {child.exit_fd(), POLLIN, 0};
    // Without a pidfd the exit is looked for every 20 ms.
    const long long step = child.exit_fd() >= 0 ? 1000 : 20;
    int r = ::poll(p, static_cast<nfds_t>(n), static_cast<int>(std::min<long long>(left.count(), step)));
    if (r < 0) {
      if (errno == EINTR) continue;
      child.kill();
      return core::err(std::string("processus : attente impossible (") + std::strerror(errno) + ")");
    }
    if (io >= 0 && p[io].revents) {
      ssize_t w = ::write(in, stdin_text.data() + written, stdin_text.size() - written);
      if (w > 0) written += static_cast<std::size_t>(w);
      if (w < 0 && errno != EAGAIN && errno != EINTR) written = stdin_text.size();  // reader went away
      if (written >= stdin_text.size()) {
        child.close_stdin();
        in = -1;
      }
    }
    if (oo >= 0 && p[oo].revents) out_open = drain(child.stdout_fd(), out.out, out.dropped_out);
    if (eo >= 0 && p[eo].revents) err_open = drain(child.stderr_fd(), out.err, out.dropped_err);
    if (!child.running()) {
      // What it wrote before it ended is in the pipes: take that, and no
      // more (a program it left behind may hold them open for ever).
      if (out_open) drain(child.stdout_fd(), out.out, out.dropped_out);
      if (err_open) drain(child.stderr_fd(), out.err, out.dropped_err);
      break;
    }
  }
  if (in >= 0) child.close_stdin();
  if (out.dropped_out || out.dropped_err) {
    spdlog::warn("processus : sortie de {} tronquée ({} octets ignorés)", opt.argv[0],
                 out.dropped_out + out.dropped_err);
  }
  out.exit_code = child.exit_code().value_or(-1);
  return out;
}

}  // namespace platform

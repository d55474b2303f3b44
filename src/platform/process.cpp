// Child processes over posix_spawn: pipes are close-on-exec on our side, every
// other descriptor is closed in the child, standard input defaults to
// /dev/null and SIGPIPE never kills us.
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

struct FileActions {
  posix_spawn_file_actions_t fa;
  FileActions() { posix_spawn_file_actions_init(&fa); }
  ~FileActions() { posix_spawn_file_actions_destroy(&fa); }
};

struct SpawnAttr {
  posix_spawnattr_t attr;
  SpawnAttr() { posix_spawnattr_init(&attr); }
  ~SpawnAttr() { posix_spawnattr_destroy(&attr); }
};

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

  FileActions fa;
  auto* f = &fa.fa;
  if (options.pipe_stdin) {
    posix_spawn_file_actions_adddup2(f, in.r, 0);
  } else {
    posix_spawn_file_actions_addopen(f, 0, "/dev/null", O_RDONLY, 0);
  }
  if (options.pipe_stdout) {
    posix_spawn_file_actions_adddup2(f, out.w, 1);
  } else {
    posix_spawn_file_actions_addopen(f, 1, "/dev/null", O_WRONLY, 0);
  }
  if (options.pipe_stderr) {
    posix_spawn_file_actions_adddup2(f, err.w, 2);
  } else {
    posix_spawn_file_actions_addopen(f, 2, "/dev/null", O_WRONLY, 0);
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Descriptors opened elsewhere without close-on-exec never leak into children.
  posix_spawn_file_actions_addclosefrom_np(f, 3);
#endif
  std::string cwd;
  if (options.cwd) {
    cwd = options.cwd->string();
    posix_spawn_file_actions_addchdir_np(f, cwd.c_str());
  }

  // The child starts with default signal dispositions and nothing blocked,
  // whatever this process did with SIGPIPE or its signal mask.
  SpawnAttr sa;
  sigset_t def, none;
  sigemptyset(&def);
  sigaddset(&def, SIGPIPE);
  sigaddset(&def, SIGINT);
  sigaddset(&def, SIGTERM);
  sigaddset(&def, SIGCHLD);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&sa.attr, &def);
  posix_spawnattr_setsigmask(&sa.attr, &none);
  posix_spawnattr_setflags(&sa.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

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

  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, argv[0], f, &sa.attr, argv.data(), env);
  if (rc != 0) {
    return core::err("processus : lancement impossible (" + options.argv[0] + " : " + std::strerror(rc) + ")");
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
  // Input, output and errors move together in one poll loop: a child that
  // echoes its input or fills one pipe before reading never blocks us.
  int in = child.stdin_fd();
  if (in >= 0) ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) | O_NONBLOCK);
  std::size_t written = 0;
  bool out_open = child.stdout_fd() >= 0, err_open = child.stderr_fd() >= 0;
  char buf[65536];
  while (out_open || err_open || (in >= 0 && written < stdin_text.size())) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    if (left.count() <= 0) {
      child.kill();
      out.timed_out = true;
      break;
    }
    pollfd p[3];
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
    int r = ::poll(p, static_cast<nfds_t>(n), static_cast<int>(std::min<long long>(left.count(), 1000)));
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
    if (oo >= 0 && p[oo].revents) {
      ssize_t got = ::read(child.stdout_fd(), buf, sizeof buf);
      if (got > 0) out.out.append(buf, static_cast<std::size_t>(got));
      else if (got == 0 || (errno != EINTR && errno != EAGAIN)) out_open = false;
    }
    if (eo >= 0 && p[eo].revents) {
      ssize_t got = ::read(child.stderr_fd(), buf, sizeof buf);
      if (got > 0) out.err.append(buf, static_cast<std::size_t>(got));
      else if (got == 0 || (errno != EINTR && errno != EAGAIN)) err_open = false;
    }
  }
  if (in >= 0) child.close_stdin();

  if (!out.timed_out) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    auto code = child.wait_for(std::max(left, std::chrono::milliseconds(0)));
    if (!code) {
      child.kill();
      out.timed_out = true;
    }
  }
  out.exit_code = child.exit_code().value_or(-1);
  return out;
}

}  // namespace platform

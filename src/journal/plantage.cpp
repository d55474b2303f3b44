#include "journal/plantage.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <vector>

#include "chemins/chemins.h"
#include "journal/cible/cible.h"
#include "journal/detail.h"
#include "journal/layer.h"
#include "platform/system.h"

namespace journal {

namespace detail {
volatile bool crash_inside_hook_for_tests = false;
}

namespace {

// Everything the hook needs is prepared here beforehand, so that writing a
// report takes no allocation and no lock: fixed buffers, write(2), open(2).
constexpr std::size_t PATH_BYTES = 4096;
constexpr int MAX_FRAMES = 128;
constexpr std::size_t TAIL_LINES = 300;

char g_dir[PATH_BYTES];     // journal folder, absolute
char g_header[512];         // "kelvaro 0.1.1 · {os}\n"
char g_log[PATH_BYTES];     // current log file, once known
std::atomic<bool> g_log_set{false};
long g_gmtoff = 0;          // local time offset when the hook was installed
std::once_flag g_prepared;
std::once_flag g_installed;

// Fatal path state: one report per process.
std::atomic<pid_t> g_owner{0};       // thread writing the fatal report
volatile sig_atomic_t g_stage = 0;   // 0 none, 1 first lines, 2 backtrace, 3 journal, 4 done
volatile int g_fd = -1;
char g_tail_buf[64 * 1024];
void* g_frames[MAX_FRAMES];
struct sigaction g_prev[65];
std::terminate_handler g_prev_terminate = nullptr;
alignas(16) char g_main_altstack[64 * 1024];

constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};

thread_local char t_name[64] = {0};

pid_t current_tid() { return static_cast<pid_t>(::gettid()); }

// --- async-signal-safe text pieces ------------------------------------------

struct Buf {
  char* p;
  std::size_t cap;
  std::size_t len = 0;
  void put(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n && len + 1 < cap; ++i) p[len++] = s[i];
    p[len] = 0;
  }
  void put(const char* s) { put(s, std::strlen(s)); }
  void put_uint(unsigned long long v, int width = 0) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    for (int i = n; i < width; ++i) put("0", 1);
    while (n > 0) put(&digits[--n], 1);
  }
};

void put_fd(int fd, const char* s) { write_all(fd, s, std::strlen(s)); }

// Civil date of a day count since 1970-01-01 (inverse of days_from_civil).
void civil_from_days(long long z, long long* y, unsigned* m, unsigned* d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<long long>(yoe) + era * 400 + (*m <= 2 ? 1 : 0);
}

// "plantage-YYYY-MM-DD HH-MM-SS" of the local time. In a signal handler the
// offset cached at installation is used (localtime_r may take a lock).
void report_stem(Buf& b, bool signal_context) {
  const std::time_t now = std::time(nullptr);
  long long y;
  unsigned mo, d, h, mi, s;
  if (signal_context) {
    const long long t = static_cast<long long>(now) + g_gmtoff;
    long long days = t / 86400, rem = t % 86400;
    if (rem < 0) { rem += 86400; --days; }
    civil_from_days(days, &y, &mo, &d);
    h = static_cast<unsigned>(rem / 3600);
    mi = static_cast<unsigned>(rem % 3600 / 60);
    s = static_cast<unsigned>(rem % 60);
  } else {
    std::tm tm{};
    ::localtime_r(&now, &tm);
    y = tm.tm_year + 1900;
    mo = static_cast<unsigned>(tm.tm_mon + 1);
    d = static_cast<unsigned>(tm.tm_mday);
    h = static_cast<unsigned>(tm.tm_hour);
    mi = static_cast<unsigned>(tm.tm_min);
    s = static_cast<unsigned>(tm.tm_sec);
  }
  b.put("plantage-");
  b.put_uint(static_cast<unsigned long long>(y), 4);
  b.put("-");
  b.put_uint(mo, 2);
  b.put("-");
  b.put_uint(d, 2);
  b.put(" ");
  b.put_uint(h, 2);
  b.put("-");
  b.put_uint(mi, 2);
  b.put("-");
  b.put_uint(s, 2);
}

// mkdir of the folder and each missing ancestor.
bool make_folders(const char* dir) {
  char path[PATH_BYTES];
  const std::size_t n = std::strlen(dir);
  if (n == 0 || n >= sizeof path) return false;
  std::memcpy(path, dir, n + 1);
  for (std::size_t i = 1; i <= n; ++i) {
    if (path[i] == '/' || path[i] == 0) {
      const char keep = path[i];
      path[i] = 0;
      if (::mkdir(path, 0755) != 0 && errno != EEXIST) return false;
      path[i] = keep;
    }
  }
  struct stat st;
  return ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the report exclusively, " (2)", " (3)" ... on a clash.
int create_report(const char* dir, bool signal_context, char* made, std::size_t made_cap) {
  if (!make_folders(dir)) return -1;
  char stem_bytes[64];
  Buf stem{stem_bytes, sizeof stem_bytes};
  report_stem(stem, signal_context);
  for (unsigned n = 1; n < 1000; ++n) {
    Buf path{made, made_cap};
    path.put(dir);
    path.put("/");
    path.put(stem.p, stem.len);
    if (n > 1) {
      path.put(" (");
      path.put_uint(n);
      path.put(")");
    }
    path.put(".txt");
    const int fd = ::open(made, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST && errno != EINTR) return -1;
  }
  return -1;
}

// The journal section: the header line, then the last 300 lines of the log
// file, copied straight from the file through a fixed buffer.
void write_journal_section(int fd, char* buf, std::size_t cap) {
  if (!g_log_set.load(std::memory_order_acquire)) return;
  put_fd(fd, "\n--- journal (");
  put_fd(fd, g_log);
  put_fd(fd, ") ---\n");
  const int in = ::open(g_log, O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  struct stat st;
  if (::fstat(in, &st) != 0 || st.st_size <= 0) {
    ::close(in);
    return;
  }
  off_t end = st.st_size;
  // Drop the final line break: lines are joined, not terminated.
  if (::pread(in, buf, 1, end - 1) == 1 && buf[0] == '\n') --end;
  off_t start = 0;
  std::size_t breaks = 0;
  off_t pos = end;
  bool found = false;
  while (pos > 0 && !found) {
    const off_t chunk = pos < static_cast<off_t>(cap) ? pos : static_cast<off_t>(cap);
    pos -= chunk;
    const ssize_t got = ::pread(in, buf, static_cast<std::size_t>(chunk), pos);
    if (got != chunk) break;
    for (off_t i = chunk - 1; i >= 0; --i) {
      if (buf[i] == '\n' && ++breaks == TAIL_LINES) {
        start = pos + i + 1;
        found = true;
        break;
      }
    }
  }
  for (off_t at = start; at < end;) {
    const off_t want = end - at < static_cast<off_t>(cap) ? end - at : static_cast<off_t>(cap);
    const ssize_t got = ::pread(in, buf, static_cast<std::size_t>(want), at);
    if (got <= 0) break;
    if (!write_all(fd, buf, static_cast<std::size_t>(got))) break;
    at += got;
  }
  ::close(in);
}

void write_first_lines(int fd, const char* message, const char* location, const char* thread) {
  put_fd(fd, g_header);
  put_fd(fd, message);
  put_fd(fd, "\n");
  put_fd(fd, location);
  put_fd(fd, " (fil ");
  put_fd(fd, thread);
  put_fd(fd, ")\n\n");
}

void write_backtrace(int fd, void* const* frames, int count) {
  if (count > 0) backtrace_symbols_fd(frames, count, fd);
  else put_fd(fd, "(pas de trace)\n");
}

void prepare() {
  std::call_once(g_prepared, [] {
    std::error_code ec;
    fs::path dir = fs::absolute(chemins::journal_dir(), ec);
    if (ec) dir = chemins::journal_dir();
    std::string d = dir.lexically_normal().string();
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    std::strncpy(g_dir, d.c_str(), sizeof g_dir - 1);
    std::string header = std::string("kelvaro ") + KELVARO_VERSION + " \xc2\xb7 " + platform::os_label() + "\n";
    std::strncpy(g_header, header.c_str(), sizeof g_header - 1);
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    g_gmtoff = tm.tm_gmtoff;
    // The first backtrace() loads the unwinder; do it now, not inside a crash.
    void* warm[4];
    (void)backtrace(warm, 4);
  });
}

void thread_label(char* out, std::size_t cap) {
  Buf b{out, cap};
  if (current_tid() == ::getpid()) b.put("main");
  else if (t_name[0] != 0) b.put(t_name);
  else b.put("?");
}

// Writes the one fatal report of the process. Returns when done (or when
// another thread owns the report and has had time to finish it).
void fatal_report(const char* message, const char* location, bool signal_context) {
  const pid_t me = current_tid();
  pid_t expected = 0;
  if (!g_owner.compare_exchange_strong(expected, me)) {
    // Another thread is writing the report (or it is written): give it time.
    for (int i = 0; i < 500 && g_stage != 4; ++i) {
      struct timespec ts{0, 10 * 1000 * 1000};
      ::nanosleep(&ts, nullptr);
    }
    return;
  }
  char thread[64];
  thread_label(thread, sizeof thread);
  char path[PATH_BYTES];
  const int fd = create_report(g_dir, signal_context, path, sizeof path);
  if (fd < 0) {
    g_stage = 4;
    return;
  }
  g_fd = fd;
  g_stage = 1;
  write_first_lines(fd, message, location, thread);
  g_stage = 2;
  if (detail::crash_inside_hook_for_tests) ::raise(SIGSEGV);
  const int n = backtrace(g_frames, MAX_FRAMES);
  write_backtrace(fd, g_frames, n);
  g_stage = 3;
  write_journal_section(fd, g_tail_buf, sizeof g_tail_buf);
  ::fsync(fd);
  ::close(fd);
  g_fd = -1;
  g_stage = 4;
}

// A fault inside the hook itself: finish the report that is open (its first
// lines are already written) with the journal section, then die.
void finish_after_nested_crash(int sig) {
  const int fd = g_fd;
  if (fd >= 0 && g_stage < 3) {
    g_stage = 3;
    put_fd(fd, "(plantage pendant l'\xc3\xa9""criture du rapport, signal ");
    char num[16];
    Buf b{num, sizeof num};
    b.put_uint(static_cast<unsigned>(sig));
    put_fd(fd, num);
    put_fd(fd, ")\n");
    write_journal_section(fd, g_tail_buf, sizeof g_tail_buf);
  }
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  g_stage = 4;
  ::signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

const char* signal_message(int sig) {
  switch (sig) {
    case SIGSEGV: return "signal fatal SIGSEGV (acc\xc3\xa8s m\xc3\xa9moire invalide)";
    case SIGABRT: return "signal fatal SIGABRT (abandon)";
    case SIGFPE: return "signal fatal SIGFPE (erreur arithm\xc3\xa9tique)";
    case SIGILL: return "signal fatal SIGILL (instruction ill\xc3\xa9gale)";
    case SIGBUS: return "signal fatal SIGBUS (erreur de bus)";
    default: return "signal fatal";
  }
}

void on_fatal_signal(int sig, siginfo_t* info, void* /*context*/) {
  const int saved_errno = errno;
  if (g_owner.load() == current_tid() && g_stage != 4) finish_after_nested_crash(sig);
  if (g_stage != 4) fatal_report(signal_message(sig), "?:0", true);

  // Hand over to the previous action. A fault raised by the processor comes
  // back when the instruction runs again; a sent signal is sent again.
  struct sigaction prev{};
  if (sig > 0 && sig < 65) prev = g_prev[sig];
  if (!(prev.sa_flags & SA_SIGINFO) && (prev.sa_handler == SIG_IGN)) prev.sa_handler = SIG_DFL;
  ::sigaction(sig, &prev, nullptr);
  errno = saved_errno;
  if (info == nullptr || info->si_code <= 0 || sig == SIGABRT) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
  }
}

// The text of the exception being handled, and where it was raised when it
// says so; an exception that is no text gives an empty message.
void describe_current(std::string& message, std::string& location) {
  location = "?:0";
  const std::exception_ptr e = std::current_exception();
  if (!e) {
    message = "std::terminate sans exception";
    return;
  }
  try {
    std::rethrow_exception(e);
  } catch (const Panic& p) {
    message = p.what();
    location = std::string(p.where().file_name()) + ":" + std::to_string(p.where().line());
  } catch (const std::exception& x) {
    message = x.what();
  } catch (const char* s) {
    message = s ? s : "";
  } catch (const std::string& s) {
    message = s;
  } catch (...) {
    message.clear();
  }
}

void on_terminate() {
  if (g_stage != 4) {
    std::string message, location;
    describe_current(message, location);
    fatal_report(message.c_str(), location.c_str(), false);
  }
  if (g_prev_terminate) g_prev_terminate();
  std::abort();
}

void set_altstack(void* base, std::size_t size) {
  stack_t ss{};
  ss.ss_sp = base;
  ss.ss_size = size;
  ss.ss_flags = 0;
  ::sigaltstack(&ss, nullptr);
}

}  // namespace

namespace detail {

void publish_log_file(const char* absolute_path) {
  if (g_log_set.load()) return;
  std::strncpy(g_log, absolute_path, sizeof g_log - 1);
  g_log_set.store(true, std::memory_order_release);
}

}  // namespace detail

void install_panic_hook() {
  prepare();
  std::call_once(g_installed, [] {
    set_altstack(g_main_altstack, sizeof g_main_altstack);
    for (int sig : FATAL_SIGNALS) {
      struct sigaction sa{};
      sa.sa_sigaction = on_fatal_signal;
      sigemptyset(&sa.sa_mask);
      // SA_NODEFER: a fault inside the hook reaches it again and still
      // completes the report.
      sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
      ::sigaction(sig, &sa, &g_prev[sig]);
    }
    g_prev_terminate = std::set_terminate(on_terminate);
  });
}

[[noreturn]] void panic(const std::string& message, std::source_location where) { throw Panic(message, where); }

void set_thread_name(std::string_view name) {
  const std::size_t n = name.size() < sizeof t_name - 1 ? name.size() : sizeof t_name - 1;
  std::memcpy(t_name, name.data(), n);
  t_name[n] = 0;
  char short_name[16];
  const std::size_t m = n < 15 ? n : 15;
  std::memcpy(short_name, name.data(), m);
  short_name[m] = 0;
  ::pthread_setname_np(::pthread_self(), short_name);
}

std::string thread_name() {
  char label[64];
  thread_label(label, sizeof label);
  return label;
}

std::string last_lines(std::string_view text, std::size_t count) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (text.empty() || count == 0) return {};
  std::size_t start = 0, breaks = 0;
  for (std::size_t i = text.size(); i-- > 0;) {
    if (text[i] == '\n' && ++breaks == count) {
      start = i + 1;
      break;
    }
  }
  return std::string(text.substr(start));
}

std::optional<fs::path> write_report_in(const fs::path& folder, std::string_view message,
                                        std::string_view location, std::string_view thread) {
  prepare();
  void* frames[MAX_FRAMES];
  const int n = backtrace(frames, MAX_FRAMES);
  std::error_code ec;
  fs::path dir = fs::absolute(folder, ec);
  if (ec) dir = folder;
  std::string d = dir.lexically_normal().string();
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  char path[PATH_BYTES];
  const int fd = create_report(d.c_str(), false, path, sizeof path);
  if (fd < 0) return std::nullopt;
  const std::string m(message), l(location), t(thread);
  write_first_lines(fd, m.c_str(), l.c_str(), t.c_str());
  write_backtrace(fd, frames, n);
  std::vector<char> buf(64 * 1024);
  write_journal_section(fd, buf.data(), buf.size());
  ::close(fd);
  return fs::path(path);
}

std::optional<fs::path> write_report(std::string_view message, std::string_view location,
                                     std::string_view thread) {
  prepare();
  return write_report_in(fs::path(g_dir), message, location, thread);
}

core::Result<std::thread> spawn_worker(std::string name, std::function<void()> body) {
  prepare();
  std::string label = name;
  try {
    return std::thread([name = std::move(name), body = std::move(body)]() mutable {
    set_thread_name(name);
    // Our own alternate stack, so that an overflow here still reaches the hook.
    std::vector<char> altstack(64 * 1024);
    set_altstack(altstack.data(), altstack.size());
    std::string message, location;
    bool failed = false;
    try {
      body();
    } catch (...) {
      failed = true;
      describe_current(message, location);
    }
    if (failed) {
      try {
        target("kelvaro::journal")->error("fil {} : exception non rattrap\xc3\xa9""e ({})", name, message);
        write_report(message, location, thread_name());
      } catch (...) {
        // Nothing more can be done for this thread; it ends quietly.
      }
    }
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
  });
  } catch (const std::exception& e) {
    return core::err("fil " + label + " non d\xc3\xa9marr\xc3\xa9 (" + e.what() + ")");
  }
}

namespace {

// Detached workers still running. Deliberately never destroyed: the exit
// handler and the last workers use it while statics go away.
struct Detached {
  std::mutex mutex;
  std::condition_variable done;
  int running = 0;
  std::atomic<bool> exiting{false};
};
Detached& detached() {
  static auto* d = new Detached();
  return *d;
}

constexpr auto kExitWait = std::chrono::seconds(3);

void wait_for_detached() {
  Detached& d = detached();
  d.exiting = true;
  std::unique_lock lock(d.mutex);
  d.done.wait_for(lock, kExitWait, [&] { return d.running == 0; });
}

}  // namespace

bool exiting() { return detached().exiting.load(); }

bool spawn_detached(std::string name, std::function<void()> body) {
  // Registered once the loggers exist, so it runs before they are destroyed.
  prepare();
  (void)target("kelvaro::journal");
  static const bool registered = std::atexit(wait_for_detached) == 0;
  (void)registered;
  Detached& d = detached();
  {
    std::lock_guard lock(d.mutex);
    ++d.running;
  }
  auto t = spawn_worker(std::move(name), [body = std::move(body), &d] {
    struct Leave {
      Detached& d;
      ~Leave() {
        std::lock_guard lock(d.mutex);
        --d.running;
        d.done.notify_all();
      }
    } leave{d};
    body();
  });
  if (!t) {
    {
      std::lock_guard lock(d.mutex);
      --d.running;
    }
    target("kelvaro::journal")->error("{}", t.error());
    return false;
  }
  t->detach();
  return true;
}

}  // namespace journal

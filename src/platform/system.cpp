// Linux forms of the operating-system services: XDG folders, /proc,
// os-release, clock_nanosleep, fsync, priorities and statvfs.
#include "platform/system.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

namespace platform {
namespace {

// A variable set to the empty string counts as unset here, so callers fall through to their next
// source. A returned value has at least one character, which lets xdg_base read its first one
// unchecked.
std::optional<std::string> non_empty(const Env& env, std::string_view name) {
  auto v = env(name);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

std::optional<std::filesystem::path> home_folder(const Env& env) {
  if (auto h = non_empty(env, "HOME")) return std::filesystem::path(*h);
  // No HOME: the password database still knows the user's folder.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 with a null `found` when the user has no entry, so both are tested. The
  // strings of `pw` point into `buf`; the path has to be built from them before `buf` goes.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] != '\0') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::nullopt;
}

// An XDG base folder: the variable when it holds an absolute path (relative
// values are invalid and ignored), else HOME joined with the default.
std::optional<std::filesystem::path> xdg_base(const Env& env, std::string_view var, const char* fallback) {
  if (auto v = non_empty(env, var); v && (*v)[0] == '/') return std::filesystem::path(*v);
  auto home = home_folder(env);
  if (!home) return std::nullopt;
  return *home / fallback;
}

// Unquotes one shell-style value as os-release and user-dirs.dirs write them.
std::string unquote(std::string_view v) {
  // One pass with `quote` holding the open quote character, or 0 outside quotes. Quotes may open
  // and close mid-value: a"b c"d gives ab cd. A missing closing quote is tolerated: the rest of
  // the line is taken.
  std::string out;
  char quote = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    char c = v[i];
    if (quote == 0 && (c == '"' || c == '\'')) {
      quote = c;
    } else if (quote != 0 && c == quote) {
      quote = 0;
    } else if (c == '\\' && quote != '\'' && i + 1 < v.size()) {
      out += v[++i];
    } else if (quote == 0 && (c == ' ' || c == '\t' || c == '#')) {
      break;  // end of an unquoted value (or a trailing comment)
    } else {
      out += c;
    }
  }
  return out;
}

// A file that cannot be opened gives an empty map, the same as one without assignments. When a key
// occurs twice, the later line wins.
std::map<std::string, std::string> read_assignments(const std::filesystem::path& file) {
  std::map<std::string, std::string> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    auto eq = line.find('=', start);
    if (eq == std::string::npos) continue;
    std::string key = line.substr(start, eq - start);
    // A key containing a blank, as in "export A=1" or "A = 1", is no plain assignment, so the line
    // is skipped.
    if (key.empty() || key.find_first_of(" \t") != std::string::npos) continue;
    out[key] = unquote(std::string_view(line).substr(eq + 1));
  }
  return out;
}

std::optional<std::filesystem::path> documents_folder(const Env& env) {
  auto config = xdg_base(env, "XDG_CONFIG_HOME", ".config");
  if (!config) return std::nullopt;
  auto dirs = read_assignments(*config / "user-dirs.dirs");
  auto it = dirs.find("XDG_DOCUMENTS_DIR");
  if (it == dirs.end() || it->second.empty()) return std::nullopt;
  std::string v = it->second;
  // Only "$HOME/..." and absolute paths are valid in this file.
  for (std::string_view var : {"$HOME", "${HOME}"}) {
    // The character after the variable must be '/' or the end, so "$HOMEWORK/x" is not taken for
    // "$HOME"; it then fails the absolute-path test below.
    if (v.compare(0, var.size(), var) == 0 && (v.size() == var.size() || v[var.size()] == '/')) {
      auto home = home_folder(env);
      if (!home) return std::nullopt;
      // The leading slashes must go: joining a path with an absolute one discards the left side,
      // so home / "/Docs" would be just "/Docs".
      std::string rest = v.substr(var.size());
      while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
      return rest.empty() ? *home : *home / rest;
    }
  }
  if (v[0] != '/') return std::nullopt;
  return std::filesystem::path(v);
}

std::string language_of(std::string_view value) {
  // "fr_FR.UTF-8" is cut at the '_' and gives "fr"; without a separator the whole value is kept.
  // "C" and "POSIX" then fail the length test, and so do three-letter codes.
  auto end = value.find_first_of("_.@");
  std::string_view lang = value.substr(0, end);
  if (lang.size() != 2) return {};
  std::string out;
  for (char c : lang) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return {};
    // Setting bit 0x20 lower-cases an ASCII letter ('F' 0x46 becomes 'f' 0x66); the test above has
    // let only letters through.
    out += static_cast<char>(c | 0x20);
  }
  return out;
}

}  // namespace

Env process_env() {
  return [](std::string_view name) -> std::optional<std::string> {
    // The view need not end in a zero byte, which getenv requires, hence the temporary string. The
    // value is copied out because a later change of the environment may invalidate getenv's
    // pointer.
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

std::optional<std::filesystem::path> known_folder(KnownFolder which) { return known_folder(which, process_env()); }

std::optional<std::filesystem::path> known_folder(KnownFolder which, const Env& env) {
  switch (which) {
    case KnownFolder::RoamingAppData: return xdg_base(env, "XDG_CONFIG_HOME", ".config");
    case KnownFolder::LocalAppData: return xdg_base(env, "XDG_DATA_HOME", ".local/share");
    case KnownFolder::Cache: return xdg_base(env, "XDG_CACHE_HOME", ".cache");
    case KnownFolder::Documents: return documents_folder(env);
    case KnownFolder::Profile: return home_folder(env);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> executable_path() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    // readlink cuts a long target silently and adds no terminator, so a completely full buffer may
    // hold a partial path. Only a shorter result is trusted; otherwise the buffer doubles, up to 2
    // MiB.
    if (static_cast<std::size_t>(n) < buf.size()) return std::filesystem::path(std::string(buf.data(), static_cast<std::size_t>(n)));
    if (buf.size() > (1u << 20)) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
}

std::string interface_language() { return interface_language(process_env()); }

std::string interface_language(const Env& env) {
  if (auto list = non_empty(env, "LANGUAGE")) {
    std::string_view l = *list;
    while (!l.empty()) {
      auto colon = l.find(':');
      std::string_view entry = l.substr(0, colon);
      // Empty entries are skipped, but the first other one decides even if it names no language:
      // "::de:fr" gives "de", "C:fr" gives an empty result. A list of colons alone falls through
      // to the variables below.
      if (!entry.empty()) return language_of(entry);
      if (colon == std::string_view::npos) break;
      l.remove_prefix(colon + 1);
    }
  }
  for (std::string_view var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto v = non_empty(env, var)) return language_of(*v);
  }
  return {};
}

std::string reduce_label(std::string_view text) {
  std::string out;
  for (char c : text) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
    if (keep) {
      out += c;
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

std::string os_label_from(const std::filesystem::path& os_release) {
  auto v = read_assignments(os_release);
  std::string text;
  if (auto it = v.find("PRETTY_NAME"); it != v.end() && !it->second.empty()) {
    text = it->second;
  } else if (auto name = v.find("NAME"); name != v.end() && !name->second.empty()) {
    text = name->second;
    if (auto ver = v.find("VERSION_ID"); ver != v.end() && !ver->second.empty()) text += " " + ver->second;
  }
  std::string label = reduce_label(text);
  // Also reached when the chosen text held no usable character; NAME is not tried again after a
  // non-empty PRETTY_NAME.
  return label.empty() ? "linux" : label;
}

std::string os_label() {
  std::error_code ec;
  if (std::filesystem::exists("/etc/os-release", ec)) return os_label_from("/etc/os-release");
  return os_label_from("/usr/lib/os-release");
}

void sleep_until(std::chrono::steady_clock::time_point deadline) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
  // A negative count would give a negative tv_nsec, which the call rejects.
  if (ns <= 0) return;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  // clock_nanosleep returns its error instead of setting errno. The deadline is absolute, so
  // restarting after a signal with the same `ts` does not lengthen the sleep.
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

namespace {
// fsync or fdatasync, retried when interrupted.
core::Status synced(int fd, int (*sync)(int)) {
  for (;;) {
    if (sync(fd) == 0) return {};
    if (errno == EINTR) continue;
    // Folders on some file systems cannot be synced; that is no failure.
    if (errno == EINVAL || errno == EROFS) return {};
    return core::err(std::string("synchronisation impossible (") + std::strerror(errno) + ")");
  }
}
}  // namespace

core::Status sync_fd(int fd) { return synced(fd, ::fsync); }

core::Status sync_data(int fd) { return synced(fd, ::fdatasync); }

// A length of 0 means up to the end of the file. This gives no durability by itself, so the result
// is dropped.
void start_writeback(int fd) { (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

void lower_thread_priority() {
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  // A thread's nice value is its own on Linux; one already lower stays.
  errno = 0;
  // -1 is a valid nice value as well as the error return, so errno, cleared just before, tells
  // them apart.
  const int now = ::getpriority(PRIO_PROCESS, tid);
  if (errno == 0 && now < 10) (void)::setpriority(PRIO_PROCESS, tid, 10);
#ifdef SYS_ioprio_set
  // IOPRIO_WHO_PROCESS (1), best-effort class (2) at its lowest level (7).
  constexpr int kWhoProcess = 1, kClassShift = 13, kBestEffort = 2, kLowest = 7;
  (void)::syscall(SYS_ioprio_set, kWhoProcess, static_cast<int>(tid), (kBestEffort << kClassShift) | kLowest);
#endif
}

namespace {
core::Status sync_path(const std::filesystem::path& p, int flags) {
  // fsync works on a read-only descriptor, so no write access is needed. O_CLOEXEC keeps the
  // descriptor out of programs started meanwhile by other threads.
  int fd = ::open(p.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return core::err("synchronisation impossible (" + p.string() + " : " + std::strerror(errno) + ")");
  auto s = sync_fd(fd);
  ::close(fd);
  return s;
}
}  // namespace

core::Status sync_file(const std::filesystem::path& file) { return sync_path(file, O_RDONLY); }

core::Status sync_folder(const std::filesystem::path& folder) {
  // The parent path of a bare file name is empty, and open() fails on an empty path; "." names the
  // same folder.
  return sync_path(folder.empty() ? std::filesystem::path(".") : folder, O_RDONLY | O_DIRECTORY);
}

std::optional<std::uint64_t> free_space(const std::filesystem::path& path) {
  struct statvfs s {};
  if (::statvfs(path.c_str(), &s) != 0) return std::nullopt;
  // f_bavail leaves out blocks reserved for the superuser and is counted in units of f_frsize, not
  // f_bsize.
  return static_cast<std::uint64_t>(s.f_bavail) * static_cast<std::uint64_t>(s.f_frsize);
}

bool random_bytes(void* out, std::size_t size) {
  auto* at = static_cast<unsigned char*>(out);
  while (size > 0) {
    // One call may deliver fewer bytes than asked, so the loop advances by what came. On failure
    // the front of the buffer may already be filled.
    const ssize_t got = ::getrandom(at, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

double thread_cpu_seconds() {
  timespec t{};
  // A failed reading gives 0.0, so a difference between two readings is meaningful only if both
  // succeeded.
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0.0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace platform

#include "platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The path percent-encoded, after `out`: runs of plain characters copied whole.
void append_percent_encoded(std::string& out, std::string_view path) {
  static const char* hex = "0123456789ABCDEF";
  std::size_t run = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) continue;
    out.append(path.substr(run, i - run));
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
    run = i + 1;
  }
  out.append(path.substr(run));
}

// The local time to the second, made again only when the second changes
// (a run of moves asks it for every file).
std::string_view now_text() {
  thread_local std::time_t at = -1;
  thread_local char text[32] = {};
  const std::time_t t = std::time(nullptr);
  if (t != at) {
    std::tm local{};
    ::localtime_r(&t, &local);
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0) text[0] = 0;
    at = t;
  }
  return text;
}

bool write_all(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A copy for a move across volumes; the partial copy goes on failure.
bool copy_across(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::copy_file(from, to, fs::copy_options::none, ec)) {
    fs::remove(to, ec);
    return false;
  }
  return true;
}

// The file renamed to `name` in the folder `dir` unless that name is taken
// there (-1 with EEXIST), in one step where the filesystem can refuse to
// replace, else after a look.
int rename_unless_taken(const fs::path& from, int dir, const std::string& name) {
  if (::renameat2(AT_FDCWD, from.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat there {};
  if (::fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(AT_FDCWD, from.c_str(), dir, name.c_str());
}

}  // namespace

std::optional<fs::path> trash_folder(const Env& env) {
  auto data = known_folder(KnownFolder::LocalAppData, env);
  if (!data) return std::nullopt;
  return *data / "Trash";
}

core::Result<TrashBin> TrashBin::open(const Env& env) {
  auto trash = trash_folder(env);
  if (!trash) return core::err("corbeille introuvable");
  std::error_code ec;
  fs::create_directories(*trash / "files", ec);
  if (!ec) fs::create_directories(*trash / "info", ec);
  if (ec) return core::err("corbeille inutilisable (" + trash->string() + " : " + ec.message() + ")");
  const int files = ::open((*trash / "files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int info = files < 0 ? -1 : ::open((*trash / "info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (info < 0) {
    const int e = errno;
    if (files >= 0) ::close(files);
    return core::err("corbeille inutilisable (" + trash->string() + " : " + std::strerror(e) + ")");
  }
  return TrashBin(*trash / "files", files, info);
}

TrashBin::TrashBin(fs::path files, int files_fd, int info_fd)
    : files_(std::move(files)), files_fd_(files_fd), info_fd_(info_fd) {}

TrashBin::TrashBin(TrashBin&& other) noexcept
    : files_(std::move(other.files_)), files_fd_(std::exchange(other.files_fd_, -1)),
      info_fd_(std::exchange(other.info_fd_, -1)) {}

TrashBin::~TrashBin() {
  if (files_fd_ >= 0) ::close(files_fd_);
  if (info_fd_ >= 0) ::close(info_fd_);
}

namespace {

// What a file goes into the trash with: its kind, its record's text and
// its name.
struct Leaving {
  struct stat st {};
  std::string record, name;
};
core::Result<Leaving> leaving(const fs::path& file) {
  Leaving l;
  if (::lstat(file.c_str(), &l.st) != 0) return core::err(std::strerror(errno));
  if (S_ISDIR(l.st.st_mode)) return core::err("c'est un dossier");
  fs::path made;
  if (!file.is_absolute()) {
    std::error_code ec;
    made = fs::absolute(file, ec);
    if (ec) made = file;
  }
  const std::string_view path = file.is_absolute() ? file.native() : made.native();
  l.record.reserve(path.size() + 64);
  l.record = "[Trash Info]\nPath=";
  append_percent_encoded(l.record, path);
  l.record += "\nDeletionDate=";
  l.record += now_text();
  l.record += '\n';
  l.name = file.filename().string();
  return l;
}

constexpr int kNames = 100000;

}  // namespace

core::Result<TrashBin::Reserved> TrashBin::reserve(const std::string& name, const std::string& record, int from) const {
  for (int n = from; n < kNames; ++n) {
    Reserved r{n == 1 ? name : name + "." + std::to_string(n), {}, n + 1};
    r.info = r.taken + ".trashinfo";
    // The info file, made exclusively, reserves the name in the trash.
    const int fd = ::openat(info_fd_, r.info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return core::err("corbeille inutilisable (" + (files_.parent_path() / "info" / r.info).string() + " : " +
                       std::strerror(errno) + ")");
    }
    const bool written = write_all(fd, record);
    ::close(fd);
    if (written) return r;
    ::unlinkat(info_fd_, r.info.c_str(), 0);
    return core::err("corbeille inutilisable (" + (files_.parent_path() / "info" / r.info).string() + ")");
  }
  return core::err("corbeille pleine");
}

int TrashBin::place(const fs::path& file, const struct stat& st, const Reserved& r) const {
  const fs::path target = files_ / r.taken;
  if (rename_unless_taken(file, files_fd_, r.taken) == 0) return 0;
  int e = errno;
  struct stat there {};
  if (e == EXDEV && ::fstatat(files_fd_, r.taken.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) e = EEXIST;
  if (e == EXDEV && S_ISREG(st.st_mode) && copy_across(file, target)) {
    if (::unlink(file.c_str()) == 0) return 0;
    e = errno;
    std::error_code ec;
    fs::remove(target, ec);
  }
  ::unlinkat(info_fd_, r.info.c_str(), 0);
  return e;
}

core::Result<fs::path> TrashBin::move(const fs::path& file) {
  auto l = leaving(file);
  if (!l) return core::err(l.error());
  for (int n = 1;;) {
    // The record is written before the file moves: a stop between the two
    // leaves a record without its file, never a trashed file without its
    // record.
    auto r = reserve(l->name, l->record, n);
    if (!r) return core::err(r.error());
    const int e = place(file, l->st, *r);
    if (e == 0) return files_ / r->taken;
    // A file of that name there without its record: the next name.
    if (e != EEXIST) return core::err(std::strerror(e));
    n = r->next;
  }
}

std::vector<core::Result<fs::path>> TrashBin::move_all(const std::vector<fs::path>& files) {
  std::vector<core::Result<fs::path>> out;
  out.reserve(files.size());
  if (files.size() < 2) {
    for (const fs::path& f : files) out.push_back(move(f));
    return out;
  }
  // Making a record and renaming a file take the kernel about as long each,
  // in different folders: the records are made on a thread of their own,
  // ahead of the renames, each rename waiting for its file's record.
  struct Ahead {
    std::optional<core::Result<Leaving>> leaving;
    std::optional<core::Result<Reserved>> reserved;
  };
  std::vector<Ahead> ahead(files.size());
  std::atomic<std::size_t> recorded{0};
  const auto record_all = [&] {
    for (std::size_t i = 0; i < files.size(); ++i) {
      ahead[i].leaving.emplace(leaving(files[i]));
      if (*ahead[i].leaving) ahead[i].reserved.emplace(reserve((*ahead[i].leaving)->name, (*ahead[i].leaving)->record, 1));
      recorded.store(i + 1, std::memory_order_release);
      recorded.notify_one();
    }
  };
  std::thread recorder;
  try {
    recorder = std::thread(record_all);
  } catch (const std::system_error&) {
    record_all();  // no thread to be had: all the records first
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t seen = recorded.load(std::memory_order_acquire); seen <= i;
         seen = recorded.load(std::memory_order_acquire))
      recorded.wait(seen, std::memory_order_acquire);
    const Ahead& a = ahead[i];
    if (!*a.leaving) {
      out.push_back(core::err(a.leaving->error()));
    } else if (!*a.reserved) {
      out.push_back(core::err(a.reserved->error()));
    } else if (const int e = place(files[i], (*a.leaving)->st, **a.reserved); e == 0) {
      out.push_back(files_ / (*a.reserved)->taken);
    } else if (e == EEXIST) {
      // Its name taken meanwhile: the names after it, one by one.
      out.push_back(move(files[i]));
    } else {
      out.push_back(core::err(std::strerror(e)));
    }
  }
  if (recorder.joinable()) recorder.join();
  return out;
}

core::Result<fs::path> move_to_trash(const fs::path& file) { return move_to_trash(file, process_env()); }

core::Result<fs::path> move_to_trash(const fs::path& file, const Env& env) {
  auto bin = TrashBin::open(env);
  if (!bin) return core::err(bin.error());
  return bin->move(file);
}

}  // namespace platform

#include "platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>
#include <utility>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string percent_encoded(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size() + 16);
  for (unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string now_text() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&t, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
  return buf;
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

core::Result<fs::path> TrashBin::move(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return core::err(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return core::err("c'est un dossier");
  std::error_code ec;
  const fs::path absolute = fs::absolute(file, ec);
  const std::string info = "[Trash Info]\nPath=" + percent_encoded((ec ? file : absolute).string()) +
                           "\nDeletionDate=" + now_text() + "\n";
  const std::string name = file.filename().string();
  const auto info_path = [&](const std::string& info_name) { return (files_.parent_path() / "info" / info_name).string(); };
  std::string taken, info_name;
  for (int n = 1; n < 100000; ++n) {
    taken = n == 1 ? name : name + "." + std::to_string(n);
    info_name = taken + ".trashinfo";
    // The info file, made exclusively, reserves the name in the trash. It is
    // written before the file moves: a stop between the two leaves a record
    // without its file, never a trashed file without its record.
    const int fd = ::openat(info_fd_, info_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return core::err("corbeille inutilisable (" + info_path(info_name) + " : " + std::strerror(errno) + ")");
    }
    const bool written = write_all(fd, info);
    ::close(fd);
    if (!written) {
      ::unlinkat(info_fd_, info_name.c_str(), 0);
      return core::err("corbeille inutilisable (" + info_path(info_name) + ")");
    }
    const fs::path target = files_ / taken;
    if (rename_unless_taken(file, files_fd_, taken) == 0) return target;
    int e = errno;
    struct stat there {};
    if (e == EXDEV && ::fstatat(files_fd_, taken.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) e = EEXIST;
    if (e == EXDEV && S_ISREG(st.st_mode) && copy_across(file, target)) {
      if (::unlink(file.c_str()) == 0) return target;
      const int u = errno;
      fs::remove(target, ec);
      ::unlinkat(info_fd_, info_name.c_str(), 0);
      return core::err(std::strerror(u));
    }
    ::unlinkat(info_fd_, info_name.c_str(), 0);
    // A file of that name there without its record: the next name.
    if (e != EEXIST) return core::err(std::strerror(e));
  }
  return core::err("corbeille pleine");
}

core::Result<fs::path> move_to_trash(const fs::path& file) { return move_to_trash(file, process_env()); }

core::Result<fs::path> move_to_trash(const fs::path& file, const Env& env) {
  auto bin = TrashBin::open(env);
  if (!bin) return core::err(bin.error());
  return bin->move(file);
}

}  // namespace platform

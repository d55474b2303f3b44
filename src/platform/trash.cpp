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

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string percent_encoded(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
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

}  // namespace

std::optional<fs::path> trash_folder(const Env& env) {
  auto data = known_folder(KnownFolder::LocalAppData, env);
  if (!data) return std::nullopt;
  return *data / "Trash";
}

core::Result<fs::path> move_to_trash(const fs::path& file) { return move_to_trash(file, process_env()); }

core::Result<fs::path> move_to_trash(const fs::path& file, const Env& env) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return core::err(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return core::err("c'est un dossier");
  auto trash = trash_folder(env);
  if (!trash) return core::err("corbeille introuvable");
  std::error_code ec;
  fs::create_directories(*trash / "files", ec);
  if (!ec) fs::create_directories(*trash / "info", ec);
  if (ec) return core::err("corbeille inutilisable (" + trash->string() + " : " + ec.message() + ")");
  const fs::path absolute = fs::absolute(file, ec);
  const std::string info = "[Trash Info]\nPath=" + percent_encoded((ec ? file : absolute).string()) +
                           "\nDeletionDate=" + now_text() + "\n";
  const std::string name = file.filename().string();
  for (int n = 1; n < 100000; ++n) {
    const std::string taken = n == 1 ? name : name + "." + std::to_string(n);
    // The info file, made exclusively, reserves the name in the trash.
    const fs::path info_path = *trash / "info" / (taken + ".trashinfo");
    const int fd = ::open(info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return core::err("corbeille inutilisable (" + info_path.string() + " : " + std::strerror(errno) + ")");
    }
    const bool written = write_all(fd, info);
    ::close(fd);
    const fs::path target = *trash / "files" / taken;
    struct stat there {};
    if (written && ::lstat(target.c_str(), &there) != 0) {
      if (::rename(file.c_str(), target.c_str()) == 0) return target;
      const int e = errno;
      if (e == EXDEV && S_ISREG(st.st_mode) && copy_across(file, target)) {
        if (::unlink(file.c_str()) == 0) return target;
        const int u = errno;
        fs::remove(target, ec);
        ::unlink(info_path.c_str());
        return core::err(std::strerror(u));
      }
      ::unlink(info_path.c_str());
      return core::err(std::strerror(e));
    }
    ::unlink(info_path.c_str());
    if (!written) return core::err("corbeille inutilisable (" + info_path.string() + ")");
  }
  return core::err("corbeille pleine");
}

}  // namespace platform

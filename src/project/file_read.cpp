/*
 * Reads whole files within a size bound, moves damaged ones to a free name, and replaces files by
 * writing a temporary one and renaming it. The three public functions share no state: each works
 * on the paths it is given and turns errno into text through errno_text. Each completed move ends
 * with sync_folder, since a new name is durable only once its folder is synced too.
 */
#include "project/file_read.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/time_stamp.h"

namespace project {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int e) { return std::strerror(e); }

// Closes the descriptor on every return path of read_bounded; -1 means nothing was opened. Do not
// copy one: both copies would close the same descriptor.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Failures are ignored because the file has already been moved by then. An empty path, which
// parent_path gives for a bare file name, stands for the current directory.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FileBytes read_bounded(const fs::path& file, std::uintmax_t limit) {
  FileBytes out;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return out;  // Missing
  if (!S_ISREG(st.st_mode)) {
    out.kind = FileBytes::Kind::Failed;
    out.error = S_ISDIR(st.st_mode) ? "un dossier porte ce nom" : "ce n'est pas un fichier ordinaire";
    return out;
  }
  out.size = static_cast<std::uintmax_t>(st.st_size);
  if (out.size > limit) {
    out.kind = FileBytes::Kind::TooLarge;
    out.error = "fichier trop gros (" + std::to_string(out.size) + " octets, au plus " +
                std::to_string(limit) + ")";
    return out;
  }
  Fd f;
  f.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd < 0) {
    out.kind = FileBytes::Kind::Failed;
    out.error = errno_text(errno);
    return out;
  }
  std::string bytes;
  // The size from stat is only a first guess for the buffer: `got` counts the bytes really read,
  // and the loop runs until read returns 0.
  bytes.resize(static_cast<std::size_t>(out.size));
  std::size_t got = 0;
  while (true) {
    if (got == bytes.size()) {
      // The file may have grown since fstat: read on, within the bound.
      if (bytes.size() >= limit) {
        // With the buffer full at the bound, one extra byte tells a file of exactly `limit` bytes
        // from a longer one.
        char probe;
        const ssize_t n = ::read(f.fd, &probe, 1);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        out.kind = n < 0 ? FileBytes::Kind::Failed : FileBytes::Kind::TooLarge;
        out.error = n < 0 ? errno_text(errno) : "fichier trop gros";
        return out;
      }
      // With a limit of 1000000, a 10-byte file fills its buffer, which grows to 10 * 2 + 4096 =
      // 4116; the next read returns 0 and the string is cut back to 10. The constant lets an empty
      // buffer grow.
      bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(limit), bytes.size() * 2 + 4096));
    }
    const ssize_t n = ::read(f.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.kind = FileBytes::Kind::Failed;
      out.error = errno_text(errno);
      return out;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  out.kind = FileBytes::Kind::Read;
  out.bytes = std::move(bytes);
  out.size = got;
  return out;
}

SetAside set_aside(const fs::path& file) {
  SetAside out;
  out.path = file;
  const std::string base = file.string() + ".illisible " + core::local_time_stamp();
  for (int n = 1; n < 1000; ++n) {
    const std::string cand = n == 1 ? base : base + " (" + std::to_string(n) + ")";
    // link() refuses an existing name, so an earlier set-aside file is safe.
    if (::link(file.c_str(), cand.c_str()) == 0) {
      // The file now has two names, and dropping the old one completes the move. If that fails,
      // the new name is removed again; errno is saved first because the second unlink may
      // overwrite it.
      if (::unlink(file.c_str()) != 0) {
        const int e = errno;
        ::unlink(cand.c_str());
        out.error = errno_text(e);
        return out;
      }
      sync_folder(file.parent_path());
      out.moved = true;
      out.path = cand;
      return out;
    }
    const int e = errno;
    if (e == EEXIST) continue;
    // A file system without hard links: rename after checking the name.
    if (e == EPERM || e == EXDEV || e == ENOTSUP || e == EMLINK) {
      struct stat st {};
      // rename would silently replace an existing file, hence this check; lstat also sees a
      // dangling link as a taken name.
      if (::lstat(cand.c_str(), &st) == 0) continue;
      if (::rename(file.c_str(), cand.c_str()) == 0) {
        sync_folder(file.parent_path());
        out.moved = true;
        out.path = cand;
        return out;
      }
      out.error = errno_text(errno);
      return out;
    }
    out.error = errno_text(e);
    return out;
  }
  out.error = "aucun nom libre";
  return out;
}

// Returns an empty string on success, else the error text. The target is untouched until the
// rename, so an earlier failure has at most the temporary file to remove.
std::string write_replacing(const fs::path& target, const std::string& bytes) {
  const fs::path folder = target.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return ec.message();
  }
  // Beside the target, so that rename stays within one file system and replaces it atomically.
  // mkostemp overwrites the X's in place.
  std::string tmpl = target.string() + ".tmp.XXXXXX";
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return errno_text(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      ::unlink(tmpl.c_str());
      return errno_text(e);
    }
    // write may accept fewer bytes than asked; the loop sends the rest.
    done += static_cast<std::size_t>(n);
  }
  // Synced before the rename: otherwise a crash could leave the target's name on a file whose data
  // had not reached the disk. mkostemp creates files with mode 0600, so the mode is widened here.
  if (::fsync(fd) != 0 || ::fchmod(fd, 0644) != 0) {
    const int e = errno;
    ::close(fd);
    ::unlink(tmpl.c_str());
    return errno_text(e);
  }
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(tmpl.c_str());
    return errno_text(e);
  }
  if (::rename(tmpl.c_str(), target.c_str()) != 0) {
    const int e = errno;
    ::unlink(tmpl.c_str());
    return errno_text(e);
  }
  sync_folder(folder);
  return {};
}

}  // namespace project

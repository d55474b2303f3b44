#include "dossier/fichier.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <system_error>

#include "dossier/chemin.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace dossier {
namespace {

std::string errno_text(int e) { return std::strerror(e); }

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

std::atomic<unsigned long long> temp_counter{0};

// A name no other writer (thread or process) uses at the same time: it ends
// in ".tmp" like every temporary file the program leaves out of shared zips.
fs::path unique_temp(const fs::path& folder, const std::string& base) {
  std::string name = base + "." + std::to_string(::getpid()) + "-" + std::to_string(temp_counter++) + ".tmp";
  return folder.empty() ? fs::path(name) : folder / name;
}

// Writes everything; an interrupted write is retried, a write that takes
// nothing is an error.
bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Creates `dest` exclusively and copies `src` into it, synced. Removes the
// partial copy on failure.
core::Status copy_to_new(const fs::path& src, const fs::path& dest) {
  Fd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) return core::err("copie impossible (" + slashes(src) + " : " + errno_text(errno) + ")");
  struct stat st {};
  ::fstat(in.fd, &st);
  Fd out(::open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (out.fd < 0) return core::err("copie impossible (" + slashes(dest) + " : " + errno_text(errno) + ")");
  // The kernel copies (or shares the blocks, where the file system can)
  // without the bytes passing through here; a pair of files it cannot copy
  // between from the first byte goes through the buffer below.
  off_t copied = 0;
  for (;;) {
    ssize_t n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, std::size_t{1} << 30, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      copied += n;
      continue;
    }
    if (n == 0) break;
    const int e = errno;
    if (copied == 0 && (e == EXDEV || e == ENOSYS || e == EINVAL || e == EOPNOTSUPP || e == EPERM)) break;
    ::unlink(dest.c_str());
    return core::err("copie impossible (" + slashes(src) + " : " + errno_text(e) + ")");
  }
  // Nothing copied yet also covers files whose size the kernel does not know
  // (it then copies nothing): they are read to their end.
  std::vector<char> buf(copied == 0 ? 1 << 20 : 0);
  while (copied == 0) {
    ssize_t n = ::read(in.fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n > 0 && !write_all(out.fd, buf.data(), static_cast<std::size_t>(n)))) {
      int e = errno;
      ::unlink(dest.c_str());
      return core::err("copie impossible (" + slashes(src) + " : " + errno_text(e) + ")");
    }
    if (n == 0) break;
  }
  ::fchmod(out.fd, st.st_mode & 0777);
  auto synced = platform::sync_fd(out.fd);
  if (!synced || ::close(out.release()) != 0) {
    ::unlink(dest.c_str());
    return core::err("copie impossible (" + slashes(dest) + ")");
  }
  return {};
}

enum class Publish { Done, Taken, Failed };

// Gives the complete file `temp` the name `dest` unless that name exists:
// a hard link (atomic, refuses an existing name), else a rename that refuses
// to replace, else an exclusive copy for file systems that have neither.
Publish publish_no_replace(const fs::path& temp, const fs::path& dest, int& error) {
  if (::link(temp.c_str(), dest.c_str()) == 0) {
    ::unlink(temp.c_str());
    return Publish::Done;
  }
  if (errno == EEXIST) return Publish::Taken;
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE) == 0) return Publish::Done;
  if (errno == EEXIST) return Publish::Taken;
#endif
  auto copied = copy_to_new(temp, dest);
  if (copied) {
    ::unlink(temp.c_str());
    return Publish::Done;
  }
  struct stat st {};
  if (::lstat(dest.c_str(), &st) == 0) return Publish::Taken;
  error = errno;
  return Publish::Failed;
}

bool same_bytes(const fs::path& a, const fs::path& b) {
  Fd x(::open(a.c_str(), O_RDONLY | O_CLOEXEC)), y(::open(b.c_str(), O_RDONLY | O_CLOEXEC));
  if (x.fd < 0 || y.fd < 0) return false;
  std::vector<char> p(1 << 16), q(1 << 16);
  for (;;) {
    ssize_t n = ::read(x.fd, p.data(), p.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    std::size_t got = 0;
    while (got < static_cast<std::size_t>(n)) {
      ssize_t m = ::read(y.fd, q.data() + got, static_cast<std::size_t>(n) - got);
      if (m < 0 && errno == EINTR) continue;
      if (m <= 0) return false;
      got += static_cast<std::size_t>(m);
    }
    if (std::memcmp(p.data(), q.data(), got) != 0) return false;
    if (n == 0) {
      char c;
      return ::read(y.fd, &c, 1) == 0;
    }
  }
}

// An existing candidate that can stand for the source: the source itself,
// or a plain file with the same bytes.
bool reusable(const fs::path& candidate, const struct stat& src) {
  struct stat st {};
  if (::lstat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_dev == src.st_dev && st.st_ino == src.st_ino) return true;
  return st.st_size == src.st_size;
}

}  // namespace

fs::path backup_path(const fs::path& target) {
  fs::path bak = target;
  bak += ".bak";
  return bak;
}

PathLock lock_for(const fs::path& target) {
  static std::mutex table_lock;
  static std::map<std::string, std::unique_ptr<std::recursive_mutex>> table;
  std::string key = dossier::absolute(target).lexically_normal().string();
  std::recursive_mutex* m;
  {
    std::lock_guard g(table_lock);
    auto& slot = table[key];
    if (!slot) slot = std::make_unique<std::recursive_mutex>();
    m = slot.get();
  }
  return PathLock(*m);
}

core::Status write_atomic(const fs::path& target, std::string_view bytes, Backup backup) {
  auto lock = lock_for(target);
  const fs::path folder = target.parent_path();
  const std::string shown = slashes(target);
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return core::err("écriture impossible (" + slashes(folder) + " : " + ec.message() + ")");
  }
  if (target.filename().empty()) return core::err("écriture impossible (" + shown + " : pas de nom de fichier)");

  const fs::path temp = unique_temp(folder, target.filename().string());
  Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (out.fd < 0) return core::err("écriture impossible (" + slashes(temp) + " : " + errno_text(errno) + ")");
  auto fail = [&](const std::string& what, int e) {
    if (out.fd >= 0) ::close(out.release());
    ::unlink(temp.c_str());
    return core::err("écriture impossible (" + shown + " : " + what + " : " + errno_text(e) + ")");
  };
  // The new file keeps the permissions of the one it replaces.
  struct stat old {};
  bool had_target = ::stat(target.c_str(), &old) == 0;
  if (had_target) ::fchmod(out.fd, old.st_mode & 0777);
  if (!write_all(out.fd, bytes.data(), bytes.size())) return fail("écriture", errno);
  if (::fsync(out.fd) != 0) return fail("synchronisation", errno);
  if (::close(out.release()) != 0) return fail("fermeture", errno);

  if (had_target && backup == Backup::Keep) {
    // The backup is refreshed atomically too: a hard link of the current
    // file (a copy when links are not available) renamed over the old one.
    // Its failure does not stop the write.
    const fs::path bak = backup_path(target);
    const fs::path bak_temp = unique_temp(folder, bak.filename().string());
    bool ready = ::link(target.c_str(), bak_temp.c_str()) == 0 || copy_to_new(target, bak_temp).ok();
    if (ready) {
      ::rename(bak_temp.c_str(), bak.c_str());
      // Also when the rename had nothing to do (the backup already was this
      // very file, after an earlier failed rename of the target).
      ::unlink(bak_temp.c_str());
    }
  }

  if (::rename(temp.c_str(), target.c_str()) != 0) return fail("renommage", errno);
  (void)platform::sync_folder(folder.empty() ? fs::path(".") : folder);
  return {};
}

core::Result<fs::path> copy_unique(const fs::path& folder, const fs::path& source) {
  struct stat src {};
  if (::lstat(source.c_str(), &src) != 0 || S_ISDIR(src.st_mode) || S_ISLNK(src.st_mode)) {
    return core::err(slashes(source));
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return core::err("copie impossible (" + slashes(folder) + " : " + ec.message() + ")");

  fs::path name = source.filename();
  std::string stem = "fichier", ext;
  if (!name.empty() && name != "." && name != "..") {
    stem = name.stem().string();
    ext = name.extension().string();
  }
  auto candidate = [&](unsigned long long n) {
    std::string file = n == 1 ? stem + ext : stem + " (" + std::to_string(n) + ")" + ext;
    return folder / file;
  };
  auto reuse = [&](const fs::path& c) { return reusable(c, src) && same_bytes(c, source); };

  // Names already taken come first: an identical copy among them is reused.
  unsigned long long n = 1;
  for (;; ++n) {
    fs::path c = candidate(n);
    struct stat st {};
    if (::lstat(c.c_str(), &st) != 0) break;
    if (reusable(c, src) && (st.st_ino == src.st_ino && st.st_dev == src.st_dev)) return c;
    if (reuse(c)) return c;
  }

  // The copy is made whole under a temporary name, then published under the
  // first free name; a name that appears meanwhile is checked like the rest.
  fs::path temp = unique_temp(folder, "." + stem);
  if (auto s = copy_to_new(source, temp); !s) return core::err(s.error());
  for (;; ++n) {
    fs::path c = candidate(n);
    int error = 0;
    switch (publish_no_replace(temp, c, error)) {
      case Publish::Done: return c;
      case Publish::Taken:
        if (reuse(c)) {
          ::unlink(temp.c_str());
          return c;
        }
        break;
      case Publish::Failed:
        ::unlink(temp.c_str());
        return core::err("copie impossible (" + slashes(c) + " : " + errno_text(error) + ")");
    }
  }
}

core::Result<fs::path> into_medias(const fs::path& project_folder, const fs::path& file) {
  if (relative_to(project_folder, slashes(dossier::absolute(file)))) return file;
  return copy_unique(project_folder / "medias", file);
}

std::string plain_sidecar(const std::string& model_path) {
  return slashes(fs::path(model_path).replace_extension("react.json"));
}

namespace {

bool regular(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The model and its present external files copied into a folder made for
// them; the folder goes again when one copy fails.
core::Status fill_model_folder(const fs::path& folder, const fs::path& model, const std::vector<std::string>& files) {
  auto fail = [&](core::Status s) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    return s;
  };
  if (auto s = copy_to_new(model, folder / model.filename()); !s) return fail(s);
  for (const std::string& rel : files) {
    const fs::path from = model.parent_path() / rel, to = folder / rel;
    if (!regular(from) || fs::path(rel) == model.filename()) continue;
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    if (ec) return fail(core::err("copie impossible (" + slashes(to.parent_path()) + " : " + ec.message() + ")"));
    if (auto s = copy_to_new(from, to); !s) return fail(s);
  }
  return {};
}

// A folder of an earlier import that holds the same model and the same
// external files (those present at the source).
bool same_model_folder(const fs::path& folder, const fs::path& model, const std::vector<std::string>& files) {
  if (!regular(folder / model.filename()) || !same_bytes(folder / model.filename(), model)) return false;
  for (const std::string& rel : files) {
    const fs::path from = model.parent_path() / rel, to = folder / rel;
    if (regular(from) && !(regular(to) && same_bytes(to, from))) return false;
  }
  return true;
}

core::Result<fs::path> model_folder_copy(const fs::path& project_folder, const fs::path& model,
                                         const std::vector<std::string>& files) {
  struct stat src {};
  if (::lstat(model.c_str(), &src) != 0 || !S_ISREG(src.st_mode)) return core::err(slashes(model));
  const fs::path medias = project_folder / "medias";
  std::error_code ec;
  fs::create_directories(medias, ec);
  if (ec) return core::err("copie impossible (" + slashes(medias) + " : " + ec.message() + ")");
  std::string stem = model.stem().string();
  if (stem.empty() || stem == "." || stem == "..") stem = "modele";
  for (unsigned long long n = 1;; ++n) {
    const fs::path folder = medias / (n == 1 ? stem : stem + " (" + std::to_string(n) + ")");
    // Made here, so no one else's files are in it: created exclusively.
    if (::mkdir(folder.c_str(), 0777) == 0) {
      if (auto s = fill_model_folder(folder, model, files); !s) return core::err(s.error());
      return folder / model.filename();
    }
    if (errno != EEXIST) return core::err("copie impossible (" + slashes(folder) + " : " + errno_text(errno) + ")");
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && same_model_folder(folder, model, files))
      return folder / model.filename();
  }
}

}  // namespace

core::Result<fs::path> import_model(const fs::path& project_folder, const fs::path& model, const SidecarOf& sidecar,
                                    const ExternalsOf& externals) {
  const bool inside = relative_to(project_folder, slashes(dossier::absolute(model))).has_value();
  std::vector<std::string> files;
  if (externals && !inside) files = externals(model);
  auto d = files.empty() ? into_medias(project_folder, model) : model_folder_copy(project_folder, model, files);
  if (!d) return d;
  std::string from = sidecar(slashes(model)), to = sidecar(slashes(*d));
  if (from == to) return d;
  struct stat st {};
  if (::stat(from.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::lstat(to.c_str(), &st) != 0) {
    // Copied whole under a temporary name and published only when the name
    // is still free: an existing side-car is never overwritten.
    fs::path to_path(to);
    fs::path temp = unique_temp(to_path.parent_path(), "." + to_path.filename().string());
    if (copy_to_new(from, temp)) {
      int error = 0;
      if (publish_no_replace(temp, to_path, error) != Publish::Done) ::unlink(temp.c_str());
    }
  }
  return d;
}

std::vector<std::string> missing_files(const std::vector<std::string>& referenced_paths) {
  std::vector<std::string> out;
  for (const auto& p : referenced_paths) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) out.push_back(p);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace dossier

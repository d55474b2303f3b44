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

// Now: the copy is on the disk when this returns. Later: its write to the
// disk is started only, for a caller that syncs it before naming it.
enum class Synced { Now, Later };

// Creates `dest` exclusively and copies `src` into it. Removes the partial
// copy on failure.
core::Status copy_to_new(const fs::path& src, const fs::path& dest, Synced synced = Synced::Now) {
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
  core::Status on_disk;
  if (synced == Synced::Now) on_disk = platform::sync_fd(out.fd);
  else platform::start_writeback(out.fd);
  if (!on_disk || ::close(out.release()) != 0) {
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

namespace {

bool regular(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A folder of an earlier import that holds the same model and the same
// external files (those present beside `model`).
bool same_model_folder(const fs::path& folder, const fs::path& model, const std::vector<std::string>& files) {
  if (!regular(folder / model.filename()) || !same_bytes(folder / model.filename(), model)) return false;
  for (const std::string& rel : files) {
    const fs::path from = model.parent_path() / rel, to = folder / rel;
    if (regular(from) && !(regular(to) && same_bytes(to, from))) return false;
  }
  return true;
}

// "stem.ext", else "stem (n).ext".
fs::path numbered(const fs::path& folder, const std::string& stem, const std::string& ext, unsigned long long n) {
  return folder / (n == 1 ? stem + ext : stem + " (" + std::to_string(n) + ")" + ext);
}

void remove_temporary(const fs::path& p, bool folder) {
  std::error_code ec;
  if (folder) fs::remove_all(p, ec);
  else ::unlink(p.c_str());
}

}  // namespace

struct Copies::Entry {
  enum class Kind { Ready, File, Folder, Sidecar };
  Kind kind = Kind::Ready;
  fs::path path;    // the copy's name: at once when Ready, else once published
  fs::path temp;    // the temporary file (File, Sidecar) or folder (Folder)
  fs::path folder;  // where the name goes (File: its folder; Folder: "medias")
  std::string stem, ext;
  unsigned long long first = 1;  // the first number not seen taken
  fs::path model_name;              // Folder: the model inside it
  std::vector<std::string> files;   // Folder: its external files, relative
  Ticket parent = 0;                // Sidecar: the model's ticket
  std::string sidecar_to;           // Sidecar: its name, when the model's is known
  SidecarOf sidecar;
  bool pending() const { return kind != Kind::Ready && path.empty() && !temp.empty(); }
};

core::Status Copies::to_disk(int fd, const fs::path&) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return platform::sync_fd(fd);
  return platform::sync_data(fd);
}

Copies::Copies(Sync sync) : sync_(sync ? std::move(sync) : Sync(to_disk)) {}

Copies::~Copies() {
  for (const Entry& e : entries_)
    if (e.pending()) remove_temporary(e.temp, e.kind == Entry::Kind::Folder);
}

const fs::path& Copies::path(Ticket ticket) const {
  static const fs::path none;
  return ticket < entries_.size() ? entries_[ticket].path : none;
}

core::Result<Copies::Ticket> Copies::copy_unique(const fs::path& folder, const fs::path& source) {
  struct stat src {};
  if (::lstat(source.c_str(), &src) != 0 || S_ISDIR(src.st_mode) || S_ISLNK(src.st_mode)) {
    return core::err(slashes(source));
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return core::err("copie impossible (" + slashes(folder) + " : " + ec.message() + ")");

  Entry e;
  e.folder = folder;
  e.stem = "fichier";
  fs::path name = source.filename();
  if (!name.empty() && name != "." && name != "..") {
    e.stem = name.stem().string();
    e.ext = name.extension().string();
  }
  // Names already taken come first: the source itself, or an identical
  // copy among them, is used as it is.
  for (;; ++e.first) {
    fs::path c = numbered(folder, e.stem, e.ext, e.first);
    struct stat st {};
    if (::lstat(c.c_str(), &st) != 0) break;
    const bool itself = reusable(c, src) && st.st_ino == src.st_ino && st.st_dev == src.st_dev;
    if (itself || (reusable(c, src) && same_bytes(c, source))) {
      e.path = std::move(c);
      entries_.push_back(std::move(e));
      return entries_.size() - 1;
    }
  }
  // The copy is made whole under a temporary name; `publish` names it.
  e.kind = Entry::Kind::File;
  e.temp = unique_temp(folder, "." + e.stem);
  if (auto s = copy_to_new(source, e.temp, Synced::Later); !s) return core::err(s.error());
  entries_.push_back(std::move(e));
  return entries_.size() - 1;
}

core::Result<Copies::Ticket> Copies::into_medias(const fs::path& project_folder, const fs::path& file) {
  if (relative_to(project_folder, slashes(dossier::absolute(file)))) {
    Entry e;
    e.path = file;
    entries_.push_back(std::move(e));
    return entries_.size() - 1;
  }
  return copy_unique(project_folder / "medias", file);
}

core::Result<Copies::Ticket> Copies::import_model(const fs::path& project_folder, const fs::path& model,
                                                  const SidecarOf& sidecar, const ExternalsOf& externals) {
  const bool inside = relative_to(project_folder, slashes(dossier::absolute(model))).has_value();
  std::vector<std::string> files;
  if (externals && !inside) files = externals(model);
  core::Result<Ticket> ticket = [&]() -> core::Result<Ticket> {
    if (files.empty()) return into_medias(project_folder, model);
    // With external files: a folder of its own, made whole under a
    // temporary name and named by `publish`.
    struct stat src {};
    if (::lstat(model.c_str(), &src) != 0 || !S_ISREG(src.st_mode)) return core::err(slashes(model));
    Entry e;
    e.folder = project_folder / "medias";
    std::error_code ec;
    fs::create_directories(e.folder, ec);
    if (ec) return core::err("copie impossible (" + slashes(e.folder) + " : " + ec.message() + ")");
    e.stem = model.stem().string();
    if (e.stem.empty() || e.stem == "." || e.stem == "..") e.stem = "modele";
    e.model_name = model.filename();
    for (;; ++e.first) {
      const fs::path c = numbered(e.folder, e.stem, "", e.first);
      struct stat st {};
      if (::lstat(c.c_str(), &st) != 0) break;
      if (S_ISDIR(st.st_mode) && same_model_folder(c, model, files)) {
        e.path = c / e.model_name;
        entries_.push_back(std::move(e));
        return entries_.size() - 1;
      }
    }
    e.kind = Entry::Kind::Folder;
    e.temp = unique_temp(e.folder, "." + e.stem);
    if (::mkdir(e.temp.c_str(), 0777) != 0)
      return core::err("copie impossible (" + slashes(e.temp) + " : " + errno_text(errno) + ")");
    auto fill = [&]() -> core::Status {
      if (auto s = copy_to_new(model, e.temp / e.model_name, Synced::Later); !s) return s;
      for (const std::string& rel : files) {
        const fs::path from = model.parent_path() / rel, to = e.temp / rel;
        if (!regular(from) || fs::path(rel) == e.model_name) continue;
        fs::create_directories(to.parent_path(), ec);
        if (ec) return core::err("copie impossible (" + slashes(to.parent_path()) + " : " + ec.message() + ")");
        if (auto s = copy_to_new(from, to, Synced::Later); !s) return s;
      }
      return {};
    };
    // One copy that fails takes the whole folder away.
    if (auto s = fill(); !s) {
      remove_temporary(e.temp, true);
      return core::err(s.error());
    }
    e.files = std::move(files);
    entries_.push_back(std::move(e));
    return entries_.size() - 1;
  }();
  if (!ticket) return ticket;

  // The side-car goes beside the model's copy unless one is there already;
  // it is never overwritten.
  const std::string from = sidecar(slashes(model));
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ticket;
  Entry side;
  side.kind = Entry::Kind::Sidecar;
  side.parent = *ticket;
  side.sidecar = sidecar;
  const Entry& parent = entries_[*ticket];
  fs::path folder;
  if (parent.kind == Entry::Kind::Ready) {
    side.sidecar_to = sidecar(slashes(parent.path));
    if (side.sidecar_to == from || ::lstat(side.sidecar_to.c_str(), &st) == 0) return ticket;
    folder = fs::path(side.sidecar_to).parent_path();
  } else {
    folder = parent.folder;
  }
  side.temp = unique_temp(folder, "." + fs::path(from).filename().string());
  // A side-car that cannot be copied leaves the model without one, as before.
  if (!copy_to_new(from, side.temp, Synced::Later)) return ticket;
  entries_.push_back(std::move(side));
  return ticket;
}

core::Status Copies::publish() {
  if (published_) return {};
  published_ = true;
  auto fail = [&](Ticket t, const std::string& text) {
    failed_ = entries_[t].kind == Entry::Kind::Sidecar ? entries_[t].parent : t;
    for (const Entry& e : entries_)
      if (e.pending()) remove_temporary(e.temp, e.kind == Entry::Kind::Folder);
    for (Entry& e : entries_)
      if (e.kind != Entry::Kind::Ready && e.path.empty()) e.temp.clear();
    return core::err(text);
  };
  auto sync_one = [&](const fs::path& p, bool folder) -> core::Status {
    Fd fd(::open(p.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC));
    if (fd.fd < 0) return core::err("copie impossible (" + slashes(p) + " : " + errno_text(errno) + ")");
    if (auto s = sync_(fd.fd, p); !s) return core::err("copie impossible (" + slashes(p) + " : " + s.error() + ")");
    return {};
  };

  // Every byte on the disk first; the write-outs started with the copies
  // have been running meanwhile.
  for (Ticket t = 0; t < entries_.size(); ++t) {
    const Entry& e = entries_[t];
    if (!e.pending()) continue;
    if (e.kind != Entry::Kind::Folder) {
      if (auto s = sync_one(e.temp, false); !s) return fail(t, s.error());
      continue;
    }
    // A folder: its files, then its folders' entries, deepest first.
    std::vector<fs::path> folders{e.temp};
    std::error_code ec;
    for (fs::recursive_directory_iterator it(e.temp, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_directory(ec)) folders.push_back(it->path());
      else if (auto s = sync_one(it->path(), false); !s) return fail(t, s.error());
    }
    if (ec) return fail(t, "copie impossible (" + slashes(e.temp) + " : " + ec.message() + ")");
    for (auto f = folders.rbegin(); f != folders.rend(); ++f)
      if (auto s = sync_one(*f, true); !s) return fail(t, s.error());
  }

  // Then the names, in order; side-cars once their model has its own.
  std::vector<fs::path> named_in;
  for (Ticket t = 0; t < entries_.size(); ++t) {
    Entry& e = entries_[t];
    if (!e.pending()) continue;
    if (e.kind == Entry::Kind::File) {
      for (unsigned long long n = e.first;; ++n) {
        const fs::path c = numbered(e.folder, e.stem, e.ext, n);
        int error = 0;
        const Publish done = publish_no_replace(e.temp, c, error);
        if (done == Publish::Failed) return fail(t, "copie impossible (" + slashes(c) + " : " + errno_text(error) + ")");
        struct stat tmp {};
        // A name taken meanwhile by the same bytes is used as it is.
        if (done == Publish::Taken && !(::lstat(e.temp.c_str(), &tmp) == 0 && reusable(c, tmp) && same_bytes(c, e.temp)))
          continue;
        if (done == Publish::Taken) ::unlink(e.temp.c_str());
        e.path = c;
        break;
      }
      named_in.push_back(e.folder);
    } else if (e.kind == Entry::Kind::Folder) {
      for (unsigned long long n = e.first;; ++n) {
        const fs::path c = numbered(e.folder, e.stem, "", n);
        if (::renameat2(AT_FDCWD, e.temp.c_str(), AT_FDCWD, c.c_str(), RENAME_NOREPLACE) == 0) {
          e.path = c / e.model_name;
          break;
        }
        int error = errno;
        if (error == EINVAL || error == ENOSYS) {
          // No refusing rename here: the name is taken by an empty folder
          // made for it, which a folder's rename may replace.
          if (::mkdir(c.c_str(), 0777) == 0) {
            if (::rename(e.temp.c_str(), c.c_str()) == 0) {
              e.path = c / e.model_name;
              break;
            }
            error = errno;
            ::rmdir(c.c_str());
            return fail(t, "copie impossible (" + slashes(c) + " : " + errno_text(error) + ")");
          }
          error = errno;
        }
        if (error != EEXIST && error != ENOTEMPTY)
          return fail(t, "copie impossible (" + slashes(c) + " : " + errno_text(error) + ")");
        struct stat st {};
        if (::lstat(c.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && same_model_folder(c, e.temp / e.model_name, e.files)) {
          remove_temporary(e.temp, true);
          e.path = c / e.model_name;
          break;
        }
      }
      named_in.push_back(e.folder);
    }
  }
  for (Entry& e : entries_) {
    if (e.kind != Entry::Kind::Sidecar || !e.pending()) continue;
    const Entry& model = entries_[e.parent];
    if (e.sidecar_to.empty() && !model.path.empty()) e.sidecar_to = e.sidecar(slashes(model.path));
    struct stat st {};
    int error = 0;
    if (!e.sidecar_to.empty() && ::lstat(e.sidecar_to.c_str(), &st) != 0 &&
        publish_no_replace(e.temp, e.sidecar_to, error) == Publish::Done) {
      e.path = e.sidecar_to;
      named_in.push_back(e.path.parent_path());
    } else {
      ::unlink(e.temp.c_str());
      e.temp.clear();
    }
  }

  // Last, the folders' new entries.
  std::sort(named_in.begin(), named_in.end());
  named_in.erase(std::unique(named_in.begin(), named_in.end()), named_in.end());
  for (const fs::path& f : named_in) (void)sync_one(f, true);
  return {};
}

namespace {

// One copy as a group of its own.
template <class Stage>
core::Result<fs::path> alone(Stage stage) {
  Copies copies;
  core::Result<Copies::Ticket> t = stage(copies);
  if (!t) return core::err(t.error());
  if (auto s = copies.publish(); !s) return core::err(s.error());
  return copies.path(*t);
}

}  // namespace

core::Result<fs::path> copy_unique(const fs::path& folder, const fs::path& source) {
  return alone([&](Copies& c) { return c.copy_unique(folder, source); });
}

core::Result<fs::path> into_medias(const fs::path& project_folder, const fs::path& file) {
  return alone([&](Copies& c) { return c.into_medias(project_folder, file); });
}

std::string plain_sidecar(const std::string& model_path) {
  // std::filesystem's rule on the text itself (the upkeep asks this of
  // every reference): the name's extension starts at its last dot, unless
  // that dot begins the name, and "." and ".." have none.
  const std::size_t slash = model_path.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view name = std::string_view(model_path).substr(start);
  std::size_t cut = model_path.size();
  if (name != "." && name != "..") {
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot != 0) cut = start + dot;
  }
  return slashes_text(std::string_view(model_path).substr(0, cut)) + ".react.json";
}

core::Result<fs::path> import_model(const fs::path& project_folder, const fs::path& model, const SidecarOf& sidecar,
                                    const ExternalsOf& externals) {
  return alone([&](Copies& c) { return c.import_model(project_folder, model, sidecar, externals); });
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

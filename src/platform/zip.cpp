// Zip archives through libarchive. Extraction never trusts the archive:
// names are checked component by component, only plain files and folders
// are accepted, and files are created relative to folder descriptors opened
// without following links, so a link planted in the destination cannot
// redirect a write either.
#include "platform/zip.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <system_error>

#include "platform/system.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

struct ReadCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
// Freeing a writer that is still open closes it too, but a failure then goes unseen, so write_zip
// closes its archive explicitly first.
struct WriteCloser {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryCloser {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using ReadArchive = std::unique_ptr<archive, ReadCloser>;
using WriteArchive = std::unique_ptr<archive, WriteCloser>;

// Owns one descriptor, with -1 for none. A move leaves -1 in the source, so that a descriptor is
// closed by a single owner.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    // Without this test a self-move would close the descriptor and then keep -1.
    if (this != &o) {
      reset();
      fd = std::exchange(o.fd, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

std::string errno_text() { return std::strerror(errno); }

core::Error archive_error(archive* a, const std::string& what) {
  // libarchive returns null when it has no message recorded, hence the fallback text.
  const char* e = archive_error_string(a);
  return core::err("archive : " + what + " (" + (e ? e : "erreur inconnue") + ")");
}

// ---------- writing ----------

core::Status add_file(archive* a, const fs::path& file, const std::string& entry_name, const struct stat& st) {
  // The caller saw a regular file through lstat; should a link have replaced it since, O_NOFOLLOW
  // makes this open fail.
  Fd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (in.fd < 0) return core::err("archive : lecture impossible (" + file.string() + " : " + errno_text() + ")");
  std::unique_ptr<archive_entry, EntryCloser> e(archive_entry_new());
  archive_entry_set_pathname_utf8(e.get(), entry_name.c_str());
  archive_entry_set_filetype(e.get(), AE_IFREG);
  archive_entry_set_perm(e.get(), 0644);
  // The header announces the size seen by lstat, and the loop below has to deliver exactly that
  // many bytes even if the file changes meanwhile.
  archive_entry_set_size(e.get(), st.st_size);
  archive_entry_set_mtime(e.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  if (archive_write_header(a, e.get()) != ARCHIVE_OK) return archive_error(a, "écriture de " + entry_name);
  std::vector<char> buf(1 << 16);
  la_int64_t left = st.st_size;
  while (left > 0) {
    ssize_t n = ::read(in.fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return core::err("archive : lecture impossible (" + file.string() + " : " + errno_text() + ")");
    if (n == 0) return core::err("archive : fichier raccourci pendant la lecture (" + file.string() + ")");
    // Bytes appended since the lstat are dropped. With a size of 70000, a first read of 65536
    // leaves 4464, and a second read that returns 5000 is cut to 4464.
    n = std::min<ssize_t>(n, static_cast<ssize_t>(left));
    if (archive_write_data(a, buf.data(), static_cast<std::size_t>(n)) != n) {
      return archive_error(a, "écriture de " + entry_name);
    }
    left -= n;
  }
  return {};
}

core::Status add_folder_entry(archive* a, const std::string& entry_name, const struct stat& st) {
  std::unique_ptr<archive_entry, EntryCloser> e(archive_entry_new());
  // The trailing slash is how a zip marks an entry as a folder.
  archive_entry_set_pathname_utf8(e.get(), (entry_name + "/").c_str());
  archive_entry_set_filetype(e.get(), AE_IFDIR);
  archive_entry_set_perm(e.get(), 0755);
  archive_entry_set_mtime(e.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  if (archive_write_header(a, e.get()) != ARCHIVE_OK) return archive_error(a, "écriture de " + entry_name);
  return {};
}

// Device and inode together identify a file whatever path leads to it.
struct FileId {
  dev_t dev;
  ino_t ino;
};

// Stores the content of one folder depth first, a subfolder's own entry going in before what it
// holds. The first error ends the whole walk and comes back through the recursion to write_zip,
// which drops the archive.
core::Status add_tree(archive* a, const fs::path& folder, const std::string& entry_name,
                      const std::vector<std::string>& patterns, const FileId& skip) {
  std::error_code ec;
  std::vector<fs::path> children;
  // A failed increment also ends the loop, so ec is looked at after it: a partly read folder is an
  // error, not a shorter list.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) children.push_back(it->path());
  if (ec) return core::err("archive : dossier illisible (" + folder.string() + " : " + ec.message() + ")");
  // Directory iteration has no defined order; sorting makes the order of the entries repeatable.
  std::sort(children.begin(), children.end());
  for (const auto& child : children) {
    std::string name = entry_name + "/" + child.filename().string();
    // Skipping a folder here also skips its whole subtree, which is then not even read.
    if (zip_path_excluded(name, patterns)) continue;
    struct stat st {};
    if (::lstat(child.c_str(), &st) != 0) {
      return core::err("archive : lecture impossible (" + child.string() + " : " + errno_text() + ")");
    }
    // The temporary file lies inside the tree when the target zip does, and would otherwise be
    // read while it grows.
    if (st.st_dev == skip.dev && st.st_ino == skip.ino) continue;  // the zip being written
    if (S_ISDIR(st.st_mode)) {
      if (auto s = add_folder_entry(a, name, st); !s) return s;
      if (auto s = add_tree(a, child, name, patterns, skip); !s) return s;
    } else if (S_ISREG(st.st_mode)) {
      if (auto s = add_file(a, child, name, st); !s) return s;
    }
    // Links, sockets and devices are not stored.
  }
  return {};
}

// ---------- extraction ----------

#ifdef _WIN32
constexpr bool kWindowsRules = true;
#else
constexpr bool kWindowsRules = false;
#endif

// Matches an ASCII letter and a colon at the start, so "C:x" and "c:/x" are both caught, with or
// without a slash after the colon.
bool drive_prefix(const std::string& first) {
  return first.size() >= 2 && first[1] == ':' &&
         ((first[0] >= 'A' && first[0] <= 'Z') || (first[0] >= 'a' && first[0] <= 'z'));
}

// Whether Windows can hold this file name.
bool windows_name_ok(const std::string& part) {
  // The comparison with 0x20 comes first and also catches a zero byte, for which strchr would find
  // the end of its own list.
  for (unsigned char c : part)
    if (c < 0x20 || std::strchr("<>:\"|?*", c)) return false;
  // Calling back() needs a part that is not empty; zip_entry_parts skips empty ones before it gets
  // here.
  if (part.back() == '.' || part.back() == ' ') return false;
  // Device names are reserved whatever follows the first dot and in either case: "nul.tar.gz"
  // gives the stem "NUL" and is refused.
  std::string stem = part.substr(0, part.find('.'));
  for (auto& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char* const devices[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* d : devices)
    if (stem == d) return false;
  // Ports 1 to 9 are refused; "COM10" has five characters and passes, as does "COM0".
  if (stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '1' && stem[3] <= '9')
    return false;
  return true;
}

// The entry's path as checked components, or an error naming the fault.
core::Result<std::vector<std::string>> entry_components(const char* raw) {
  if (!raw) return core::err("archive : nom d'entrée illisible");
  return zip_entry_parts(raw, kWindowsRules);
}

// Falls back on the name as stored when it cannot be given as UTF-8; the result may still be null,
// which entry_components turns into an error.
const char* entry_name(archive_entry* e) {
  const char* n = archive_entry_pathname_utf8(e);
  return n ? n : archive_entry_pathname(e);
}

core::Result<ReadArchive> open_for_reading(const fs::path& zip) {
  ReadArchive a(archive_read_new());
  if (!a) return core::err("archive : mémoire insuffisante");
  // No compression filter is enabled, so a tar is accepted only when it is not compressed.
  archive_read_support_format_zip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_filename(a.get(), zip.c_str(), 1 << 16) != ARCHIVE_OK) {
    return archive_error(a.get(), "ouverture de " + zip.string());
  }
  return a;
}

// Refuses an entry whose kind may not be unpacked.
core::Status check_kind(archive_entry* e, const std::string& name) {
  // A hard link can carry the type of a regular file, so the link targets are tested before the
  // type.
  if (archive_entry_hardlink(e) || archive_entry_symlink(e)) {
    return core::err("archive : lien refusé (" + name + ")");
  }
  auto type = archive_entry_filetype(e);
  if (type == AE_IFREG || type == AE_IFDIR) return {};
  if (type == AE_IFLNK) return core::err("archive : lien refusé (" + name + ")");
  if (type == AE_IFIFO) return core::err("archive : tube refusé (" + name + ")");
  return core::err("archive : entrée spéciale refusée (" + name + ")");
}

// Removes what an extraction that failed half-way created, newest first.
struct Undo {
  // Callers add a folder before what is created in it, so the reverse walk empties a folder before
  // removing it. A folder that holds something else stays, as rmdir refuses it.
  std::vector<std::pair<fs::path, bool>> created;  // path, is folder
  bool keep = false;
  ~Undo() {
    if (keep) return;
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
      if (it->second) {
        ::rmdir(it->first.c_str());
      } else {
        ::unlink(it->first.c_str());
      }
    }
  }
};

// Opens (creating when missing) the folder `name` below `parent` without
// following a link.
core::Result<Fd> open_child_folder(int parent, const std::string& name, const fs::path& path, Undo& undo) {
  // An existing name is accepted at this point and left out of undo, since it was there before. If
  // it is a link or a file, the openat below fails on it.
  if (::mkdirat(parent, name.c_str(), 0777) == 0) {
    undo.created.emplace_back(path, true);
  } else if (errno != EEXIST) {
    return core::err("archive : dossier impossible (" + path.string() + " : " + errno_text() + ")");
  }
  Fd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.fd < 0) return core::err("archive : dossier impossible (" + path.string() + " : " + errno_text() + ")");
  return fd;
}

}  // namespace

// Splits an entry name into path components, dropping empty and "." ones: "a//b/./c/" gives a, b,
// c. A name such as "./" succeeds with an empty list, which callers must handle before they use
// the last component.
core::Result<std::vector<std::string>> zip_entry_parts(const std::string& raw, bool windows_rules) {
  std::string name(raw);
  if (name.empty()) return core::err("archive : nom d'entrée vide");
  // Backslashes are turned first so that the checks below see them as separators: "..\x" is
  // refused just like "../x".
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.front() == '/') return core::err("archive : chemin absolu refusé (" + name + ")");
  if (drive_prefix(name)) return core::err("archive : chemin avec lecteur refusé (" + name + ")");
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The bound includes the size itself: after a trailing slash, start equals the size and substr
  // gives an empty part, which is skipped.
  while (start <= name.size()) {
    auto slash = name.find('/', start);
    std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") return core::err("archive : chemin qui remonte refusé (" + name + ")");
    if (!part.empty() && part != ".") {
      if (windows_rules && !windows_name_ok(part))
        return core::err("archive : nom impossible sous Windows refusé (" + name + ")");
      parts.push_back(part);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

// Tests the path and then its parent folders, so a pattern that matches a folder excludes what
// lies below it. For "proj/build/a.o" the candidates are the full path, "proj" and "proj/build".
bool zip_path_excluded(const std::string& entry_path, const std::vector<std::string>& patterns) {
  for (const auto& p : patterns) {
    // With no flags, a star also matches slashes: "*.o" excludes "proj/build/a.o". The path begins
    // with the root folder's name, so a pattern "build" alone does not match "proj/build".
    if (::fnmatch(p.c_str(), entry_path.c_str(), 0) == 0) return true;
    for (std::size_t slash = entry_path.find('/'); slash != std::string::npos;
         slash = entry_path.find('/', slash + 1)) {
      if (::fnmatch(p.c_str(), entry_path.substr(0, slash).c_str(), 0) == 0) return true;
    }
  }
  return false;
}

// Stores the folder parent/name with its own name as the first component of the entries. The
// target zip is replaced only by the final rename, so a failure before it leaves an existing zip
// as it was.
core::Status write_zip(const fs::path& zip, const fs::path& parent, const std::string& name,
                       const std::vector<std::string>& exclude_patterns) {
  fs::path root = parent / name;
  struct stat root_st {};
  if (name.empty() || ::stat(root.c_str(), &root_st) != 0 || !S_ISDIR(root_st.st_mode)) {
    return core::err("archive : dossier introuvable (" + root.string() + ")");
  }
  // Every entry starts with the folder's name: one that reads as a drive
  // would make a zip that no extraction accepts.
  if (drive_prefix(name)) return core::err("archive : chemin avec lecteur refusé (" + name + ")");
  // Written under a unique name beside the target, then renamed over it.
  static std::atomic<unsigned> counter{0};
  // The same folder means the same filesystem, which rename needs. The process id separates
  // processes and the counter separates calls: "out.zip" may become "out.zip.1234-0.tmp", then
  // "out.zip.1234-1.tmp".
  fs::path tmp = zip;
  tmp += "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
  Fd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (out.fd < 0) return core::err("archive : création impossible (" + tmp.string() + " : " + errno_text() + ")");
  struct stat tmp_st {};
  ::fstat(out.fd, &tmp_st);

  // For failures once the temporary file exists. The message is built before the call, so the
  // unlink cannot disturb the errno it reports.
  auto fail = [&](core::Status s) {
    ::unlink(tmp.c_str());
    return s;
  };
  {
    // The writer lives in its own block to be gone before the file is synced and closed;
    // libarchive does not close a descriptor it was given, so out still owns it.
    WriteArchive a(archive_write_new());
    if (!a) return fail(core::err("archive : mémoire insuffisante"));
    archive_write_set_format_zip(a.get());
    if (archive_write_open_fd(a.get(), out.fd) != ARCHIVE_OK) return fail(archive_error(a.get(), "ouverture"));
    // When the root folder itself is excluded, the result is a zip with no entries, not an error.
    if (!zip_path_excluded(name, exclude_patterns)) {
      if (auto s = add_folder_entry(a.get(), name, root_st); !s) return fail(s);
      if (auto s = add_tree(a.get(), root, name, exclude_patterns, {tmp_st.st_dev, tmp_st.st_ino}); !s) return fail(s);
    }
    // Closing writes the zip's central directory, without which the file is not readable as a zip;
    // its result has to be checked before the rename.
    if (archive_write_close(a.get()) != ARCHIVE_OK) return fail(archive_error(a.get(), "fin d'écriture"));
  }
  // The sync comes before the rename, so that the final name is not given to content whose sync
  // failed.
  if (auto s = sync_fd(out.fd); !s) return fail(s);
  out.reset();
  if (::rename(tmp.c_str(), zip.c_str()) != 0) {
    return fail(core::err("archive : renommage impossible (" + zip.string() + " : " + errno_text() + ")"));
  }
  (void)sync_folder(zip.parent_path());
  return {};
}

// Unpacks in two passes over the archive: a dry run that refuses a bad archive before dest is
// touched, then the writing. Existing files are not overwritten, existing folders are merged into,
// and a failure in the second pass lets Undo take back what was recorded as created.
core::Status extract_zip(const fs::path& zip, const fs::path& dest, const ExtractLimits& limits) {
  // First pass: every header is checked and nothing is written.
  {
    auto opened = open_for_reading(zip);
    if (!opened) return core::err(opened.error());
    archive* a = opened->get();
    std::uint64_t entries = 0, bytes = 0;
    // Files met so far, keyed by their cleaned components: "a/b" and "a//./b" both give "/a/b", so
    // the second is refused as a duplicate. Folders may repeat.
    std::set<std::string> files;
    archive_entry* e = nullptr;
    for (;;) {
      int r = archive_read_next_header(a, &e);
      if (r == ARCHIVE_EOF) break;
      // After a warning the entry is still usable, so reading goes on.
      if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return archive_error(a, "lecture de " + zip.string());
      const char* raw = entry_name(e);
      std::string shown = raw ? raw : "?";
      // The count goes up before the test: exactly max_entries entries pass, one more fails.
      // Entries that create nothing count too.
      if (++entries > limits.max_entries) return core::err("archive : trop d'entrées (" + zip.string() + ")");
      auto parts = entry_components(raw);
      if (!parts) return core::err(parts.error());
      if (auto s = check_kind(e, shown); !s) return s;
      if (archive_entry_size_is_set(e) && archive_entry_size(e) > 0) {
        bytes += static_cast<std::uint64_t>(archive_entry_size(e));
        if (bytes > limits.max_bytes) return core::err("archive : contenu trop gros (" + zip.string() + ")");
      }
      // Such an entry names dest itself, so there is nothing to check against the disk.
      if (parts->empty()) continue;
      fs::path target = dest;
      std::string key;
      for (const auto& p : *parts) {
        target /= p;
        key += "/" + p;
      }
      struct stat st {};
      // With lstat a link counts as existing and is not a folder, so a link at the target's place
      // is refused for files and folders alike.
      bool exists = ::lstat(target.c_str(), &st) == 0;
      if (archive_entry_filetype(e) == AE_IFREG) {
        if (exists || !files.insert(key).second) {
          return core::err("archive : le fichier existe déjà (" + target.string() + ")");
        }
      } else if (exists && !S_ISDIR(st.st_mode)) {
        return core::err("archive : le dossier existe déjà sous une autre forme (" + target.string() + ")");
      }
    }
  }

  // Second pass: unpack, counting the bytes really written (sizes in
  // headers may lie or be missing).
  std::error_code ec;
  // Declared before anything is created, so that each early return below runs its destructor while
  // keep is still false.
  Undo undo;
  {
    // Record the folders of dest that this call creates.
    std::vector<fs::path> missing;
    // Collected from the deepest up, then recorded in reverse. With only /a present, dest /a/b/c
    // gives /a/b/c, /a/b here and /a/b, /a/b/c in undo, which removes c before b.
    for (fs::path p = dest; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
      missing.push_back(p);
      // The root is its own parent; without this stop the loop could run forever on it.
      if (p == p.parent_path()) break;
    }
    fs::create_directories(dest, ec);
    if (ec) return core::err("archive : dossier impossible (" + dest.string() + " : " + ec.message() + ")");
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) undo.created.emplace_back(*it, true);
  }
  Fd root(::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.fd < 0) return core::err("archive : dossier impossible (" + dest.string() + " : " + errno_text() + ")");

  // libarchive reads forward only, so the second pass needs a fresh reader. The file may have
  // changed in between, which is why names, kinds and limits are checked again.
  auto opened = open_for_reading(zip);
  if (!opened) return core::err(opened.error());
  archive* a = opened->get();
  std::uint64_t entries = 0, bytes = 0;
  std::vector<char> buf(1 << 16);
  archive_entry* e = nullptr;
  for (;;) {
    int r = archive_read_next_header(a, &e);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return archive_error(a, "lecture de " + zip.string());
    const char* raw = entry_name(e);
    std::string shown = raw ? raw : "?";
    if (++entries > limits.max_entries) return core::err("archive : trop d'entrées (" + zip.string() + ")");
    auto parts = entry_components(raw);
    if (!parts) return core::err(parts.error());
    if (auto s = check_kind(e, shown); !s) return s;
    if (parts->empty()) continue;
    bool is_file = archive_entry_filetype(e) == AE_IFREG;

    // Walk (and create) the folders without following links.
    Fd dir(::dup(root.fd));
    fs::path path = dest;
    // For the file "a/b/c.txt" the folders are the first two of three parts; for a folder entry
    // they are all the parts. The list is not empty here, so the subtraction cannot wrap.
    std::size_t folders = is_file ? parts->size() - 1 : parts->size();
    for (std::size_t i = 0; i < folders; ++i) {
      path /= (*parts)[i];
      auto next = open_child_folder(dir.fd, (*parts)[i], path, undo);
      if (!next) return core::err(next.error());
      // The assignment closes the parent's descriptor, so a deep path does not pile up open
      // folders.
      dir = std::move(next.value());
    }
    if (!is_file) continue;

    path /= parts->back();
    // O_EXCL makes this fail if the name appeared since the first pass, even as a link.
    Fd out(::openat(dir.fd, parts->back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.fd < 0) {
      return core::err("archive : création impossible (" + path.string() + " : " + errno_text() + ")");
    }
    // Recorded only once the exclusive creation succeeded, so Undo cannot delete a file that was
    // there before.
    undo.created.emplace_back(path, false);
    for (;;) {
      la_ssize_t n = archive_read_data(a, buf.data(), buf.size());
      if (n == 0) break;
      if (n < 0) return archive_error(a, "lecture de " + shown);
      // The total runs across entries and is tested before the block is written. With a limit of
      // 100000, a first block of 65536 goes out, and a second one of the same size makes 131072
      // and is refused unwritten.
      bytes += static_cast<std::uint64_t>(n);
      if (bytes > limits.max_bytes) return core::err("archive : contenu trop gros (" + zip.string() + ")");
      const char* p = buf.data();
      std::size_t left = static_cast<std::size_t>(n);
      // A write may take just part of the block; the loop goes on from where it stopped.
      while (left > 0) {
        ssize_t w = ::write(out.fd, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return core::err("archive : écriture impossible (" + path.string() + " : " + errno_text() + ")");
        p += w;
        left -= static_cast<std::size_t>(w);
      }
    }
    // Closed by hand because a delayed write error can surface here, which the destructor would
    // ignore. The exchange sets -1 first, so the descriptor is not closed twice.
    if (::close(std::exchange(out.fd, -1)) != 0) {
      return core::err("archive : écriture impossible (" + path.string() + " : " + errno_text() + ")");
    }
  }
  // Reached only from the end of the archive, with the last file closed without error; from here
  // Undo leaves everything in place.
  undo.keep = true;
  return {};
}

}  // namespace platform

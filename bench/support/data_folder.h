#pragma once
// What the library benches share: a data folder of the bench's own (set as
// KELVARO_DONNEES before anything asks for the data folders, removed at the
// end) and a count of the files opened in one folder (inotify), so a bench
// can say how often a panel read its templates.
//
//   const bench_support::DataFolder kData;
//   bench_support::OpenCounter opens(modeles::habillages_dir());
//   ... frames ...; opened += opens.take();
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench_support {

struct DataFolder {
  std::filesystem::path root;
  DataFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kelvaro-banc-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) != nullptr) root = tmpl;
    ::setenv("KELVARO_DONNEES", root.c_str(), 1);
  }
  ~DataFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;
};

// Counts the files and folders opened in `folder` since the last take().
class OpenCounter {
public:
  explicit OpenCounter(const std::filesystem::path& folder) : fd_(::inotify_init1(IN_NONBLOCK)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
  }
  ~OpenCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;
  std::size_t take() {
    std::size_t n = 0;
    alignas(inotify_event) char buf[4096];
    for (;;) {
      const ssize_t got = fd_ < 0 ? -1 : ::read(fd_, buf, sizeof buf);
      if (got <= 0) return n;
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        ++n;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

private:
  int fd_;
};

}  // namespace bench_support

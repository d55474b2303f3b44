#pragma once
// The user's trash, where files the program believes unused go instead of
// being deleted, so that a wrong belief loses nothing. On Linux the
// freedesktop trash of the user's data folder ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash): the file in "files", its ".trashinfo" in "info"
// (the original path, percent-encoded, and the deletion time), which is what
// desktop file managers read to put it back.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "platform/system.h"

namespace platform {

// Moves one file (not a folder) into the trash under a free name ("name",
// else "name.2", "name.3"...); the path it now has there. A file on another
// volume is copied there, then removed. On failure the file stays where it
// was and no info file is left.
core::Result<std::filesystem::path> move_to_trash(const std::filesystem::path& file);
core::Result<std::filesystem::path> move_to_trash(const std::filesystem::path& file, const Env& env);

// The trash opened for a run of moves: its "files" and "info" made once and
// held open, so that each move is the exclusive creation of its info file
// and one rename, both relative to them. Each move as move_to_trash.
class TrashBin {
public:
  static core::Result<TrashBin> open(const Env& env);
  TrashBin(TrashBin&& other) noexcept;
  TrashBin& operator=(TrashBin&&) = delete;
  ~TrashBin();
  core::Result<std::filesystem::path> move(const std::filesystem::path& file);
  // Each file moved, in order, the same way; the records made on a thread
  // of their own ahead of the renames, each file renamed once its record
  // is written.
  std::vector<core::Result<std::filesystem::path>> move_all(const std::vector<std::filesystem::path>& files);

private:
  struct Reserved {
    std::string taken, info;  // the name in "files", its record's in "info"
    int next = 0;             // the number of the name after it
  };
  TrashBin(std::filesystem::path files, int files_fd, int info_fd);
  // A record under the first free name from the `from`-th ("name", "name.2"...).
  core::Result<Reserved> reserve(const std::string& name, const std::string& record, int from) const;
  // The file renamed to its reserved name: 0, else the error (EEXIST: the
  // name taken in "files"), its record then removed.
  int place(const std::filesystem::path& file, const struct stat& st, const Reserved& r) const;
  std::filesystem::path files_;  // the "files" folder's path
  int files_fd_ = -1, info_fd_ = -1;
};

// The trash folder (its "files" and "info" are below it).
std::optional<std::filesystem::path> trash_folder(const Env& env);

}  // namespace platform

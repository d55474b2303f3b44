#pragma once
// The user's trash, where files the program believes unused go instead of
// being deleted, so that a wrong belief loses nothing. On Linux the
// freedesktop trash of the user's data folder ($XDG_DATA_HOME/Trash, else
// ~/.local/share/Trash): the file in "files", its ".trashinfo" in "info"
// (the original path, percent-encoded, and the deletion time), which is what
// desktop file managers read to put it back.
#include <filesystem>

#include "core/result.h"
#include "platform/system.h"

namespace platform {

// Moves one file (not a folder) into the trash under a free name ("name",
// else "name.2", "name.3"...); the path it now has there. A file on another
// volume is copied there, then removed. On failure the file stays where it
// was and no info file is left.
core::Result<std::filesystem::path> move_to_trash(const std::filesystem::path& file);
core::Result<std::filesystem::path> move_to_trash(const std::filesystem::path& file, const Env& env);

// The trash folder (its "files" and "info" are below it).
std::optional<std::filesystem::path> trash_folder(const Env& env);

}  // namespace platform

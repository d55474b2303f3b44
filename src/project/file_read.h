#pragma once
// Reading a whole file with a size bound, telling apart a file that is not
// there, one that is there but cannot be read, one too large to take into
// memory and one whose bytes were read: only the last kind may be judged
// damaged (and set aside) by its reader.
#include <cstdint>
#include <filesystem>
#include <string>

namespace project {

struct FileBytes {
  enum class Kind : std::uint8_t {
    Missing,   // no such file, or its metadata cannot be read
    Failed,    // there, but not a regular file or the read failed
    TooLarge,  // a regular file over the bound; nothing was read
    Read,      // `bytes` holds the whole file
  };
  Kind kind = Kind::Missing;
  std::string bytes;
  std::string error;  // French detail for Failed and TooLarge
  std::uintmax_t size = 0;
};

FileBytes read_bounded(const std::filesystem::path& file, std::uintmax_t limit);

// Moves a damaged file aside under its name followed by ".illisible " and
// the local time stamp (" (2)", " (3)" and so on when that name is taken:
// an earlier set-aside file is never replaced). Returns the new path, or
// the error text when the move failed (the file then stays where it was).
struct SetAside {
  bool moved = false;
  std::filesystem::path path;  // the new path when moved, else the old one
  std::string error;
};
SetAside set_aside(const std::filesystem::path& file);

// Writes bytes to a temporary file of a unique name beside the target,
// syncs it, renames it over the target and syncs the folder, without
// keeping any copy of the previous target. Parent folders are created.
std::string write_replacing(const std::filesystem::path& target, const std::string& bytes);

}  // namespace project

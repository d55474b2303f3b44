#pragma once
// Zip writing and safe extraction through libarchive.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace platform {

// Writes the folder `parent`/`name` to `zip` with entries "name/...",
// leaving out every entry whose path (or a leading part of it ending before a
// "/") matches one of the glob patterns, where "*" also crosses "/"
// ("*/vignettes" drops every folder called vignettes with its content,
// "*.bak" every file ending in .bak). Symbolic links are not stored. The zip
// appears whole or not at all. Every entry it writes unpacks again with
// extract_zip: a folder name with a drive prefix ("C:x") is refused.
core::Status write_zip(const std::filesystem::path& zip, const std::filesystem::path& parent,
                       const std::string& name, const std::vector<std::string>& exclude_patterns);

struct ExtractLimits {
  std::uint64_t max_entries = 200000;
  std::uint64_t max_bytes = 64ull << 30;  // total of every file's bytes
};

// Unpacks a zip (or tar) archive into `dest`, which is created when missing.
// The whole archive is checked before anything is written: an entry that
// climbs out ("..", an absolute or drive path), a link, a device, a FIFO, a
// file that already exists, too many entries or too many bytes refuses the
// archive. Nothing is ever overwritten and nothing is written outside
// `dest`; when extraction fails half-way, what it created is removed again.
core::Status extract_zip(const std::filesystem::path& zip, const std::filesystem::path& dest,
                         const ExtractLimits& limits = {});

// The checked components of an archive entry's name ("\\" counts as "/";
// "." and empty parts dropped), or why it is refused: "..", an absolute
// path, a drive prefix (a letter and ":" opening the first component). With
// `windows_rules` (on Windows) a component Windows cannot hold is refused
// too: control characters, any of <>:"|?*, a trailing dot or space, or a
// device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension).
// Elsewhere ":" and the rest are ordinary characters of a name.
core::Result<std::vector<std::string>> zip_entry_parts(const std::string& name, bool windows_rules);

// True when the glob pattern ("*", "?", "[...]"; "*" crosses "/") matches the
// entry path or a leading part of it that ends before a "/".
bool zip_path_excluded(const std::string& entry_path, const std::vector<std::string>& patterns);

}  // namespace platform

#pragma once
// Renaming without ever replacing what lies at the new name.
#include <filesystem>
#include <system_error>

namespace dossier {

// Renames a file or folder; fails with EEXIST (std::errc::file_exists) when
// anything, an empty folder included, already has the new name. Where the
// system cannot rename without replacing, the existence check and the rename
// are two steps.
std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace dossier

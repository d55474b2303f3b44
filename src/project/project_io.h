#pragma once
// Reading and writing project files. The file is read through a value tree
// (so a key given twice keeps its last value), older forms are upgraded on
// the tree, and the record is then repaired (a playlist when there is none,
// the active index clamped, missing or repeated ids, song markers cleaned).
// Paths are stored relative to the project folder when the file lies inside
// it and kept absolute in memory.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "project/project.h"

namespace project {

// Project and template files larger than this are refused before they are
// read into memory.
inline constexpr std::uintmax_t MAX_PROJECT_FILE_BYTES = 256u << 20;

// The whole text of a project or template file, or a French error text
// (missing, unreadable, larger than MAX_PROJECT_FILE_BYTES).
core::Result<std::string> read_project_file(const std::filesystem::path& file);

// A project from the text of its file, paths as stored and no path set; the
// error is the JSON reader's message.
core::Result<Project> parse(std::string_view text);

// A project file read from disk with its path set and its stored paths made
// absolute; nothing when the file cannot be read (no log) or does not parse
// (the warning "projet illisible {} : {}").
std::optional<Project> load(const std::filesystem::path& file);

// The text that `save` writes for a project: a copy with its paths made
// relative to the folder of `file`, in the pretty form, no final line break.
std::string file_text(const ProjectRecord& p, const std::filesystem::path& file);

// Writes the project to its path with the safe write (the previous file
// kept as ".bak"). Success clears the modified and save-failure flags; the
// first failure of a run is logged and queued as a notice, and the project
// stays modified so that the autosave tries again. In both cases the path is
// then noted as the most recent project in the settings file. The result
// tells the caller whether the file was written (the error text is French).
core::Status save(Project& p);
core::Status save(Project& p, const std::filesystem::path& settings_file);

}  // namespace project

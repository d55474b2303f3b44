#pragma once
// Project folders: every project lives in a folder of its own under the
// data folder's "Projects", holding its file ("<safe name>.kelvaro"), the
// backup, "medias" and "vignettes". Listing them, telling whether a name is
// free, and renaming the open project with its folder, file, backup and
// stored paths.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dossier/chemin.h"
#include "project/project.h"

namespace project {

struct ProjectEntry {
  std::string name;             // the project's stored name, else its file stem
  std::filesystem::path file;   // the project file
  bool operator==(const ProjectEntry&) const = default;
};

// Whether a file name is that of a project file: its extension (after the
// last ".", which is not the first character) is "kelvaro".
bool is_project_file_name(std::string_view name);

// The projects of the projects folder (or of `folder`), sorted by
// lower-cased name, equal names in listing order. A folder counts when it
// holds "<folder name>.kelvaro", else its first project file in listing
// order; links and names that are not UTF-8 are passed over.
std::vector<ProjectEntry> list_projects();
std::vector<ProjectEntry> list_projects_in(const std::filesystem::path& folder);

// A file or folder of the name's safe form exists in the projects folder.
bool name_taken(std::string_view name);

// The folder can be listed and holds at least one project file.
bool holds_project_file(const std::filesystem::path& folder);

// Renames the open project: its folder (only when the folder is the
// project's own: it holds no other project file and lies in the projects
// folder or bears the project's safe name), its file and backup, the paths
// stored inside the folder; then the name, the modified flag and the recent
// list. Nothing is ever replaced. Returns the French error text to show
// ("Le nom « … » est déjà pris.", "Renommage impossible : …"); the project
// is then unchanged. The caller moves the paths of its undo history from
// the old folder to the new one.
std::optional<std::string> rename(Project& p, std::string_view new_name, dossier::Case rule = dossier::kNativeCase);

}  // namespace project

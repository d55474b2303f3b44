#pragma once
// Data written by earlier versions brought up to date, at every start, right
// after the crash hook: the development layout's legacy settings and
// projects, flat project files moved into folders of their own, the old
// template folders moved into the template library, and projects of an
// older format opened and saved again. Each step knows its work is done when
// its target exists and then leaves the source alone; no failure stops the
// start (each is logged or ignored). Old files always stay in place.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace startup {

struct MigrationPlaces {
  bool data_folders = false;               // false: the development layout
  std::filesystem::path current;           // the working folder
  std::filesystem::path projects;          // the projects folder
  std::filesystem::path library;           // the template library
  std::filesystem::path assets;            // the assets folder
  std::filesystem::path settings_file;     // the settings file
  // Folders a stored absolute path may be copied from (the user's home, the
  // data folders, the assets, the working folder).
  std::vector<std::filesystem::path> user_roots;
};

// The places of this run (data folders, chemins, the working folder).
MigrationPlaces migration_places();

// A path read from an old file, resolved onto `base` when relative, or
// nothing when it may not be copied from: a relative one that climbs with
// "..", or an absolute one outside every user root.
std::optional<std::filesystem::path> outside_path(std::string_view stored, const std::filesystem::path& base,
                                                  const std::vector<std::filesystem::path>& roots);

// The steps, in their order (each public for the tests).
void migrate_legacy_layout(const MigrationPlaces& p);
void move_flat_projects(const MigrationPlaces& p);
void move_template_folders(const MigrationPlaces& p);
void resave_old_projects(const MigrationPlaces& p);

void run_migrations();
void run_migrations(const MigrationPlaces& p);

}  // namespace startup

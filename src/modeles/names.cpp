/*
 * Builds the library's paths from template names, so that the code that stores and the code that
 * lists agree on the layout.
 */
#include "modeles/names.h"

#include "chemins/chemins.h"
#include "dossier/chemin.h"
#include "modeles/style_template.h"
#include "project/project.h"

namespace modeles {

namespace fs = std::filesystem;

fs::path scenes_dir() { return chemins::library_dir() / "scenes"; }
fs::path habillages_dir() { return chemins::library_dir() / "habillages"; }

std::string safe_name(std::string_view name) { return project::safe_name(name); }
std::string safe_file_name(std::string_view name) { return project::safe_file_name(name); }

// The JSON file and its images folder both go through safe_name; changing the rule for one alone
// would separate a dressing from its pictures.
fs::path habillage_file(std::string_view name) { return habillages_dir() / (safe_name(name) + ".json"); }
fs::path habillage_images_folder(std::string_view name) {
  return habillages_dir() / (safe_name(name) + " — images");
}

std::string thumbnail_path(const fs::path& scene_folder) { return dossier::slashes(scene_folder / "vignette"); }

std::vector<std::string> source_param_paths(const project::SceneSource& source) {
  return project::source_param_paths(source);
}

}  // namespace modeles

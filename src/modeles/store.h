#pragma once
// Storing scenes, styles and dressings in the template library, shared by
// every project. Each operation stops at the first file-system or writer
// error and returns it (files copied before it stay); the caller shows
// "Modèle non enregistré : {erreur}".
//
//   auto folder = modeles::store_scene(project, scene_id);  // "Ville (2)"
//   modeles::store_style(effects, " Nuit ");                // styles/stm….json
//   modeles::store_habillage("Générique", layers);          // with its images
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "project/project.h"

namespace modeles {

// Copies the scene (its model with the model's side-car reactions file, the
// images of its image parameters, its thumbnail) into a new folder of
// "scenes" named after the scene (" (2)", " (3)"… when taken), with its
// style when the project has it. Returns the folder name.
core::Result<std::string> store_scene(const project::Project& p, std::string_view scene_id);

// A style under a new "stm" id, its name trimmed.
core::Status store_style(const std::vector<project::EffectDef>& effects, std::string_view name);

// A dressing under its name (replacing a dressing stored under the same
// name), its images copied into its images folder and named by file name.
// A name with nothing usable for a file name is refused.
core::Status store_habillage(std::string_view name, const std::vector<project::Calque>& calques);

// Moves the folders "styles" and "habillages" of an older version's working
// folder into the library, each only when the library has none yet.
void adopt_old_folders();
void adopt_old_folders(const std::filesystem::path& working, const std::filesystem::path& library);

}  // namespace modeles

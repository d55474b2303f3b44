#pragma once
// Reading the template library back: listings of styles, dressings and
// scenes, one dressing read, and a dressing's images brought into a
// project. Nothing here changes the library; one damaged file never hides
// the others (styles and scenes that do not read are left out, a dressing
// that cannot be read at all reads as empty).
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "project/habillage.h"
#include "project/scene_model.h"
#include "project/style.h"

namespace modeles {

// The readable style templates, sorted by lower-cased name (equal names in
// listing order).
std::vector<project::StyleDef> list_styles();
std::vector<project::StyleDef> list_styles_in(const std::filesystem::path& styles);

// The names of the dressing templates (their file stems), sorted the same way.
std::vector<std::string> list_habillages();
std::vector<std::string> list_habillages_in(const std::filesystem::path& folder);

// The dressing template of that name: empty when its file cannot be read;
// layers of unknown kinds dropped; a file that does not parse gives its
// error (logged "habillage illisible (…) : …").
core::Result<project::Habillage> read_habillage(std::string_view name);

// The layers of a dressing template with their images brought into the
// project of that file (each image joined to the template's images folder
// first). The caller adds the dressing (project::add_habillage).
std::vector<project::Calque> import_habillage(const std::vector<project::Calque>& calques,
                                              std::string_view template_name,
                                              const std::filesystem::path& project_file);

// One stored scene: its folder and the record, its stored paths made
// absolute against the folder.
struct SceneTemplate {
  std::filesystem::path folder;
  project::SceneModel model;
};

// Each readable scene template in the folder's listing order; folders that
// do not read are logged ("modèle de scène illisible … : …") and skipped.
void for_each_scene_template(const std::function<void(SceneTemplate)>& yield);
void for_each_scene_template_in(const std::filesystem::path& scenes, const std::function<void(SceneTemplate)>& yield);
std::vector<SceneTemplate> list_scene_templates();

}  // namespace modeles

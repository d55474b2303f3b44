#pragma once
// The template library's layout: "scenes/<folder>/scene.json" with the
// scene's files, "styles/<stm id>.json", "habillages/<name>.json" with the
// folder "habillages/<name> — images".
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "project/scene_source.h"

namespace modeles {

// The library folder's parts (chemins::library_dir below).
std::filesystem::path scenes_dir();
std::filesystem::path habillages_dir();

// Names made safe for files (one rule with the project folders).
std::string safe_name(std::string_view name);
std::string safe_file_name(std::string_view name);

// habillages/<safe name>.json and habillages/<safe name> — images.
std::filesystem::path habillage_file(std::string_view name);
std::filesystem::path habillage_images_folder(std::string_view name);

// The thumbnail key of a scene folder: the folder joined with "vignette",
// with "/" (its picture is the key + ".png").
std::string thumbnail_path(const std::filesystem::path& scene_folder);

// The image parameters of a procedural source's kind (no others have any).
std::vector<std::string> source_param_paths(const project::SceneSource& source);

}  // namespace modeles

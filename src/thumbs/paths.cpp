/*
 * Maps thumbnail keys to PNG paths by the form of the key alone, without checking that the file
 * exists.
 */
#include "thumbs/paths.h"

#include "chemins/chemins.h"
#include "project/scene_ops.h"

namespace thumbs {

std::optional<std::string> vignette_path(const std::filesystem::path& project_file, std::string_view name) {
  return project::scene_vignette_key(project_file, name);
}

std::filesystem::path thumb_path(std::string_view key) {
  constexpr std::string_view official = "officiel:";
  // Tested before the "/" rule, so an official key holding a slash still resolves under the assets
  // folder.
  if (key.size() >= official.size() && key.starts_with(official))
    return chemins::assets_dir() / "vignettes" / (std::string(key.substr(official.size())) + ".png");
  if (key.find('/') != std::string_view::npos) return std::filesystem::path(std::string(key) + ".png");
  return chemins::thumbnails_dir() / (std::string(key) + ".png");
}

}  // namespace thumbs

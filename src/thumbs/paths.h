#pragma once
// Thumbnail keys and their picture files. A key is a short text: an
// official "officiel:" key, a generated "src-"/"scn-" key, or a path (any
// key holding "/") naming a picture kept beside a project or a template.
//
//   auto key = thumbs::vignette_path(project_file, scene.id);  // "…/vignettes/s1z"
//   std::filesystem::path png = thumbs::thumb_path(*key);      // "…/vignettes/s1z.png"
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace thumbs {

// The folder of the project file ("." without one) made absolute, joined
// with "vignettes" and the name, with "/" separators: the key of a project
// scene's thumbnail. None when the name is not a scene id of the grammar.
std::optional<std::string> vignette_path(const std::filesystem::path& project_file, std::string_view name);

// The picture file of a key: "officiel:" keys in the assets' "vignettes"
// folder; a key holding "/" is the key followed by ".png"; any other key
// in the thumbnails folder of the cache ("vignettes" in the development layout).
std::filesystem::path thumb_path(std::string_view key);

}  // namespace thumbs

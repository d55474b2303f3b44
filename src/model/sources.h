#pragma once
// Side-car files of scene source keys ("proc:kind" and model paths).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// The kind table, kind names and source labels are the project's
// (project/sources.h); this file keeps what only the models need.

// A kind id may take part in a file name only when it is made of [a-z0-9-]
// (the empty id included: "proc:" alone names ".react.json").
bool valid_kind_id(std::string_view id);
// Whether a path counts as absolute on every system ("/x", "D:/x", "D:\x",
// "\\server\x").
bool is_absolute_path(std::string_view path);

// The side-car reactions file of a source: for "proc:kind", the file
// "kind.react.json" of the folder "procedural" of the assets folder; for a
// model path, the same path with its extension replaced by "react.json"
// (inside the assets folder when relative). None when the key cannot name
// such a file safely: a kind id outside [a-z0-9-], or a relative path that
// climbs out of the assets folder.
std::optional<std::filesystem::path> react_json_path(std::string_view key);
// The same with an explicit assets folder (tests).
std::optional<std::filesystem::path> react_json_path(std::string_view key, const std::filesystem::path& assets);

// The files a glTF model (".gltf", or a ".glb" whose JSON names some)
// reads from beside itself: the URIs of its buffers and images that are
// neither "data:" nor absolute nor carry a scheme, percent-decoded, with "/",
// each once in the file's order. A URI with a ".." part is left out: a copy
// of the model could not keep it beside itself. Nothing for a file that
// cannot be read or is not glTF.
std::vector<std::string> gltf_external_files(const std::filesystem::path& model);

// The part of a text after its last "/" (the whole text without one).
std::string_view last_segment(std::string_view text);

}  // namespace model

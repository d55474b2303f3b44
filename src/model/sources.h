#pragma once
// Names and side-car files of scene source keys ("proc:kind", model paths,
// "video:", "camera:", "screen:", "window:").
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace model {

// The procedural kinds that a "proc:" key may name: (kind id, French name),
// the scene library's kinds in their order, then "galaxie".
const std::vector<std::pair<std::string_view, std::string_view>>& proc_kinds();
// The French name of the kind of a "proc:" key whose kind is in the table
// (untranslated); none otherwise.
std::optional<std::string_view> proc_name(std::string_view key);
// Display text of a source key: a known procedural kind's translated name; a
// video's file name without extension; a camera's device name; a screen's
// or window's name; the file name without extension of anything else.
std::string source_label(std::string_view key);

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

// The part of a text after its last "/" (the whole text without one).
std::string_view last_segment(std::string_view text);

}  // namespace model

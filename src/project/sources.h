#pragma once
// Sources a new scene can be made from, and what the program shows of any
// scene source key: its label, the procedural kind table and the default
// halo of a new scene.
//
//   project::source_label("proc:cordes")   // "Cordes", translated
//   project::default_halo("robot.glb")     // 0.25
//   std::vector<SourceItem> files;
//   project::scan_models(root, root, files);  // models and videos below root
//
// The kind table is the scene library's kinds followed by "galaxie"; the
// library hands its rows over at start-up (`set_library_kinds`), since the
// scene library sits above this module.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace project {

// One procedural kind: its id (the text after "proc:") and French name.
struct KindName {
  std::string_view id;
  std::string_view name;
  bool operator==(const KindName&) const = default;
};

// Replaces the scene library's rows of the kind table (texts that live as
// long as the program). Tables given earlier stay valid for their readers.
void set_library_kinds(std::vector<KindName> rows);
// The library's rows in their order, then "galaxie" = "Galaxie".
const std::vector<KindName>& proc_kinds();
// The French name (untranslated) of a "proc:" key whose kind is in the table.
std::optional<std::string_view> proc_name(std::string_view key);

// "Écran {n}" (translated) for a screen name "Écran " followed by n; any
// other name unchanged.
std::string screen_label(std::string_view name);

// The display text of a source key: a known kind's translated name; a
// video's file name without extension; a camera's name; a screen's label;
// a window's title; for anything else the file name without extension (the
// whole text when it has no file name).
std::string source_label(std::string_view key);

// "video:" + path for the media kind "video", the path itself otherwise.
std::string media_source(std::string_view kind, std::string_view path);

// Halo strength of a new scene: 0.4 for "proc:" keys, 0 for videos,
// cameras, screens and windows, 0.25 for models (and anything shorter than
// a prefix).
float default_halo(std::string_view key);

// What an item of the source library is, in the order the library lists kinds.
enum class SourceKind : std::uint8_t { Model, Procedural, Video, Camera, Screen, Window };

struct SourceItem {
  std::string key;     // the scene source key
  std::string label;   // display name
  std::string folder;  // files: the folder below the project folder, parts joined by " / "
  SourceKind kind = SourceKind::Model;
  bool operator==(const SourceItem&) const = default;
};

// False for the folder labels of the project's own "medias" and
// "vignettes" folders and of everything below them.
bool outside_own_folders(std::string_view folder_label);

// Bounds of a scan: it never goes deeper than this below the root, and it
// stops (with one log line) after this many folder entries.
inline constexpr std::size_t SCAN_MAX_DEPTH = 24;
inline constexpr std::size_t SCAN_MAX_ENTRIES = 250'000;

// Appends the model files (gltf, glb) and video files (webm, mp4, mov,
// mkv, avi, m4v; extensions in any case) found below `folder`, walked depth
// first in path order, to `out`. Folders named exactly "Templates" are left
// out; links are never followed; names that are not UTF-8 are skipped
// (their text could not name the file again); a folder that cannot be
// listed adds nothing. Labels and folder labels are relative to `root`.
void scan_models(const std::filesystem::path& root, const std::filesystem::path& folder,
                 std::vector<SourceItem>& out);

}  // namespace project

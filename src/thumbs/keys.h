#pragma once
// Thumbnail keys of scene sources: a stored format (generated thumbnails
// written by one version are found again by the next), so every byte of the
// hash input matters.
//
//   thumbs::thumb_key("modeles/robot.glb")   // {"src-…"} (16 hex digits)
//   thumbs::thumb_key("proc:galaxie")        // {"officiel:proc-galaxie"}
//   thumbs::wants_thumb("video:/m/a.mp4")    // the capture may make one
//
// Path comparisons follow the path rule of the system (letter case ignored
// on Windows only); the rule is a parameter so both can be tested anywhere.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dossier/chemin.h"

namespace thumbs {

// SipHash-1-3, both keys zero, over the UTF-8 bytes of the text and one 0xFF byte.
std::uint64_t hash_key(std::string_view text);
// "src-" + 16 lower-case hex digits of hash_key of the text with "\" turned into "/".
std::string source_thumb_key(std::string_view source);
// The path as text (invalid UTF-8 replaced) with every "/" turned into "\".
std::string native_path(const std::filesystem::path& path);
// "scn-" + 16 hex digits of hash_key(native_path(project) + "|" + scene id).
std::string scene_thumb_key(const std::filesystem::path& project_file, std::string_view scene_id);

// The official key of a source: "officiel:3d-" + stem for a model directly
// in the official models folder, "officiel:proc-" + kind for a procedural
// kind of the kind grammar ([a-z0-9-]); none otherwise.
std::optional<std::string> model_rel_path(std::string_view key, dossier::Case rule = dossier::kNativeCase);
std::optional<std::string> model_rel_path(std::string_view key, const std::filesystem::path& models_dir,
                                          dossier::Case rule);
// The key a source's thumbnail is looked up under: the official key, else
// source_thumb_key of the whole key for model files and videos; none for
// live sources.
std::vector<std::string> thumb_key(std::string_view key, dossier::Case rule = dossier::kNativeCase);
// Whether the capture may make a thumbnail: model files and videos without
// an official key, outside the content folder.
bool wants_thumb(std::string_view key, dossier::Case rule = dossier::kNativeCase);
bool wants_thumb(std::string_view key, const std::filesystem::path& models_dir,
                 const std::filesystem::path& content_dir, dossier::Case rule);

}  // namespace thumbs

#pragma once
// Operations on the scenes of the open project and on the scene list of its
// active playlist. A scene's files are brought into the project folder when
// it is made or copied (a file that cannot be copied keeps its path and
// only logs a warning); a scene that no playlist lists any longer leaves
// the project. Every change sets the modified flag.
//
//   std::string id = project::add_scene(p, "/home/u/robot.glb");  // copied into medias
//   project::active_playlist(p)->scenes.push_back(id);             // the caller lists it
//   project::playlist_remove_scene(p, 0);                          // and it goes again
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"

namespace project {

SceneDef* find_scene(std::vector<SceneDef>& scenes, std::string_view id);
const SceneDef* find_scene(const std::vector<SceneDef>& scenes, std::string_view id);

// "scene:" + id for each id of the active playlist that names a scene, in
// playlist order (repeated ids stay, ids of no scene are skipped).
std::vector<std::string> playlist_entries(const ProjectRecord& p);

// The effects of the scene's style; none when the id names no scene, the
// scene has no style or its style is not in the project.
const std::vector<EffectDef>* scene_style(const ProjectRecord& p, std::string_view scene_id);
// The same, an empty list in place of none.
const std::vector<EffectDef>& scene_effects(const ProjectRecord& p, std::string_view scene_id);

// A new scene of the source: a new "s" id, the source's label made unique
// among the scene names, the default look (speed 0.4 for "proc:cordes",
// pulse 0.1 for "proc:bulles" and "proc:systeme"), the source's default
// halo. A model is copied into the project first. Not put in any playlist.
std::string add_scene(Project& p, std::string_view source_key);

// A copy of the record under a new id, named "{nom} (copie)" (translated,
// not made unique), its files brought into the project, its style dropped
// when the project has none of that id, its thumbnail copied when there is one.
std::string duplicate_scene(Project& p, const SceneDef& scene);

// duplicate_scene of the scene with this id, listed in the active playlist
// right after the first entry of the original (at the end when it has none).
std::optional<std::string> duplicate_in_playlist(Project& p, std::string_view scene_id);

// Removes the entry at `position` of the active playlist (a position past
// the end only marks the project modified); a scene then listed nowhere is
// removed from the project and its id recorded among the removed scenes.
void playlist_remove_scene(Project& p, std::size_t position);

// Removes every scene that no playlist lists any more, its id recorded among
// the removed scenes; true when one was removed.
bool remove_unlisted_scenes(Project& p);

// Brings a scene's files into the folder of the project file: its model,
// and the files named by the path parameters of its procedural kind.
// Videos, cameras, screens and windows stay as they are.
void import_scene_model(const std::filesystem::path& project_file, SceneDef& scene);

// One file brought into the project folder ("medias"): the path to store,
// with "/"; the given path (with "/") when the copy fails, which is logged.
std::string import_file(const std::filesystem::path& project_file, std::string_view file);

// The thumbnail key of a project scene: the absolute project folder joined
// with "vignettes" and the id, with "/" (its picture is the key + ".png"),
// or none when the id is not a scene id of the grammar, so that an id read
// from a file never names a file elsewhere.
std::optional<std::string> scene_vignette_key(const std::filesystem::path& project_file, std::string_view scene_id);

}  // namespace project

#pragma once
// The project: every record of the project file under one root, which is at
// the same time the resource through which the program reaches the open
// project. `ProjectRecord` is what the file stores; `Project` adds the
// members that are never written (its path, the modified and save-failure
// flags, removed scene ids, the instance serial and the settings push flag).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/conversions.h"
#include "core/json/record.h"
#include "project/binding.h"
#include "project/habillage.h"
#include "project/markers.h"
#include "project/palette.h"
#include "project/palettes_default.h"
#include "project/playlist.h"
#include "project/scene.h"
#include "project/style.h"

namespace project {

// The current form of the project file.
inline constexpr std::uint32_t PROJECT_VERSION = 3;

// A list read whole in place of its default (the default palettes stand for
// a missing key only; a present list, even empty, replaces them).
template <class T>
struct ReplacingList {
  static std::string expected() { return core::json::Codec<std::vector<T>>::expected(); }
  template <class In>
  static core::Status read(In& in, std::vector<T>& out) {
    out.clear();
    return core::json::Codec<std::vector<T>>::read(in, out);
  }
  template <class Out>
  static void write(Out& out, const std::vector<T>& v, const std::vector<T>* d) {
    core::json::Codec<std::vector<T>>::write(out, v, d);
  }
};

struct ProjectRecord {
  std::uint32_t version = 0;  // a file without it is of the oldest form
  std::string name;
  std::vector<SceneDef> scenes;
  std::vector<PlaylistDef> playlists;
  std::uint64_t active = 0;  // index into playlists; readers clamp it
  ShowSettings settings;
  std::vector<StyleDef> styles;
  std::vector<Habillage> habillages;
  // A template-library dressing that an older file selected; adopted and
  // removed when the project is opened.
  std::optional<std::string> ancien_habillage;
  bool habillage_on = true;
  std::vector<Assoc> midi;
  std::vector<PaletteDef> palettes = default_palettes();
  std::vector<std::string> favoris;  // library card keys starred in this project
  Reperes reperes;

  template <class R>
  static void describe(R& r) {
    namespace json = core::json;
    r.name("struct Project");
    r.opt("version", &ProjectRecord::version);
    r.req("name", &ProjectRecord::name);
    r.opt("scenes", &ProjectRecord::scenes);
    r.opt("playlists", &ProjectRecord::playlists);
    r.opt("active", &ProjectRecord::active);
    r.opt("settings", &ProjectRecord::settings);
    r.opt("styles", &ProjectRecord::styles);
    r.opt("habillages", &ProjectRecord::habillages);
    r.opt("ancien_habillage", &ProjectRecord::ancien_habillage, json::omit_none);
    r.opt("habillage_on", &ProjectRecord::habillage_on);
    r.opt("midi", &ProjectRecord::midi, json::omit_empty);
    r.opt("palettes", &ProjectRecord::palettes, json::with<ReplacingList<PaletteDef>>);
    r.opt("favoris", &ProjectRecord::favoris, json::omit_empty);
    r.opt("reperes", &ProjectRecord::reperes, json::omit_empty);
  }
  bool operator==(const ProjectRecord&) const = default;
  KELVARO_JSON_CONVERSIONS(ProjectRecord)
};

// Tells project instances apart: starts at 1, only grows, one number per
// project made or read.
inline std::atomic<std::uint64_t> PROJECT_SERIAL{0};
std::uint64_t next_project_serial();

struct Project : ProjectRecord {
  std::filesystem::path path;  // the project file (absolute)
  bool modified = false;       // set by every change, cleared by a successful save
  bool save_failed = false;    // a failed save was reported; later failures stay quiet
  std::vector<std::string> removed_scenes;  // ids of scenes taken out since made or read
  std::uint64_t serial = 0;                 // from PROJECT_SERIAL
  // Read from its ".bak" because the file was damaged (the damaged file,
  // kept aside, may name media the older copy does not).
  bool from_backup = false;
  // Asks the project systems to copy the show settings into the live mode
  // and the analysis settings once (raised in every project made or read).
  bool push = false;

  const ProjectRecord& stored() const { return *this; }
  ProjectRecord& stored() { return *this; }
};

// A new project named `name` (not yet on disk): version 3, one playlist "p1"
// named "Principale" (translated), the default palettes and show settings,
// its file in the projects folder under the name made safe for a file, and
// the modified and push flags raised.
Project new_project(const std::string& name);

// A user's name made safe for a file name: the nine characters Windows
// forbids (and control characters) become "_", Unicode white space is
// trimmed at both ends; may be empty.
std::string safe_name(std::string_view name);
// The name of a project (or a stored scene) made safe for a folder and file
// name: safe_name, then trailing dots and spaces go and reserved device
// names take "_"; "projet" when nothing is left.
std::string safe_file_name(std::string_view name);

// ---- ids -----------------------------------------------------------------

// Gives new ids to playlists and dressings whose id is empty or repeats an
// earlier one, to layers (ensure_layer_ids) and to effects without an id or
// with one repeated in their style. Scene and style ids are left alone.
// True when anything changed.
bool ensure_unique_ids(ProjectRecord& p);

// ---- song markers --------------------------------------------------------

// A copy of one song's markers without the timed changes whose scene and
// style the project no longer has (an empty style always stays), sorted by
// time (ties keep their order).
Morceau prune_triggers(const std::vector<SceneDef>& scenes, const std::vector<StyleDef>& styles,
                       const Morceau& m);
Morceau prune_triggers(const ProjectRecord& p, const Morceau& m);

// ---- older forms -------------------------------------------------------

// The single dressing of an older file becomes a dressing of the project
// ("Habillage", made unique), listed and selected in every playlist; the
// dressing bindings "hab/..." (except "hab/on") gain its id. Sets the
// modified flag. Nothing happens for an empty layer list.
void adopt_legacy_habillage(Project& p, std::vector<Calque> calques);

// ---- paths ---------------------------------------------------------------

// The names of the path parameters of a procedural scene kind, in the
// order of its parameter catalogue (empty for other sources). The scene
// library registers it at start-up; until then no parameter is a path.
using SourceParamPaths = std::function<std::vector<std::string>(const SceneSource&)>;
void set_source_param_paths(SourceParamPaths f);
std::vector<std::string> source_param_paths(const SceneSource& s);

// The stored paths of a scene: its model or video file, then the non-empty
// text values of the look (in key order) under the path parameters of its
// procedural kind.
std::vector<std::string*> scene_paths(SceneDef& s);

// Every stored path of a project, open to change: the paths of each scene in
// order, then the image of every image layer of every dressing that names one.
std::vector<std::string*> path_refs(ProjectRecord& p);
// The same paths, copied.
std::vector<std::string> referenced_paths(const ProjectRecord& p);

// The absolute form of the folder holding a project file ("." when none).
std::filesystem::path folder(const std::filesystem::path& project_file);

}  // namespace project

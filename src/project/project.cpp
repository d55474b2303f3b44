/*
 * Makes new projects, repairs and upgrades records that were read, and finds the media paths they
 * store. The repair steps edit the record in place and report or flag a change, while
 * prune_triggers works on a copy. Path collection goes through one shared walk, which asks a
 * registered function which texts of a procedural scene are paths. That function is process-wide
 * and guarded by a mutex; the rest works on the caller's data without locking.
 */
#include "project/project.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <set>

#include "chemins/chemins.h"
#include "core/utf8.h"
#include "dossier/chemin.h"
#include "i18n/i18n.h"
#include "project/ids.h"
#include "project/style_ops.h"

namespace project {

namespace fs = std::filesystem;

KELVARO_JSON_CONVERSIONS_IMPL(ProjectRecord)

std::uint64_t next_project_serial() { return PROJECT_SERIAL.fetch_add(1, std::memory_order_relaxed) + 1; }

// ---- new projects ----------------------------------------------------------

std::string safe_name(std::string_view name) {
  std::string s;
  s.reserve(name.size());
  for (char c : name) {
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        s += '_';
        break;
      // The cast keeps UTF-8 text intact: where char is signed, the bytes of "é" are negative and
      // would pass for control characters.
      default:
        // Control characters would make names that no file dialog shows.
        s += (static_cast<unsigned char>(c) < 32) ? '_' : c;
    }
  }
  // Trimming comes after the replacement, so a trailing tab is already "_" and stays: "Show" plus
  // a tab gives "Show_".
  return std::string(core::trim_unicode(core::utf8::sanitize(s)));
}

std::string safe_file_name(std::string_view name) {
  std::string s = safe_name(name);
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
  // Reached by names made only of dots and spaces, such as "...".
  if (s.empty()) return "projet";
  std::string stem = s.substr(0, s.find('.'));
  stem = std::string(core::trim_unicode(stem));
  // Only the copy is upper-cased, for the comparison; the returned name keeps its case.
  for (char& c : stem)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const bool device = stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" ||
                      (stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
                       stem[3] >= '0' && stem[3] <= '9');
  if (device) s += '_';
  return s;
}

Project new_project(const std::string& name) {
  Project p;
  // Must be set here, since the record's default of 0 marks the oldest form of file.
  p.version = PROJECT_VERSION;
  p.name = name;
  PlaylistDef pl;
  pl.id = "p1";
  pl.name = std::string(i18n::tr("Principale"));
  p.playlists.push_back(std::move(pl));
  p.active = 0;
  p.settings = ShowSettings{};
  p.habillage_on = true;
  p.palettes = default_palettes();
  const std::string safe = safe_file_name(name);
  // The safe name serves as both folder and file: "Live: 1" is stored as "Live_ 1/Live_
  // 1.kelvaro", while p.name keeps the colon.
  p.path = chemins::projects_dir() / safe / (safe + ".kelvaro");
  p.modified = true;
  p.save_failed = false;
  p.push = true;
  p.serial = next_project_serial();
  return p;
}

// ---- ids -----------------------------------------------------------------

namespace {

template <class T, class NewId>
bool repair_list(std::vector<T>& list, NewId&& new_id) {
  std::set<std::string> seen;
  bool changed = false;
  for (T& r : list) {
    // The first holder of an id keeps it. With "p1", "p1" and "", the second and third get new
    // ids; an empty id is never put in the set.
    if (!r.id.empty() && seen.insert(r.id).second) continue;
    r.id = new_id(list);
    // Recording the new id means a later entry that already carries it is renamed in turn.
    seen.insert(r.id);
    changed = true;
  }
  return changed;
}

}  // namespace

bool ensure_unique_ids(ProjectRecord& p) {
  bool changed = false;
  // The |= operator does not short-circuit, so every list is repaired even after an earlier one
  // has changed.
  for (StyleDef& s : p.styles) changed |= ensure_effect_ids(s.effects);
  changed |= repair_list(p.playlists, [](const std::vector<PlaylistDef>& l) { return new_playlist_id(l); });
  changed |= repair_list(p.habillages, [](const std::vector<Habillage>& l) { return new_habillage_id(l); });
  for (Habillage& h : p.habillages) changed |= ensure_layer_ids(h.calques.edit());
  return changed;
}

// ---- song markers --------------------------------------------------------

namespace {

// The total order of floats as an integer key (negative values reversed).
std::int64_t total_order_key(float f) {
  // Comparing floats with < gives no valid sort order once a NaN is present; these keys do. 0.0
  // gives 0, -0.0 gives -1 and -1.0 gives -1065353217, so negative times sort in the right
  // direction.
  const std::int32_t bits = std::bit_cast<std::int32_t>(f);
  return bits < 0 ? static_cast<std::int64_t>(INT32_MIN) - bits - 1 : bits;
}

}  // namespace

Morceau prune_triggers(const std::vector<SceneDef>& scenes, const std::vector<StyleDef>& styles,
                       const Morceau& m) {
  Morceau out = m;
  auto has_scene = [&](const std::string& id) {
    return std::any_of(scenes.begin(), scenes.end(), [&](const SceneDef& s) { return s.id == id; });
  };
  auto has_style = [&](const std::string& id) {
    return std::any_of(styles.begin(), styles.end(), [&](const StyleDef& s) { return s.id == id; });
  };
  for (Declencheur& d : out.declencheurs) {
    // A missing scene clears only that half of the change. A change at 12 s with a deleted scene
    // and an empty style stays, as "no style" is still an instruction.
    if (d.scene && !has_scene(*d.scene)) d.scene.reset();
    if (d.style && !d.style->empty() && !has_style(*d.style)) d.style.reset();
  }
  // Has to follow the loop, which is what leaves some changes with neither half.
  std::erase_if(out.declencheurs, [](const Declencheur& d) { return !d.scene && !d.style; });
  std::stable_sort(out.declencheurs.begin(), out.declencheurs.end(),
                   [](const Declencheur& a, const Declencheur& b) {
                     return total_order_key(a.t) < total_order_key(b.t);
                   });
  return out;
}

Morceau prune_triggers(const ProjectRecord& p, const Morceau& m) { return prune_triggers(p.scenes, p.styles, m); }

// ---- older forms -------------------------------------------------------

void adopt_legacy_habillage(Project& p, std::vector<Calque> calques) {
  // Returns before the modified flag is touched, so a project with nothing to adopt is not marked
  // for saving.
  if (calques.empty()) return;
  const std::string id = add_habillage(p, std::string(i18n::tr("Habillage")), std::move(calques));
  for (PlaylistDef& pl : p.playlists) {
    pl.habillages.push_back(id);
    pl.habillage = id;
  }
  for (Assoc& a : p.midi) {
    const std::string& c = a.chemin;
    // With the id "h1", "hab/x" becomes "hab/h1/x". A second adoption would prefix it again, so
    // this must run once per older project.
    if (c.size() >= 4 && c.compare(0, 4, "hab/") == 0 && c != "hab/on")
      a.chemin = "hab/" + id + "/" + c.substr(4);
  }
  p.modified = true;
}

// ---- paths ---------------------------------------------------------------

namespace {

// Function-local statics are built on first use, so registration works even during static
// initialisation. The function object may be touched only with this mutex held.
std::mutex& param_paths_mutex() {
  static std::mutex m;
  return m;
}
SourceParamPaths& param_paths_fn() {
  static SourceParamPaths f;
  return f;
}

}  // namespace

void set_source_param_paths(SourceParamPaths f) {
  std::lock_guard<std::mutex> lock(param_paths_mutex());
  param_paths_fn() = std::move(f);
}

std::vector<std::string> source_param_paths(const SceneSource& s) {
  SourceParamPaths f;
  {
    std::lock_guard<std::mutex> lock(param_paths_mutex());
    // The function is copied under the lock and called after its release, so it may take its time,
    // or even register another one, without a deadlock.
    f = param_paths_fn();
  }
  if (!f || !std::holds_alternative<repr::Procedurale>(s)) return {};
  return f(s);
}

namespace {

// One walk for both the changeable references and the copies.
template <class Scene, class Out>
void walk_scene(Scene& s, Out&& out) {
  // The file path is handed out even when empty, unlike the look texts below; callers must expect
  // empty strings.
  if (auto* b = std::get_if<repr::Blender>(&s.source)) out(b->fichier);
  else if (auto* v = std::get_if<repr::Video>(&s.source)) out(v->fichier);
  if (std::holds_alternative<repr::Procedurale>(s.source)) {
    const std::vector<std::string> names = source_param_paths(s.source);
    if (!names.empty())
      for (auto& [key, value] : s.look.texts)
        if (!value.empty() && std::find(names.begin(), names.end(), key) != names.end()) out(value);
  }
}

// Record is deduced as const or not, so the same walk yields changeable strings to path_refs and
// read-only ones to referenced_paths, in the same order.
template <class Record, class Out>
void walk_project(Record& p, Out&& out) {
  for (auto& s : p.scenes) walk_scene(s, out);
  for (auto& h : p.habillages)
    for (auto& c : h.calques)
      if (auto* img = std::get_if<sorte::Image>(&c.sorte))
        if (img->effet.image) out(*img->effet.image);
}

}  // namespace

std::vector<std::string*> scene_paths(SceneDef& s) {
  std::vector<std::string*> out;
  walk_scene(s, [&](std::string& v) { out.push_back(&v); });
  return out;
}

// The pointers reach into the project itself. Adding or removing a scene, dressing or layer can
// leave them dangling, so use them before any such change.
std::vector<std::string*> path_refs(ProjectRecord& p) {
  std::vector<std::string*> out;
  walk_project(p, [&](std::string& v) { out.push_back(&v); });
  return out;
}

std::vector<std::string> referenced_paths(const ProjectRecord& p) {
  std::vector<std::string> out;
  walk_project(p, [&](const std::string& v) { out.push_back(v); });
  return out;
}

fs::path folder(const fs::path& project_file) {
  // A bare "show.kelvaro" has an empty parent, hence the "." below.
  const fs::path parent = project_file.parent_path();
  return dossier::absolute(parent.empty() ? fs::path(".") : parent);
}

}  // namespace project

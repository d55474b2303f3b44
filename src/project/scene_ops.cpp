/*
 * Looks up, creates, copies and removes scenes while keeping the scene list, the playlists and the
 * project folder in step. Scenes are linked by id from playlists and to styles, so lookups scan
 * the lists and a dangling id yields nothing. New and copied scenes get their id and have their
 * files imported before they are appended, because appending can move the existing records.
 * Removal drops a scene once no playlist names it and records its id in removed_scenes.
 */
#include "project/scene_ops.h"

#include <algorithm>
#include <set>
#include <system_error>

#include <spdlog/spdlog.h>

#include "dossier/chemin.h"
#include "dossier/fichier.h"
#include "i18n/i18n.h"
#include "project/ids.h"
#include "project/record_ids.h"
#include "project/sources.h"
#include "project/style_ops.h"

namespace project {

namespace fs = std::filesystem;

SceneDef* find_scene(std::vector<SceneDef>& scenes, std::string_view id) {
  for (SceneDef& s : scenes)
    if (s.id == id) return &s;
  return nullptr;
}

const SceneDef* find_scene(const std::vector<SceneDef>& scenes, std::string_view id) {
  // The cast only reuses the search of the other overload, which modifies nothing, and the result
  // is const again.
  return find_scene(const_cast<std::vector<SceneDef>&>(scenes), id);
}

std::vector<std::string> playlist_entries(const ProjectRecord& p) {
  std::vector<std::string> out;
  const PlaylistDef* pl = active_playlist(p);
  if (!pl) return out;
  out.reserve(pl->scenes.size());
  // Skipped ids shift the indexes: for [a, x, b] with no scene x, b is at 1 here but at position 2
  // for playlist_remove_scene.
  for (const std::string& id : pl->scenes)
    if (find_scene(p.scenes, id)) out.push_back("scene:" + id);
  return out;
}

const std::vector<EffectDef>* scene_style(const ProjectRecord& p, std::string_view scene_id) {
  const SceneDef* s = find_scene(p.scenes, scene_id);
  if (!s || !s->style) return nullptr;
  const StyleDef* st = find_style(p.styles, *s->style);
  return st ? &st->effects : nullptr;
}

const std::vector<EffectDef>& scene_effects(const ProjectRecord& p, std::string_view scene_id) {
  // Static, so the returned reference stays valid after the call. A non-empty result instead
  // refers into the project's own styles.
  static const std::vector<EffectDef> none;
  const std::vector<EffectDef>* e = scene_style(p, scene_id);
  return e ? *e : none;
}

namespace {

// Copies a model source into the project; on failure the path stays.
void import_model_source(const fs::path& project_file, SceneSource& source) {
  // Sources of other kinds and empty paths are left alone.
  auto* b = std::get_if<repr::Blender>(&source);
  if (!b || b->fichier.empty()) return;
  auto copy = dossier::import_model(folder(project_file), fs::path(b->fichier));
  if (copy.ok()) {
    b->fichier = dossier::slashes(*copy);
  } else {
    spdlog::warn("modèle non copié dans le projet ({}) : {}", b->fichier, copy.error());
  }
}

}  // namespace

std::string add_scene(Project& p, std::string_view source_key) {
  SceneDef s;
  s.id = new_scene_id(p.scenes);
  s.name = unique_name(p.scenes, source_label(source_key));
  s.source = source_from_key_text(source_key);
  import_model_source(p.path, s.source);
  s.look = Look{};
  if (source_key == "proc:cordes") s.look.speed = 0.4f;
  if (source_key == "proc:bulles" || source_key == "proc:systeme") s.look.pulse = 0.1f;
  s.render.bloom = default_halo(source_key);
  s.render.lamps = 1.0f;
  // Taken before the record is moved into the list, which leaves s unspecified.
  std::string id = s.id;
  p.scenes.push_back(std::move(s));
  p.modified = true;
  return id;
}

std::optional<std::string> scene_vignette_key(const fs::path& project_file, std::string_view scene_id) {
  // The id becomes a path component, so one such as "s/../x" is refused here because "/" and "."
  // are outside the digit set.
  if (!id_matches(scene_id, "s")) return std::nullopt;
  return dossier::slashes(folder(project_file) / "vignettes" / std::string(scene_id));
}

std::string duplicate_scene(Project& p, const SceneDef& scene) {
  // `scene` may be a record of p.scenes, which the append below moves.
  const std::string original_id = scene.id;
  SceneDef copy = scene;
  copy.id = new_scene_id(p.scenes);
  copy.name = i18n::tr_args("{nom} (copie)", {{"nom", scene.name}});
  import_scene_model(p.path, copy);
  // A scene from elsewhere, such as a template, may name a style this project lacks; the copy then
  // has none rather than a dangling id.
  if (copy.style && !find_style(p.styles, *copy.style)) copy.style.reset();
  std::string id = copy.id;
  p.scenes.push_back(std::move(copy));
  p.modified = true;
  const auto from = scene_vignette_key(p.path, original_id);
  const auto to = scene_vignette_key(p.path, id);
  if (from && to) {
    // A missing thumbnail or a failed copy leaves the copy without one.
    std::error_code ec;
    const fs::path src(*from + ".png");
    // The error_code forms keep a file system error from throwing, since the scene is already
    // added. A picture left under the new id is replaced.
    if (fs::is_regular_file(src, ec)) fs::copy_file(src, fs::path(*to + ".png"), fs::copy_options::overwrite_existing, ec);
  }
  return id;
}

std::optional<std::string> duplicate_in_playlist(Project& p, std::string_view scene_id) {
  const SceneDef* s = find_scene(p.scenes, scene_id);
  if (!s) return std::nullopt;
  // Copied because duplicate_scene appends to p.scenes, which may reallocate and leave s dangling.
  const std::string original_id = s->id;
  std::string id = duplicate_scene(p, *s);
  if (PlaylistDef* pl = active_playlist(p)) {
    // With [a, b, a], copying a as c gives [a, c, b, a].
    auto at = std::find(pl->scenes.begin(), pl->scenes.end(), original_id);
    if (at == pl->scenes.end()) pl->scenes.push_back(id);
    else pl->scenes.insert(at + 1, id);
  }
  p.modified = true;
  return id;
}

void playlist_remove_scene(Project& p, std::size_t position) {
  p.modified = true;
  PlaylistDef* pl = active_playlist(p);
  if (!pl || position >= pl->scenes.size()) return;
  // A copy, since the erase below destroys the entry it is read from.
  const std::string id = pl->scenes[position];
  pl->scenes.erase(pl->scenes.begin() + static_cast<std::ptrdiff_t>(position));
  // The active playlist is searched too, after the erase: removing position 0 of [a, b, a] keeps
  // scene a, as it is still listed.
  for (const PlaylistDef& other : p.playlists)
    if (std::find(other.scenes.begin(), other.scenes.end(), id) != other.scenes.end()) return;
  std::erase_if(p.scenes, [&](const SceneDef& s) { return s.id == id; });
  p.removed_scenes.push_back(id);
}

bool remove_unlisted_scenes(Project& p) {
  // The views point into the playlists' strings, which must stay unchanged until the scenes have
  // been erased.
  std::set<std::string_view> listed;
  for (const PlaylistDef& pl : p.playlists) listed.insert(pl.scenes.begin(), pl.scenes.end());
  // Owned copies, because the ids are still needed after their scenes are erased.
  std::vector<std::string> gone;
  for (const SceneDef& s : p.scenes)
    if (!listed.contains(s.id)) gone.push_back(s.id);
  if (gone.empty()) return false;
  std::erase_if(p.scenes, [&](const SceneDef& s) { return !listed.contains(s.id); });
  p.removed_scenes.insert(p.removed_scenes.end(), gone.begin(), gone.end());
  return true;
}

void import_scene_model(const fs::path& project_file, SceneDef& scene) {
  import_model_source(project_file, scene.source);
  // Model sources were handled by the call above; from here only procedural scenes have files to
  // import, named in their look's texts.
  if (!std::holds_alternative<repr::Procedurale>(scene.source)) return;
  for (const std::string& name : source_param_paths(scene.source)) {
    auto it = scene.look.texts.find(name);
    if (it != scene.look.texts.end() && !it->second.empty()) it->second = import_file(project_file, it->second);
  }
}

std::string import_file(const fs::path& project_file, std::string_view file) {
  auto copy = dossier::into_medias(folder(project_file), fs::path(std::string(file)));
  if (copy.ok()) return dossier::slashes(*copy);
  spdlog::warn("fichier non copié dans le projet ({}) : {}", file, copy.error());
  return dossier::slashes(fs::path(std::string(file)));
}

}  // namespace project

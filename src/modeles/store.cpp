/*
 * Writes scenes, styles and dressings into the template library. Scenes and dressings follow one
 * pattern: copy the record, copy the files it refers to beside it, replace each path with the
 * copy's bare name, and write the JSON last. Bare names let the library folder move as a whole,
 * since the listing code joins them to the template's folder on reading. The project and layers
 * passed in are left unmodified.
 */
#include "modeles/store.h"

#include <system_error>

#include <spdlog/spdlog.h>

#include "chemins/chemins.h"
#include "dossier/chemin.h"
#include "dossier/fichier.h"
#include "core/utf8.h"
#include "i18n/i18n.h"
#include "modeles/names.h"
#include "modeles/style_template.h"
#include "project/ids.h"
#include "project/scene_model.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"

namespace modeles {

namespace fs = std::filesystem;

namespace {

std::string system_text(const std::error_code& ec) { return ec.message(); }

// The file name of a copy, as stored beside it.
std::string bare_name(const fs::path& p) { return p.filename().string(); }

core::Status write_json(const fs::path& file, const std::string& text) { return dossier::write_atomic(file, text); }

}  // namespace

// Returns the name of the new folder, not its path. An unknown scene gives an error whose text is
// just the id.
core::Result<std::string> store_scene(const project::Project& p, std::string_view scene_id) {
  const project::SceneDef* found = project::find_scene(p.scenes, scene_id);
  if (!found) return core::err(std::string(scene_id));
  project::SceneModel model;
  model.scene = *found;
  project::SceneDef& scene = model.scene;

  const std::string base = safe_file_name(scene.name);
  std::string name = base;
  std::error_code ec;
  // Storing never reuses an existing entry: with "Intro" and "Intro (2)" present, the next one is
  // "Intro (3)". symlink_status makes a dangling link count as taken too.
  for (int n = 2; fs::exists(fs::symlink_status(scenes_dir() / name, ec)); ++n)
    name = base + " (" + std::to_string(n) + ")";
  const fs::path folder = scenes_dir() / name;
  fs::create_directories(folder, ec);
  if (ec) return core::err(system_text(ec) + " (" + folder.string() + ")");

  // The style definition travels inside the template, because the scene holds only an id that
  // another project may not know.
  if (scene.style)
    if (const project::StyleDef* st = project::find_style(p.styles, *scene.style)) model.style = *st;

  if (auto* b = std::get_if<project::repr::Blender>(&scene.source)) {
    const fs::path source = dossier::absolute(fs::path(b->fichier));
    auto copy = dossier::copy_unique(folder, source);
    if (!copy.ok()) return core::err(copy.error());
    const fs::path side(dossier::plain_sidecar(dossier::slashes(source)));
    if (fs::is_regular_file(side, ec)) {
      // The side file is named after the copy, not the source, so the two still match if the copy
      // received a different name.
      const fs::path target(dossier::plain_sidecar(dossier::slashes(*copy)));
      fs::copy_file(side, target, fs::copy_options::overwrite_existing, ec);  // a failure is ignored
    }
    b->fichier = bare_name(*copy);
  }
  // Only parameters listed for this source's kind are treated as files; other texts of the look
  // are stored as they are.
  for (const std::string& key : source_param_paths(scene.source)) {
    auto it = scene.look.texts.find(key);
    if (it == scene.look.texts.end() || it->second.empty()) continue;
    auto copy = dossier::copy_unique(folder, dossier::absolute(fs::path(it->second)));
    if (!copy.ok()) return core::err(copy.error());
    it->second = bare_name(*copy);
  }

  std::string text;
  model.to_json(text);
  // Written after the copies because the record holds their final names. A failed copy returns
  // earlier, so a "scene.json" is present only once its required files are.
  if (core::Status s = write_json(folder / "scene.json", text); !s) return core::err(s.error());

  // The thumbnail is optional: a missing picture or a failed copy does not change the result. The
  // original id is used because the picture belongs to the project's scene.
  if (auto key = project::scene_vignette_key(p.path, found->id)) {
    const fs::path thumb(*key + ".png");
    if (fs::is_regular_file(thumb, ec))
      fs::copy_file(thumb, fs::path(thumbnail_path(folder) + ".png"), fs::copy_options::overwrite_existing, ec);
  }
  return name;
}

core::Status store_style(const std::vector<project::EffectDef>& effects, std::string_view name) {
  project::StyleDef style;
  std::error_code ec;
  // The file name comes from the id, so numbers are drawn until one is free in the library. Two
  // styles may therefore share a display name without overwriting each other.
  do {
    style.id = "stm" + project::base36(project::next_number());
  } while (fs::exists(fs::symlink_status(styles_dir() / (style.id + ".json"), ec)));
  style.name = std::string(core::trim_unicode(name));
  style.effects = effects;
  std::string text;
  style.to_json(text);
  fs::create_directories(styles_dir(), ec);
  return write_json(styles_dir() / (style.id + ".json"), text);
}

core::Status store_habillage(std::string_view name, const std::vector<project::Calque>& calques) {
  // An empty safe name would produce a file called just ".json", which the listing passes over.
  if (safe_name(name).empty()) return core::err(std::string(i18n::tr("le nom ne donne aucun nom de fichier")));
  project::Habillage h;
  h.calques = calques;
  const fs::path images = habillage_images_folder(name);
  for (project::Calque& c : h.calques) {
    auto* img = std::get_if<project::sorte::Image>(&c.sorte);
    if (!img || !img->effet.image || img->effet.image->empty()) continue;
    // Images go into the dressing's own folder, and copy_unique's result supplies the name, so the
    // record follows whatever name the copy was given.
    auto copy = dossier::copy_unique(images, dossier::absolute(fs::path(*img->effet.image)));
    if (!copy.ok()) return core::err(copy.error());
    img->effet.image = bare_name(*copy);
  }
  std::string text;
  h.to_json(text);
  return write_json(habillage_file(name), text);
}

void adopt_old_folders() {
  std::error_code ec;
  const fs::path working = fs::current_path(ec);
  if (ec) return;
  adopt_old_folders(working, chemins::library_dir());
}

// Moves each folder only when the library has none of that name, so nothing is merged or replaced.
// After a successful move the source is gone and later calls do nothing. A source that is a link
// is left alone.
void adopt_old_folders(const fs::path& working, const fs::path& library) {
  for (const char* name : {"styles", "habillages"}) {
    const fs::path from = working / name;
    const fs::path to = library / name;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(from, ec))) continue;
    if (fs::exists(fs::symlink_status(to, ec))) continue;
    // rename needs the parent folder to exist. It can also fail between filesystems, in which case
    // the old folder stays where it was and a warning is logged.
    fs::create_directories(library, ec);  // a failure shows in the move
    ec.clear();
    fs::rename(from, to, ec);
    if (ec) spdlog::warn("{}/ non rangé dans la bibliothèque : {}", name, ec.message());
    else spdlog::info("{}/ rangé dans la bibliothèque : {}", name, to.string());
  }
}

}  // namespace modeles

/*
 * Reads the template library folders and turns their files into records. Styles and dressings
 * share json_stems to find candidates and sort_by_name to order them, whereas scenes are folders,
 * walked one at a time and handed to a callback. Filesystem calls report through error codes, so a
 * missing folder yields an empty listing and not an exception. Stored paths are relative to their
 * template, and are resolved here before a caller sees them or before the project imports the
 * file.
 */
#include "modeles/listing.h"

#include <algorithm>
#include <system_error>

#include <spdlog/spdlog.h>

#include "core/json/text_in.h"
#include "dossier/chemin.h"
#include "modeles/names.h"
#include "modeles/style_template.h"
#include "project/file_read.h"
#include "project/project.h"
#include "project/scene_ops.h"
#include "project/text_order.h"

namespace modeles {

namespace fs = std::filesystem;

namespace {

// The stems of the files named "<stem>.json" (exactly; ".json" alone is no
// template) of a folder, in listing order; links to folders and folders
// are passed over.
std::vector<std::string> json_stems(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code sec;
    // status follows links, so a link to a folder counts as a folder here. Anything else named
    // "<stem>.json" is kept, even if it later fails to parse.
    if (fs::is_directory(it->status(sec))) continue;
    const std::string name = it->path().filename().string();
    if (name.size() <= 5 || !name.ends_with(".json")) continue;
    out.push_back(name.substr(0, name.size() - 5));
  }
  return out;
}

template <class T, class Name>
void sort_by_name(std::vector<T>& v, Name name) {
  std::vector<std::pair<std::string, T>> keyed;
  keyed.reserve(v.size());
  // std::move is only a cast, so name(x) still reads an intact element; the move itself happens
  // inside emplace_back, once the key has been computed. Each key is computed once, not at every
  // comparison.
  for (T& x : v) keyed.emplace_back(project::lower_text(name(x)), std::move(x));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  v.clear();
  for (auto& [k, x] : keyed) v.push_back(std::move(x));
}

}  // namespace

std::vector<project::StyleDef> list_styles() { return list_styles_in(styles_dir()); }

std::vector<project::StyleDef> list_styles_in(const fs::path& styles) {
  std::vector<project::StyleDef> out;
  for (const std::string& stem : json_stems(styles))
    if (auto s = read_style_in(styles, stem); s.ok()) out.push_back(std::move(*s));
  sort_by_name(out, [](const project::StyleDef& s) -> const std::string& { return s.name; });
  return out;
}

std::vector<std::string> list_habillages() { return list_habillages_in(habillages_dir()); }

std::vector<std::string> list_habillages_in(const fs::path& folder) {
  std::vector<std::string> out = json_stems(folder);
  sort_by_name(out, [](const std::string& s) -> const std::string& { return s; });
  return out;
}

core::Result<project::Habillage> read_habillage(std::string_view name) {
  project::FileBytes fb = project::read_bounded(habillage_file(name), MAX_STYLE_TEMPLATE_BYTES);
  // A missing, oversized or unreadable file gives an empty dressing without a log line; only text
  // that was read but does not parse is an error for the caller.
  if (fb.kind != project::FileBytes::Kind::Read) return project::Habillage{};
  auto h = project::Habillage::from_json(core::json::skip_byte_order_marks(fb.bytes));
  if (!h.ok()) {
    spdlog::warn("habillage illisible ({}) : {}", name, h.error());
    return core::err(h.error());
  }
  std::erase_if(h->calques.edit(), [](const project::Calque& c) { return std::holds_alternative<project::sorte::Inconnu>(c.sorte); });
  return h;
}

// The counterpart of store_habillage, which leaves bare file names in the record. Each name is
// joined to the template's images folder and then replaced by what import_file returns for the
// project. The work is done on a copy, so the caller's layers keep their stored names, and layers
// without an image pass through unchanged.
std::vector<project::Calque> import_habillage(const std::vector<project::Calque>& calques,
                                              std::string_view template_name, const fs::path& project_file) {
  std::vector<project::Calque> out = calques;
  const fs::path images = habillage_images_folder(template_name);
  for (project::Calque& c : out) {
    auto* img = std::get_if<project::sorte::Image>(&c.sorte);
    if (!img || !img->effet.image || img->effet.image->empty()) continue;
    const std::string joined = dossier::resolve(images, *img->effet.image);
    img->effet.image = project::import_file(project_file, joined);
  }
  return out;
}

void for_each_scene_template(const std::function<void(SceneTemplate)>& yield) {
  for_each_scene_template_in(scenes_dir(), yield);
}

// The callback runs while the folder is still being walked, and whether entries added or removed
// meanwhile are seen is unspecified. A caller that changes the folder should collect the list
// first, as list_scene_templates does.
void for_each_scene_template_in(const fs::path& scenes, const std::function<void(SceneTemplate)>& yield) {
  std::error_code ec;
  fs::directory_iterator it(scenes, ec);
  if (ec) return;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code sec;
    // symlink_status does not follow links, so a link to a scene folder is skipped, unlike in
    // json_stems.
    if (!fs::is_directory(it->symlink_status(sec))) continue;
    const fs::path folder = it->path();
    project::FileBytes fb = project::read_bounded(folder / "scene.json", MAX_STYLE_TEMPLATE_BYTES);
    // Starting from an error lets a folder without "scene.json" take the same log-and-skip path as
    // one that fails to read or parse.
    core::Result<project::SceneModel> model = core::err(std::string("fichier absent"));
    switch (fb.kind) {
      case project::FileBytes::Kind::Missing: break;
      case project::FileBytes::Kind::Failed:
      case project::FileBytes::Kind::TooLarge: model = core::err(fb.error); break;
      case project::FileBytes::Kind::Read:
        model = project::SceneModel::from_json(core::json::skip_byte_order_marks(fb.bytes));
        break;
    }
    if (!model.ok()) {
      spdlog::warn("modèle de scène illisible {} : {}", folder.string(), model.error());
      continue;
    }
    const fs::path base = dossier::absolute(folder);
    // scene_paths gives pointers into the record, so the paths are rewritten in place before the
    // record is moved to the callback.
    for (std::string* p : project::scene_paths(model->scene)) *p = dossier::resolve(base, *p);
    yield(SceneTemplate{folder, std::move(*model)});
  }
}

std::vector<SceneTemplate> list_scene_templates() {
  std::vector<SceneTemplate> out;
  for_each_scene_template([&](SceneTemplate t) { out.push_back(std::move(t)); });
  return out;
}

}  // namespace modeles

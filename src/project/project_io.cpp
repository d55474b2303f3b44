#include "project/project_io.h"

#include <spdlog/spdlog.h>

#include "core/json/record.h"
#include "core/utf8.h"
#include "dossier/chemin.h"
#include "dossier/fichier.h"
#include "i18n/i18n.h"
#include "project/config.h"
#include "project/file_read.h"
#include "project/notices.h"

namespace project {

namespace fs = std::filesystem;
namespace json = core::json;

core::Result<std::string> read_project_file(const fs::path& file) {
  FileBytes fb = read_bounded(file, MAX_PROJECT_FILE_BYTES);
  switch (fb.kind) {
    case FileBytes::Kind::Read:
      return std::move(fb.bytes);
    case FileBytes::Kind::Missing:
      return core::err("fichier introuvable");
    case FileBytes::Kind::Failed:
    case FileBytes::Kind::TooLarge:
      break;
  }
  return core::err(fb.error);
}

namespace {

// Older forms, upgraded on the tree before the record is read. Returns the
// single dressing of the files that had one for the whole project.
std::optional<Habillage> upgrade_tree(json::Value& root) {
  std::optional<Habillage> legacy;
  json::Object* obj = root.if_object();
  if (!obj) return legacy;

  if (json::Value* h = obj->find("habillage")) {
    json::Value old = std::move(*h);
    obj->erase("habillage");
    if (old.is_string() || old.is_null()) {
      obj->set("ancien_habillage", std::move(old));
    } else if (core::Result<Habillage> r = Habillage::from_value(old)) {
      legacy = std::move(r.value());
    }  // an unreadable old dressing is dropped
  }

  // Render strengths used to be set for the whole project.
  double bloom = 0.25, lamps = 1.0;
  if (const json::Value* s = obj->find("settings"); s && s->is_object()) {
    double v = 0;
    if (const json::Value* b = s->find("bloom"); b && b->number(v)) bloom = v;
    if (const json::Value* l = s->find("lamps"); l && l->number(v)) lamps = v;
  }
  if (json::Value* scenes = obj->find("scenes"); scenes && scenes->is_array()) {
    for (json::Value& sc : *scenes->if_array()) {
      json::Object* so = sc.if_object();
      if (!so || so->contains("render")) continue;
      json::Object render;
      render.set("bloom", json::Value(bloom));
      render.set("lamps", json::Value(lamps));
      so->set("render", json::Value(std::move(render)));
    }
  }
  return legacy;
}

}  // namespace

core::Result<Project> parse(std::string_view text) {
  core::Result<json::Value> tree = json::parse(text);
  if (!tree) return core::err(tree.error());
  std::optional<Habillage> legacy = upgrade_tree(tree.value());

  core::Result<ProjectRecord> rec = ProjectRecord::from_value(tree.value());
  if (!rec) return core::err(rec.error());
  Project p;
  p.stored() = std::move(rec.value());

  // MIDI input names are kept and written back: a binding learnt on one
  // controller stays that controller's when several are plugged in.
  // Layers of unknown kinds are kept: a layer of a newer version survives a
  // save, and every part that draws or edits dressings passes over them.
  if (p.playlists.empty()) {
    PlaylistDef pl;
    pl.name = std::string(i18n::tr("Principale"));
    p.playlists.push_back(std::move(pl));
  }
  if (p.active > p.playlists.size() - 1) p.active = p.playlists.size() - 1;
  if (legacy) adopt_legacy_habillage(p, std::move(legacy->calques));
  // Repaired ids are drawn afresh on every read: until they are saved, each
  // opening would give the same record other ids, and bindings, favourites
  // and playlists made against them would point at nothing next time. A
  // repaired project is therefore an upgraded one, to be written back.
  if (ensure_unique_ids(p)) p.modified = true;

  for (auto it = p.reperes.begin(); it != p.reperes.end();) {
    Morceau pruned = prune_triggers(p, it->second);
    if (pruned.empty()) {
      it = p.reperes.erase(it);
    } else {
      it->second = std::move(pruned);
      ++it;
    }
  }

  p.push = true;
  p.serial = next_project_serial();
  return p;
}

std::optional<Project> load(const fs::path& file) {
  FileBytes fb = read_bounded(file, MAX_PROJECT_FILE_BYTES);
  if (fb.kind == FileBytes::Kind::TooLarge) {
    spdlog::warn("projet illisible {} : {}", file.string(), fb.error);
    return std::nullopt;
  }
  if (fb.kind != FileBytes::Kind::Read) return std::nullopt;
  core::Result<Project> r = parse(fb.bytes);
  if (!r) {
    spdlog::warn("projet illisible {} : {}", file.string(), r.error());
    return std::nullopt;
  }
  Project p = std::move(r.value());
  p.path = file;
  const fs::path base = folder(file);
  for (std::string* ref : path_refs(p)) *ref = dossier::resolve(base, *ref);
  return p;
}

std::string file_text(const ProjectRecord& p, const fs::path& file) {
  ProjectRecord copy = p;
  const fs::path base = folder(file);
  for (std::string* ref : path_refs(copy))
    if (std::optional<std::string> rel = dossier::relative_to(base, *ref)) *ref = std::move(*rel);
  std::string text;
  copy.to_json(text);
  if (!core::utf8::is_valid(text)) {
    // Text that is not UTF-8 would make the whole file unreadable.
    spdlog::warn("projet : texte invalide remplacé avant l'écriture ({})", file.string());
    text = core::utf8::sanitize(text);
  }
  return text;
}

core::Status save(Project& p) { return save(p, Config::path()); }

core::Status save(Project& p, const fs::path& settings_file) {
  core::Status st = p.path.empty() ? core::Status(core::err("projet sans fichier"))
                                   : dossier::write_atomic(p.path, file_text(p, p.path));
  if (st) {
    p.modified = false;
    p.save_failed = false;
  } else if (!p.save_failed) {
    p.save_failed = true;
    spdlog::warn("projet non enregistré : {}", st.error());
    notify(i18n::tr_args("Le projet n'est pas enregistré : {erreur}", {{"erreur", st.error()}}));
  }
  if (!p.path.empty()) Config::note_recent_project(settings_file, p.path);
  return st;
}

}  // namespace project

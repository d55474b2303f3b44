/*
 * Brings settings, projects, thumbnails and template folders from older places on disk to the
 * current layout. migration_places gathers the folders once and run_migrations passes them through
 * four steps, which share nothing in memory: each finds its work by looking at the disk and the
 * settings file, so their order matters. A step skips what is already at its destination, which
 * lets the whole run be repeated at each start. An item that cannot be read or copied is passed
 * over, with or without a warning, and the rest goes on.
 */
#include "main/startup/migrations.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include <spdlog/spdlog.h>

#include "chemins/chemins.h"
#include "core/json/record.h"
#include "dossier/chemin.h"
#include "dossier/fichier.h"
#include "modeles/names.h"
#include "project/config.h"
#include "project/folders.h"
#include "project/project_io.h"
#include "project/systems/open.h"
#include "thumbs/keys.h"
#include "thumbs/paths.h"

namespace startup {

namespace fs = std::filesystem;

namespace {

// An error while looking, such as a folder that may not be read, counts as absent instead of
// throwing.
bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// The extension of a file name: the text after its last dot, unless that dot
// starts the name.
std::string extension(const fs::path& p) {
  const std::string name = p.filename().string();
  const auto dot = name.rfind('.');
  // "a.b.kelvaro" gives "kelvaro"; ".kelvaro", "show" and "show." all give an empty text.
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// Puts the bytes at `target` only if nothing is there: written under a
// temporary name beside it, then linked into place (a link never replaces
// an existing name, so a file that appeared meanwhile is kept).
bool place_new(const fs::path& target, std::string_view bytes) {
  if (present(target)) return false;
  std::error_code ec;
  // A name of this run and this call: the clock's count tells two runs apart.
  static std::atomic<unsigned> serial{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // The temporary file lies in the target's own folder because a hard link cannot cross file
  // systems. That folder must already exist: nothing here creates it.
  const fs::path temp = target.parent_path() / (target.filename().string() + ".migration-" + std::to_string(stamp) +
                                                "-" + std::to_string(serial++));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, since buffered bytes may only reach the disk now and a full disk
    // would show up here.
    out.close();
    if (!out) {
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::create_hard_link(temp, target, ec);
  // Kept before the removal below reuses ec. Removing the temporary name leaves the content in
  // place under the target's name.
  const bool ok = !ec;
  fs::remove(temp, ec);
  return ok;
}

// Reads the whole source into memory and leaves the writing to place_new, so an existing target is
// kept and gives false.
bool copy_new(const fs::path& source, const fs::path& target) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return false;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return false;
  return place_new(target, bytes);
}

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Expects a file path already normalised by the caller; only the root is normalised here. An empty
// root contains nothing, so an unset folder in the list admits no file.
bool under(const fs::path& file, const fs::path& root) {
  return !root.empty() && dossier::relative_to(root.lexically_normal(), dossier::slashes(file)).has_value();
}

}  // namespace

MigrationPlaces migration_places() {
  MigrationPlaces p;
  const auto& d = chemins::DONNEES();
  p.data_folders = d.has_value();
  std::error_code ec;
  p.current = fs::current_path(ec);
  p.projects = chemins::projects_dir();
  // Made absolute while the current folder is known; if that could not be read, the path stays
  // relative.
  if (!p.projects.is_absolute() && !p.current.empty()) p.projects = p.current / p.projects;
  p.library = chemins::library_dir();
  p.assets = chemins::assets_dir();
  p.settings_file = chemins::settings_file();
  if (const char* home = std::getenv("HOME")) p.user_roots.emplace_back(home);
  if (const char* profile = std::getenv("USERPROFILE")) p.user_roots.emplace_back(profile);
  // The roots are the folders from which an absolute path stored in a project may be copied. Their
  // order does not change the outcome, as one match is enough.
  if (d) p.user_roots.insert(p.user_roots.end(), {d->settings, d->local, d->cache, d->documents});
  p.user_roots.push_back(dossier::absolute(p.assets));
  if (!p.current.empty()) p.user_roots.push_back(p.current);
  return p;
}

// Turns a path stored in a project into the file to copy from, or nothing when it is refused. A
// relative path is joined to the base without a look at the roots: "img/a.png" on "/data" gives
// "/data/img/a.png". An absolute one must lie under one of the roots. Whether the file exists is
// left to the caller.
std::optional<fs::path> outside_path(std::string_view stored, const fs::path& base, const std::vector<fs::path>& roots) {
  if (stored.empty()) return std::nullopt;
  const fs::path as_stored{std::string(stored)};
  // Looked for before lexically_normal, which would fold the parts away: "/home/u/../x/a.png"
  // would become "/home/x/a.png". Such a path is refused even if it would end up under a root.
  for (const fs::path& part : fs::path(dossier::slashes(as_stored)))
    if (part == "..") return std::nullopt;
  if (!dossier::is_absolute_text(stored)) return base.empty() ? as_stored : base / as_stored;
  const fs::path file = as_stored.lexically_normal();
  for (const fs::path& root : roots)
    if (under(file, root)) return file;
  return std::nullopt;
}

void migrate_legacy_layout(const MigrationPlaces& p) {
  // With data folders in use, the current folder is not searched for old files.
  if (p.data_folders) return;
  const fs::path settings = p.current / "kelvaro.json";
  if (!present(settings)) {
    if (auto text = project::read_project_file(p.current / "tirlune.json")) {
      std::string t = std::move(*text);
      // The closing quote or bar is part of the match, so only names that end there change:
      // "show.tirlune" does, "show.tirlune.bak" does not.
      replace_all(t, ".tirlune\"", ".kelvaro\"");
      replace_all(t, ".tirlune|", ".kelvaro|");
      place_new(settings, t);
    }
  }
  std::error_code ec;
  fs::directory_iterator it(p.current / "projets", ec), end;
  if (ec) return;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path old_file = it->path();
    if (extension(old_file) != "tirlune") continue;
    fs::path new_file = old_file;
    new_file.replace_extension(".kelvaro");
    // A project already carried over is left as it is, and its thumbnails are not copied again.
    // The old file is kept beside the new one.
    if (present(new_file)) continue;
    auto text = project::read_project_file(old_file);
    if (!text || !place_new(new_file, *text)) continue;
    auto v = core::json::parse(*text);
    if (!v) continue;
    const auto* obj = v->if_object();
    const core::json::Value* scenes = obj ? obj->find("scenes") : nullptr;
    if (!scenes || !scenes->is_array()) continue;
    for (const core::json::Value& s : *scenes->if_array()) {
      const auto* so = s.if_object();
      const core::json::Value* id = so ? so->find("id") : nullptr;
      if (!id || !id->is_string()) continue;
      // The thumbnail key is made from the project's file as well as the scene's id, so the new
      // file name needs its own copy of each picture.
      const fs::path from = thumbs::thumb_path(thumbs::scene_thumb_key(old_file, *id->if_string()));
      if (present(from)) copy_new(from, thumbs::thumb_path(thumbs::scene_thumb_key(new_file, *id->if_string())));
    }
  }
}

void move_flat_projects(const MigrationPlaces& p) {
  std::error_code ec;
  fs::directory_iterator it(p.projects, ec), end;
  if (ec) return;
  // Read before the loop, because project::save below is given the same settings file;
  // dernier_projet is thus the value from before the moves.
  project::Config config = project::Config::load(p.settings_file);
  std::vector<std::pair<fs::path, fs::path>> moved;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path old_file = it->path();
    std::error_code fe;
    if (!fs::is_regular_file(old_file, fe) || extension(old_file) != "kelvaro") continue;
    // The extension test above guarantees a dot after the first character, so the stem is never
    // empty. "a.b.kelvaro" gives the folder "a.b" and the target "a.b/a.b.kelvaro".
    const std::string stem = old_file.filename().string().substr(0, old_file.filename().string().rfind('.'));
    const fs::path folder = p.projects / stem;
    const fs::path target = folder / old_file.filename();
    if (present(target)) continue;
    auto text = project::read_project_file(old_file);
    if (!text) continue;
    auto parsed = project::parse(*text);
    if (!parsed) {
      spdlog::warn("projet illisible {} : {}", old_file.string(), parsed.error());
      continue;
    }
    project::Project pr = std::move(*parsed);
    pr.path = target;
    const fs::path base = dossier::absolute(folder);
    for (project::SceneDef& scene : pr.scenes) {
      if (auto* model = std::get_if<project::repr::Blender>(&scene.source)) {
        const std::string stored = model->fichier;
        // Relative model paths start from the assets folder, while the image paths further down
        // start from the current folder. If the copy fails, the stored path stays and the project
        // is still moved.
        if (auto from = outside_path(stored, p.assets, p.user_roots)) {
          auto copied = dossier::import_model(base, *from);
          if (copied) model->fichier = dossier::slashes(*copied);
          else spdlog::warn("modèle non copié dans le projet ({}) : {}", from->string(), copied.error());
        } else {
          spdlog::warn("modèle non copié dans le projet ({}) : {}", stored, "chemin hors des dossiers de l'utilisateur");
        }
      }
      for (const std::string& name : modeles::source_param_paths(scene.source)) {
        auto found = scene.look.texts.find(name);
        if (found == scene.look.texts.end() || found->second.empty()) continue;
        std::string& value = found->second;
        auto from = outside_path(value, p.current, p.user_roots);
        if (!from) {
          spdlog::warn("image non copiée dans le projet ({}) : {}", value, "chemin hors des dossiers de l'utilisateur");
          continue;
        }
        auto copied = dossier::into_medias(base, *from);
        if (copied) {
          value = copied->string();
          for (char& c : value)
            if (c == '\\') c = '/';
        } else {
          spdlog::warn("image non copiée dans le projet ({}) : {}", value, copied.error());
        }
      }
      // Looked up under the old file's key, since the existing picture was stored for that path;
      // the copy goes under the key for the target.
      const fs::path thumb = thumbs::thumb_path(thumbs::scene_thumb_key(old_file, scene.id));
      if (!present(thumb)) continue;
      if (auto key = thumbs::vignette_path(target, scene.id)) {
        const fs::path dest = thumbs::thumb_path(*key);
        std::error_code de;
        fs::create_directories(dest.parent_path(), de);
        copy_new(thumb, dest);
      }
    }
    pr.version = 2;
    (void)project::save(pr, p.settings_file);
    spdlog::info("projet rangé dans son dossier : {}", target.string());
    moved.emplace_back(old_file, target);
  }
  if (moved.empty()) return;
  if (config.dernier_projet) {
    const std::string last = thumbs::native_path(*config.dernier_projet);
    // Both sides go through native_path, so two spellings of one path can match. The last project
    // then points at its new file instead of the old one.
    for (const auto& [from, to] : moved)
      if (thumbs::native_path(from) == last) {
        config.dernier_projet = to.string();
        break;
      }
  }
  project::Config::save(config, p.settings_file);
}

void move_template_folders(const MigrationPlaces& p) {
  for (const char* name : {"styles", "habillages"}) {
    const fs::path old_folder = p.current / name;
    std::error_code ec;
    if (!fs::is_directory(old_folder, ec)) continue;
    const fs::path target = p.library / name;
    // A folder already in the library wins: the old one is neither merged into it nor removed.
    if (present(target)) continue;
    fs::create_directories(p.library, ec);
    // A failure to create the library is not reported by itself; the rename then fails and its
    // error is the one logged.
    ec.clear();
    fs::rename(old_folder, target, ec);
    if (ec) spdlog::warn("{}/ non rangé dans la bibliothèque : {}", name, ec.message());
    else spdlog::info("{}/ rangé dans la bibliothèque : {}", name, target.string());
  }
}

void resave_old_projects(const MigrationPlaces& p) {
  // Taken before projects are opened and saved, and put back at the end, so that passing through
  // them does not change which project counts as the last one.
  const std::optional<std::string> last = project::Config::load(p.settings_file).dernier_projet;
  bool written = false;
  for (const project::ProjectEntry& e : project::list_projects_in(p.projects)) {
    auto loaded = project::load(e.file);
    // Load serves to read the version; the project that gets saved comes from project::open.
    // Versions from 3 up are left untouched.
    if (!loaded || loaded->version >= 3) continue;
    auto opened = project::open(e.file);
    if (opened && project::save(*opened, p.settings_file)) written = true;
  }
  if (!written) return;
  // Loaded afresh so that other settings written during the loop survive and only dernier_projet
  // is set back.
  project::Config c = project::Config::load(p.settings_file);
  c.dernier_projet = last;
  project::Config::save(c, p.settings_file);
}

// The resave comes last: it walks the projects folder that move_flat_projects fills and must read
// dernier_projet after that step has updated it.
void run_migrations(const MigrationPlaces& p) {
  migrate_legacy_layout(p);
  move_flat_projects(p);
  move_template_folders(p);
  resave_old_projects(p);
}

void run_migrations() { run_migrations(migration_places()); }

}  // namespace startup

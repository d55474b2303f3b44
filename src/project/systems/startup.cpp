/*
 * Chooses the project the program starts with and inserts it as a resource. The arguments must be
 * stored before the startup system runs, since it passes them to choose_startup_project. That
 * function tries one candidate after another, moving on whenever open gives nothing, and ends with
 * first_project, which needs no readable file to produce a result.
 */
#include "project/systems/startup.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <spdlog/spdlog.h>

#include "chemins/chemins.h"
#include "core/json/text_in.h"
#include "core/utf8.h"
#include "dossier/chemin.h"
#include "ecs/system.h"
#include "i18n/i18n.h"
#include "model/sources.h"
#include "project/file_read.h"
#include "project/folders.h"
#include "project/library.h"
#include "project/project_io.h"
#include "project/scene_ops.h"
#include "project/sources.h"
#include "project/style_ops.h"
#include "project/systems/open.h"
#include "project/config.h"

namespace project {

namespace fs = std::filesystem;

namespace {

std::mutex& args_mutex() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& args_store() {
  static std::vector<std::string> a;
  return a;
}

// 16 shifted left by 20 bits is 16777216 bytes, or 16 MiB.
constexpr std::uintmax_t kSmallFileBytes = 16u << 20;

// A JSON value of a small file, read strictly; none on any failure.
template <class T>
std::optional<T> read_small_json(const fs::path& file) {
  FileBytes fb = read_bounded(file, kSmallFileBytes);
  if (fb.kind != FileBytes::Kind::Read) return std::nullopt;
  auto v = core::json::from_text<T>(core::json::skip_byte_order_marks(fb.bytes));
  if (!v.ok()) return std::nullopt;
  return std::move(*v);
}

}  // namespace

void set_startup_arguments(std::vector<std::string> args) {
  std::lock_guard lock(args_mutex());
  args_store() = std::move(args);
}

// Gives a reference to the store itself, not a copy, so a later set_startup_arguments changes what
// the holder sees.
const std::vector<std::string>& startup_arguments() { return args_store(); }

std::optional<fs::path> project_argument(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (core::utf8::sanitize(a).ends_with(".kelvaro")) return fs::path(a);
  return std::nullopt;
}

std::string first_project_name() {
  const std::string base(i18n::tr("Mon premier projet"));
  std::string name = base;
  for (int n = 2; name_taken(name); ++n) name = base + " " + std::to_string(n);
  return name;
}

Project first_project(const std::string& name, const fs::path& template_file) {
  const Project fresh = new_project(name);
  std::error_code ec;
  // A playlist.json in the working directory takes precedence over the template, but only while
  // DONNEES gives nothing. With the error code, a failed check counts as absent instead of
  // throwing.
  const bool starter_list = !chemins::DONNEES() && fs::exists("playlist.json", ec);
  if (!starter_list) {
    FileBytes fb = read_bounded(template_file, MAX_PROJECT_FILE_BYTES);
    if (fb.kind == FileBytes::Kind::Read)
      if (auto t = parse(fb.bytes); t.ok()) {
        Project p = std::move(*t);
        // The template's stored paths lie beside it, never nowhere.
        const fs::path base = folder(template_file);
        for (std::string* ref : path_refs(p)) *ref = dossier::resolve(base, *ref);
        p.name = name;
        // The path comes from the project made above, so the copy does not keep the template's
        // own.
        p.path = fresh.path;
        for (SceneDef& s : p.scenes) s.name = source_label(source_key_text(s.source));
        if (!p.playlists.empty()) p.playlists.front().name = std::string(i18n::tr("Principale"));
        p.modified = true;
        return p;
      }
  }
  Project p = fresh;
  std::vector<std::string> sources;
  std::optional<std::vector<std::string>> list;
  if (starter_list) list = read_small_json<std::vector<std::string>>("playlist.json");
  // A list that reads correctly but is empty still counts and adds no scene; the procedural kinds
  // step in only when there is no list.
  if (list) {
    sources = std::move(*list);
  } else {
    const auto& kinds = proc_kinds();
    for (std::size_t i = 0; i < kinds.size() && i < 4; ++i) sources.push_back("proc:" + std::string(kinds[i].id));
  }
  for (const std::string& src : sources) {
    const std::string id = add_scene(p, src);
    // Only the lookup of the reactions uses forward slashes: for "clips\a.mp4" it asks about
    // "clips/a.mp4", while the scene was added with the text as written.
    std::string forward = src;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    if (auto side = model::react_json_path(forward))
      if (auto reactions = read_small_json<std::map<std::string, std::string>>(*side))
        find_scene(p.scenes, id)->reactions = std::move(*reactions);
    if (PlaylistDef* pl = active_playlist(p)) pl->scenes.push_back(id);
  }
  return p;
}

// Each source is consulted only if the ones before it gave no project, so the settings are not
// loaded when the argument opens.
Project choose_startup_project(const std::vector<std::string>& args) {
  if (auto arg = project_argument(args))
    if (auto p = open(*arg)) return std::move(*p);
  if (const Config c = Config::load(); c.dernier_projet)
    if (auto p = open(fs::path(*c.dernier_projet))) return std::move(*p);
  if (const std::vector<ProjectEntry> listed = list_projects(); !listed.empty())
    if (auto p = open(listed.front().file)) return std::move(*p);
  Project p = first_project(first_project_name(), chemins::assets_dir() / "demarrage" / "projet.kelvaro");
  (void)save(p);  // a failure is reported; the project stays modified
  return p;
}

void startup(ecs::SystemContext& ctx) {
  // Comes before the early return, so the camera job also starts when a project is already
  // present.
  if (auto lib = ctx.res_mut<Library>()) start_camera_job(*lib);
  if (ctx.res<Project>()) return;
  Project p = choose_startup_project(startup_arguments());
  spdlog::info("projet : {}", p.name);
  ctx.world().insert_resource(std::move(p));
}

}  // namespace project

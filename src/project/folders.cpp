/*
 * Recognises project files, lists projects by name and renames the open project together with its
 * folder. Listing takes one file from each subfolder and loads it for its name; a folder that
 * cannot be opened gives an empty list. Renaming changes the disk first (folder, then file, then
 * backup) and touches the Project in memory only after the folder and file moves have succeeded,
 * so an error return leaves the record as it was.
 */
#include "project/folders.h"

#include <algorithm>
#include <system_error>

#include "chemins/chemins.h"
#include "core/utf8.h"
#include "dossier/renommer.h"
#include "i18n/i18n.h"
#include "project/config.h"
#include "project/project_io.h"
#include "project/text_order.h"

namespace project {

namespace fs = std::filesystem;

// The match is exact, case included: "a.b.kelvaro" passes, ".kelvaro" and "a.Kelvaro" do not.
bool is_project_file_name(std::string_view name) {
  if (name == "..") return false;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return name.substr(dot + 1) == "kelvaro";
}

namespace {

bool is_file(const fs::directory_entry& e) {
  std::error_code ec;
  // status() follows links, so a link to a file counts. It runs before `ec` is read, as && fixes
  // the order.
  return !fs::is_directory(e.status(ec)) && !ec;
}

// The project files of a folder, in listing order.
std::vector<fs::path> project_files(const fs::path& folder, bool first_only) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    if (!is_project_file_name(it->path().filename().string()) || !is_file(*it)) continue;
    out.push_back(it->path());
    if (first_only) break;
  }
  return out;
}

std::string project_stem(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.substr(0, name.rfind('.'));
}

}  // namespace

std::vector<ProjectEntry> list_projects() { return list_projects_in(chemins::projects_dir()); }

std::vector<ProjectEntry> list_projects_in(const fs::path& folder) {
  std::vector<ProjectEntry> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code sec;
    if (!fs::is_directory(it->symlink_status(sec))) continue;
    const std::string dir_name = it->path().filename().string();
    if (!core::utf8::is_valid(dir_name)) continue;
    fs::path file = it->path() / (dir_name + ".kelvaro");
    std::error_code fec;
    const fs::file_status st = fs::status(file, fec);
    if (fec || !fs::exists(st) || fs::is_directory(st)) {
      const std::vector<fs::path> first = project_files(it->path(), true);
      if (first.empty()) continue;
      file = first.front();
    }
    const std::optional<Project> p = load(file);
    // A file that fails to load is still listed, under its stem.
    out.push_back({p ? p->name : project_stem(file), file});
  }
  // The lower-cased keys are computed once per entry rather than at each comparison, and
  // stable_sort leaves equal keys in listing order.
  std::vector<std::pair<std::string, ProjectEntry>> keyed;
  keyed.reserve(out.size());
  for (ProjectEntry& e : out) keyed.emplace_back(lower_text(e.name), std::move(e));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.clear();
  for (auto& [k, e] : keyed) out.push_back(std::move(e));
  return out;
}

bool name_taken(std::string_view name) {
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling link holds its name.
  return fs::exists(fs::symlink_status(chemins::projects_dir() / safe_file_name(name), ec));
}

bool holds_project_file(const fs::path& folder) { return !project_files(folder, true).empty(); }

namespace {

std::string taken_text(std::string_view name) { return i18n::tr_args("Le nom « {nom} » est déjà pris.", {{"nom", name}}); }
std::string failed_text(const std::string& error) { return i18n::tr_args("Renommage impossible : {erreur}", {{"erreur", error}}); }

// Whether the folder is the project's own: no other project file in it,
// and it lies in the projects folder or bears the project's safe name.
bool own_folder(const fs::path& folder, const fs::path& file, const std::string& name, dossier::Case rule) {
  // A second project file means that moving the folder would carry another project along.
  // Comparing file names is enough, since project_files lists this very folder.
  for (const fs::path& f : project_files(folder, false))
    if (f.filename() != file.filename()) return false;
  const fs::path projects = dossier::absolute(chemins::projects_dir());
  return dossier::same_path_text(dossier::slashes(folder.parent_path()), dossier::slashes(projects), rule) ||
         folder.filename().string() == safe_file_name(name);
}

}  // namespace

std::optional<std::string> rename(Project& p, std::string_view new_name, dossier::Case rule) {
  std::error_code ec;
  if (p.path.empty() || !fs::is_regular_file(p.path, ec))
    return failed_text(std::string(i18n::tr("le projet n'a pas encore été enregistré")));
  const fs::path old_file = dossier::absolute(p.path).lexically_normal();
  const fs::path F = old_file.parent_path();
  const std::string safe = safe_file_name(new_name);
  fs::path N = F;
  bool moved = false;
  // Must run while p.name is still the old name, by which the folder may be recognised. When the
  // folder is not the project's own, N stays equal to F and only the file and its backup are
  // renamed.
  if (own_folder(F, old_file, p.name, rule)) {
    // A root folder is its own parent; the new folder then goes under the projects folder.
    N = F.has_parent_path() && F.parent_path() != F ? F.parent_path() / safe
                                                   : dossier::absolute(chemins::projects_dir()) / safe;
    // Case is ignored here whatever `rule` says, so going from "Film" to "film" takes this branch
    // even on a case-sensitive file system. Identical paths need no folder move.
    if (dossier::same_path_text(dossier::slashes(F), dossier::slashes(N), dossier::Case::Insensitive)) {
      if (F != N) {
        // A change of letter case only: through a temporary name, so that a
        // file system that ignores case sees two different names.
        fs::path tmp = F;
        tmp += ".renommage";
        if (std::error_code e = dossier::rename_no_replace(F, tmp)) return failed_text(e.message());
        if (std::error_code e = dossier::rename_no_replace(tmp, N)) {
          // Tries to put the original name back; the error reported is that of the failed move,
          // not of this one.
          std::error_code back = dossier::rename_no_replace(tmp, F);
          (void)back;
          return e == std::errc::file_exists ? taken_text(new_name) : failed_text(e.message());
        }
        moved = true;
      }
    } else {
      // Checking first gives the "taken" text early; rename_no_replace still answers for a name
      // that appears in between.
      if (fs::exists(fs::symlink_status(N, ec))) return taken_text(new_name);
      if (std::error_code e = dossier::rename_no_replace(F, N))
        return e == std::errc::file_exists ? taken_text(new_name) : failed_text(e.message());
      moved = true;
    }
  }
  // The folder may have moved already, so the file is sought in N under its old name. With the
  // safe name "Court", /d/Film/Film.kelvaro is by now /d/Court/Film.kelvaro and becomes
  // /d/Court/Court.kelvaro.
  const fs::path moved_file = N / old_file.filename();
  const fs::path new_file = N / (safe + ".kelvaro");
  if (moved_file != new_file) {
    if (std::error_code e = dossier::rename_no_replace(moved_file, new_file)) {
      // The folder goes back to its old name, since p.path and the stored paths still point there.
      if (moved) {
        std::error_code back = dossier::rename_no_replace(N, F);
        (void)back;
      }
      return failed_text(e.message());
    }
    fs::path old_bak = moved_file;
    old_bak += ".bak";
    fs::path new_bak = new_file;
    new_bak += ".bak";
    // There may be no backup to rename, so a failure here does not undo the rest.
    std::error_code ignored = dossier::rename_no_replace(old_bak, new_bak);
    (void)ignored;
  }
  // Only a folder move changes where stored files lie: /d/Film/medias/a.png becomes
  // /d/Court/medias/a.png. A path for which relative_to gives nothing is left alone.
  if (moved)
    for (std::string* path : path_refs(p))
      if (auto rel = dossier::relative_to(F, *path, rule)) *path = dossier::resolve(N, *rel);
  p.path = new_file;
  p.name = std::string(new_name);
  p.modified = true;
  Config::note_recent_project(new_file);
  return std::nullopt;
}

}  // namespace project

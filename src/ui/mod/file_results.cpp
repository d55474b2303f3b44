/*
 * Turns the answer of a file dialog into a change of the project or the sound source, or into work
 * on a detached thread. An import or search worker gets its own copies of the paths, never the
 * project, and sends one result through a channel whose receiver sits in UiState. follow_file_jobs
 * polls those receivers without waiting and applies the results on the caller's thread. A filled
 * import_job or search_job is also the busy flag that keeps a second job from starting. Project
 * files picked directly and those unpacked from an archive both end in open_file.
 */
#include "ui/mod/file_results.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <set>
#include <system_error>

#include "chemins/chemins.h"
#include "core/utf8.h"
#include "dossier/chemin.h"
#include "dossier/fichier.h"
#include "i18n/i18n.h"
#include "journal/plantage.h"
#include "platform/zip.h"
#include "project/folders.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "project/systems/open.h"
#include "ui/dialogues/name_prompt.h"
#include "ui/fichiers/fichiers.h"

namespace ui {

namespace fs = std::filesystem;

namespace {

std::string no_project() { return std::string(i18n::tr("Ce fichier ne contient pas de projet.")); }

// The lower-cased file name a missing path is matched by ("" without one).
std::string match_name(const fs::path& p) { return dialogues::lower_case(core::utf8::sanitize(p.filename().string())); }

// The first regular file of the folder whose extension is exactly ".kelvaro".
core::Result<fs::path> project_file_in(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return core::err(ec.message());
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return core::err(ec.message());
    // A separate error code per entry: an entry whose type cannot be read is just no match and
    // does not end the listing.
    std::error_code e;
    if (it->path().extension() == ".kelvaro" && it->is_regular_file(e)) return it->path();
  }
  return core::err(no_project());
}

// The project folder of the unpacked archive: `work` itself, else its
// first folder (in listing order) holding a project file.
core::Result<fs::path> project_root(const fs::path& work) {
  if (project::holds_project_file(work)) return work;
  std::error_code ec;
  fs::directory_iterator it(work, ec);
  if (ec) return core::err(ec.message());
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return core::err(ec.message());
    std::error_code e;
    if (!it->is_symlink(e) && it->is_directory(e) && project::holds_project_file(it->path())) return it->path();
  }
  return core::err(no_project());
}

// Unpacks into `work`, then renames the project folder to a free name directly under `base`. Since
// `work` lies under `base` too, the move is a rename and not a copy.
core::Result<fs::path> unpack_and_move(const fs::path& zip, const fs::path& base, const fs::path& work) {
  if (core::Status s = platform::extract_zip(zip, work); !s) return core::err(s.error());
  core::Result<fs::path> root = project_root(work);
  if (!root) return root;
  // An archive with the project file at its top has no folder name of its own, so the archive's
  // stem serves: "Show.zip" gives "Show".
  const std::string name = core::utf8::sanitize(*root == work ? zip.stem().string() : root->filename().string());
  fs::path dest = base / name;
  std::error_code ec;
  // Looks for a free name: with "Show" and "Show (2)" taken, the result is "Show (3)".
  // symlink_status does not follow links, so a link whose target is gone still counts as taken.
  for (int n = 2; fs::exists(fs::symlink_status(dest, ec)); ++n) dest = base / (name + " (" + std::to_string(n) + ")");
  fs::rename(*root, dest, ec);
  if (ec) return core::err(ec.message());
  // Looked up again in `dest`, because paths under the old root no longer exist after the rename.
  return project_file_in(dest);
}

// Callers check busy() first: assigning import_job would drop the receiver of an import still
// running.
void start_import(UiState& st, const fs::path& zip) {
  auto [tx, rx] = core::make_channel<core::Result<fs::path>>();
  st.import_job = ImportJob{std::move(rx)};
  // The process id keeps two running instances from unpacking into the same folder.
  const std::string work = ".ouverture-" + std::to_string(::getpid());
  (void)journal::spawn_detached("import", [tx = std::move(tx), zip, base = chemins::projects_dir(), work] {
    (void)tx.send(import_shared(zip, base, work));
  });
}

void start_search(UiState& st, const project::Project& p, const fs::path& dir) {
  auto [tx, rx] = core::make_channel<FoundFiles>();
  // The serial records which project the search was made for; the list of missing files is
  // likewise built here, before the thread starts, so the worker never reads the project.
  st.search_job = SearchJob{std::move(rx), p.serial};
  (void)journal::spawn_detached("fichiers manquants",
                                [tx = std::move(tx), missing = dossier::missing_files(project::referenced_paths(p)),
                                 dir] { (void)tx.send(search_folder(missing, dir)); });
}

bool busy(const UiState& st) { return st.import_job.has_value() || st.search_job.has_value(); }

// A project file chosen or unpacked: opened (held back while the show runs).
void open_file(const fs::path& file, ResultTargets& t, ResultReport& r) {
  if (!t.live) return;
  // Nothing is replaced yet and no change is reported; the file waits in pending_project_action
  // for the confirmation.
  if (t.state.show_running) {
    t.state.pending_project_action = ProjectAction::open(file);
    return;
  }
  const project::Replaced done = project::replace_with(t.project, *t.live, file);
  if (done == project::Replaced::NotAProject) t.state.show_notice(no_project());
  if (done == project::Replaced::Opened) r.project_changed = r.live_changed = true;
}

}  // namespace

core::Result<fs::path> import_shared(const fs::path& zip, const fs::path& base, std::string_view work_name) {
  const fs::path work = base / fs::path(std::string(work_name));
  std::error_code ec;
  // Clears what an earlier run may have left. Its error is dropped, since the creation below
  // reports a folder that cannot be used.
  fs::remove_all(work, ec);
  ec.clear();
  fs::create_directories(work, ec);
  if (ec) return core::err(ec.message());
  core::Result<fs::path> out = unpack_and_move(zip, base, work);
  // Runs after success and failure alike. If the root was `work` itself, the rename has already
  // taken it away and nothing is left to remove; an error here does not alter the result.
  fs::remove_all(work, ec);
  return out;
}

FoundFiles search_folder(const std::vector<std::string>& missing, const fs::path& dir) {
  std::set<std::string, std::less<>> wanted;
  // As a set, names that differ only by case or folder become one entry: "a/Kick.wav" and
  // "b/kick.WAV" are both "kick.wav". The stop test below relies on this when it compares the
  // sizes.
  for (const std::string& m : missing) wanted.insert(match_name(fs::path(m)));
  FoundFiles found;
  std::vector<fs::path> stack{dir};
  // A program that is exiting ends the walk early, and the names found so far are returned.
  while (!stack.empty() && !journal::exiting()) {
    const fs::path folder = std::move(stack.back());
    stack.pop_back();
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
      std::error_code e;
      // A link is never entered: a link to a folder above would walk forever.
      if (!it->is_symlink(e) && it->is_directory(e)) {
        stack.push_back(it->path());
        continue;
      }
      std::string name = match_name(it->path());
      // The first match of a name is kept; later files of the same name are ignored.
      if (wanted.contains(name) && !found.contains(name)) found.emplace(std::move(name), dossier::slashes(it->path()));
    }
    // Tested once per folder, so the current folder is always listed to its end.
    if (found.size() >= wanted.size()) break;
  }
  return found;
}

std::size_t relink_missing(project::Project& p, const FoundFiles& found) {
  std::size_t n = 0;
  for (std::string* ref : project::path_refs(p)) {
    std::error_code ec;
    // A reference that still works is left alone, even if the search found a file of the same
    // name.
    if (fs::is_regular_file(fs::path(*ref), ec)) continue;
    const auto it = found.find(match_name(fs::path(*ref)));
    if (it == found.end()) continue;
    *ref = it->second;
    // Counts references, not files: two references to one found file add 2.
    ++n;
  }
  return n;
}

ResultReport take_dialog_answer(const FileAnswer& answer, ResultTargets& t) {
  ResultReport r;
  // Without a path there is nothing to apply, and front() below needs at least one.
  if (answer.paths.empty()) return r;
  const fs::path first(answer.paths.front());
  switch (answer.request.kind) {
    case FileRequest::Kind::Audio:
      if (t.audio) {
        t.audio->set_source(audio::File{first});
        r.audio_changed = true;
      }
      break;
    case FileRequest::Kind::GltfScenes:
      for (const std::string& path : answer.paths) {
        const std::string id = project::add_scene(t.project, path);
        // Without an active playlist the scene is still added to the project, just not listed
        // anywhere.
        if (project::PlaylistDef* pl = project::active_playlist(t.project)) pl->scenes.push_back(id);
      }
      t.project.modified = true;
      r.project_changed = true;
      break;
    case FileRequest::Kind::ProjectFile: open_file(first, t, r); break;
    case FileRequest::Kind::SaveShared:
      fichiers::start_gather(t.project, t.state, first);
      r.project_changed = true;
      break;
    case FileRequest::Kind::OpenShared:
    case FileRequest::Kind::Folder:
      // The new answer is dropped with a warning, not queued, and the running job goes on.
      if (busy(t.state)) {
        spdlog::warn("une ouverture ou une recherche est déjà en cours : {} laissé", dossier::slashes(first));
        break;
      }
      if (answer.request.kind == FileRequest::Kind::OpenShared) start_import(t.state, first);
      else start_search(t.state, t.project, first);
      break;
  }
  return r;
}

ResultReport follow_file_jobs(ResultTargets& t) {
  ResultReport r;
  UiState& st = t.state;
  if (st.import_job) {
    std::optional<core::Result<fs::path>> answer = st.import_job->answer.try_recv();
    // A worker that ended without sending would leave the job busy forever; a closed channel is
    // turned into an ordinary error instead.
    if (!answer && st.import_job->answer.closed())
      answer = core::Result<fs::path>(core::err(std::string(i18n::tr("l'ouverture s'est arrêtée sans réponse"))));
    if (answer) {
      // Frees the slot before opening; the answer is already held in a local, so it outlives the
      // job.
      st.import_job.reset();
      if (*answer) open_file(**answer, t, r);
      else st.show_notice(i18n::tr_args("Ouverture impossible : {erreur}", {{"erreur", answer->error()}}));
    }
  }
  if (st.search_job) {
    std::optional<FoundFiles> found = st.search_job->answer.try_recv();
    const bool ended = found || st.search_job->answer.closed();
    // Read before the reset below destroys the job that holds it.
    const std::uint64_t serial = st.search_job->serial;
    if (ended) st.search_job.reset();
    // Another project opened meanwhile: what was found was looked for for the other one.
    if (found && serial == t.project.serial) {
      const std::size_t n = relink_missing(t.project, *found);
      if (n > 0) {
        t.project.modified = true;
        r.project_changed = true;
        if (t.midi) {
          // Every scene of the project is entered, not only those whose paths changed.
          for (const project::SceneDef& s : t.project.scenes) t.midi->rebuilds[s.id] = 0.0f;
          r.midi_changed = true;
        }
      }
      st.show_notice(i18n::tr_args("Fichiers retrouvés : {n}", {{"n", std::to_string(n)}}));
      // Worked out afresh from the relinked paths, so the list keeps only what is still missing
      // and is cleared once nothing is.
      std::vector<std::string> still = dossier::missing_files(project::referenced_paths(t.project));
      if (still.empty()) st.missing_files.reset();
      else st.missing_files = std::move(still);
    }
  }
  return r;
}

void file_jobs_hint(gui::Ui& ui, const UiState& state) {
  if (state.import_job) fichiers::busy_popup(ui, "Ouverture du projet partagé…");
  else if (state.search_job) fichiers::busy_popup(ui, "Recherche des fichiers manquants…");
}

}  // namespace ui

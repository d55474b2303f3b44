/*
 * Copies a project's outside files into its folder and packs that folder into a zip while frames
 * keep being drawn. start_gather leaves a plan in UiState; files_window shows it for confirmation,
 * then starts a thread that runs gather_files. follow_gather polls that thread's channel, rewrites
 * the project's references from the returned pairs and, when a share destination travelled with
 * the plan, saves and calls start_zip, whose thread follow_zip polls in turn. The threads hold
 * their own paths and answer through a channel; they never touch the project or UiState.
 */
#include "ui/fichiers/fichiers.h"

#include "ui/fichiers/missing.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <utility>

#include "dossier/chemin.h"
#include "dossier/commande.h"
#include "gui/painter.h"
#include "gui/panels.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "journal/plantage.h"
#include "model/sources.h"
#include "platform/system.h"
#include "project/project_io.h"
#include "ui/dialogues/button_row.h"
#include "ui/dialogues/file_dialog.h"
#include "ui/dialogues/help.h"
#include "ui/elements/look.h"

namespace ui::fichiers {

namespace {

namespace fs = std::filesystem;
namespace el = ui::elements;

constexpr float kConfirmWidth = 360.0f, kNamesHeight = 140.0f;

// Made absolute first: a bare file name has an empty parent path.
fs::path folder_of(const project::Project& project) { return dossier::absolute(project.path).parent_path(); }

bool is_model(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  // Lower-cased so that "Robot.GLB" counts as a model too. The unsigned char parameter matters,
  // since tolower is undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".glb" || ext == ".gltf";
}

// The thread owns its folder and file list, so the project may be edited or replaced while it
// copies. The share destination stays in the job, on the frame's side, for follow_gather to use.
void start_gather_job(UiState& state, const project::Project& project, GatherPlan plan) {
  auto [tx, rx] = core::make_channel<GatherAnswer>();
  state.gather_job = GatherJob{std::move(rx), plan.share};
  const bool started = journal::spawn_detached(
      "rassemblement", [tx = std::move(tx), folder = folder_of(project), files = std::move(plan.files)] {
        // The copies give way to the frames, for the processor and the disk.
        platform::lower_thread_priority();
        (void)tx.send(gather_files(folder, files));
      });
  // A thread that cannot start answers nothing: the job's channel is then
  // closed, which follow_gather reads as a failure.
  (void)started;
}

// Returns true once references were rewritten, even if the save that follows fails; false while
// the job runs or when it failed.
bool follow_gather(gui::Ui& ui, UiState& state, project::Project& project) {
  GatherJob& job = *state.gather_job;
  std::optional<GatherAnswer> answer = job.answer.try_recv();
  if (!answer) {
    if (!job.answer.closed()) {
      busy_popup(ui, "Copie des fichiers dans le projet…");
      return false;
    }
    // A closed channel with no answer becomes an ordinary error, so the job ends with a notice
    // instead of showing the pop-up forever.
    answer = GatherAnswer(core::err(std::string(i18n::tr("le rassemblement s'est arrêté sans réponse"))));
  }
  // Copied before the reset, which destroys the job that `job` refers to.
  const std::optional<fs::path> share = job.share;
  state.gather_job.reset();
  if (!*answer) {
    state.show_notice(i18n::tr_args("Rassemblement interrompu : {erreur}", {{"erreur", answer->error()}}));
    return false;
  }
  // References are matched by exact text against the string given to the gather. The break stops a
  // reference just rewritten from being compared with later pairs; one that matches no pair, such
  // as one edited meanwhile, stays as it is.
  for (std::string* ref : project::path_refs(project))
    for (const auto& [stored, copy] : **answer)
      if (*ref == stored) {
        *ref = copy;
        break;
      }
  project.modified = true;
  state.show_notice(i18n::tr_args("Fichiers rassemblés : {n}", {{"n", std::to_string((*answer)->size())}}));
  if (share) {
    // The zip is made from the folder on disk, so the new references must be written there before
    // it starts.
    if (auto saved = project::save(project); !saved) {
      state.show_notice(i18n::tr_args("Partage impossible : {erreur}", {{"erreur", saved.error()}}));
      // The references have changed in memory although the save failed, so the caller still has to
      // know.
      return true;
    }
    start_zip(state, project.path, *share);
  }
  return true;
}

void follow_zip(gui::Ui& ui, UiState& state) {
  ZipJob& job = *state.zip_job;
  std::optional<core::Status> answer = job.answer.try_recv();
  if (!answer) {
    if (!job.answer.closed()) {
      busy_popup(ui, "Création du .zip…");
      return;
    }
    answer = core::Status(core::err(std::string(i18n::tr("la création du .zip s'est arrêtée sans réponse"))));
  }
  // Taken out of the job before the reset destroys it; the notice below still needs it.
  const fs::path destination = job.destination;
  state.zip_job.reset();
  if (!*answer) state.show_notice(i18n::tr_args("Partage impossible : {erreur}", {{"erreur", answer->error()}}));
  else state.show_notice(i18n::tr_args("Projet partagé : {fichier}", {{"fichier", dossier::slashes(destination)}}));
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
  const double mib = static_cast<double>(bytes) / 1048576.0;
  // The unit is chosen before rounding: 1023.96 stays in Mo and prints as "1024,0 Mo", while
  // 1610612736 bytes make 1536 Mo, shown as "1,5 Go".
  const bool giga = mib >= 1024.0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", giga ? mib / 1024.0 : mib);
  std::string n(buf);
  std::replace(n.begin(), n.end(), '.', ',');
  return giga ? i18n::tr_args("{n} Go", {{"n", n}}) : i18n::tr_args("{n} Mo", {{"n", n}});
}

// Only plans or, with nothing to copy, goes straight to the save and the zip. No file is copied
// here: the plan waits in UiState until files_window gets an answer.
void start_gather(project::Project& project, UiState& state, std::optional<fs::path> share) {
  const fs::path folder = folder_of(project);
  std::vector<std::pair<std::string, std::uint64_t>> kept;
  for (const std::string& ref : project::referenced_paths(project)) {
    if (dossier::relative_to(folder, ref)) continue;
    std::error_code ec;
    // Present as a regular file, not through a link: what the copy accepts.
    const fs::file_status st = fs::symlink_status(ref, ec);
    if (ec || !fs::is_regular_file(st)) continue;
    const std::uintmax_t size = fs::file_size(ref, ec);
    if (ec) continue;
    kept.emplace_back(ref, static_cast<std::uint64_t>(size));
  }
  // Sorting by path, then size, brings repeated references together, which unique needs to drop
  // them.
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  if (kept.empty()) {
    if (!share) {
      state.show_notice(std::string(i18n::tr("Tous les fichiers sont déjà dans le projet.")));
      return;
    }
    // Saved first: an edit younger than the autosave belongs in the archive.
    if (auto saved = project::save(project); !saved) {
      state.show_notice(i18n::tr_args("Partage impossible : {erreur}", {{"erreur", saved.error()}}));
      return;
    }
    start_zip(state, project.path, *share);
    return;
  }
  GatherPlan plan;
  plan.share = std::move(share);
  for (auto& [path, size] : kept) {
    // A path whose size changed between two looks survives unique as two pairs; comparing with the
    // last path listed keeps it once.
    if (plan.files.empty() || plan.files.back() != path) plan.files.push_back(path);
    plan.total += size;
  }
  state.gather_plan = std::move(plan);
}

void share_confirm(gui::Ui& ui, const GatherPlan& plan, bool& confirm, bool& cancel) {
  dialogues::min_width(ui, kConfirmWidth);
  dialogues::dialog_text(ui,
                         i18n::tr_args("Copier {n} fichier(s) ({taille}) dans le dossier du projet ?",
                                       {{"n", std::to_string(plan.files.size())}, {"taille", size_text(plan.total)}}),
                         {gui::Family::Ui, 13.0f, el::kText}, kConfirmWidth);
  // Every file, so that nothing of the user's leaves quietly in a shared archive.
  const gui::TextStyle name{gui::Family::Ui, 11.5f, el::kHint};
  gui::scroll_area(ui, gui::Id::of("ui::fichiers::share_confirm"), kNamesHeight, [&] {
    for (const std::string& f : plan.files) {
      // Only the file name is shown, so "a/x.png" and "b/x.png" both read "x.png".
      const std::string shown = dossier::slashes(fs::path(f).filename());
      dialogues::dialog_text(ui, shown, name, kConfirmWidth);
    }
  });
  if (plan.share) el::hint(ui, i18n::tr("Puis le dossier du projet est mis dans un .zip."));
  ui.space(8.0f);
  dialogues::button_row(ui, dialogues::Row::Gather, {&confirm, &cancel});
}

GatherAnswer gather_files(const fs::path& project_folder, const std::vector<std::string>& files,
                          const dossier::SidecarOf& sidecar) {
  // All the copies first, then one wait for the disk, then their names.
  dossier::Copies copies;
  // tickets[i] belongs to files[i]; the error message and the final pairs both rely on this.
  std::vector<dossier::Copies::Ticket> tickets;
  tickets.reserve(files.size());
  for (const std::string& f : files) {
    auto copy = is_model(f) ? copies.import_model(project_folder, f, sidecar, model::gltf_external_files)
                            : copies.into_medias(project_folder, f);
    if (!copy) {
      // The copies made before this one are kept, whole, under their names.
      (void)copies.publish();
      return core::err(f + " : " + copy.error());
    }
    tickets.push_back(*copy);
  }
  if (auto published = copies.publish(); !published) {
    // Turns the failed ticket into a position, to name its file: a match at position 2 names
    // files[2]. With no match, the first file is named.
    const auto at = std::find(tickets.begin(), tickets.end(), copies.failed().value_or(tickets.size()));
    const std::string& f = at == tickets.end() ? files.front() : files[static_cast<std::size_t>(at - tickets.begin())];
    return core::err(f + " : " + published.error());
  }
  GatherPairs pairs;
  pairs.reserve(files.size());
  // The first half is the reference exactly as received, because follow_gather looks it up by
  // text.
  for (std::size_t i = 0; i < files.size(); ++i) pairs.emplace_back(files[i], dossier::slashes(copies.path(tickets[i])));
  return pairs;
}

void start_zip(UiState& state, const fs::path& project_file, const fs::path& destination) {
  auto [tx, rx] = core::make_channel<core::Status>();
  // The job must be in UiState for follow_zip to poll it; the destination is kept for the final
  // notice, and the thread takes its own copy.
  state.zip_job = ZipJob{std::move(rx), destination};
  (void)journal::spawn_detached("partage", [tx = std::move(tx), folder = dossier::absolute(project_file).parent_path(),
                                            destination] {
    platform::lower_thread_priority();
    (void)tx.send(dossier::zip_project(destination, folder));
  });
}

void busy_popup(gui::Ui& ui, std::string_view french) {
  const std::string_view text = i18n::tr(french);
  const gui::TextStyle style{gui::Family::Ui, 12.5f, el::kText};
  const gui::Vec2 ts = ui.text_size(style, text);
  const gui::Vec2 size{ts.x + 28.0f, ts.y + 16.0f};
  const gui::Vec2 screen = ui.screen_size();
  // Centred across, 24 above the bottom, floored to whole coordinates. On a 1280 by 720 screen, a
  // 172 by 14 text gives a 200 by 30 box at (540, 666).
  const gui::Point at{std::floor((screen.x - size.x) * 0.5f), std::floor(screen.y - 24.0f - size.y)};
  gui::area(ui, gui::Id::of("ui::fichiers::busy_popup"), at, gui::Layer::Foreground, [&] {
    const gui::Rect r = ui.allocate(size);
    gui::Painter p = ui.painter(gui::Layer::Foreground);
    p.rect_filled(r, gui::Colour(0, 0, 0, 200), gui::Rounding::all(8.0f));
    p.text({r.x0 + 14.0f, r.y0 + 8.0f}, text, style);
    if (ui.record().enabled()) {
      gui::WidgetRecord w;
      w.kind = "busy";
      w.label = std::string(text);
      w.rect = r;
      ui.record().widget(std::move(w));
    }
  });
  // Keeps frames coming while a job runs, since its answer is only noticed when a frame polls the
  // channel.
  ui.request_repaint();
}

// Copies on the calling thread. A failure reaches the log only: the caller gets a path either way.
std::string import_image(const fs::path& project_folder, const std::string& path) {
  auto copy = dossier::into_medias(project_folder, path);
  if (copy) return dossier::slashes(*copy);
  spdlog::warn("image non copiée dans le projet ({}) : {}", path, copy.error());
  return dossier::slashes(path);
}

bool files_window(gui::Ui& ui, UiState& state, project::Project& project, const texte::Texts* texts,
                  catalogue::Catalogue* catalogue, midi::Rebuilds* rebuilds) {
  bool changed = false;
  if (catalogue && !state.redownloads.empty()) changed |= take_redownloads(state, project, *catalogue, rebuilds);
  if (project.serial != state.files_generation) upkeep(state, project, texts);
  if (state.gather_plan) {
    // Moved out of the state while the dialog draws, and put back below when neither button was
    // pressed, so the question returns next frame. Confirm wins over cancel.
    GatherPlan plan = std::move(*state.gather_plan);
    state.gather_plan.reset();
    bool confirm = false, cancel = false;
    dialogues::dialog_frame(ui, i18n::tr("Rassembler les fichiers"), dialogues::Raise::Question,
                            [&] { share_confirm(ui, plan, confirm, cancel); });
    if (confirm) start_gather_job(state, project, std::move(plan));
    else if (!cancel) state.gather_plan = std::move(plan);
  }
  // Polled after the confirmation and before the zip, so a job started by either step is already
  // followed in the same frame.
  if (state.gather_job) changed |= follow_gather(ui, state, project);
  if (state.zip_job) follow_zip(ui, state);
  missing_files_window(ui, state, project, texts, catalogue);
  return changed;
}

}  // namespace ui::fichiers

/*
 * Asks the user to confirm removals and project changes, and carries them out. Each question
 * follows the same path: a request in UiState is copied, its window is drawn, and an answer clears
 * the request before any work is done; with no answer the request stays and is asked again on the
 * next call. Questions about the project first look their target up again, since it may have gone
 * while the window was open. The delete functions then clear the remaining references to a removed
 * item: playlists, scenes, MIDI bindings and the open workshop.
 */
#include "ui/mod/confirmations.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <system_error>

#include "core/utf8.h"
#include "dossier/chemin.h"
#include "modeles/names.h"
#include "modeles/style_template.h"
#include "project/record_ids.h"
#include "ui/dialogues/deletions.h"
#include "ui/elements/favourites.h"
#include "ui/elements/style_usages.h"
#include "ui/habillage/list_state.h"
#include "i18n/i18n.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "project/systems/open.h"
#include "ui/dialogues/show.h"
#include "ui/mod/style.h"

namespace ui {

namespace {

// The playlist a question is about, or null when it went away (its id
// checked too: an undo may have put another playlist at that position).
project::PlaylistDef* playlist_of(const PlaylistConfirm& c, project::Project& p) {
  // This check comes first because the clamp below computes size() - 1, which would wrap around on
  // an empty list. With it, an active index of 5 among 3 playlists is read as 2.
  if (p.playlists.empty()) return nullptr;
  if (c.kind == PlaylistConfirm::RemoveLiveStyles)
    return &p.playlists[std::min<std::size_t>(p.active, p.playlists.size() - 1)];
  if (c.index >= p.playlists.size()) return nullptr;
  project::PlaylistDef& pl = p.playlists[c.index];
  // A request without an id is matched by position alone.
  return c.id.empty() || pl.id == c.id ? &pl : nullptr;
}

const char* playlist_title(PlaylistConfirm::Kind k) {
  switch (k) {
    case PlaylistConfirm::Empty: return "Vider la playlist";
    case PlaylistConfirm::Delete: return "Supprimer la playlist";
    case PlaylistConfirm::RemoveLiveStyles: break;
  }
  return "Retirer les styles du live";
}

bool playlist_question(gui::Ui& ui, ConfirmTargets& t) {
  UiState& st = t.state;
  if (!st.playlist_confirm) return false;
  // A copy, because the request is reset before carry_out_playlist reads it.
  const PlaylistConfirm c = *st.playlist_confirm;
  const project::PlaylistDef* pl = playlist_of(c, t.project);
  if (!pl) {
    st.playlist_confirm.reset();
    return false;
  }
  bool confirm = false, cancel = false;
  // The pointer to the playlist is used only while the window is drawn. carry_out_playlist finds
  // the playlist again by itself, so it can also be called without this window.
  modal_window(ui, playlist_title(c.kind), dialogues::Raise::Question, nullptr, [&] {
    if (c.kind == PlaylistConfirm::RemoveLiveStyles)
      dialogues::remove_from_playlist(ui, pl->name, pl->styles.size(), confirm, cancel);
    else
      dialogues::delete_playlist(ui, c.kind == PlaylistConfirm::Empty, pl->name, pl->scenes.size(), confirm, cancel);
  });
  if (!confirm && !cancel) return false;
  st.playlist_confirm.reset();
  return confirm && carry_out_playlist(c, t);
}

// The bindings whose control path begins with the prefix (ending in "/",
// so that "hab/h1/" leaves "hab/h12/…" alone).
void remove_bindings(project::Project& p, const std::string& prefix) {
  std::erase_if(p.midi, [&](const project::Assoc& a) { return a.chemin.starts_with(prefix); });
}

// One removal question: its window, then true once confirmed; the request
// is dropped by the caller on either answer.
template <class Body>
bool asked(gui::Ui& ui, const char* title, bool& answered, Body body) {
  // Both flags start false on each call, so a frame without a click leaves `answered` false and
  // the caller keeps its request.
  bool confirm = false, cancel = false;
  modal_window(ui, title, dialogues::Raise::Question, nullptr, [&] { body(confirm, cancel); });
  answered = confirm || cancel;
  return confirm;
}

// Removes a file or a whole folder with its content. A path that does not exist counts as done,
// which is why backups and image folders that may never have been made can be passed here.
void remove_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

bool habillage_question(gui::Ui& ui, ConfirmTargets& t) {
  UiState& st = t.state;
  if (!st.habillage_delete) return false;
  const std::string id = *st.habillage_delete;
  const project::Habillage* h = project::find_habillage(t.project.habillages, id);
  if (!h) {
    st.habillage_delete.reset();
    return false;
  }
  // Counts playlists, not entries: a playlist that lists the dressing twice adds 1.
  const auto n = static_cast<std::size_t>(std::count_if(
      t.project.playlists.begin(), t.project.playlists.end(), [&](const project::PlaylistDef& pl) {
        return std::find(pl.habillages.begin(), pl.habillages.end(), id) != pl.habillages.end();
      }));
  bool answered = false;
  const bool confirm = asked(ui, "Supprimer l'habillage", answered, [&](bool& c, bool& x) {
    dialogues::delete_habillage(ui, h->name, n, c, x);
  });
  if (!answered) return false;
  st.habillage_delete.reset();
  // `id` is a local copy and is still good here, although the request it came from was just
  // cleared. `h` must not be used after this call, which erases the dressing it points to.
  if (confirm) delete_habillage(t.project, t.overlay, id);
  return confirm;
}

void habillage_template_question(gui::Ui& ui, UiState& st) {
  if (!st.habillage_template_delete) return;
  const std::string name = *st.habillage_template_delete;
  bool answered = false;
  const bool confirm = asked(ui, "Supprimer le modèle", answered, [&](bool& c, bool& x) {
    dialogues::delete_habillage_template(ui, name, c, x);
  });
  if (!answered) return;
  st.habillage_template_delete.reset();
  if (!confirm) return;
  // The order matters: replace_extension changes `file` itself, so the template has to be removed
  // before the path is turned into that of its backup.
  std::filesystem::path file = modeles::habillage_file(name);
  remove_quietly(file);
  remove_quietly(file.replace_extension("json.bak"));
  remove_quietly(modeles::habillage_images_folder(name));
  habillage::reset_list_state(ui);
}

bool style_question(gui::Ui& ui, ConfirmTargets& t) {
  UiState& st = t.state;
  if (!st.style_delete) return false;
  const std::string id = *st.style_delete;
  const project::StyleDef* s = project::find_style(t.project.styles, id);
  if (!s) {
    st.style_delete.reset();
    return false;
  }
  const std::optional<std::string> uses = elements::style_usages(t.project, id);
  // With no usage text both flags start true, so the code falls through to the removal in the same
  // frame. With one they start false and the window decides.
  bool answered = !uses, confirm = !uses;  // used nowhere: removed at once, no window
  if (uses)
    confirm = asked(ui, "Supprimer du projet", answered,
                    [&](bool& c, bool& x) { dialogues::delete_style(ui, s->name, *uses, c, x); });
  if (!answered) return false;
  st.style_delete.reset();
  if (confirm) delete_style(t.project, st, id);
  return confirm;
}

void style_template_question(gui::Ui& ui, UiState& st) {
  if (!st.style_template_delete) return;
  // Copies the pair, so the id and the name outlive the reset of the request below. The request is
  // dropped even when the id is then refused, so the question does not come back.
  const auto [id, name] = *st.style_template_delete;
  bool answered = false;
  const bool confirm = asked(ui, "Supprimer le modèle", answered,
                             [&](bool& c, bool& x) { dialogues::delete_style_template(ui, name, c, x); });
  if (!answered) return;
  st.style_template_delete.reset();
  if (!confirm) return;
  // The id names a file: one outside the grammar could name a file elsewhere.
  if (!project::id_matches(id, "st")) {
    spdlog::warn("modèle de style non supprimé : identifiant invalide ({})", id);
    return;
  }
  const std::filesystem::path file = modeles::styles_dir() / (id + ".json");
  remove_quietly(file);
  remove_quietly(modeles::styles_dir() / (id + ".json.bak"));
  reset_style_template_lists(ui);
}

void scene_template_question(gui::Ui& ui, UiState& st) {
  if (!st.scene_template_delete) return;
  // Copied for the same reason. The folder check further down comes before the removal because
  // remove_quietly deletes everything under the path it gets.
  const auto [folder, name] = *st.scene_template_delete;
  bool answered = false;
  const bool confirm = asked(ui, "Supprimer le modèle", answered,
                             [&](bool& c, bool& x) { dialogues::delete_scene_template(ui, name, c, x); });
  if (!answered) return;
  st.scene_template_delete.reset();
  if (!confirm) return;
  // Only a folder of the template library is ever removed with its content.
  if (!dossier::relative_to(modeles::scenes_dir(), dossier::slashes(folder))) {
    spdlog::warn("modèle de scène non supprimé : dossier hors de la bibliothèque ({})", dossier::slashes(folder));
    return;
  }
  remove_quietly(folder);
  st.template_cache.reset();
}

}  // namespace

// Only the last extension goes: "show.v2.json" gives "show.v2". A path without a file name gives
// an empty string.
std::string project_stem(const std::filesystem::path& file) {
  return core::utf8::sanitize(file.filename().has_stem() ? file.stem().string() : std::string());
}

bool carry_out_playlist(const PlaylistConfirm& c, ConfirmTargets& t) {
  project::Project& p = t.project;
  project::PlaylistDef* pl = playlist_of(c, p);
  if (!pl) return false;
  if (c.kind == PlaylistConfirm::RemoveLiveStyles) {
    // Looping over pl->styles directly would walk a vector that shrinks under the loop, skipping
    // entries or reading past its end.
    const std::vector<std::string> styles = pl->styles;  // the removal edits the list
    for (const std::string& id : styles) project::playlist_remove_style(p, id);
    return true;
  }
  bool removed = false;
  if (c.kind == PlaylistConfirm::Empty) {
    pl->scenes.clear();
    removed = true;
  } else if (p.playlists.size() >= 2) {
    // The last playlist is never erased, so a project that had one keeps one. `pl` no longer
    // points to the target after the erase and must not be used below.
    p.playlists.erase(p.playlists.begin() + static_cast<std::ptrdiff_t>(c.index));
    // Keeps the same playlist active where possible. With active 2 of 3, removing 0 gives 1, which
    // is the same playlist. Removing 2 itself leaves two playlists, so 2 is out of range and
    // becomes 1. With active 0, removing 0 keeps 0, now the playlist that followed.
    if (p.active > c.index || p.active >= p.playlists.size()) p.active = p.active > 0 ? p.active - 1 : 0;
    removed = true;
  }
  if (removed) {
    // Runs after the list was emptied or erased, because which scenes are still listed depends on
    // that.
    project::remove_unlisted_scenes(p);
    p.modified = true;
  }
  // The live show no longer points into what was emptied or removed (also
  // when the last playlist was kept).
  if (t.live) t.live->current.reset();
  return removed;
}

bool deletion_confirmations(gui::Ui& ui, ConfirmTargets& t) {
  bool changed = habillage_question(ui, t);
  habillage_template_question(ui, t.state);
  // `|=` calls the question whatever `changed` already holds; with `||` an earlier change would
  // skip the later windows for that frame.
  changed |= playlist_question(ui, t);
  changed |= style_question(ui, t);
  style_template_question(ui, t.state);
  scene_template_question(ui, t.state);
  return changed;
}

// The id must not be a reference into the project, such as a style's own id: the first erase would
// destroy or overwrite it while the steps below still compare with it. style_question passes its
// own copy.
void delete_style(project::Project& p, UiState& st, const std::string& id) {
  std::erase_if(p.styles, [&](const project::StyleDef& s) { return s.id == id; });
  for (project::PlaylistDef& pl : p.playlists) {
    std::erase(pl.styles, id);
    if (pl.style == id) pl.style.reset();
  }
  for (project::SceneDef& s : p.scenes)
    if (s.style == id) s.style.reset();
  remove_bindings(p, "style/" + id + "/");
  p.modified = true;
  // The workshop stays open on no style, its per-style state forgotten.
  if (st.styles_workshop == id) {
    st.styles_workshop = std::string();
    st.selected_effect.reset();
  }
}

void delete_habillage(project::Project& p, overlay::Overlay* workshop, const std::string& id) {
  std::erase_if(p.habillages, [&](const project::Habillage& h) { return h.id == id; });
  for (project::PlaylistDef& pl : p.playlists) {
    std::erase(pl.habillages, id);
    if (pl.habillage == id) pl.habillage.reset();
  }
  remove_bindings(p, "hab/" + id + "/");
  p.modified = true;
  if (workshop && workshop->habillage == id) {
    // Read after the erase, so front() is a dressing that still exists; when none is left the
    // workshop gets no dressing at all.
    workshop->habillage = p.habillages.empty() ? std::nullopt : std::optional<std::string>(p.habillages.front().id);
    workshop->layer.reset();
  }
}

ShowRunningAnswer show_running_window(gui::Ui& ui, ConfirmTargets& t) {
  UiState& st = t.state;
  ShowRunningAnswer out;
  if (!st.pending_project_action) return out;
  // A copy, since the request is reset before the confirmed action, and the path in it, are used.
  const ProjectAction action = *st.pending_project_action;
  dialogues::RunningShow show;
  switch (action.kind) {
    case ProjectAction::Kind::NewProject: show.request = dialogues::HeldRequest::NewProject; break;
    case ProjectAction::Kind::Quit: show.request = dialogues::HeldRequest::Quit; break;
    case ProjectAction::Kind::OpenProject:
      show.request = dialogues::HeldRequest::OpenProject;
      show.project = project_stem(action.path);
      break;
  }
  // These three facts only tell the window what is going on; they do not decide whether it is
  // shown. The held request alone does that.
  show.output_window = t.live && t.live->output_window.has_value();
  show.streaming = st.obs_streaming;
  show.playing = st.show_running;
  bool confirm = false, cancel = false;
  modal_window(ui, "Spectacle en cours", dialogues::Raise::Question, nullptr,
               [&] { dialogues::show_running(ui, show, confirm, cancel); });
  if (!confirm && !cancel) return out;
  st.pending_project_action.reset();
  // Cancel wins if both flags were ever set, so the held action is dropped and the show goes on.
  if (cancel) return out;
  switch (action.kind) {
    case ProjectAction::Kind::NewProject: st.name_prompt = NamePrompt{prompt::NewProject{}, {}}; break;
    case ProjectAction::Kind::Quit:
      // Records in the state that this quit was already agreed to, next to the close flag the
      // caller acts on.
      st.quit_confirmed = true;
      out.close = true;
      break;
    case ProjectAction::Kind::OpenProject: {
      // Replacing the project needs the live object too; without one the request is dropped and
      // nothing is reported.
      if (!t.live) break;
      const project::Replaced r = project::replace_with(t.project, *t.live, action.path);
      if (r == project::Replaced::NotAProject) st.show_notice(std::string(i18n::tr("Ce fichier ne contient pas de projet.")));
      // Only a real replacement counts as a change. A file that holds no project shows a notice
      // and leaves this false.
      out.project_changed = r == project::Replaced::Opened;
      break;
    }
  }
  return out;
}

}  // namespace ui

#include "ui/mod/confirmations.h"

#include <algorithm>

#include "core/utf8.h"
#include "i18n/i18n.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "project/systems/open.h"
#include "ui/dialogues/show.h"
#include "ui/mod/style.h"

namespace ui {

namespace {

void notice(UiState& st, std::string text) {
  st.notice = std::move(text);
  st.notice_age = 0.0f;
}

// The playlist a question is about, or null when it went away (its id
// checked too: an undo may have put another playlist at that position).
project::PlaylistDef* playlist_of(const PlaylistConfirm& c, project::Project& p) {
  if (p.playlists.empty()) return nullptr;
  if (c.kind == PlaylistConfirm::RemoveLiveStyles)
    return &p.playlists[std::min<std::size_t>(p.active, p.playlists.size() - 1)];
  if (c.index >= p.playlists.size()) return nullptr;
  project::PlaylistDef& pl = p.playlists[c.index];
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
  const PlaylistConfirm c = *st.playlist_confirm;
  const project::PlaylistDef* pl = playlist_of(c, t.project);
  if (!pl) {
    st.playlist_confirm.reset();
    return false;
  }
  bool confirm = false, cancel = false;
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

}  // namespace

std::string project_stem(const std::filesystem::path& file) {
  return core::utf8::sanitize(file.filename().has_stem() ? file.stem().string() : std::string());
}

bool carry_out_playlist(const PlaylistConfirm& c, ConfirmTargets& t) {
  project::Project& p = t.project;
  project::PlaylistDef* pl = playlist_of(c, p);
  if (!pl) return false;
  if (c.kind == PlaylistConfirm::RemoveLiveStyles) {
    const std::vector<std::string> styles = pl->styles;  // the removal edits the list
    for (const std::string& id : styles) project::playlist_remove_style(p, id);
    return true;
  }
  bool removed = false;
  if (c.kind == PlaylistConfirm::Empty) {
    pl->scenes.clear();
    removed = true;
  } else if (p.playlists.size() >= 2) {
    p.playlists.erase(p.playlists.begin() + static_cast<std::ptrdiff_t>(c.index));
    if (p.active > c.index || p.active >= p.playlists.size()) p.active = p.active > 0 ? p.active - 1 : 0;
    removed = true;
  }
  if (removed) {
    project::remove_unlisted_scenes(p);
    p.modified = true;
  }
  // The live show no longer points into what was emptied or removed (also
  // when the last playlist was kept).
  if (t.live) t.live->current.reset();
  return removed;
}

bool deletion_confirmations(gui::Ui& ui, ConfirmTargets& t) {
  // place: dressing and dressing-template removals (before the playlist's)
  bool changed = playlist_question(ui, t);
  // place: style, style-template and scene-template removals
  return changed;
}

ShowRunningAnswer show_running_window(gui::Ui& ui, ConfirmTargets& t) {
  UiState& st = t.state;
  ShowRunningAnswer out;
  if (!st.pending_project_action) return out;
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
  show.output_window = t.live && t.live->output_window.has_value();
  show.streaming = st.obs_streaming;
  show.playing = st.show_running;
  bool confirm = false, cancel = false;
  modal_window(ui, "Spectacle en cours", dialogues::Raise::Question, nullptr,
               [&] { dialogues::show_running(ui, show, confirm, cancel); });
  if (!confirm && !cancel) return out;
  st.pending_project_action.reset();
  if (cancel) return out;
  switch (action.kind) {
    case ProjectAction::Kind::NewProject: st.name_prompt = NamePrompt{prompt::NewProject{}, {}}; break;
    case ProjectAction::Kind::Quit:
      st.quit_confirmed = true;
      out.close = true;
      break;
    case ProjectAction::Kind::OpenProject: {
      if (!t.live) break;
      const project::Replaced r = project::replace_with(t.project, *t.live, action.path);
      if (r == project::Replaced::NotAProject) notice(st, std::string(i18n::tr("Ce fichier ne contient pas de projet.")));
      out.project_changed = r == project::Replaced::Opened;
      break;
    }
  }
  return out;
}

}  // namespace ui

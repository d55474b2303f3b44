/*
 * Turns pointer positions into list positions, and carries out on the project, the live mode and
 * the interface state what the live columns asked for during a frame. Each apply function returns
 * at once on an empty slot; those working on a column then look up the active playlist and do
 * nothing without one. When a drop, a duplication or a removal changes the active playlist's
 * scenes, the live list is rebuilt from playlist_entries right after, so the two stay in step.
 * Work that needs an answer from the user, such as a rename, only leaves a prompt in UiState.
 */
#include "ui/bibliotheque/requests.h"

#include <algorithm>
#include <cmath>

#include "i18n/i18n.h"
#include "live/live.h"
#include "modeles/store.h"
#include "overlay/overlay.h"
#include "project/ids.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "ui/elements/style_usages.h"
#include "ui/elements/favourites.h"

namespace ui::bibliotheque {

// Relies on cards running row by row, left to right. With two cards at x 0–100 and 110–210 on one
// row, a pointer at x 60 is past the first centre (50) but not the second (160), so it gives 1; x
// 200 gives 2. Past the end of a row, the next row's first card lies below the pointer and is
// taken.
std::size_t drop_position(const std::vector<gui::Rect>& cards, gui::Point pointer) {
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const gui::Rect& r = cards[i];
    if (pointer.y < r.y0) return i;
    if (pointer.y <= r.y1 && r.cx() > pointer.x) return i;
  }
  return cards.size();
}

InsertLine insert_line(const std::vector<gui::Rect>& cards, std::size_t at, float empty_x, float area_top,
                       float empty_bottom) {
  if (cards.empty()) return {empty_x, area_top, empty_bottom};
  if (at < cards.size()) return {cards[at].x0 - 5.0f, cards[at].y0, cards[at].y1};
  const gui::Rect& last = cards.back();
  return {last.x1 + 5.0f, last.y0, last.y1};
}

// In A B C D, moving 0 to 2 takes A out, lowers the target to 1 and gives B A C D; moving 3 to 1
// gives A D B C. Dropping an entry just before or just after itself puts it back in place and
// still returns true.
bool reorder(std::vector<std::string>& list, std::size_t from, std::size_t at) {
  if (from >= list.size()) return false;
  std::string id = std::move(list[from]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  std::size_t to = from < at ? at - 1 : at;
  // The limit uses the length after the removal, so a position past the end means the last place.
  to = std::min(to, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), std::move(id));
  return true;
}

std::optional<std::size_t> live_entry_of(const live::Live& live, std::string_view scene_id) {
  for (std::size_t i = 0; i < live.scenes.size(); ++i) {
    const std::string& e = live.scenes[i];
    // The 6 is the length of "scene:". Comparing the lengths first means a longer id that merely
    // starts with scene_id cannot match.
    if (e.size() == scene_id.size() + 6 && e.starts_with("scene:") && std::string_view(e).substr(6) == scene_id)
      return i;
  }
  return std::nullopt;
}

std::string scene_count_text(std::size_t n) {
  return i18n::tr_args(n <= 1 ? "{n} scène" : "{n} scènes", {{"n", n}});
}

float flash_strength(double elapsed) {
  // Written as a negation so that a NaN is refused along with negative times.
  if (!(elapsed >= 0.0) || elapsed >= 1.2) return 0.0f;
  const float t = static_cast<float>(elapsed / 1.2);
  // A pulse between 0.6 and 1 under a straight fade: 0 s gives 1.0, and 0.6 s gives about 0.96 ×
  // 0.5 = 0.48.
  return (std::fabs(std::cos(18.0f * t)) * 0.4f + 0.6f) * (1.0f - t);
}

// Only the scenes are duplicated as records; the copied playlist keeps the same style and dressing
// ids as the original, so both share those. A scene id without a record is skipped, which can make
// the copy shorter.
void apply_playlist_duplicate(Context& c, std::optional<std::size_t> position) {
  if (!position) return;
  project::Project& p = c.project;
  const std::size_t at = *position;
  if (at < p.playlists.size()) {
    project::PlaylistDef copy = p.playlists[at];
    std::vector<std::string> scenes;
    for (const std::string& id : copy.scenes) {
      const project::SceneDef* s = project::find_scene(p.scenes, id);
      if (!s) continue;
      const project::SceneDef source = *s;  // duplicate_scene appends: no reference past it
      std::string new_id = project::duplicate_scene(p, source);
      // Looked up again by its new id because the append may have moved the records; the copy then
      // gets the source's exact name back.
      if (project::SceneDef* made = project::find_scene(p.scenes, new_id)) made->name = source.name;
      scenes.push_back(std::move(new_id));
    }
    copy.id = project::new_playlist_id(p.playlists);
    copy.name = i18n::tr_args("{nom} (copie)", {{"nom", p.playlists[at].name}});
    copy.scenes = std::move(scenes);
    p.playlists.insert(p.playlists.begin() + static_cast<std::ptrdiff_t>(at) + 1, std::move(copy));
    p.active = at + 1;
    p.modified = true;
  }
  // Outside the range test: a position that no longer fits copies nothing but still clears the
  // current scene.
  c.live.current.reset();
}

void apply_drop(Context& c, ListKind list, const std::optional<Drop>& drop) {
  if (!drop) return;
  project::PlaylistDef* pl = project::active_playlist(c.project);
  if (!pl) return;
  std::vector<std::string>& ids = list == ListKind::Scenes   ? pl->scenes
                                  : list == ListKind::Styles ? pl->styles
                                                             : pl->habillages;
  if (!reorder(ids, drop->from, drop->at)) return;
  c.project.modified = true;
  if (list == ListKind::Scenes) live::set_scenes(c.live, project::playlist_entries(c.project));
}

void apply_strip_action(Context& c, const std::optional<StripAction>& action) {
  if (!action) return;
  project::Project& p = c.project;
  const project::PlaylistDef* pl = project::active_playlist(p);
  if (!pl || action->position >= pl->scenes.size()) return;
  // A copy, because the calls below change the playlist this string lives in.
  const std::string id = pl->scenes[action->position];
  switch (action->kind) {
    case StripAction::StoreTemplate: {
      auto stored = modeles::store_scene(p, id);
      c.state.show_notice(stored ? i18n::tr_args("Scène enregistrée dans la bibliothèque : {nom}", {{"nom", *stored}})
                                 : i18n::tr_args("Modèle non enregistré : {erreur}", {{"erreur", stored.error()}}));
      // Emptied whether or not the template was stored, so the library lists the templates again
      // when it next needs them.
      c.state.template_cache.reset();
      break;
    }
    case StripAction::Show:
      // By id: the live list skips entries whose scene is gone, so the
      // card's position may name another scene there.
      if (auto at = live_entry_of(c.live, id)) live::request_scene(c.live, *at, live::reason::MANUAL);
      break;
    case StripAction::Edit:
      c.state.studio_request = StudioRequest::open_scene(id);
      break;
    case StripAction::Duplicate:
      project::duplicate_in_playlist(p, id);
      live::set_scenes(c.live, project::playlist_entries(p));
      break;
    case StripAction::Remove:
      // By position and not by id, since an id may stand in the list more than once.
      project::playlist_remove_scene(p, action->position);
      live::set_scenes(c.live, project::playlist_entries(p));
      break;
    case StripAction::Copy:
      // The whole record is copied, so the clipboard does not depend on the scene staying in the
      // project. A scene that is gone empties the clipboard.
      if (const project::SceneDef* s = project::find_scene(p.scenes, id)) c.state.scene_clipboard = *s;
      else c.state.scene_clipboard.reset();
      break;
  }
}

namespace {
std::optional<std::size_t> position_in(const std::vector<std::string>& list, std::string_view id) {
  auto it = std::find(list.begin(), list.end(), id);
  if (it == list.end()) return std::nullopt;
  return static_cast<std::size_t>(it - list.begin());
}
}  // namespace

void apply_style_action(Context& c, const std::optional<StyleAction>& action) {
  if (!action) return;
  project::Project& p = c.project;
  project::PlaylistDef* pl = project::active_playlist(p);
  if (!pl) return;
  const std::string id = action->id.value_or("");
  switch (action->kind) {
    case StyleAction::Select:
      // The optional is stored as it is: choosing the card without style takes the playlist's
      // style off.
      pl->style = action->id;
      p.modified = true;
      break;
    case StyleAction::Edit:
      if (action->id) c.state.styles_workshop_request = id;
      break;
    case StyleAction::Rename: {
      const project::StyleDef* s = project::find_style(p.styles, id);
      c.state.name_prompt = NamePrompt{prompt::RenameStyle{id}, s ? s->name : std::string()};
      break;
    }
    case StyleAction::Duplicate: {
      // The copy goes right after its original: an original at 2 puts it at 3. When the original
      // is not listed, no position is given and playlist_add_style places it.
      const auto at = position_in(pl->styles, id);
      if (auto copy = project::duplicate_style(p, id))
        project::playlist_add_style(p, *copy, at ? std::optional<std::size_t>(*at + 1) : std::nullopt);
      break;
    }
    case StyleAction::Remove:
      project::playlist_remove_style(p, id);
      break;
    case StyleAction::StoreTemplate:
      ui::elements::prompt_style_template(p.styles, c.state, id);
      break;
  }
}

void apply_habillage_action(Context& c, const std::optional<HabillageAction>& action) {
  if (!action) return;
  project::Project& p = c.project;
  project::PlaylistDef* pl = project::active_playlist(p);
  if (!pl) return;
  const std::string id = action->id.value_or("");
  switch (action->kind) {
    case HabillageAction::Select:
      pl->habillage = action->id;
      p.modified = true;
      break;
    case HabillageAction::Edit:
      if (action->id) c.overlay.request = id;
      break;
    case HabillageAction::Rename: {
      const project::Habillage* h = project::find_habillage(p.habillages, id);
      c.state.name_prompt = NamePrompt{prompt::RenameHabillage{id}, h ? h->name : std::string()};
      break;
    }
    case HabillageAction::Duplicate: {
      const auto at = position_in(pl->habillages, id);
      if (auto copy = project::duplicate_habillage(p, id))
        project::playlist_add_habillage(p, *copy, at ? std::optional<std::size_t>(*at + 1) : std::nullopt);
      break;
    }
    case HabillageAction::Remove:
      // Only the playlist's entry goes; the dressing's record stays in the project. If it was the
      // selected one, the selection is cleared too, so it cannot name an entry that has left the
      // list.
      std::erase(pl->habillages, id);
      if (pl->habillage == id) pl->habillage.reset();
      p.modified = true;
      break;
  }
}

void apply_favourite(Context& c, const std::optional<std::string>& key) {
  if (key) ui::elements::toggle_favourite(c.state, c.project, *key);
}

}  // namespace ui::bibliotheque

#pragma once
// Operations on the styles and dressings of the open project and on the
// style and dressing lists of its active playlist. Every change sets the
// project's modified flag so that the autosave writes it.
//
//   std::string id = project::new_style(p, "Nuit", effects);
//   project::playlist_add_style(p, id);          // offered by the active playlist
//   project::set_playlist_style(p, id);          // and selected
//   const StyleDef* s = project::playlist_style(p);  // what the live mode shows
//
// Lookups by id return none and change nothing when no record has the id.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"

namespace project {

// ---- the active playlist ---------------------------------------------------

// The playlist at index `active`, an index past the end meaning the last
// one; null only for a project without playlists (which readers and new
// projects never leave).
PlaylistDef* active_playlist(ProjectRecord& p);
const PlaylistDef* active_playlist(const ProjectRecord& p);

// The playlist whose id is `id`; the active playlist when no id is given or
// none has it.
const PlaylistDef* playlist_by_id(const ProjectRecord& p, const std::optional<std::string>& id);

// The name made unique in a list: `name` when no record has it, else
// "name 2", "name 3"… (always formed from `name`).
template <class T>
std::string unique_name(const std::vector<T>& list, const std::string& name);

// ---- styles ------------------------------------------------------------

StyleDef* find_style(std::vector<StyleDef>& styles, std::string_view id);
const StyleDef* find_style(const std::vector<StyleDef>& styles, std::string_view id);

// With `keep_id`, the record's id when a style has it (nothing changes),
// else the record appended as it is. Without, a copy appended under a new
// "st" id and its name made unique. Returns the id in the project.
std::string add_style(Project& p, const StyleDef& style, bool keep_id);

// A style of a new "st" id with the name as given and the effects.
std::string new_style(Project& p, std::string name, std::vector<EffectDef> effects);
// new_style, then offered at the end of the active playlist.
std::string create_style_in_playlist(Project& p, std::string name, std::vector<EffectDef> effects);
// A copy named "{nom} (copie)" (translated, not made unique).
std::optional<std::string> duplicate_style(Project& p, std::string_view id);

// The styles the active playlist offers, in its order (ids of no style skipped).
std::vector<const StyleDef*> playlist_styles(const ProjectRecord& p);
// The style selected by the playlist named `playlist_id` (else the active
// one), or null when none is selected or the id names no style.
const StyleDef* playlist_style(const ProjectRecord& p, const std::optional<std::string>& playlist_id = {});
// Selects a style (none: output without effect) in the active playlist.
void set_playlist_style(Project& p, std::optional<std::string> id);
// Offers a style in the active playlist: inserted at `at` when given and not
// past the end, else appended; nothing when already offered. Always marks
// the project modified.
void playlist_add_style(Project& p, const std::string& id, std::optional<std::size_t> at = {});
// Removes every occurrence from the active playlist, and its selection.
void playlist_remove_style(Project& p, std::string_view id);

// ---- dressings -----------------------------------------------------------

Habillage* find_habillage(std::vector<Habillage>& list, std::string_view id);
const Habillage* find_habillage(const std::vector<Habillage>& list, std::string_view id);

// A dressing of a new "h" id, its name made unique among the dressings, its
// layers given ids where they lack one or repeat one.
std::string add_habillage(Project& p, std::string name, std::vector<Calque> calques);
// A copy (layer ids kept) named "{nom} (copie)", then made unique.
std::optional<std::string> duplicate_habillage(Project& p, std::string_view id);
// As playlist_style, for the selected dressing.
const Habillage* playlist_habillage(const ProjectRecord& p, const std::optional<std::string>& playlist_id = {});
// As playlist_add_style, for the dressings the active playlist offers.
void playlist_add_habillage(Project& p, const std::string& id, std::optional<std::size_t> at = {});

// ---- template definitions ---------------------------------------------

template <class T>
std::string unique_name(const std::vector<T>& list, const std::string& name) {
  auto taken = [&](const std::string& n) {
    for (const T& r : list)
      if (r.name == n) return true;
    return false;
  };
  if (!taken(name)) return name;
  for (std::size_t n = 2;; ++n) {
    std::string candidate = name + " " + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace project

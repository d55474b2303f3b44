#pragma once
// The dressing list's rules apart from drawing: the filter, the rows'
// subtitles, the empty list's hint, the playlist button under the list, and
// the list's requests carried out in their order after the list is drawn.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "project/project.h"

namespace ui::habillage {

// Favourite keys: "hab:" and the id of a project dressing, "habm:" and the
// name of a template.
std::string favourite_key(bool template_row, std::string_view key);

// Whether a row is listed: its folded display name contains the folded
// search text (when there is one), and, with favourites only, its key is a
// favourite. `folded_search` is ui::elements::search_key of the search.
bool list_filter(std::string_view folded_search, bool favourites_only, const std::set<std::string>& favourites,
                 std::string_view display_name, std::string_view favourite_key);

// Whether a remembered template list must be read again: none is stored,
// or it was not drawn in the previous frame (stored before frame - 1).
bool list_needs_reading(std::optional<std::uint64_t> stored_frame, std::uint64_t frame);
// How many of the keys are favourites (the favourites toggle's count).
std::size_t favourite_count(const std::vector<std::string>& keys, const std::set<std::string>& favourites);

// "1 calque", else "{n} calques" (translated).
std::string layer_count_text(std::size_t layers);
// "dans aucune playlist", "1 playlist", else "{n} playlists": the playlists
// whose dressing list holds the id.
std::string playlist_count_text(const project::ProjectRecord& p, std::string_view id);
// A project row's subtitle: both joined by " · ".
std::string project_row_subtitle(const project::ProjectRecord& p, const project::Habillage& h);

// The hint of a list with no row drawn.
std::string empty_list_hint(bool favourites_only, bool templates);

// The button under the project list for the edited dressing.
enum class PlaylistButton { None, Add, Show };
PlaylistButton playlist_button(const project::ProjectRecord& p, std::string_view edited_id);
// Its label (translated): "Ajouter à la playlist « {nom} »" or "Afficher dans le live".
std::string playlist_button_label(const project::ProjectRecord& p, PlaylistButton b);
// A click: the id appended to the active playlist's dressings, or made the
// dressing it shows; the project marked modified.
void press_playlist_button(project::Project& p, const std::string& edited_id, PlaylistButton b);

// The requests of the workshop list for one frame.
struct ListRequests {
  bool create = false;
  std::optional<std::pair<std::string, project::Habillage>> copy_template;  // name, dressing
  std::optional<std::string> delete_template;
  std::optional<std::string> toggle_favourite;
  std::optional<std::string> rename;
  std::optional<std::string> select;
  std::optional<std::string> duplicate;
  std::optional<std::string> store_template;
  std::optional<std::string> remove;
};

// What carrying the requests out leaves for the interface to do.
struct ListOutcome {
  std::optional<std::string> edited;         // the dressing now edited (no layer selected)
  bool origin_project = false;               // the list's origin becomes "Projet"
  std::optional<std::string> rename_prompt;  // "Renommer l'habillage" for this id
  std::optional<std::string> store_prompt;   // "Enregistrer l'habillage comme modèle" for this id
  std::optional<std::string> confirm_delete;           // a project dressing's id
  std::optional<std::string> toggle_favourite;         // a favourite key
  std::optional<std::string> confirm_delete_template;  // a template's name
};

// Brings a template's layers into the project (its images copied); given by
// the caller (the template library's import).
using ImportTemplate = std::function<std::vector<project::Calque>(const std::string& name, const project::Habillage&)>;

// In the order: new ("Habillage {n}", n = dressings + 1), copy template,
// duplicate, select, rename, store as template, delete, favourite, delete
// template. Requests naming a dressing the project lacks are dropped.
ListOutcome carry_out(project::Project& p, const ListRequests& r, const ImportTemplate& import_template);

}  // namespace ui::habillage

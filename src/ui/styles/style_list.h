#pragma once
// The styles workshop's style list (the left panel while the workshop is
// open) and the header of the live view's styles side panel.
//
//   ui::styles::StyleListRequests r;
//   ui::styles::style_list(ui, project, state, r);     // then the left panel carries r out
//   bool close = false;
//   ui::styles::style_origin(ui, state, favourite_count, close);
//
// The list changes no project data: each click fills its request slot. The
// header writes ui::UiState at once and the origin into the settings file.
#include <cstddef>
#include <string>
#include <string_view>

#include "gui/ui.h"
#include "project/project.h"
#include "ui/state/ui_state.h"
#include "ui/styles/list_requests.h"

namespace ui::styles {

// stand-in until the shared widget lands (ui::elements::style_usages): the
// project scenes using the style ("1 scène", "{n} scènes") and "le live"
// when a playlist lists it, joined by ", "; empty when neither.
std::string style_usages(const project::ProjectRecord& project, std::string_view style_id);

// The row's tooltip: "Utilisé par : {usages}", or "Utilisé nulle part dans ce projet".
std::string usage_tooltip(const project::ProjectRecord& project, std::string_view style_id);

// The hint replacing a list without rows.
std::string empty_style_list_hint(bool favourites_only, bool templates);

// Whether a row is listed: the folded filter in its folded name or summary,
// and with favourites only, its key a favourite.
bool style_row_shown(std::string_view filter, bool favourites_only, const std::set<std::string>& favourites,
                     std::string_view name, std::string_view summary, std::string_view key);

// The list: the header ("Styles", "Nouveau style", origin "Projet" /
// "Modèles", favourites, "Filtrer…") then one card per shown row with its
// summary, star and glyph buttons, the rows of UiState::workshop_list_origin.
void style_list(gui::Ui& ui, const project::Project& project, UiState& state, StyleListRequests& requests);

// The side panel's header (ui::elements::library_header, wrapped when the
// panel is narrow): origin (UiState::effects_origin 1 "Projet", 3
// "Modèles", saved as `origine_effets`), favourites, "Gérer", then from the
// right the close glyph (raises `close`) and the filter shared with the
// effects library.
void style_origin(gui::Ui& ui, UiState& state, std::size_t favourites, bool& close);

}  // namespace ui::styles

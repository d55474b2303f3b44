#pragma once
// The dressing workshop's list (the left panel while the workshop is open):
// the project's dressings or the dressing templates, read from the template
// library when the list comes on screen and kept while it stays there.
//
//   ui::habillage::ListRequests r;
//   ui::habillage::habillage_list(ui, project, state, overlay.habillage.value_or(""), r);
//   auto out = ui::habillage::carry_out(project, r, import);   // then the left panel applies `out`
//   ui::habillage::origin_selector(ui, state.favourites, {origin, favs_only, filter}, project.habillages,
//                                  workshop_request, close);         // the side panel's header
//
// The list changes the project only through the playlist button under it;
// everything else is a request (dressing_list.h).
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/ui.h"
#include "project/project.h"
#include "ui/habillage/dressing_list.h"
#include "ui/state/ui_state.h"

namespace ui::habillage {

// The header ("Habillages", "+ NOUVEAU", origin, favourites, filter), one
// card per shown row with its subtitle, star and glyph buttons, the hint of
// an empty list, and for the project's dressings the playlist button of the
// edited one. Origin, filter and favourites only are UiState's
// dressing_list_origin, dressing_list_filter and dressing_list_favourites_only.
void habillage_list(gui::Ui& ui, project::Project& project, UiState& state, std::string_view edited,
                    ListRequests& requests);

// A template row: its stem (the key) and the dressing read from it.
using TemplateRow = std::pair<std::string, project::Habillage>;
// The template rows kept as ("lu_a_l_ouverture", list), read again when the
// list was not drawn in the previous frame: stems in listing order, a
// template whose file does not parse left out (the library logs it).
const std::vector<TemplateRow>& template_rows(gui::Ui& ui, std::string_view list);

// The state of the library's dressings panel that its header changes.
struct PanelListState {
  unsigned& origin;  // 0 "Projet", 1 "Modèles"
  bool& favourites_only;
  std::string& search;
};

// The header of the live view's dressings side panel
// (ui::elements::library_header, wrapped when the panel is narrow): the
// origin, the favourites toggle counting the favourite keys of the origin's
// items (the templates' names kept as "noms_habillages" while shown),
// "Gérer" (sets the host's workshop request to the empty text), then from
// the right the close glyph (raises `close`) and the panel's filter.
void origin_selector(gui::Ui& ui, const std::set<std::string>& favourites, PanelListState panel,
                     const std::vector<project::Habillage>& dressings, std::optional<std::string>& workshop_request,
                     bool& close);

}  // namespace ui::habillage

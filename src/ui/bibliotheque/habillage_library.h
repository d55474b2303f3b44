#pragma once
// The dressings library over the Habillages column: the project's dressings
// or the dressing templates as dressing cards with the library strip
// "Ajouter", filtered by favourites and by text; a chosen card's dressing is
// appended to the active playlist (a template copied into the project first,
// named after its stem) and its live card flashes.
//
//   habillages_library_panel(ui, column, c);   // after the styles library panel
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gui/ui.h"
#include "project/project.h"
#include "ui/bibliotheque/requests.h"
#include "ui/habillage/habillage_list.h"

namespace ui::bibliotheque {

// A card chosen for the playlist: a template (its stem and the dressing read
// from it) or a project dressing (its id in `key`).
struct HabillageAddRequest {
  enum Kind { FromTemplate, FromProject } kind = FromProject;
  std::string key;
  project::Habillage record;  // FromTemplate only
};

struct HabillageLibraryRequests {
  std::optional<std::string> favourite;
  std::optional<HabillageAddRequest> add;
};

// The template cards ("mdl:" faces, pictures from each template's images folder).
void habillage_template_card(gui::Ui& ui, const std::vector<habillage::TemplateRow>& entries,
                             const std::set<std::string>& favourites, std::optional<std::string>& favourite,
                             std::optional<std::string>& template_to_delete, std::optional<HabillageAddRequest>& add);
// The project dressing cards ("prj:" faces, pictures from the project's folder).
void library_habillage_card(gui::Ui& ui, const std::vector<project::Habillage>& dressings,
                            const std::set<std::string>& favourites, std::optional<std::string>& favourite,
                            std::optional<std::string>& workshop_request, project::Project& project,
                            std::optional<std::string>& to_delete, std::optional<HabillageAddRequest>& add);

// What the panel holds below its header: the templates (origin true, kept
// as ("lu_a_l_ouverture", "modeles_habillages") while shown) or the
// project's dressings, those the folded filter and favourites keep, else
// the empty text.
void habillages_library(gui::Ui& ui, bool templates, std::string_view folded_filter, bool favourites_only,
                        const std::set<std::string>& favourites, project::Project& project,
                        std::optional<std::string>& favourite, std::optional<HabillageAddRequest>& add,
                        std::optional<std::string>& template_to_delete, std::optional<std::string>& to_delete,
                        std::optional<std::string>& workshop_request);

// The requests: the favourite, then the dressing appended (no position) and flashed.
void apply_habillage_library(Context& c, HabillageLibraryRequests& req);

void habillages_library_panel(gui::Ui& ui, const gui::Rect& column, Context& c);

}  // namespace ui::bibliotheque

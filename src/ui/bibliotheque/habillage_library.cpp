/*
 * Shows the dressing library and turns clicks on its cards into requests that are carried out once
 * drawing is over. The panel draws its selector, filters a copy of the templates or of the
 * project's dressings, and hands what is left to one of two card functions, which describe their
 * cards to a shared grid through callbacks. A click on a star or on the add strip comes back in a
 * request record local to the frame, while the menus write their delete and workshop requests
 * straight through the references they are given. The record is applied last, after the grid has
 * finished with its lists.
 */
#include "ui/bibliotheque/habillage_library.h"

#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "modeles/listing.h"
#include "modeles/names.h"
#include "overlay/overlay.h"
#include "project/style_ops.h"
#include "ui/bibliotheque/library_grid.h"
#include "ui/bibliotheque/menus.h"
#include "ui/bibliotheque/scene_library.h"
#include "ui/elements/favourites.h"
#include "ui/elements/look.h"
#include "ui/elements/search_key.h"
#include "ui/habillage/card.h"
#include "ui/habillage/dressing_list.h"

namespace ui::bibliotheque {

namespace el = ui::elements;

void habillage_template_card(gui::Ui& ui, const std::vector<habillage::TemplateRow>& entries,
                             const std::set<std::string>& favourites, std::optional<std::string>& favourite,
                             std::optional<std::string>& template_to_delete, std::optional<HabillageAddRequest>& add) {
  GridCallbacks cb;
  cb.card = [&](std::size_t k) {
    return GridCard{gui::Id::of("habillage_bibliotheque", "mdl:" + entries[k].first),
                    habillage::favourite_key(true, entries[k].first), std::string(i18n::tr("Options du modèle"))};
  };
  cb.face = [&](std::size_t k, const gui::Rect& r) {
    const auto& [stem, h] = entries[k];
    return library_face(ui, gui::Id::of("habillage_bibliotheque", "mdl:" + stem, "ajouter"), r,
                        i18n::tr("Copier ce modèle dans le projet et l'ajouter à la playlist"),
                        [&](const gui::Rect& face) {
                          // A stored template keeps no name of its own: its stem is the title then.
                          project::Habillage shown = h;
                          if (shown.name.empty()) shown.name = stem;
                          // The template's images are its own folder's.
                          return habillage::card_at(ui, face, "mdl:" + stem, shown,
                                                    modeles::habillage_images_folder(stem).string(), std::nullopt,
                                                    false);
                        });
  };
  // The menu gets the stem and the slot for a deletion, so choosing to delete leaves a request
  // there for the caller.
  cb.menu = [&](std::size_t k) { habillage_template_menu(ui, entries[k].first, template_to_delete); };
  const GridClicks g = library_card_grid(ui, entries.size(), favourites, cb);
  if (g.favourite) favourite = g.favourite;
  // The grid's index counts the filtered entries, not the whole listing: with two templates kept
  // out of five, index 1 is the second one kept. Stem and record are both copied, since the list
  // dies with the caller's frame.
  if (g.add) add = HabillageAddRequest{HabillageAddRequest::FromTemplate, entries[*g.add].first, entries[*g.add].second};
}

void library_habillage_card(gui::Ui& ui, const std::vector<project::Habillage>& dressings,
                            const std::set<std::string>& favourites, std::optional<std::string>& favourite,
                            std::optional<std::string>& workshop_request, project::Project& project,
                            std::optional<std::string>& to_delete, std::optional<HabillageAddRequest>& add) {
  // Image layers' relative paths are the project folder's.
  const std::optional<std::string> base =
      project.path.empty() ? std::nullopt : std::optional<std::string>(project.path.parent_path().string());
  GridCallbacks cb;
  // The "prj:" prefix keeps these widget ids apart from a template's, even if a stem and a
  // dressing id hold the same text.
  cb.card = [&](std::size_t k) {
    return GridCard{gui::Id::of("habillage_bibliotheque", "prj:" + dressings[k].id),
                    habillage::favourite_key(false, dressings[k].id), std::string(i18n::tr("Options de l'habillage"))};
  };
  cb.face = [&](std::size_t k, const gui::Rect& r) {
    const project::Habillage& h = dressings[k];
    return library_face(ui, gui::Id::of("habillage_bibliotheque", "prj:" + h.id, "ajouter"), r,
                        i18n::tr("Ajouter cet habillage à la playlist"), [&](const gui::Rect& face) {
                          // The base is nullopt while the project has no path, as there is then no
                          // folder to resolve relative images against.
                          return habillage::card_at(ui, face, "prj:" + h.id, h, base, std::nullopt, false);
                        });
  };
  // The menu may change the project, so it receives the project itself next to a dressing from the
  // caller's copy; that reference stays good if the project's own list grows.
  cb.menu = [&](std::size_t k) {
    library_habillage_menu(ui, workshop_request, dressings[k], project, to_delete);
  };
  const GridClicks g = library_card_grid(ui, dressings.size(), favourites, cb);
  if (g.favourite) favourite = g.favourite;
  // The record stays empty: the dressing is already in the project, and its id is enough to append
  // it.
  if (g.add) add = HabillageAddRequest{HabillageAddRequest::FromProject, dressings[*g.add].id, {}};
}

void habillages_library(gui::Ui& ui, bool templates, std::string_view folded_filter, bool favourites_only,
                        const std::set<std::string>& favourites, project::Project& project,
                        std::optional<std::string>& favourite, std::optional<HabillageAddRequest>& add,
                        std::optional<std::string>& template_to_delete, std::optional<std::string>& to_delete,
                        std::optional<std::string>& workshop_request) {
  // Set from the list after filtering, so the hint appears both when there is nothing at all and
  // when the filter keeps nothing.
  bool empty = true;
  if (templates) {
    // A copy: a menu's entry may drop the kept listing while the cards are drawn.
    std::vector<habillage::TemplateRow> entries = habillage::template_rows(ui, "modeles_habillages");
    // Templates are filtered by their stem, project dressings by their name; what list_filter
    // refuses is erased from the copy, not from the source.
    std::erase_if(entries, [&](const habillage::TemplateRow& e) {
      return !habillage::list_filter(folded_filter, favourites_only, favourites, e.first,
                                     habillage::favourite_key(true, e.first));
    });
    empty = entries.empty();
    if (!empty) habillage_template_card(ui, entries, favourites, favourite, template_to_delete, add);
  } else {
    // Copies: "Dupliquer" grows the project's list while the cards are drawn.
    std::vector<project::Habillage> dressings = project.habillages;
    std::erase_if(dressings, [&](const project::Habillage& h) {
      return !habillage::list_filter(folded_filter, favourites_only, favourites, h.name,
                                     habillage::favourite_key(false, h.id));
    });
    empty = dressings.empty();
    if (!empty)
      library_habillage_card(ui, dressings, favourites, favourite, workshop_request, project, to_delete, add);
  }
  if (empty)
    el::hint(ui, favourites_only ? i18n::tr("Aucun favori : cliquez l'étoile d'une carte.")
                 : templates ? i18n::tr("Aucun modèle : « Enregistrer comme modèle » dans l'atelier en range un ici.")
                             : i18n::tr("Aucun habillage : créez-en un (« + NOUVEAU ») ou ajoutez un modèle."));
}

void apply_habillage_library(Context& c, HabillageLibraryRequests& req) {
  if (req.favourite) el::toggle_favourite(c.state, c.project, *req.favourite);
  if (req.add) {
    // For a project dressing the key is already the id. For a template it is the stem, and the id
    // returned by add_habillage replaces it, so that the playlist and the flash both name the new
    // copy.
    std::string id = req.add->key;
    if (req.add->kind == HabillageAddRequest::FromTemplate)
      id = project::add_habillage(c.project, req.add->key,
                                  modeles::import_habillage(req.add->record.calques, req.add->key, c.project.path));
    // Comes after the import, because the playlist refers to a dressing by an id that the project
    // must already hold.
    project::playlist_add_habillage(c.project, id);
    c.state.flash = CardFlash{"habillage:" + id, c.now};
  }
  // Emptied so that a second call with the same record neither toggles the favourite back nor
  // appends the dressing twice.
  req = {};
}

void habillages_library_panel(gui::Ui& ui, const gui::Rect& column, Context& c) {
  HabillageLibraryRequests req;
  side_panel(ui, column, "habillages", c.state.habillages_library_open, [&](const gui::Rect& inside, bool& close) {
    habillage::origin_selector(
        ui, c.state.favourites,
        {c.state.habillage_origin, c.state.habillage_favourites_only, c.state.habillage_filter}, c.project.habillages,
        c.overlay.request, close);
    // Taken after the selector has run, so any change it makes to the state counts in this frame;
    // being a copy, the set stays the same while the cards are drawn.
    const std::set<std::string> favourites = c.state.favourites;
    const std::string folded = el::search_key(c.state.habillage_filter);
    // The origin is part of the id, which makes the templates and the project's dressings two
    // separate scroll areas.
    gui::scroll_area(ui, gui::Id::of("bibliotheque_habillages", c.state.habillage_origin),
                     gui::ScrollSpec{inside.height(), {}, true, false}, [&] {
                       habillages_library(ui, c.state.habillage_origin == 1, folded,
                                          c.state.habillage_favourites_only, favourites, c.project, req.favourite,
                                          req.add, c.state.habillage_template_delete, c.state.habillage_delete,
                                          c.overlay.request);
                     });
  });
  // Runs whether or not the panel's body did; with no click the record is empty and nothing
  // changes.
  apply_habillage_library(c, req);
}

}  // namespace ui::bibliotheque

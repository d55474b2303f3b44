/*
 * Draws the workshop's list of dressings or templates and the header of the side panel. Each frame
 * list_body gathers the favourite keys of the chosen origin, draws the filter bar, then walks the
 * rows and notes clicks in ListRequests, which the caller carries out once drawing is over. That
 * delay matters because the loop holds references into project.habillages and the template rows.
 * Origin, search text and the favourites switch live in the caller's state and last from frame to
 * frame.
 */
#include "ui/habillage/habillage_list.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "modeles/listing.h"
#include "ui/elements/buttons.h"
#include "ui/elements/favourites.h"
#include "ui/elements/library_header.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/elements/search_key.h"

namespace ui::habillage {

namespace el = ui::elements;

// Parsing happens inside the callback, so template files are read when the kept rows must be built
// and not on each frame. The result refers to rows held by the interface, not to a copy.
const std::vector<TemplateRow>& template_rows(gui::Ui& ui, std::string_view list) {
  return el::kept_while_shown<std::vector<TemplateRow>>(ui, list, [] {
    std::vector<TemplateRow> rows;
    for (const std::string& name : modeles::list_habillages())
      if (auto h = modeles::read_habillage(name); h.ok()) rows.emplace_back(name, std::move(*h));
    return rows;
  });
}

namespace {


// The id combines key and icon, which keeps apart the same icon on two rows and two icons on one
// row. `d` is the distance from the row's right edge.
bool row_button(gui::Ui& ui, std::string_view key, const gui::Rect& row, float d, std::string_view icon,
                std::string_view hover) {
  return el::round_icon_button(ui, gui::Id::of("ui::habillage::bouton_ligne", key, icon), {row.x1 - d, row.cy()},
                               ui.fonts().icon(icon), hover);
}

// Declared ahead because habillage_list calls it before its definition; the two unnamed namespaces
// of this source are one and the same.
void list_body(gui::Ui& ui, project::Project& project, UiState& state, std::string_view edited,
               ListRequests& requests);

}  // namespace

void habillage_list(gui::Ui& ui, project::Project& project, UiState& state, std::string_view edited,
                    ListRequests& requests) {
  gui::inset(ui, {14.0f, 12.0f}, {14.0f, 14.0f}, [&] { list_body(ui, project, state, edited, requests); });
}

namespace {

void list_body(gui::Ui& ui, project::Project& project, UiState& state, std::string_view edited,
               ListRequests& requests) {
  // Settled once, before filter_bar is handed the origin, so that keys, row count and loop
  // describe the same list for the whole frame.
  const bool templates = state.dressing_list_origin == 1;
  // A named local, because `tpl` is a reference and needs something to refer to for the rest of
  // the function when the project is listed.
  const std::vector<TemplateRow> no_templates;
  const std::vector<TemplateRow>& tpl = templates ? template_rows(ui, "modeles_habillages_atelier") : no_templates;
  // Keys, names and favourite keys of the rows, in order.
  std::vector<std::string> fav_keys;
  // One key per row in row order, built before any filtering: the loop below reads fav_keys[i]
  // next to row i, and the favourites count covers rows that the search hides.
  if (templates)
    for (const auto& [name, h] : tpl) fav_keys.push_back(favourite_key(true, name));
  else
    for (const project::Habillage& h : project.habillages) fav_keys.push_back(favourite_key(false, h.id));
  if (el::filter_bar(ui, "origine_atelier_habillages", ui.fonts().icon("layers"), i18n::tr("Habillages"),
                     i18n::tr("Nouvel habillage"), state.dressing_list_origin, state.dressing_list_favourites_only,
                     favourite_count(fav_keys, state.favourites), state.dressing_list_filter))
    requests.create = true;
  const std::string folded = el::search_key(state.dressing_list_filter);
  std::size_t shown = 0;
  const std::size_t n = templates ? tpl.size() : project.habillages.size();
  // Cards 4 apart, whatever the style's item spacing.
  ui.scope([&] {
    for (std::size_t i = 0; i < n; ++i) {
      const std::string& key = templates ? tpl[i].first : project.habillages[i].id;
      const project::Habillage& h = templates ? tpl[i].second : project.habillages[i];
      const std::string& name = templates ? tpl[i].first : h.name;
      if (!list_filter(folded, state.dressing_list_favourites_only, state.favourites, name, fav_keys[i])) continue;
      // Counted before the visibility test, so that rows merely scrolled out of view do not bring
      // up the empty list's hint.
      ++shown;
      // A row the scroll area hides only takes its room.
      const gui::Vec2 at = ui.cursor();
      const float width = std::fmax(ui.available().x, 0.0f);
      // A hidden row still takes 50 plus the gap of 4, so ten of them keep 540 of height and the
      // scroll range holds. Leaving here, before push_id, keeps the id stack balanced.
      if (!ui.rect_visible({at.x, at.y, at.x + width, at.y + 50.0f})) {
        ui.allocate({width, 50.0f});
        ui.space(4.0f);
        continue;
      }
      ui.push_id(gui::Id::of("ui::habillage::ligne", fav_keys[i]));
      const bool favourite = state.favourites.count(fav_keys[i]) > 0;
      if (templates) {
        const gui::Response card = el::list_card(ui, name, layer_count_text(h.calques.size()), false, 3);
        ui.hover_text(i18n::tr("Clic : une copie dans le projet, ouverte dans l'atelier"));
        const gui::Rect row = card.rect;
        // Star and buttons are placed from the right edge in steps of 28: with row.x1 = 300 the
        // trash sits at 280, the copy button at 252 and the star at 224.
        if (el::favourite_star(ui, gui::Id::of("ui::habillage::etoile", fav_keys[i]), card.hovered, favourite,
                               {row.x1 - 76.0f, row.cy()}))
          requests.toggle_favourite = fav_keys[i];
        const bool copy = row_button(ui, key, row, 48.0f, "plus", i18n::tr("Copier ce modèle dans le projet et l'ouvrir"));
        if (row_button(ui, key, row, 20.0f, "trash-2", i18n::tr("Supprimer le modèle…"))) requests.delete_template = key;
        // The button and the card itself ask for the same thing. The dressing is copied into the
        // request, which therefore does not depend on the kept template rows afterwards.
        if (copy || card.clicked) requests.copy_template = std::make_pair(key, h);
      } else {
        const gui::Response card = el::list_card(ui, name, project_row_subtitle(project, h), key == edited, 5);
        const gui::Rect row = card.rect;
        // The same steps of 28 with two more buttons, which puts the star at 132 from the edge,
        // left of the pencil at 104.
        if (el::favourite_star(ui, gui::Id::of("ui::habillage::etoile", fav_keys[i]), card.hovered, favourite,
                               {row.x1 - 132.0f, row.cy()}))
          requests.toggle_favourite = fav_keys[i];
        if (row_button(ui, key, row, 104.0f, "pencil", i18n::tr("Renommer…"))) requests.rename = key;
        if (row_button(ui, key, row, 76.0f, "copy", i18n::tr("Dupliquer : une copie à modifier sans toucher à l'original")))
          requests.duplicate = key;
        if (row_button(ui, key, row, 48.0f, "bookmark-plus", i18n::tr("Enregistrer comme modèle…")))
          requests.store_template = key;
        if (row_button(ui, key, row, 20.0f, "trash-2", i18n::tr("Supprimer du projet…"))) requests.remove = key;
        // A double click asks for a rename and a single one for a selection; each request holds
        // one key, so a later row's press would replace an earlier one.
        switch (el::row_press(ui, card)) {
          case el::RowPress::DoubleClick: requests.rename = key; break;
          case el::RowPress::Click: requests.select = key; break;
          case el::RowPress::None: break;
        }
      }
      ui.pop_id();
      ui.space(4.0f);
    }
  }, 0.0f);
  if (shown == 0) el::hint(ui, empty_list_hint(state.dressing_list_favourites_only, templates));
  // The playlist button concerns the edited project dressing, so the template list ends here.
  if (templates) return;
  const PlaylistButton b = playlist_button(project, edited);
  if (b == PlaylistButton::None) return;
  ui.space(8.0f);
  // Unlike the row actions this changes the project at once, which is possible because the row
  // loop and its references are finished.
  if (gui::button(ui, playlist_button_label(project, b)).clicked) press_playlist_button(project, std::string(edited), b);
  if (b == PlaylistButton::Show) ui.hover_text(i18n::tr("En faire l'habillage affiché de la playlist"));
}

}  // namespace

void origin_selector(gui::Ui& ui, const std::set<std::string>& favourites, PanelListState panel,
                     const std::vector<project::Habillage>& dressings, std::optional<std::string>& workshop_request,
                     bool& close) {
  // The favourite keys of the origin's items: the templates' names kept
  // while shown, or the project's dressings.
  std::vector<std::string> keys;
  // Names are enough for a count, so no template is parsed here. Any origin other than 1 is
  // treated as the project, as in the header call below.
  if (panel.origin == 1) {
    for (const std::string& name : el::kept_while_shown<std::vector<std::string>>(
             ui, "noms_habillages", [] { return modeles::list_habillages(); }))
      keys.push_back(favourite_key(true, name));
  } else {
    for (const project::Habillage& h : dressings) keys.push_back(favourite_key(false, h.id));
  }
  const std::array<std::string, 2> origins = {std::string(i18n::tr("Projet")), std::string(i18n::tr("Modèles"))};
  const el::HeaderClicks k =
      el::library_header(ui, {"origine_habillages", origins, panel.origin == 1 ? 1u : 0u, panel.favourites_only,
                              favourite_count(keys, favourites), i18n::tr("Ouvrir l'atelier des habillages"),
                              panel.search});
  // `panel` is passed by value but its members are references, so this reaches the caller's state.
  // The count drawn above belongs to the former origin; the next call counts the new one.
  if (k.picked) panel.origin = static_cast<unsigned>(*k.picked);
  if (k.manage) workshop_request = std::string();
  // Raised only, so a close already asked for by the caller is kept.
  if (k.close) close = true;
}

}  // namespace ui::habillage

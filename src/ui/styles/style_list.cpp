/*
 * Turns either the project's styles or the stored templates into filtered rows of cards, and words
 * where a style is used. Each frame the rows are rebuilt from the chosen vector, the filter bar is
 * drawn, and the rows that pass are drawn or, when scrolled out of view, replaced by blank room.
 * Rows point into that vector, so clicks are noted as requests and the vector stays untouched
 * while the loop runs. The side panel's header works separately, translating between its two tabs
 * and the origin codes 1 and 3.
 */
#include "ui/styles/style_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "effects/table.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "project/config.h"
#include "ui/elements/buttons.h"
#include "ui/elements/library_header.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/elements/search_key.h"

namespace ui::styles {

namespace {

namespace el = ui::elements;

// One row of either origin.
struct Row {
  // Borrowed from the vector being listed, so it holds for this frame and as long as that vector
  // does not change.
  const project::StyleDef* style;
  // "fxm:" or "fxs:" plus the id: a template and a project style with the same id stay separate
  // favourites and widgets.
  std::string key;
  // Stays empty until the row is drawn, unless the filter has to read it earlier.
  std::string summary;
};

// A glyph button of a row, `d` points left of its right edge.
bool row_button(gui::Ui& ui, const Row& r, const gui::Rect& row, float d, std::string_view icon, std::string_view hover) {
  // The icon name is part of the identity, so a row must not hold two buttons with the same icon.
  return el::round_icon_button(ui, gui::Id::of("ui::styles::bouton_ligne", r.key, icon), {row.x1 - d, row.cy()},
                               ui.fonts().icon(icon), hover);
}

}  // namespace

std::string style_usages(const project::ProjectRecord& p, std::string_view id) {
  const auto scenes = static_cast<std::size_t>(
      std::count_if(p.scenes.begin(), p.scenes.end(), [&](const project::SceneDef& s) { return s.style && *s.style == id; }));
  // One playlist is enough and further ones add nothing: two scenes and three playlists give "2
  // scènes, le live".
  const bool live = std::any_of(p.playlists.begin(), p.playlists.end(), [&](const project::PlaylistDef& pl) {
    return std::find(pl.styles.begin(), pl.styles.end(), id) != pl.styles.end();
  });
  std::string out;
  if (scenes == 1)
    out = i18n::tr("1 scène");
  else if (scenes > 1)
    out = i18n::tr_args("{n} scènes", {{"n", std::to_string(scenes)}});
  if (live) {
    if (!out.empty()) out += ", ";
    out += i18n::tr("le live");
  }
  return out;
}

std::string usage_tooltip(const project::ProjectRecord& p, std::string_view id) {
  const std::string u = style_usages(p, id);
  if (u.empty()) return std::string(i18n::tr("Utilisé nulle part dans ce projet"));
  return i18n::tr_args("Utilisé par : {usages}", {{"usages", u}});
}

// The favourites hint wins over the templates one when both flags are set.
std::string empty_style_list_hint(bool favourites_only, bool templates) {
  if (favourites_only) return std::string(i18n::tr("Aucun favori : cliquez l'étoile d'une ligne."));
  if (templates) return std::string(i18n::tr("Aucun modèle : « Enregistrer comme modèle » sur un style en range un ici."));
  return std::string(i18n::tr("Aucun style pour l'instant."));
}

bool style_row_shown(std::string_view filter, bool favourites_only, const std::set<std::string>& favourites,
                     std::string_view name, std::string_view summary, std::string_view key) {
  if (favourites_only && favourites.find(std::string(key)) == favourites.end()) return false;
  return el::matches(name, filter) || el::matches(summary, filter);
}

void style_list(gui::Ui& ui, const project::Project& project, UiState& state, StyleListRequests& requests) {
  // Origin 1 lists the templates; any other value falls back to the project.
  const bool templates = state.workshop_list_origin == 1;
  gui::inset(ui, {14.0f, 12.0f}, {14.0f, 14.0f}, [&] {
    const std::vector<project::StyleDef>& styles = templates ? state.style_templates : project.styles;
    // Every row of the origin; a summary is made in the frame (never kept),
    // only where the filter reads it or the row is in view.
    std::vector<Row> rows;
    rows.reserve(styles.size());
    // Counted over the whole origin before any filtering, so the header's number does not shrink
    // as the user types.
    std::size_t favourites = 0;
    // Read once, ahead of the filter bar, so the two places that make summaries agree for the
    // whole frame: all of them up front, or one per drawn row.
    const bool filtering = !state.workshop_list_filter.empty();
    for (const project::StyleDef& s : styles) {
      Row r{&s, (templates ? "fxm:" : "fxs:") + s.id, filtering ? effects::style_summary(s.effects) : std::string()};
      favourites += state.favourites.count(r.key);
      rows.push_back(std::move(r));
    }
    // Needs the favourites count, so it follows the loop above; it comes before the row loop
    // because the rows are tested against the filter and favourites state handed to it here.
    if (el::filter_bar(ui, "origine_atelier_styles", ui.fonts().icon("wand-sparkles"), i18n::tr("Styles"),
                       i18n::tr("Nouveau style"), state.workshop_list_origin, state.workshop_list_favourites_only,
                       favourites, state.workshop_list_filter))
      requests.create = true;
    std::size_t shown = 0;
    for (Row& r : rows) {
      if (!style_row_shown(state.workshop_list_filter, state.workshop_list_favourites_only, state.favourites,
                           r.style->name, r.summary, r.key))
        continue;
      // Counted before the visibility test, so a list that is merely scrolled away does not bring
      // up the empty hint.
      ++shown;
      // A row the scroll area hides only takes its room.
      const gui::Vec2 at = ui.cursor();
      const float width = std::fmax(ui.available().x, 0.0f);
      // The same 50 points serve for the test and for the room taken. If they differed from a
      // drawn card's height, the content would change length while scrolling.
      if (!ui.rect_visible({at.x, at.y, at.x + width, at.y + 50.0f})) {
        ui.allocate({width, 50.0f});
        continue;
      }
      if (!filtering) r.summary = effects::style_summary(r.style->effects);
      // The open style is a project one; without the first test a template sharing its id would be
      // highlighted too.
      const bool selected = !templates && state.styles_workshop && *state.styles_workshop == r.style->id;
      // Matched by the pop at the end of the loop body. Both early exits lie above, and a new one
      // added in between would leave the id stack unbalanced.
      ui.push_id(gui::Id::of("ui::styles::ligne_style", r.key));
      // The last argument equals the number of glyphs laid over the card: star, plus and bin for a
      // template; star, pencil, copy, bookmark and bin for a project style. Change it together
      // with the buttons.
      const gui::Response card = el::list_card(ui, r.style->name, r.summary, selected, templates ? 3u : 5u);
      const gui::Rect row = card.rect;
      const bool favourite = state.favourites.count(r.key) > 0;
      if (templates) {
        ui.hover_text(i18n::tr("Clic : une copie dans le projet, ouverte dans l'atelier"));
        // Glyphs sit 28 points apart starting 20 from the right edge: 20, 48, 76, 104, 132. The
        // star takes the place after the last button, so 76 here and 132 for project rows.
        if (el::favourite_star(ui, gui::Id::of("ui::styles::etoile", r.key), card.hovered, favourite,
                               {row.x1 - 76.0f, row.cy()}))
          requests.favourite = r.key;
        const bool copy = row_button(ui, r, row, 48.0f, "plus", i18n::tr("Copier ce modèle dans le projet et l'ouvrir"));
        if (row_button(ui, r, row, 20.0f, "trash-2", i18n::tr("Supprimer le modèle…")))
          requests.delete_template = std::make_pair(r.style->id, r.style->name);
        // The plus glyph and a press on the card ask for the same copy.
        if (copy || card.clicked) requests.copy_template = *r.style;
      } else {
        ui.hover_text(usage_tooltip(project, r.style->id));
        if (el::favourite_star(ui, gui::Id::of("ui::styles::etoile", r.key), card.hovered, favourite,
                               {row.x1 - 132.0f, row.cy()}))
          requests.favourite = r.key;
        if (row_button(ui, r, row, 104.0f, "pencil", i18n::tr("Renommer…"))) requests.rename = r.style->id;
        if (row_button(ui, r, row, 76.0f, "copy", i18n::tr("Dupliquer : une copie à modifier sans toucher à l'original")))
          requests.duplicate = r.style->id;
        if (row_button(ui, r, row, 48.0f, "bookmark-plus", i18n::tr("Enregistrer comme modèle…")))
          requests.store_template = r.style->id;
        if (row_button(ui, r, row, 20.0f, "trash-2", i18n::tr("Supprimer du projet…"))) requests.remove = r.style->id;
        // A double click shares the pencil's request, while a single click opens the row's style.
        switch (el::row_press(ui, card)) {
          case el::RowPress::DoubleClick: requests.rename = r.style->id; break;
          case el::RowPress::Click: requests.select = r.style->id; break;
          case el::RowPress::None: break;
        }
      }
      ui.pop_id();
    }
    if (shown == 0) el::hint(ui, empty_style_list_hint(state.workshop_list_favourites_only, templates));
  });
}

void style_origin(gui::Ui& ui, UiState& state, std::size_t favourites, bool& close) {
  const std::array<std::string, 2> origins = {std::string(i18n::tr("Projet")), std::string(i18n::tr("Modèles"))};
  // Tab 1 stands for origin code 3; every other code shows tab 0.
  const el::HeaderClicks k =
      el::library_header(ui, {"origine_styles", origins, state.effects_origin == 3 ? 1u : 0u,
                              state.styles_favourites_only, favourites, i18n::tr("Ouvrir l'atelier des styles"),
                              state.effects_filter});
  if (k.picked) {
    // The reverse mapping, tab 1 to code 3 and tab 0 to code 1. It must stay in step with the
    // index given to the header above.
    const unsigned code = *k.picked == 1 ? 3u : 1u;
    state.effects_origin = code;
    // Runs on a pick and not on every frame, so the settings are updated when the user changes
    // tab.
    project::Config::update([&](project::Config& c) { c.origine_effets = code; });
  }
  if (k.manage) state.styles_workshop_request = std::string();
  // Raised but never lowered here, so the caller has to start it at false.
  if (k.close) close = true;
}

}  // namespace ui::styles

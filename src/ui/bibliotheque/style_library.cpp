/*
 * Builds the style cards each time the panel body runs, keeps those that pass the favourites and
 * text filters, and turns clicks into project changes. styles_library_panel makes the cards from
 * the templates or from the project's styles, then passes the survivors through style_card_list
 * and library_style_card to the shared grid, which calls back for each face and menu. Clicks on
 * the star or the strip are not acted on while drawing: they are gathered in a
 * StyleLibraryRequests, and apply_style_library carries them out once the panel is done.
 */
#include "ui/bibliotheque/style_library.h"

#include <algorithm>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "project/style_ops.h"
#include "ui/bibliotheque/card_face.h"
#include "ui/bibliotheque/library_grid.h"
#include "ui/bibliotheque/menus.h"
#include "ui/bibliotheque/scene_library.h"
#include "ui/bibliotheque/strip.h"
#include "ui/elements/buttons.h"
#include "ui/elements/favourites.h"
#include "ui/elements/look.h"
#include "ui/elements/search_key.h"
#include "ui/styles/cards.h"
#include "ui/styles/style_list.h"

namespace ui::bibliotheque {

namespace el = ui::elements;

bool style_card_shown(const effects::LibraryCard& card, bool favourites_only, const std::set<std::string>& favourites,
                      std::string_view filter) {
  if (favourites_only && !favourites.count(card.key)) return false;
  if (filter.empty()) return true;
  // The filter and the card's texts go through the same search_key, so like is compared with like;
  // a match anywhere inside the title or the text is enough.
  const std::string want = el::search_key(filter);
  return el::search_key(card.title).find(want) != std::string::npos ||
         el::search_key(card.text).find(want) != std::string::npos;
}

StyleFace style_card_face(gui::Ui& ui, Context& c, const effects::LibraryCard& card, gui::Rect at) {
  return library_face(ui, gui::Id::of("style_bibliotheque", card.key, "ajouter"), at,
                      card.style_id ? i18n::tr("Ajouter ce style au live")
                                    : i18n::tr("Copier ce modèle dans le projet et l'ajouter au live"),
                      [&](const gui::Rect& face) {
                        const styles::EffectIcons icons = styles::effect_icons(ui, c.state, card.chain);
                        return styles::style_card_at(ui, face, card.key, card.title, icons.icons, icons.further,
                                                     std::nullopt, false);
                      });
}

void library_style_card(gui::Ui& ui, Context& c, const std::vector<effects::LibraryCard>& cards,
                        StyleLibraryRequests& req) {
  GridCallbacks cb;
  cb.card = [&](std::size_t k) {
    // rfind with a start of 0 can only match at the very beginning, so this is a prefix test: keys
    // starting with "fxm:" are templates.
    const bool is_template = cards[k].key.rfind("fxm:", 0) == 0;
    return GridCard{gui::Id::of("style_bibliotheque", k, cards[k].key), cards[k].key,
                    std::string(is_template ? i18n::tr("Options du modèle") : i18n::tr("Options du style"))};
  };
  cb.face = [&](std::size_t k, const gui::Rect& r) { return style_card_face(ui, c, cards[k], r); };
  cb.menu = [&](std::size_t k) {
    const effects::LibraryCard& card = cards[k];
    if (card.key.rfind("fxm:", 0) == 0) {
      // Skips the four characters of the prefix: the key "fxm:abc" hands "abc" to the menu.
      style_template_menu(ui, card.key.substr(4), card.title, c.state.style_template_delete);
    } else if (card.style_id) {
      // The card carries only an id, so the style is looked up again; when the project has no such
      // style, no menu is drawn.
      if (const project::StyleDef* s = project::find_style(c.project.styles, *card.style_id))
        library_style_menu(ui, c.state, *s, c.project);
    }
  };
  const GridClicks g = library_card_grid(ui, cards.size(), c.state.favourites, cb);
  // g.add is an index into cards, which lives only as long as the panel body, so the card itself
  // is copied into the request.
  if (g.add) req.add = cards[*g.add];
  if (g.favourite) req.favourite = g.favourite;
}

void style_card_list(gui::Ui& ui, Context& c, const std::vector<effects::LibraryCard>& cards,
                     StyleLibraryRequests& req) {
  if (cards.empty()) {
    el::hint(ui, c.state.styles_favourites_only ? i18n::tr("Aucun favori : cliquez l'étoile d'une carte.")
                 : c.state.effects_origin == 3
                     ? i18n::tr("Aucun modèle : « Enregistrer comme modèle » sur un style en range un ici.")
                     : i18n::tr("Aucun style : créez-en un dans l'atelier (« Gérer »)."));
    return;
  }
  library_style_card(ui, c, cards, req);
}

void apply_style_library(Context& c, StyleLibraryRequests& req) {
  if (req.favourite) el::toggle_favourite(c.state, c.project, *req.favourite);
  if (req.add) {
    // A project card already names its style; a card without an id is a template, and new_style
    // has to run first because the playlist call below needs the id it returns.
    const std::string id = req.add->style_id ? *req.add->style_id
                                             : project::new_style(c.project, req.add->title, req.add->chain);
    project::playlist_add_style(c.project, id);
    c.project.modified = true;
    c.state.flash = CardFlash{"style:" + id, c.now};
  }
  // Cleared so that applying the same object twice cannot toggle the favourite back or append the
  // style again.
  req = {};
}

void styles_library_panel(gui::Ui& ui, const gui::Rect& column, Context& c) {
  StyleLibraryRequests req;
  if (c.state.styles_library_open) c.state.style_templates = el::read_once(ui, "modeles_styles");
  side_panel(ui, column, "styles", c.state.styles_library_open, [&](const gui::Rect& inside, bool& close) {
    std::vector<effects::LibraryCard> cards;
    if (c.state.effects_origin == 3)
      for (const project::StyleDef& s : c.state.style_templates) cards.push_back(effects::style_model_card(s));
    else
      for (const project::StyleDef& s : c.project.styles) cards.push_back(effects::style_card(s));
    // Counted before the filters below remove cards: with ten cards of which three are favourites,
    // style_origin gets 3 even when the text filter leaves one visible.
    const auto favourites = static_cast<std::size_t>(
        std::count_if(cards.begin(), cards.end(), [&](const auto& k) { return c.state.favourites.count(k.key) > 0; }));
    styles::style_origin(ui, c.state, favourites, close);
    std::erase_if(cards, [&](const effects::LibraryCard& k) {
      return !style_card_shown(k, c.state.styles_favourites_only, c.state.favourites, c.state.effects_filter);
    });
    // The origin is part of the id, so templates and project styles do not share one scroll area
    // identity.
    gui::scroll_area(ui, gui::Id::of("bibliotheque_styles", c.state.effects_origin),
                     gui::ScrollSpec{inside.height(), {}, true, false}, [&] { style_card_list(ui, c, cards, req); });
  });
  // Applied after drawing, because the menus work on references into the project's style list,
  // which adding a style could invalidate.
  apply_style_library(c, req);
}

}  // namespace ui::bibliotheque

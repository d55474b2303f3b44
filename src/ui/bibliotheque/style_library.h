#pragma once
// The styles library over the Styles column: the project's styles or the
// style templates as cards (ui::styles::style_card faces with the library
// strip "Ajouter"), filtered by favourites and by text; a chosen card's
// style is appended to the active playlist (a template copied into the
// project first) and its live card flashes.
//
//   styles_library_panel(ui, column, c);   // after the scene library panel
#include <optional>
#include <string>
#include <vector>

#include "effects/cards.h"
#include "gui/ui.h"
#include "ui/bibliotheque/library_grid.h"
#include "ui/bibliotheque/requests.h"

namespace ui::bibliotheque {

struct StyleLibraryRequests {
  std::optional<std::string> favourite;
  std::optional<effects::LibraryCard> add;
};

// Whether a card stays: a favourite when asked; the folded filter in its
// folded title, else its folded summary.
bool style_card_shown(const effects::LibraryCard& card, bool favourites_only, const std::set<std::string>& favourites,
                      std::string_view filter);

// One face: the style card with its first effects' icons, then the strip
// "Ajouter", the outline; what was clicked.
using StyleFace = AddCardFace;
StyleFace style_card_face(gui::Ui& ui, Context& c, const effects::LibraryCard& card, gui::Rect at);
// Every card of the list in a wrapping row (star, dots and menu, strip).
void library_style_card(gui::Ui& ui, Context& c, const std::vector<effects::LibraryCard>& cards,
                        StyleLibraryRequests& req);
// The empty text when there is no card, else the cards.
void style_card_list(gui::Ui& ui, Context& c, const std::vector<effects::LibraryCard>& cards,
                     StyleLibraryRequests& req);

// The requests: the favourite, then the style appended (no position) and flashed.
void apply_style_library(Context& c, StyleLibraryRequests& req);

void styles_library_panel(gui::Ui& ui, const gui::Rect& column, Context& c);

}  // namespace ui::bibliotheque

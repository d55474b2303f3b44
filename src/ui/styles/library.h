#pragma once
// The effects library, the styles workshop's first column: a header with
// its filter field, the category chips with their counts, and the grid of
// effect cards (face, "Ajouter" strip, star, description tooltip). The
// workshop builds the cards, filters them and carries out the two requests
// the cards leave (append a chain, toggle a favourite).
//
//   std::vector<effects::LibraryCard> cards = ui::styles::effect_cards();
//   ui::styles::effects_library(ui, state.effects_filter);
//   ui::styles::category_chips(ui, cards, state.favourites, state.effects_category, state.effects_favourites_only);
//   auto shown = ui::styles::visible_cards(cards, state);
//   ui::styles::LibraryRequests req;
//   ui::styles::effect_grid(ui, shown, state, req);
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/cards.h"
#include "gui/ui.h"
#include "ui/state/ui_state.h"

namespace ui::styles {

inline constexpr float kEffectCardHeight = 116.0f;  // face 90 + strip 26

// What the cards ask of the frame (a later card replaces an earlier one).
struct LibraryRequests {
  std::optional<std::vector<project::EffectDef>> append;
  std::optional<std::string> favourite;
};

// One card per row of the effect table but "image", in the pickers' order.
std::vector<effects::LibraryCard> effect_cards();

// The chip words in order ("" is "Tout").
std::span<const std::string_view> chip_words();

// The cards the filter keeps: the category (empty: any), favourites only,
// and the folded filter text found in the title or the description.
std::vector<const effects::LibraryCard*> visible_cards(std::span<const effects::LibraryCard> cards,
                                                       const UiState& state);

// "Bibliothèque des effets" and, from the right, the 160-point filter field.
void effects_library(gui::Ui& ui, std::string& filter);

// The eight category chips with their counts (of every card, whatever the
// filter), then the favourites chip.
void category_chips(gui::Ui& ui, std::span<const effects::LibraryCard> cards, const std::set<std::string>& favourites,
                    std::string& category, bool& favourites_only);

// The hint when nothing is shown, else the cards in a wrapping flow 10 apart.
void effect_grid(gui::Ui& ui, std::span<const effects::LibraryCard* const> cards, UiState& state,
                 LibraryRequests& requests);

// One card in the next 160 x 116 points: the body, the star, the tooltip.
void effect_card(gui::Ui& ui, const effects::LibraryCard& card, UiState& state, LibraryRequests& requests);

// The face (a style card of the first effect's icon) and the "Ajouter"
// strip under it, outlined together; true when the strip was clicked.
// `tooltip` shows over the face (the card's description).
bool effect_card_body(gui::Ui& ui, gui::Rect area, const effects::LibraryCard& card, UiState& state,
                      gui::Response* face = nullptr, std::string_view tooltip = {});

}  // namespace ui::styles

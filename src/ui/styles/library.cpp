/*
 * Draws the effect library and filters its cards, leaving the changes to the chain and to the
 * favourites as requests. The header and chips edit the filter text, category and favourites flag
 * in place, and visible_cards reads those same values to pick the cards for the grid. The grid
 * places each card by hand, and a card combines its face, the add strip and the star into at most
 * one request per click. Cards are passed on as pointers, so the list they came from has to
 * outlive the drawing.
 */
#include "ui/styles/library.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "gui/painter.h"
#include "gui/widgets.h"
#include "i18n/i18n.h"
#include "ui/elements/buttons.h"
#include "ui/elements/favourites.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"
#include "ui/elements/search_key.h"
#include "ui/elements/styles/style_choices.h"
#include "ui/styles/cards.h"

namespace ui::styles {

namespace el = ui::elements;

namespace {

// These words are compared with a card's category as well as translated for display, so changing
// one here also changes which cards it matches.
constexpr std::array<std::string_view, 8> kChips = {"", "Couleur", "Espace", "Texture", "Glitch", "Mouvement", "Temps", "Habillage"};

// A chip: a small button, its text at 12, selected with the style's
// selection fill and dark text.
bool chip(gui::Ui& ui, const std::string& text, bool selected, std::string_view id) {
  // The id comes from the word and not from the label, because the label holds a count and a
  // translation that can both change while the chip stays the same.
  gui::ButtonLook look;
  look.text = gui::TextStyle{gui::Family::Ui, 12.0f, selected ? el::kInk : el::kText};
  if (selected) {
    look.fill = ui.style().selection_fill;
    look.text_colour = el::kInk;
  }
  return gui::button(ui, text, look, gui::Id::of("puce_effets", id)).clicked;
}

}  // namespace

std::vector<effects::LibraryCard> effect_cards() { return el::effect_kind_cards(); }

std::span<const std::string_view> chip_words() { return kChips; }

// The pointers refer to elements of cards, so that storage must stay alive and unmoved while the
// result is used. A card has to pass all three tests, in the order of the input.
std::vector<const effects::LibraryCard*> visible_cards(std::span<const effects::LibraryCard> cards,
                                                       const UiState& state) {
  const std::string filter = el::search_key(state.effects_filter);
  std::vector<const effects::LibraryCard*> out;
  for (const effects::LibraryCard& c : cards) {
    if (!state.effects_category.empty() && c.category != state.effects_category) continue;
    if (state.effects_favourites_only && !state.favourites.count(c.key)) continue;
    // Title and description go through the same folding as the filter, otherwise the comparison
    // would miss matches. The text may be in either one.
    if (!filter.empty() && el::search_key(c.title).find(filter) == std::string::npos &&
        el::search_key(c.text).find(filter) == std::string::npos)
      continue;
    out.push_back(&c);
  }
  return out;
}

void effects_library(gui::Ui& ui, std::string& filter) {
  ui.row(26.0f, false, [&] {
    ui.row(26.0f, true, [&] { el::search_field(ui, filter, i18n::tr("Filtrer…"), 160.0f); });
    ui.column([&] { el::section_title(ui, i18n::tr("Bibliothèque des effets")); });
  });
}

void category_chips(gui::Ui& ui, std::span<const effects::LibraryCard> cards, const std::set<std::string>& favourites,
                    std::string& category, bool& favourites_only) {
  const float spacing = ui.style().item_spacing.x;
  // The spacing belongs to the shared style, so it is narrowed for this row only and put back at
  // the end.
  ui.style().item_spacing.x = 6.0f;
  ui.row(24.0f, false, [&] {
    for (std::string_view word : kChips) {
      const std::size_t n = word.empty() ? cards.size()
                                         : static_cast<std::size_t>(std::count_if(cards.begin(), cards.end(), [&](const auto& c) {
                                             return c.category == word;
                                           }));
      const std::string label = fmt::format("{}  {}", word.empty() ? i18n::tr("Tout") : i18n::tr(word), n);
      // Categories behave like radio buttons: clicking the chosen one keeps it. The favourites
      // chip below toggles instead, and combines with the category.
      if (chip(ui, label, category == word, word)) category = std::string(word);
    }
    // Counts cards and not stored keys, so a favourite that matches no card is left out.
    const std::size_t favs = static_cast<std::size_t>(
        std::count_if(cards.begin(), cards.end(), [&](const auto& c) { return favourites.count(c.key) > 0; }));
    const std::string label = fmt::format("\u2605 {}  {}", i18n::tr("Favoris"), favs);
    const bool clicked = chip(ui, label, favourites_only, "favoris");
    ui.hover_text(i18n::tr("N'afficher que les effets favoris"));
    if (clicked) favourites_only = !favourites_only;
  });
  ui.style().item_spacing.x = spacing;
}

// Reserves no space itself: the caller passes an area it has already allocated. Both click zones
// are registered even when the area is out of view; only the strip's painting and the outline
// depend on visibility.
bool effect_card_body(gui::Ui& ui, gui::Rect area, const effects::LibraryCard& card, UiState& state,
                      gui::Response* face_out, std::string_view tooltip) {
  std::vector<EffectIcon> icons;
  if (!card.chain.empty()) icons.push_back(effect_icon(ui, state, card.chain.front().kind));
  const gui::Rect face_r{area.x0, area.y0, area.x0 + kCardWidth, area.y0 + kCardHeight};
  const gui::Response face = style_card_at(ui, face_r, card.key, card.title, icons, 0, std::nullopt, false);
  ui.hover_text(tooltip);
  if (face_out) *face_out = face;
  const gui::Rect strip{area.x0, face_r.y1, area.x0 + kCardWidth, face_r.y1 + 26.0f};
  const gui::Response s = ui.interact(strip, gui::Id::of("bande_ajouter", card.key), gui::Sense::Click, true);
  ui.hover_text(i18n::tr("Ajouter l'effet à la fin du style"));
  if (ui.rect_visible(area)) {
    gui::Painter p = ui.painter();
    p.rect_filled(strip, s.hovered ? el::kOutline : gui::Colour(18, 18, 20), gui::Rounding::bottom(6.0f));
    p.text_centred({strip.cx(), strip.cy()}, i18n::tr("Ajouter"),
                   gui::TextStyle{gui::Family::Ui, 11.5f, s.hovered ? el::kText : el::kHint});
    const gui::Rect all{area.x0, area.y0, area.x0 + kCardWidth, strip.y1};
    p.rect_stroke(all, gui::Stroke{1.0f, face.hovered ? el::kHint : el::kOutline}, gui::Rounding::all(6.0f));
  }
  return s.clicked;
}

void effect_card(gui::Ui& ui, const effects::LibraryCard& card, UiState& state, LibraryRequests& requests) {
  const gui::Rect area = ui.allocate({kCardWidth, kEffectCardHeight});
  gui::Response face;
  const bool add = effect_card_body(ui, area, card, state, &face, card.text);
  // The test uses the whole card, so the star responds to the pointer anywhere on it and not just
  // over the star itself.
  const gui::Vec2 ptr = ui.input().pointer();
  // The star is tested before the strip, so one card never leaves both requests in a frame. Only
  // the key is passed on; adding or removing it is up to the caller.
  if (el::favourite_star(ui, gui::Id::of("etoile_effet", card.key), area.contains(ptr.x, ptr.y),
                              state.favourites.count(card.key) > 0, {area.x1 - 16.0f, area.y0 + 14.0f}))
    requests.favourite = card.key;
  else if (add)
    requests.append = card.chain;
}

void effect_grid(gui::Ui& ui, std::span<const effects::LibraryCard* const> cards, UiState& state,
                 LibraryRequests& requests) {
  if (cards.empty()) {
    el::hint(ui, i18n::tr("Aucun effet pour ce filtre."));
    return;
  }
  const float width = std::fmax(ui.available().x, kCardWidth);
  // A row of n cards needs n widths and n - 1 gaps, so one extra gap is added before dividing.
  // With cards 160 wide, 500 points give 510 / 170 = 3 per row.
  const int per_row = std::max(1, static_cast<int>(std::floor((width + 10.0f) / (kCardWidth + 10.0f))));
  const gui::Vec2 start = ui.cursor();
  // Integer division rounded up: 7 cards at 3 per row give (7 + 2) / 3 = 3 rows. The height is
  // then 3 * 126 - 10 = 368, with no gap after the last row.
  const int rows = (static_cast<int>(cards.size()) + per_row - 1) / per_row;
  const float height = static_cast<float>(rows) * (kEffectCardHeight + 10.0f) - 10.0f;
  // Space for the whole grid is taken first and the cursor after it is kept. Each card then moves
  // the cursor to its own cell, so it must be restored for the next widget to land below the grid.
  ui.allocate({width, height});
  const gui::Vec2 after = ui.cursor();
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const int col = static_cast<int>(i) % per_row, row = static_cast<int>(i) / per_row;
    ui.set_cursor({start.x + static_cast<float>(col) * (kCardWidth + 10.0f),
                   start.y + static_cast<float>(row) * (kEffectCardHeight + 10.0f)});
    effect_card(ui, *cards[i], state, requests);
  }
  ui.set_cursor(after);
}

}  // namespace ui::styles

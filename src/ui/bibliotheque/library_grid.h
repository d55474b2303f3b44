#pragma once
// What the styles and dressings library panels' cards share: the face with
// the "Ajouter" strip under it and the outline, and the wrapping grid of
// those cards with their star, dots and option menu.
//
//   AddCardFace f = library_face(ui, strip_id, at, tooltip, [&](const gui::Rect& face) { return draw(face); });
//   GridClicks g = library_card_grid(ui, cards.size(), favourites, {card_of, face_of, menu_of});
//   if (g.add) ...; if (g.favourite) ...;
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "gui/ui.h"

namespace ui::bibliotheque {

// One face: its response and whether the strip was clicked (primary button).
struct AddCardFace {
  gui::Response face;
  bool strip_clicked = false;
};
// The 160 x 90 face drawn by `draw_face` at `at`, then the strip "Ajouter"
// under it (its clicks sensed before the face's, with `tooltip` while
// hovered) and the outline of both, lighter while the face is hovered.
AddCardFace library_face(gui::Ui& ui, gui::Id strip_id, gui::Rect at, std::string_view tooltip,
                         const std::function<gui::Response(const gui::Rect& face)>& draw_face);

// One card of a grid: its identity, its favourite key, the dots' tooltip.
struct GridCard {
  gui::Id id;
  std::string favourite_key;
  std::string dots_tooltip;
};
struct GridCallbacks {
  std::function<GridCard(std::size_t)> card;
  std::function<AddCardFace(std::size_t, const gui::Rect& at)> face;
  std::function<void(std::size_t)> menu;  // the option menu's entries
};
// What the grid's cards asked this frame (the last one counts).
struct GridClicks {
  std::optional<std::string> favourite;  // a star clicked: the card's favourite key
  std::optional<std::size_t> add;        // the strip clicked or the face double-clicked
};
// The cards at the cursor, left to right, wrapping 10 x 10 apart at the
// width available; a card out of sight only keeps its open menu (the
// callbacks are asked about it only while a pop-up is open). Each card:
// the face, the star 15 right of and below its corner, the dots 16 left of
// its right edge and 14 below its top opening the menu (also a secondary
// click on the face).
GridClicks library_card_grid(gui::Ui& ui, std::size_t count, const std::set<std::string>& favourites,
                             const GridCallbacks& cb);

}  // namespace ui::bibliotheque

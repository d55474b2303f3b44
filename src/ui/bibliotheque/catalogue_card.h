#pragma once
// The catalogue's items drawn as library cards, on the rules of
// ui/catalogue (texts and clicks per item state, badge, deletion, preview
// pictures and the hover video): the shared card face, a progress strip
// while downloading, the "Nouveau" pill, the favourite star and, for an
// item on this computer, its options menu.
//
//   ui::catalogue::CardEntry e{item, title, "cat:" + item.id, local_file};
//   std::optional<std::string> star;
//   if (auto file = ui::catalogue::card(ui, id, at, e, catalogue, state, star)) ...;  // add it as a scene
//
// Included by the library's own sources only: inside namespace ui its
// ui::catalogue hides the catalogue service's namespace (write ::catalogue).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"
#include "gui/ui.h"
#include "ui/catalogue/cards.h"
#include "ui/catalogue/hover.h"
#include "ui/state/ui_state.h"

namespace ui {

// What UiState::catalogue_cards holds.
struct CatalogueCardsState {
  catalogue::CardState cards;
  catalogue::HoverState hover;
};

}  // namespace ui

namespace ui::bibliotheque {

// The state's catalogue card fields, made on first use.
CatalogueCardsState& catalogue_cards(UiState& state);

}  // namespace ui::bibliotheque

namespace ui::catalogue {

// One card as the library hands it over.
struct CardEntry {
  const ::catalogue::Contenu& item;
  std::string_view title;
  std::string favourite_key;               // "cat:" and the id
  std::optional<std::string> local_file;   // the downloaded file, when on this computer (the state follows it)
};

// Draws the card at `at` (160 x 116) and gives the local file the user asked
// to add as a scene; a click of the star writes its key into `favourite`.
std::optional<std::string> card(gui::Ui& ui, gui::Id id, gui::Point at, const CardEntry& entry,
                                ::catalogue::Catalogue& cat, UiState& state, std::optional<std::string>& favourite);

// What the item menu did about the file this frame.
enum class Deletion { None, Done, Failed };

// The options menu of a downloaded item: "Ajouter (version actuelle)" for an
// outdated one (the file on disk into `result`), "Supprimer de l'ordinateur"
// (at once, or for a video through confirm_delete in a submenu).
Deletion item_menu(gui::Ui& ui, const ::catalogue::ItemState& state, std::optional<std::string>& result,
                   const CardEntry& entry, ::catalogue::Catalogue& cat);

// The question before a video is deleted; true when "Supprimer" was clicked.
bool confirm_delete(gui::Ui& ui);

}  // namespace ui::catalogue

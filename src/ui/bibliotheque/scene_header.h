#pragma once
// The scene library's header row and its category chips.
//
//   bool close = false;
//   HeaderInputs in{favourite_count, library, thumbs};
//   scene_origin(ui, c, in, close);                 // in a row: origin, favourites, badge, then the right part
//   chips_row(ui, chip_counts(cards_before_chip), c.state);   // the chips over the grid
//
// The origin and the chip are written to the settings file ("origine_bibliotheque",
// "filtre_bibliotheque") through Config::update; a failed write leaves the
// choice for the run.
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include "gui/ui.h"
#include "ui/bibliotheque/library_cards.h"
#include "ui/bibliotheque/requests.h"

namespace project {
struct Library;
}
namespace thumbs {
struct Thumbs;
}

namespace ui::bibliotheque {

// Shows a folder in the file manager (tests put their own).
using FolderOpener = std::function<void(const std::filesystem::path&)>;

struct HeaderInputs {
  std::size_t favourites = 0;           // favourite cards of the origin
  project::Library* library = nullptr;  // "Créer les vignettes manquantes", "Actualiser la liste"
  thumbs::Thumbs* thumbs = nullptr;     // the capture queue
  FolderOpener open_folder;             // empty: liens::open_folder
};

// The folder "Ouvrir le dossier du projet" shows: the project file's folder
// made absolute, "." (made absolute) without a file.
std::filesystem::path project_folder(const project::Project& project);

// Origin combo ("origine_scenes"), favourites toggle, the pending-thumbnails
// badge, then scene_library_header from the right.
void scene_origin(gui::Ui& ui, Context& c, const HeaderInputs& in, bool& close);
// From the right: the close glyph, the options glyph and its menu, the
// filter (160 wide) when the row has room for it; false when it had not
// (scene_origin then puts the filter under the row, across the width).
bool scene_library_header(gui::Ui& ui, Context& c, const HeaderInputs& in, bool& close);

// The five chips with their counts (chip_counts of the origin's cards after
// the favourites filter); a click on another chip selects it and stores it.
void filter_chips(gui::Ui& ui, const std::array<std::size_t, 5>& counts, unsigned& chip);
// The chips in one row that does not wrap.
void chips_row(gui::Ui& ui, const std::array<std::size_t, 5>& counts, UiState& state);

}  // namespace ui::bibliotheque

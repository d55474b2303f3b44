#pragma once
// The colours section of the studio's left panel: the scene's render
// section when wanted, then (procedural scenes) the scene's three colours
// with the palette they match, the palette row (favourite, edit, duplicate,
// delete, or save the scene's colours), the chooser bar (all or favourites,
// "+ Nouvelle", the options menu) and the palette cards; or the palette
// editor (name and three colours, the scene following).
//
//   bool rebuild = false;
//   ui::studio::colours_section(ui, !video, procedural, project, edit.scene_id, rebuild, state);
//
// The widgets choose one PaletteAction a frame (a later one replaces an
// earlier one), carried out after drawing; the palette list is taken out of
// the project for the frame and always put back, the project marked
// modified when it or the scene's colours changed.
#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gui/painter.h"
#include "gui/ui.h"
#include "project/palette.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

namespace ui::studio {

using Colours = std::array<std::string, 3>;

namespace palette_action {
struct Apply {
  Colours colours;
};
struct ToggleFavourite {
  std::string id;
};
struct Edit {
  std::string id;
};
struct Create {
  std::string name;
  Colours colours;
};
struct Delete {
  std::string id;
};
struct RestoreDefaults {};
}  // namespace palette_action

using PaletteAction =
    std::variant<std::monostate, palette_action::Apply, palette_action::ToggleFavourite, palette_action::Edit,
                 palette_action::Create, palette_action::Delete, palette_action::RestoreDefaults>;

void colours_section(gui::Ui& ui, bool render_wanted, bool colours_wanted, project::Project& project,
                     const std::optional<std::string>& scene_id, bool& rebuild, UiState& state);

// Three bands over the rectangle: 50 %, 25 %, 25 % of its width.
void palette_swatch(gui::Painter& p, gui::Rect r, const Colours& colours);
// The row under the scene's box: for a current palette its star, "Modifier",
// "Dupliquer", "Supprimer"; without one "Enregistrer comme palette".
void palette_row(gui::Ui& ui, const project::PaletteDef* current, const Colours& scene, PaletteAction& action);
// "Toutes", "★ Favoris", "+ Nouvelle" and the options button.
void palette_list(gui::Ui& ui, unsigned& filter, const Colours& scene, PaletteAction& action);
// The options menu's content: "Rétablir les palettes par défaut".
void palettes_menu(gui::Ui& ui, PaletteAction& action);
// The cards of the listed palettes, two to a row.
void palette_cards(gui::Ui& ui, const std::vector<const project::PaletteDef*>& shown, const Colours& scene,
                   PaletteAction& action);
// The editor of one palette: name, three colour rows, "Terminer". A picked
// colour is written into the palette and the scene takes its colours.
void palette_editor(gui::Ui& ui, project::PaletteDef& palette, Colours& scene, bool& scene_changed, UiState& state);

// --- pieces, for the section and its tests -------------------------------------------------
// The first palette whose colours equal the scene's byte for byte.
const project::PaletteDef* current_palette(const std::vector<project::PaletteDef>& list, const Colours& scene);
// Carries out the frame's action; true when the scene's colours changed.
bool carry_out(const PaletteAction& action, std::vector<project::PaletteDef>& list, Colours& scene, UiState& state);
// A colour text as opaque bytes (text that does not read is black).
gui::Colour palette_colour(std::string_view text);
// A card's width for the available width: max(80, floor((W − 8) / 2)).
float palette_card_width(float available);

}  // namespace ui::studio

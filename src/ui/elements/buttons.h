#pragma once
// The buttons every panel shares: the add and new buttons of the columns,
// the wide button of a block's main action, three glyph buttons (square,
// round at a point, a card's options dots), a card's favourite star and the
// animated on/off switch.
//
//   namespace el = ui::elements;
//   if (el::add_button(ui, i18n::tr("Ajouter une scène"))) ...
//   if (el::wide_button(ui, i18n::tr("Ouvrir le dossier"), ui.available().x)) ...
//   if (el::icon_button(ui, glyph, i18n::tr("Renommer")).clicked) ...
//   el::icon_button(ui, glyph, i18n::tr("Vider la playlist"), !scenes.empty());  // dimmed while empty
//   const gui::Id salt = gui::Id::of("carte", key);       // one per card
//   if (el::favourite_star(ui, salt, card.hovered, fav, {r.x1 - 14, r.y0 + 14})) el::toggle_favourite(...);
//   if (el::dots_button(ui, salt, {r.x1 - 14, r.y1 - 12}, i18n::tr("Options")).clicked) open menu;
//   if (el::switch_(ui, on).clicked) ...                   // `on` already flipped
//
// Texts arrive translated, but for the two fixed button words, translated here.
#include <array>
#include <optional>
#include <string_view>

#include "gui/ui.h"

namespace ui::elements {

// "+ AJOUTER": semi 11.5, ink on the accent (brightened under the pointer),
// no outline, radius 6, at least 24 high.
bool add_button(gui::Ui& ui, std::string_view hover);
// "+ NOUVEAU": semi 11.5, accent on ink, a 1-point accent outline, radius 6,
// at least 24 high.
bool new_button(gui::Ui& ui, std::string_view hover);
// A plain button (the style's own look, text 12.5) in a box of `width` x 28:
// in a vertical layout it fills the box; in a row it keeps its text's width,
// centred in the box, and the box's height.
bool wide_button(gui::Ui& ui, std::string_view text, float width);

// 26 x 26 at the cursor: the glyph at 17 (2.04 below the centre), accent on
// a rounded veil under the pointer, else light. Its id comes from the glyph
// under the current id stack. Not enabled: the glyph light at 40 % with no
// veil, no click ever reported, the hover text still shown (it says what the
// button would do). Recorded as an "icon_button" labelled with its hover text.
gui::Response icon_button(gui::Ui& ui, std::string_view glyph, std::string_view hover, bool enabled = true);
// 24 x 24 centred on a point, its id from the salt and the glyph: the glyph
// at 14 (1.68 below the centre), light on a veil under the pointer, else grey.
bool round_icon_button(gui::Ui& ui, gui::Id salt, gui::Point centre, std::string_view glyph, std::string_view hover);
// A card's options: a 24 x 18 pill centred on a point (accent under the
// pointer, else shade 190) with three dots 5 apart (ink, else light).
gui::Response dots_button(gui::Ui& ui, gui::Id salt, gui::Point centre, std::string_view hover);

// The ten points of the star around its centre: straight up first, then
// clockwise every 36 degrees, radii 7.5 and 3.2 in turn.
std::array<gui::Point, 10> star_points(gui::Point centre);
// A card's star (22 x 22, always clickable): drawn only for a favourite, a
// hovered card or a hovered star; returns whether it was clicked (the caller
// toggles the favourite).
bool favourite_star(gui::Ui& ui, gui::Id salt, bool card_hovered, bool favourite, gui::Point centre);

// The on/off switch, 32 x 18 at the cursor: a click flips `on` before
// painting (the response's click says it changed). The track takes the new
// colour at once; the knob leaves in the next frame and glides over the
// style's animation time, eased by 1 + (t - 1)^3. Without an id, one is made
// from the current id stack and the place.
gui::Response switch_(gui::Ui& ui, bool& on, std::optional<gui::Id> id = std::nullopt);
// Where the knob's centre stands for an eased position t (0 off, 1 on).
float switch_knob_x(gui::Rect track, float t);

}  // namespace ui::elements

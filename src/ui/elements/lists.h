#pragma once
// The pieces every list and library is made of: a selectable row, a
// two-line card, the picture card's painter, the search field with its
// clear glyph, a compact combo box, the "Favoris" toggle and the header
// block of the workshop lists.
//
//   namespace el = ui::elements;
//   if (el::list_row(ui, name, i == chosen).clicked) chosen = i;
//   gui::Response c = el::list_card(ui, style.name, usage, selected, 2);  // then star and dots over its right end
//   el::paint_card(ui, p, rect, {.title = name, .kind = i18n::tr("Vidéo"), .number = 3, .picture = tex});
//   el::search_field(ui, state.filter, i18n::tr("Filtrer…"), INFINITY);
//   if (el::search_key(name).find(el::search_key(filter)) != std::string::npos) ...   // see matches()
//   if (auto i = el::choice_combo(ui, "origine_scenes", labels, origin)) origin = *i;
//   if (el::filter_bar(ui, "origine_styles", icon, i18n::tr("Styles"), i18n::tr("Nouveau style"),
//                      origin, favourites_only, count, filter)) create();
//
// Texts arrive translated. One-line texts end in "…" when they do not fit.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gui/painter.h"
#include "gui/textures.h"
#include "gui/ui.h"
#include "ui/elements/search_key.h"

namespace ui::elements {

// The full width x 28: a rounded orange tint when selected, a veil under the
// pointer; the text at 13 (accent when selected) from 8, limited to the width - 16.
gui::Response list_row(gui::Ui& ui, std::string_view text, bool selected);

// The full width x 50, radius 8: title (13) at (12, 8), subtitle (mono 9.5,
// grey) at (12, 30), both limited to the width - 20 - 28 per button; the
// caller draws its buttons over the right end.
gui::Response list_card(gui::Ui& ui, std::string_view title, std::string_view subtitle, bool selected,
                        unsigned buttons);

// What a picture card shows.
struct CardFace {
  std::string_view title;
  std::string_view kind;             // upper-cased at the bottom left
  std::optional<int> number;         // a badge at the top left
  bool selected = false;
  bool hovered = false;
  std::optional<gui::TextureRef> picture;
  bool dimmed = false;               // picture and title at 35 %
  bool square_bottom = false;        // bottom corners square, no outline
};
// Paints one picture card into the rectangle; allocates nothing.
void paint_card(gui::Ui& ui, gui::Painter& p, gui::Rect r, const CardFace& face);

// A press on a row where a double click means something else than a click:
// the double click, or a plain click; the release that ends a double click
// is neither (kept under the row's id until then).
enum class RowPress { None, Click, DoubleClick };
RowPress row_press(gui::Ui& ui, const gui::Response& row);

// A one-line field (fill of the style's text field) showing the hint while
// empty; `width` infinite fills the available width. While the text is not
// empty a clear glyph stands 13 from its right edge; a click on it empties
// the text and gives the field the keyboard in the next frame.
gui::Response search_field(gui::Ui& ui, std::string& text, std::string_view hint, float width);
// Whether a name holds the filter, both folded (an empty filter holds every name).
bool matches(std::string_view name, std::string_view filter);

// A combo box of kComboWidth (semi 13) showing the current option (empty
// past the end); its list, at least 150 wide, has one row per option. A
// click on another option gives its index; on the current one, or none,
// nothing.
inline constexpr float kComboWidth = 130.0f;
std::optional<std::size_t> choice_combo(gui::Ui& ui, std::string_view id, std::span<const std::string> options,
                                        std::size_t current);

// "★ Favoris  3" at 12: the style's selection fill with ink text when on.
// A click flips the flag (and returns true).
bool favourites_toggle(gui::Ui& ui, bool& on, std::size_t count);
// The width the toggle takes with that count (a row laid out before it is drawn).
float favourites_toggle_width(gui::Ui& ui, std::size_t count);

// The workshop lists' header: icon and title with "+ NOUVEAU" (its click is
// the result), the origin combo ("Projet", "Modèles") with the favourites
// toggle, then the search field "Filtrer…" across the width.
bool filter_bar(gui::Ui& ui, std::string_view origin_id, std::string_view icon, std::string_view title,
                std::string_view new_hover, unsigned& origin, bool& favourites_only, std::size_t favourites,
                std::string& filter);

}  // namespace ui::elements

#pragma once
// The layer settings column's rules apart from drawing: keys and control
// prefixes, the image preview's size and the aspect placement uses, and the
// text controls' font lists and which rows show (the live fields are
// insert_field.h's).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/text_style.h"
#include "texte/texts.h"

namespace ui::habillage {

// "hab/{dressing}/{layer}": the control paths of a layer begin with it.
std::string control_prefix(std::string_view dressing_id, std::string_view layer_id);
// "edit/{dressing}/{layer}": the layer's entry in the live reaction table.
std::string reaction_key(std::string_view dressing_id, std::string_view layer_id);
// "image/{dressing}/{layer}": the image controls' pick key, one per layer,
// so that a picked image goes to the layer that asked for it (or nowhere
// once that layer is gone), not to whichever is selected when it arrives.
std::string image_pick_key(std::string_view dressing_id, std::string_view layer_id);

// The image layer's preview: at most 72 px high and the column's width
// wide; aspect 1 without a measured picture (then no preview is drawn).
struct Preview {
  float width = 0.0f;
  float height = 0.0f;
  float aspect = 1.0f;
};
Preview image_preview(float available_width, std::optional<std::pair<std::uint32_t, std::uint32_t>> picture);

// The aspect a text layer is placed with: the text service's ratio of its
// workshop slot (100 + index), 3 until its picture has been taken.
float text_aspect(const texte::Texts& texts, std::size_t layer_index);
inline constexpr std::uint32_t kWorkshopSlotBase = 100;
inline constexpr float kUnrenderedTextAspect = 3.0f;

// The font drop-down list's sources, in order, each with its translated
// heading; a source without families is left out. A family may be listed
// under several sources.
struct FontSource {
  std::string heading;
  std::vector<std::string> families;
};
std::vector<FontSource> font_sources(const texte::FontLists& lists, const std::vector<std::string>& added);
// The three lists as the text service holds them, copied under their locks.
struct FamilyLists {
  texte::FontLists lists;
  std::vector<std::string> added;
};
FamilyLists family_lists(const texte::Texts& texts);
// The list's closed face: the family, or the translated "Par défaut".
std::string font_face(const project::Style& style);
// The red warning under the font row when the family cannot be used.
std::optional<std::string> missing_font_warning(const texte::Texts& texts, const project::Style& style);

// Which optional rows the text controls show.
struct TextRows {
  bool outline_colour = false;  // contour > 0
  bool shadow_colour = false;   // ombre > 0 or ombre_flou > 0
  bool band_rows = false;       // bandeau on: its colour, opacity and margin
};
TextRows text_rows(const project::Style& style);

}  // namespace ui::habillage

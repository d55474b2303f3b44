#pragma once
// A text layer's section of the layer settings column, after its caption:
// the words with their "Insérer" menu, the font list of the text service's
// three sources with the "+" that adds a font file to the project, the red
// line when this computer lacks the font, bold, italic and colour, the
// alignment, the style's sliders with the outline, shadow and band colours,
// then the layer's quick placement.
//
//   namespace hb = ui::habillage;
//   if (auto* t = std::get_if<project::sorte::Texte>(&layer.sorte))
//     hb::text_controls(ui, *t, project_folder, prefix, texts, index, effects::find_effect("image"), changed);
//
// Learned under "{prefix}/texte/{key}" (bold, italic, the alignment group as
// one control "alignement", every slider and the band switch) and the
// placement under "{prefix}/p/{key}"; the text, the font and the colours are
// not bindable. A style length that is not finite shows its default (as the
// text is drawn) and stays as stored until its slider is moved.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "effects/table.h"
#include "gui/ui.h"
#include "project/habillage.h"
#include "texte/texts.h"
#include "ui/habillage/settings.h"

namespace ui::habillage {

// The style sliders, in their order, with the rows that show only while
// the band is on.
struct StyleSlider {
  std::string_view label;  // French
  std::string_view key;
  float min, max;
  unsigned decimals;
  bool band_only;
};
extern const std::array<StyleSlider, 7> kStyleSliders;
// The field of the style a slider key names (null for another key).
float* style_length(project::Style& style, std::string_view key);

// The pick key of the "+" font button: one for every text layer, so the
// next text section drawn takes the result.
gui::Id font_pick_key();

// The whole section; every edit raises `changed`.
void text_controls(gui::Ui& ui, project::sorte::Texte& layer, const std::filesystem::path& project_folder,
                   std::string_view prefix, const texte::Texts& texts, std::size_t layer_index,
                   const effects::EffectKind* image_kind, bool& changed);

// The row "Texte" with its "Insérer" menu, then the multi-line editor across the
// width (Enter starts a line), three to eight lines high.
void text_field(gui::Ui& ui, std::string& texte, bool& changed);

// A font file picked for `key`: copied into the project's "medias" (a file
// inside the project stays where it is) and handed to the text service; the
// style is not changed. A copy that fails is logged and nothing registered.
void take_picked_font(gui::Memory& memory, gui::Id key, const std::filesystem::path& project_folder,
                      const texte::Texts& texts);

// The row "Police": the drop-down list (at most 360 high, the width less 30
// and at least 80) and the "+" that opens the font picker under `key`.
void font_picker(gui::Ui& ui, std::string& police, bool& changed, const FamilyLists& lists, gui::Id key);
// The list's content: "Par défaut", then each source that has families
// under its grey heading.
void font_source_selector(gui::Ui& ui, std::string& police, bool& changed, const FamilyLists& lists);

// "Gras" and "Italique" (learned under prefix/texte/gras and /italique),
// then the text colour.
void style_toggles(gui::Ui& ui, std::string_view prefix, bool& gras, bool& italique, project::Rgb& couleur,
                   bool& changed);
// "Gauche", "Centre", "Droite": one control learned as prefix/texte/alignement.
void alignment_selector(gui::Ui& ui, std::string_view prefix, std::uint8_t& alignement, bool& changed);

void outline_colour(gui::Ui& ui, bool& changed, project::Rgb& colour);
void shadow_colour(gui::Ui& ui, bool& changed, project::Rgb& colour);
void band_colour(gui::Ui& ui, bool& changed, project::Rgb& colour);

}  // namespace ui::habillage

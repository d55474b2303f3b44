#pragma once
// Small pieces the main window draws over its picture: the busy spinner,
// the "APERÇU" badge, the row of caption chips over the live picture, and
// the size a dressing layer is drawn at.
//
//   ui::busy_indicator(ui, picture_rect, i18n::tr("Chargement de la scène…"));
//   ui::CaptionRow row{.scene = name, .style = style_name};
//   ui::preview_captions(ui, row);       // then row.held[i], row.clicked
//   float size = ui::layer_size(effects::find_effect(kind)->params, layer);
#include <array>
#include <optional>
#include <span>
#include <string>

#include "effects/table.h"
#include "gui/ui.h"
#include "project/habillage.h"

namespace ui {

// Spinner and caption, centred in the rectangle (the caption already translated).
void busy_indicator(gui::Ui& ui, gui::Rect rect, std::string_view caption);

// The framed caption "APERÇU" at the layout cursor.
void preview_badge(gui::Ui& ui);

// The texts of the caption row and what the user did to its chips.
struct CaptionRow {
  std::string scene;                  // chip 0, drawn when not empty
  std::optional<std::string> detail;  // after the scene's name, behind " · "
  std::optional<std::string> style;   // chip 1
  std::optional<std::string> dressing;  // chip 2
  // Results: each chip pressed while Alt is held; the chip clicked without Alt.
  std::array<bool, 3> held{};
  std::optional<int> clicked;
};

// One chip of the row: a separator "›" before it unless it is the first
// drawn, then the clickable chip with the row's hover text.
void preview_caption_item(CaptionRow& row, gui::Ui& ui, int position, const std::string& label, bool first);

// The row of up to three chips (scene, style, dressing) at the layout cursor.
void preview_captions(gui::Ui& ui, CaptionRow& row);

// The size of a dressing layer: its "taille" among the parameters of its
// effect kind (the stored value, else the parameter's default); 0.25 for a
// kind without one and for a layer of unknown kind.
float layer_size(std::span<const effects::ParamDef> params, const project::Calque& layer);

}  // namespace ui

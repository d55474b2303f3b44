#pragma once
// The dressing workshop's bottom panel: the layers list and the selected
// layer's settings in two columns split by a draggable separator, on the
// dressing `overlay::Overlay::habillage` found by id, with its selected layer
// `overlay::Overlay::layer`. After the list is drawn its requests are
// carried out (move, delete, rename) and the project marked modified.
//
//   ui::habillage::workshop_panel(ui, project, state, overlay, texts, runtime);   // inside the bottom panel
//
// The text service draws a text layer's controls and the effects runtime
// gives the layers' live reaction values; either may be absent.
#include <cstddef>
#include <optional>
#include <string_view>

#include "effects/update.h"
#include "gui/ui.h"
#include "overlay/overlay.h"
#include "project/project.h"
#include "texte/texts.h"
#include "ui/state/ui_state.h"

namespace ui::habillage {

// TIRLUNE_HABILLAGE's layer: decimal digits with an optional leading "+",
// within a 32-bit count; anything else is none.
std::optional<std::size_t> layer_from_env(std::string_view text);

// The split of the dressing workshop: a fraction at 0 becomes 0.35
// (stored); each column keeps min(260 / W, 0.45) of the width. Returns x,
// rounded to a whole point.
float dressing_split(float& fraction, float left, float width);

void workshop_panel(gui::Ui& ui, project::Project& project, UiState& state, overlay::Overlay& overlay,
                    const texte::Texts* texts = nullptr, const effects::FxRuntime* runtime = nullptr);

}  // namespace ui::habillage

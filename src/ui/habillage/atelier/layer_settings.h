#pragma once
// The dressing workshop's right column: the selected layer's section (its
// name as caption, then the image controls, or a text layer's controls, or
// the caption alone for a kind this version does not know) and its sound
// reaction.
//
//   ui::habillage::layer_settings(ui, overlay.layer, dressing.calques, dressing.id, project_folder, changed,
//                                 texts, runtime ? &runtime->layer_states : nullptr);
//
// The rules (keys, prefixes, preview size) are settings.h's.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "effects/table.h"
#include "gui/ui.h"
#include "project/habillage.h"
#include "texte/texts.h"

namespace ui::habillage {

// The live reaction values of the dressing layers, by reaction key.
using LayerReactionValues = std::map<std::string, std::vector<float>>;

// The column for one frame. Without a selection: "Réglages du calque" and
// its hint; a selection past the end draws nothing. An image picked by
// "Changer d'image…" goes to the layer that asked for it, selected or not.
// Without a text service a text layer shows its caption.
void layer_settings(gui::Ui& ui, std::optional<std::size_t> selection, std::vector<project::Calque>& layers,
                    std::string_view dressing_id, const std::filesystem::path& project_folder, bool& changed,
                    const texte::Texts* texts, const LayerReactionValues* reactions);

// The layer's section: the caption, the controls of its kind and its quick
// placement (`image_kind` null: no placement).
void layer_controls(gui::Ui& ui, std::string_view caption, project::Sorte& sorte,
                    const std::filesystem::path& project_folder, bool& changed, std::string_view prefix,
                    const texte::Texts* texts, std::string_view dressing_id, std::string_view layer_id,
                    std::size_t index, const effects::EffectKind* image_kind);

}  // namespace ui::habillage

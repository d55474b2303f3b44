#pragma once
// The dressing workshop's left column: the edited dressing's layers as
// rows, top layer first (select, visibility switch, "×", double click to
// rename, drag onto another row to move), then "+ Image" and "+ Texte".
//
//   ui::habillage::LayerRequests r;
//   ui::habillage::layers_panel(ui, dressing.calques, overlay.layer, dressing.id, changed, r, project_folder);
//   changed |= ui::habillage::carry_out(r, dressing.id, dressing.calques, overlay.layer, prompt);
//
// The rules behind it (new layers, click zones, subtitles, the requests) are
// layers.h's; this file only draws and calls them.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "project/habillage.h"
#include "ui/habillage/layers.h"

namespace ui::habillage {

// A dragged layer row: its index. A payload kind of its own, so no chain or
// card target takes it.
struct LayerDrag {
  std::size_t index = 0;
};

// The pick key of "+ Image" (one for the list).
gui::Id layer_pick_key();

// The caption, the rows (each 46 high, 2 apart), the add buttons and the
// budget warning past 8 layers; a picked image arrives here as a new layer
// on top. Requests are set, never cleared.
void layers_panel(gui::Ui& ui, std::vector<project::Calque>& layers, std::optional<std::size_t>& selection,
                  std::string_view dressing_id, bool& changed, LayerRequests& requests,
                  const std::filesystem::path& project_folder);

// "+ Image" (opens the image picker under `pick_key`) and "+ Texte" (a text
// layer on top, selected) side by side.
void add_layer_menu(gui::Ui& ui, std::vector<project::Calque>& layers, std::optional<std::size_t>& selection,
                    bool& changed, gui::Id pick_key);

}  // namespace ui::habillage

#pragma once
// Card pictures by thumbnail key for every panel: a lookup that asks the
// card loader for what it lacks, the forced reload after a new thumbnail
// was written or an undo step, and the main window's once-a-frame part.
//
//   if (auto tex = ui::elements::thumbnail_texture(state, key)) draw(*tex);
//   ui::elements::follow_thumbnails(state, *thumbs.saved, gui.textures());  // ui::ui, each frame
#include <cstdint>
#include <optional>
#include <string>

#include "gui/textures.h"
#include "ui/state/ui_state.h"

namespace ui::elements {

// The texture under the key; none for a key stored without one (its file
// failed), and none for an unknown key, which is then asked for.
std::optional<gui::TextureRef> thumbnail_texture(UiState& state, const std::string& key);

// Asks again (forced) for every key of the map but the effect icons
// ("icone:"); the textures stay until their answers replace them.
void reload_thumbnails(UiState& state);

// The card loader's answers into the map; when the count of written
// thumbnails differs from the one seen last, remember it and reload.
void follow_thumbnails(UiState& state, std::uint64_t saved, gui::Textures& textures);

}  // namespace ui::elements

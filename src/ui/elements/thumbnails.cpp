/*
 * Serves card textures from a map in the UI state, turns misses into loader requests, and lets
 * follow_thumbnails bring the answers back into that map.
 */
#include "ui/elements/thumbnails.h"

#include <vector>

namespace ui::elements {

std::optional<gui::TextureRef> thumbnail_texture(UiState& state, const std::string& key) {
  auto it = state.texture_cache.find(key);
  if (it != state.texture_cache.end()) return it->second;
  // A missing key is requested on each call until the map holds it.
  thumbs::request_card(state.card_thumbs, key, false);
  return std::nullopt;
}

void reload_thumbnails(UiState& state) {
  std::vector<std::string> keys;
  for (const auto& [key, tex] : state.texture_cache)
    if (key.rfind("icone:", 0) != 0) keys.push_back(key);
  for (const std::string& key : keys) thumbs::request_card(state.card_thumbs, key, true);
}

void follow_thumbnails(UiState& state, std::uint64_t saved, gui::Textures& textures) {
  if (saved != state.thumbnails_seen) {
    // Remembered so that one change causes one reload, not one per frame.
    state.thumbnails_seen = saved;
    reload_thumbnails(state);
  }
  thumbs::take_card_answers(state.card_thumbs, state.texture_cache, textures);
}

}  // namespace ui::elements

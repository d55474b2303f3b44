#pragma once
// The playlist chooser: one chip per playlist (the active one orange), each
// with its options menu, then "+". It changes nothing while drawing: a
// chosen chip and "Dupliquer" come back in the two slots, the prompts and
// questions go to `ui::UiState`.
//
//   std::optional<std::size_t> chosen, duplicate;
//   ui::panneau_live::playlist_list(ui, project.playlists, project.active, chosen, state, duplicate);
//
// Compiled with the library's columns, which call it: the live panel sits
// above both.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "gui/ui.h"
#include "project/playlist.h"
#include "ui/state/ui_state.h"

namespace ui::panneau_live {

void playlist_list(gui::Ui& ui, const std::vector<project::PlaylistDef>& playlists, std::uint64_t active,
                   std::optional<std::size_t>& chosen, UiState& state, std::optional<std::size_t>& duplicate);

// The options menu's identity for a chip (tests open it through the button).
gui::Id playlist_menu_id(std::size_t index);

}  // namespace ui::panneau_live

#pragma once
// The cards of the styles library for one of its modes:
//
//   for (const effects::LibraryCard& c : ui::elements::style_choices(project.styles, state, state.effects_origin)) ...
//
// mode 1 the project's styles ("fxs:" keys), 3 the style templates of
// UiState::style_templates ("fxm:"), 2 the favourites among the effect kinds,
// then the project's styles, then the templates; any other mode (0, the
// styles workshop's) every effect kind but "image", in the pickers' order.
#include <vector>

#include "effects/cards.h"
#include "project/style.h"
#include "ui/state/ui_state.h"

namespace ui::elements {

std::vector<effects::LibraryCard> style_choices(const std::vector<project::StyleDef>& styles, const UiState& state,
                                                unsigned mode);

// Mode 0's list: one card per effect kind of effects::library_list().
std::vector<effects::LibraryCard> effect_kind_cards();

}  // namespace ui::elements

#pragma once
// Shared widgets and services the library's cards call that live in other
// modules once they land; each line below is replaced by the shared one.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

namespace web {
struct ParamSpec;
}

namespace ui::bibliotheque {

// stand-in until the shared widget lands (ui::elements::toggle_favourite): project keys only.
void toggle_favourite(UiState& state, project::Project& p, const std::string& key);
// stand-in until the shared widget lands (ui::elements::prompt_style_template).
void prompt_style_template(UiState& state, const project::Project& p, const std::string& style_id);
// stand-in until the shared widget lands (ui::elements::icon_button): 26 x 26, glyph 17.
gui::Response icon_button(gui::Ui& ui, std::string_view icon, std::string_view tooltip, bool enabled = true);
// stand-in until the shared widget lands (ui::elements::add_button / new_button).
bool add_button(gui::Ui& ui, std::string_view tooltip);
bool new_button(gui::Ui& ui, std::string_view tooltip);
// stand-in until the shared widget lands (ui::elements::dots_button): a 24 x 18 pill.
gui::Response dots_button(gui::Ui& ui, gui::Id card, gui::Point centre, std::string_view tooltip);
// stand-in until the shared widget lands (ui::elements::favourite_star).
bool favourite_star(gui::Ui& ui, gui::Id card, bool card_hovered, bool favourite, gui::Point centre);
// stand-in until the shared widget lands (ui::apprentissage::mark): records the path of the frame only.
void mark(gui::Ui& ui, const gui::Rect& rect, const std::string& path);
// The paths marked in this frame (tests read them while the learn mode's own record is not there).
const std::vector<std::string>& marked_paths(gui::Ui& ui);
// stand-in until the shared randomiser lands (ui::hasard): u in [0, 1).
float hasard_u();
float random_param(const web::ParamSpec& spec);
std::vector<project::EffectDef> random_effects();

}  // namespace ui::bibliotheque

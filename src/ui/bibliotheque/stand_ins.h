#pragma once
// A shared helper the library's cards call that lives in another module
// once it lands; the line below is replaced by the shared one.
#include <string>

#include "project/project.h"
#include "ui/state/ui_state.h"

namespace ui::bibliotheque {

// stand-in until the shared widget lands (ui::elements::prompt_style_template).
void prompt_style_template(UiState& state, const project::Project& p, const std::string& style_id);

}  // namespace ui::bibliotheque

/*
 * Fills the state's name prompt for making a template of a style; an unknown id leaves the name
 * empty.
 */
#include "ui/bibliotheque/stand_ins.h"

#include "project/style_ops.h"

namespace ui::bibliotheque {

void prompt_style_template(UiState& state, const project::Project& p, const std::string& style_id) {
  const project::StyleDef* s = project::find_style(p.styles, style_id);
  state.name_prompt = NamePrompt{prompt::StyleAsTemplate{style_id}, s ? s->name : std::string()};
}

}  // namespace ui::bibliotheque

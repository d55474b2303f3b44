#pragma once
// Where a style of the project is used, said in a few words for the
// question before its removal, and the prompt that stores a style as a
// template:
//
//   if (auto uses = ui::elements::style_usages(project, "st2")) ask(*uses);  // "2 scènes, le live"
//   else remove_at_once();
//   ui::elements::prompt_style_template(project.styles, state, "st2");
#include <optional>
#include <string>
#include <string_view>

#include "project/project.h"
#include "ui/state/ui_state.h"

namespace ui::elements {

// "1 scène" / "{n} scènes" (the scenes whose style it is), "le live" (a
// playlist offers it), joined by ", "; none when it is used nowhere.
std::optional<std::string> style_usages(const project::ProjectRecord& project, std::string_view style_id);

// Opens the name prompt "Enregistrer le style comme modèle" for the style,
// starting from its name (empty for an id of no style), replacing any open prompt.
void prompt_style_template(const std::vector<project::StyleDef>& styles, UiState& state, const std::string& style_id);

}  // namespace ui::elements

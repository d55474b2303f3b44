#pragma once
// The scene's style picker: "‹", a name box whose pop-up searches the
// project's styles, "›", then "Modifier" (the styles workshop on that style)
// and "+ Nouveau" (a new style for the scene, through the name prompt). In
// the left panel in two rows; in the 60-point strip over a video scene in
// one row, centred.
//
//   ui::studio::style_picker(ui, project, state, scene_id, false);   // the left panel
//   ui::studio::style_column(ui, project, state, scene_id);          // the strip
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/ui.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

namespace ui::studio {

// One choice: the empty one (no id, "Aucun") or a style.
struct StyleChoice {
  std::optional<std::string> id;
  std::string name;
};

// The choices: the empty one, then the styles sorted by folded name (equal
// folded names keep the project's order).
std::vector<StyleChoice> style_choices(const std::vector<project::StyleDef>& styles);
// The position of a style id in the choices (0 when none or not listed).
std::size_t choice_index(const std::vector<StyleChoice>& choices, const std::optional<std::string>& id);

void style_picker(gui::Ui& ui, project::Project& project, UiState& state, const std::string& scene_id, bool one_row);
void style_column(gui::Ui& ui, project::Project& project, UiState& state, const std::optional<std::string>& scene_id);

// The stepper row; `chosen` set when an arrow or the pop-up chose.
void style_stepper(gui::Ui& ui, std::string_view current_name, const std::vector<StyleChoice>& choices,
                   std::size_t current, bool one_row, std::optional<std::size_t>& chosen);
// An arrow, enabled with two choices or more.
bool step_button(gui::Ui& ui, std::size_t count, std::string_view glyph, std::string_view hover);
// The pop-up's content: the search field and the matching rows.
void style_search(gui::Ui& ui, std::string& search, const std::vector<StyleChoice>& choices, std::size_t current,
                  std::optional<std::size_t>& chosen);
// "Modifier" and "+ Nouveau".
void style_edit_buttons(gui::Ui& ui, UiState& state, const StyleChoice& current, const project::Project& project,
                        const std::string& scene_id);

}  // namespace ui::studio

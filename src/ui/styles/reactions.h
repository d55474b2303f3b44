#pragma once
// The sound reactions of an effect (or of a dressing layer) as the user
// edits them, and the selected effect's settings column of the styles
// workshop: each reaction a block (source, parameter it moves, level bar,
// learnable amount, smoothing and floor), added and removed in place.
//
//   if (ui::styles::reaction_editor(ui, fx, kind->params, values, "style/st1/fx/e1")) changed = true;
//   ui::styles::settings_column(ui, project, state, &runtime);
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "effects/table.h"
#include "effects/update.h"
#include "gui/ui.h"
#include "project/project.h"
#include "ui/state/ui_state.h"

namespace ui::styles {

// The translated label of a source word ("Spectre" for any other word).
std::string reaction_source_label(std::string_view src);
// The band of a "spec:" word as the band slider shows it (8 when not a number).
float spectrum_band(std::string_view src);
// The amount's half range: max - min of the parameter named, 1 when none is.
float amount_range(std::span<const effects::ParamDef> params, std::string_view param);
// A finite value for a slider: the value, or `lo` when it is not finite.
float shown_value(float v, float lo);

// The list contents of a block's two drop-down lists.
void source_choices(gui::Ui& ui, std::string& src, bool& changed);
void param_choices(gui::Ui& ui, std::string& param, std::span<const effects::ParamDef> params, bool& changed);
// One reaction's first line: source list, arrow, parameter list, "×".
void reaction_row(gui::Ui& ui, std::string& src, std::string& param, std::span<const effects::ParamDef> params,
                  std::size_t i, bool& changed, bool& remove);
// The threshold slider (0..0.95) in its visibility or floor wording, on the
// current control path.
bool reaction_thresholds(gui::Ui& ui, float& value, bool visibility);

// Every reaction of the effect, then "+ Réaction au son". True when the list
// changed in this frame. `values`: the current level of each reaction.
bool reaction_editor(gui::Ui& ui, project::EffectDef& effect, std::span<const effects::ParamDef> params,
                     std::optional<std::span<const float>> values, std::string_view prefix);

// The selected effect's parameters and reactions (the workshop's column 3).
void settings_column(gui::Ui& ui, project::Project& project, UiState& state, const effects::FxRuntime* runtime);
void effect_settings(gui::Ui& ui, project::EffectDef& effect, bool ignored, std::string_view style_path,
                     const effects::EffectKind& kind, bool& changed);
void reaction_section(gui::Ui& ui, project::EffectDef& effect, std::size_t position, std::string_view style_path,
                      const effects::EffectKind& kind, const effects::FxRuntime* runtime, bool& changed);

}  // namespace ui::styles

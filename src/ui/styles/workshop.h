#pragma once
// The styles workshop in the bottom panel: three columns (the effects library, the
// style's chain, the selected effect's settings) split by two draggable
// separators (the main window draws the live panel there while it is
// closed). The frame places each area, hands
// it its state and applies what the areas ask once they are drawn: the
// library's append and favourite, the chain's drop, remove-all and action,
// always on the style found again by id.
//
//   ui::styles::styles_workshop(ui, project, state);   // inside the bottom panel
//
// The pure parts are apart so tests reach them: the column splits, the
// insertion position of a chain drop and where its line is drawn.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "effects/update.h"
#include "gui/ui.h"
#include "project/project.h"
#include "ui/hasard/hasard.h"
#include "ui/state/ui_state.h"

namespace ui::styles {

// The two splits of the styles workshop over a panel starting at `left`,
// `width` wide: both fractions at 0 become 0.4 and 0.7 (stored); each column
// keeps min(220 / W, 0.3) of the width. x1 and x2 rounded to whole points.
struct Splits {
  float s1 = 0.0f, s2 = 0.0f;
  float x1 = 0.0f, x2 = 0.0f;
};
Splits column_splits(std::array<float, 2>& fractions, float left, float width);

// Where a dragged chain row goes: the first row whose middle lies below the
// pointer, else after the last.
std::size_t insertion_position(std::span<const gui::Rect> rows, float pointer_y);
// The height of the insertion line: 3 above the row at the position, 3 below
// the last row after it, 60 below the column's top without rows.
float insertion_line_y(std::span<const gui::Rect> rows, std::size_t position, float column_top);

// A column separator at x over the rectangle's height (identity `id`): an
// 8-point drag strip, the resize cursor, the line (38, 38, 42) at rest and
// the style's hovered and pressed strokes. While it is dragged, the
// fraction of the pointer across the rectangle (W its width, at least 1).
std::optional<float> column_separator(gui::Ui& ui, gui::Id id, float x, gui::Rect r, float W);

// The styles workshop over the available area, on the style
// `UiState::styles_workshop`; `random_chain` is the dice's new chain (the
// shared randomiser's unless a test gives its own). `runtime` gives the
// settings column's level bars (may be null).
void styles_workshop(gui::Ui& ui, project::Project& project, UiState& state,
                     const std::function<std::vector<project::EffectDef>()>& random_chain = hasard::random_effects,
                     const effects::FxRuntime* runtime = nullptr);

}  // namespace ui::styles

#pragma once
// The decisions of the parameter controls and of the quick placement grid,
// apart from drawing: which control a definition gets, the colour a value
// shows and the value an edited colour stores, the choice buttons' width,
// chosen index and previews, and the grid's positions and selected cell.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "effects/table.h"

namespace ui::habillage {

enum class ControlKind { Colour, Choices, Switch, Slider };

// By the first case that applies: a colour, a list of choices, a 0 to 1
// whole-number switch, else a slider.
ControlKind control_kind(const effects::ParamDef& def);

// The colour a value shows: 0 < v <= 1 is a hue; anything else the packed
// RGB integer round(max(v, 0)) (above 16777215 read as 16777215).
std::array<std::uint8_t, 3> colour_of(float value);
// The value an edited colour stores: red * 65536 + green * 256 + blue.
float packed_colour(const std::array<std::uint8_t, 3>& rgb);

// A switch's value: exactly 1 or 0; on when v >= 0.5.
inline bool switch_on(float v) { return v >= 0.5f; }
inline float switch_value(bool on) { return on ? 1.0f : 0.0f; }

// The chosen index of a choice value: round(v), negatives as 0; nothing when
// past the last choice (no button is shown chosen).
std::optional<std::size_t> chosen_index(float value, std::size_t choices);
// The width of each of n buttons in the available width: clamp((available -
// 6 (n - 1)) / n, 40, 90).
float choice_button_width(float available, std::size_t n);
// Previews when every choice is one of the mirror layouts ("Gauche-droite",
// "Haut-bas", "Quatre").
bool choice_previews(std::span<const std::string_view> choices);

// The quick placement grid of an image layer of size `taille` s and aspect
// A: columns (x, left to right) and rows (y, top to bottom; y grows upwards).
struct PlacementGrid {
  std::array<float, 3> columns;
  std::array<float, 3> rows;
};
PlacementGrid placement_grid(float taille, float aspect);
// `taille` for the grid: the effect's value (when finite), else the
// definition's default, else 0.25 when the definitions have none.
float grid_size(const std::map<std::string, float>& params, std::span<const effects::ParamDef> defs);
// Whether a cell is the layer's position ("x" and "y", 0.5 when absent,
// within 0.005).
bool cell_selected(const std::map<std::string, float>& params, float x, float y);
// The dot of a grid cell for position (x, y), relative to the cell's
// top-left corner: 5 + x (width - 10) across, 4 + y (height - 8) above the
// bottom edge.
struct CellDot {
  float cx = 0.0f, cy = 0.0f;
};
CellDot cell_dot(float x, float y, float cell_width = 30.0f, float cell_height = 18.0f);
// A click on a cell: stores its x and y.
void place(std::map<std::string, float>& params, float x, float y);

}  // namespace ui::habillage

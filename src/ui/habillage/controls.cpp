/*
 * Turns stored parameter values into what the controls show, and picks back into stored values,
 * with no state of its own. Values may be NaN or out of range, so they are bounded before a cast
 * to an integer. For placement, the size from grid_size shapes the cells of placement_grid, which
 * cell_selected compares with the stored position and place writes back.
 */
#include "ui/habillage/controls.h"

#include <algorithm>
#include <cmath>

namespace ui::habillage {

ControlKind control_kind(const effects::ParamDef& d) {
  // Tested before the switch: a list of two choices can also run from 0 to 1 without decimals.
  if (d.colour) return ControlKind::Colour;
  if (!d.choices.empty()) return ControlKind::Choices;
  if (d.decimals == 0 && d.min == 0.0f && d.max == 1.0f) return ControlKind::Switch;
  return ControlKind::Slider;
}

std::array<std::uint8_t, 3> colour_of(float v) {
  if (v > 0.0f && v <= 1.0f) {
    auto c = [](float t) {
      const float f = t - std::floor(t);
      const float x = std::clamp(std::fabs(f * 6.0f - 3.0f) - 1.0f, 0.0f, 1.0f);
      return static_cast<std::uint8_t>(std::lround(x * 255.0f));
    };
    // The channels read one ramp a third of a turn apart: v = 1/3 gives red 0, green 255, blue 0.
    return {c(v), c(v + 2.0f / 3.0f), c(v + 1.0f / 3.0f)};
  }
  const float r = std::isnan(v) ? 0.0f : std::round(std::fmax(v, 0.0f));
  // Bounded first, since casting a float beyond the integer's range is undefined.
  const std::uint32_t p = r >= 16777215.0f ? 16777215u : static_cast<std::uint32_t>(r);
  return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
}

float packed_colour(const std::array<std::uint8_t, 3>& rgb) {
  return static_cast<float>(rgb[0] * 65536u + rgb[1] * 256u + rgb[2]);
}

std::optional<std::size_t> chosen_index(float value, std::size_t choices) {
  const float r = std::isnan(value) ? 0.0f : std::round(std::fmax(value, 0.0f));
  if (r >= static_cast<float>(choices)) return std::nullopt;
  return static_cast<std::size_t>(r);
}

float choice_button_width(float available, std::size_t n) {
  if (n == 0) return 40.0f;
  // Three buttons in 200 points get (200 - 12) / 3 = 62.7 each; at the minimum of 40 the row can
  // be wider than `available`.
  const float w = (available - 6.0f * static_cast<float>(n - 1)) / static_cast<float>(n);
  return std::isnan(w) ? 40.0f : std::clamp(w, 40.0f, 90.0f);
}

bool choice_previews(std::span<const std::string_view> choices) {
  if (choices.empty()) return false;
  return std::all_of(choices.begin(), choices.end(), [](std::string_view c) {
    return c == "Gauche-droite" || c == "Haut-bas" || c == "Quatre";
  });
}

PlacementGrid placement_grid(float s, float A) {
  if (!std::isfinite(s)) s = 0.25f;
  if (!std::isfinite(A)) A = 1.0f;
  const float hx = A * s / 3.5555556f;
  PlacementGrid g;
  // For s = 0.25 and A = 1 the columns are about 0.11, 0.5, 0.89 and the rows 0.835, 0.5, 0.165; a
  // layer too large for the margins falls back to 0.5.
  g.columns = {std::fmin(hx + 0.04f, 0.5f), 0.5f, std::fmax(0.96f - hx, 0.5f)};
  g.rows = {std::fmax(0.96f - s / 2.0f, 0.5f), 0.5f, std::fmin(s / 2.0f + 0.04f, 0.5f)};
  return g;
}

float grid_size(const std::map<std::string, float>& params, std::span<const effects::ParamDef> defs) {
  // A stored size that is not finite counts as absent.
  if (auto it = params.find("taille"); it != params.end() && std::isfinite(it->second)) return it->second;
  for (const effects::ParamDef& d : defs)
    if (d.name == "taille") return d.def;
  return 0.25f;
}

bool cell_selected(const std::map<std::string, float>& params, float x, float y) {
  auto get = [&](const char* k) {
    const auto it = params.find(k);
    return it == params.end() ? 0.5f : it->second;
  };
  return std::fabs(x - get("x")) < 0.005f && std::fabs(y - get("y")) < 0.005f;
}

CellDot cell_dot(float x, float y, float w, float h) {
  return {5.0f + x * (w - 10.0f), h - (4.0f + y * (h - 8.0f))};
}

void place(std::map<std::string, float>& params, float x, float y) {
  params["x"] = x;
  params["y"] = y;
}

}  // namespace ui::habillage

// Which control a parameter gets, colours, choice buttons and the quick
// placement grid.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/habillage/controls.h"

namespace {

using namespace ui::habillage;

// The kind must be one find_effect knows, because its result is dereferenced at once. An unknown
// name gives nullptr, which a caller has to check before use.
const effects::ParamDef* param_of(std::string_view kind, std::string_view name) {
  for (const auto& p : effects::find_effect(kind)->params)
    if (p.name == name) return &p;
  return nullptr;
}

TEST(Controls, KindByTheFirstCaseThatApplies) {
  struct Case {
    const char* kind;
    const char* param;
    ControlKind want;
  } cases[] = {
      {"image", "opacite", ControlKind::Slider},  {"image", "fusion", ControlKind::Choices},
      {"miroir", "intensite", ControlKind::Switch}, {"miroir", "mode", ControlKind::Choices},
      {"image", "angle", ControlKind::Slider},
  };
  for (const Case& c : cases) {
    const effects::ParamDef* d = param_of(c.kind, c.param);
    ASSERT_NE(d, nullptr) << c.param;
    EXPECT_EQ(control_kind(*d), c.want) << c.param;
  }
  // Built by hand with an empty choice list, so the result rests on this definition alone and not
  // on an effect in the table.
  effects::ParamDef colour{"couleur", "Couleur", {}, 0, 0, 1, 0.5f, true};
  EXPECT_EQ(control_kind(colour), ControlKind::Colour);
  // The threshold belongs to the on side: 0.5 becomes 1.0 and 0.49 becomes 0.0.
  EXPECT_EQ(switch_value(switch_on(0.5f)), 1.0f);
  EXPECT_EQ(switch_value(switch_on(0.49f)), 0.0f);
}

TEST(Controls, ColoursAsHuesOrPackedIntegers) {
  struct Case {
    float v;
    // Up to 1 the value is a hue: 0.5 is cyan, 1/3 green, and 1.0 comes full circle to red, not to
    // packed blue 1. Exactly 0 is black. Larger values are packed integers, rounded first: 65280.4
    // becomes 65280 = 255 * 256. Past white they are clamped, and negatives and NaN give black.
    std::array<std::uint8_t, 3> want;
  } cases[] = {
      {0.5f, {0, 255, 255}},      {16711680.0f, {255, 0, 0}}, {1.0f, {255, 0, 0}},     {0.0f, {0, 0, 0}},
      {-3.0f, {0, 0, 0}},         {65280.4f, {0, 255, 0}},    {2e9f, {255, 255, 255}}, {std::nanf(""), {0, 0, 0}},
      {1.0f / 3.0f, {0, 255, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(colour_of(c.v), c.want) << c.v;
  EXPECT_EQ(packed_colour({0, 255, 255}), 65535.0f);
  EXPECT_EQ(packed_colour({255, 0, 0}), 16711680.0f);
  // 12, 34, 56 packs to 795192. A float holds integers exactly up to 2^24, so any 24-bit colour
  // survives the round trip.
  EXPECT_EQ(colour_of(packed_colour({12, 34, 56})), (std::array<std::uint8_t, 3>{12, 34, 56}));
}

TEST(Controls, ChoiceButtons) {
  EXPECT_TRUE(choice_previews(param_of("miroir", "mode")->choices));
  const std::string_view flips[] = {"Gauche-droite", "Haut-bas", "Les deux"};
  EXPECT_FALSE(choice_previews(flips));
  EXPECT_FALSE(choice_previews({}));
  struct Case {
    float v;
    // Values round to the nearest index: 1.4 gives 1 and 1.5 gives 2. Negatives clamp to 0, but
    // 2.6 rounds to 3, past the last of three choices, so no button is lit.
    std::optional<std::size_t> want;
  } cases[] = {{0.0f, 0}, {1.4f, 1}, {1.5f, 2}, {-2.0f, 0}, {3.0f, std::nullopt}, {2.6f, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(chosen_index(c.v, 3), c.want) << c.v;
  // (300 - 12) / 3 is 96, held to the maximum of 90; at 100 wide the share is about 29.3, raised
  // to the minimum of 40.
  EXPECT_EQ(choice_button_width(300.0f, 3), 90.0f);
  EXPECT_EQ(choice_button_width(200.0f, 3), (200.0f - 12.0f) / 3.0f);
  EXPECT_EQ(choice_button_width(100.0f, 3), 40.0f);
}

TEST(QuickPlacement, GridOfNinePositions) {
  const PlacementGrid g = placement_grid(0.25f, 1.0f);
  // Half of 0.25 is 0.125 of the height, or 0.0703125 of the width on a 16:9 frame; a margin of
  // 0.04 makes 0.1103125.
  EXPECT_FLOAT_EQ(g.columns[0], 0.1103125f);
  EXPECT_FLOAT_EQ(g.columns[1], 0.5f);
  EXPECT_FLOAT_EQ(g.columns[2], 0.8896875f);
  EXPECT_FLOAT_EQ(g.rows[0], 0.835f);
  EXPECT_FLOAT_EQ(g.rows[1], 0.5f);
  EXPECT_FLOAT_EQ(g.rows[2], 0.165f);
  // Half the size plus the margin passes the middle here, so the three positions collapse onto the
  // centre instead of crossing over.
  const PlacementGrid huge = placement_grid(1.0f, 4.0f);
  for (float v : huge.columns) EXPECT_EQ(v, 0.5f);
  for (float v : huge.rows) EXPECT_EQ(v, 0.5f);
  for (float v : placement_grid(std::nanf(""), 1e30f).columns) EXPECT_TRUE(std::isfinite(v));

  std::map<std::string, float> params;
  EXPECT_TRUE(cell_selected(params, 0.5f, 0.5f));  // no x and y: the centre
  EXPECT_FALSE(cell_selected(params, g.columns[0], 0.5f));
  place(params, g.columns[0], g.rows[2]);
  EXPECT_TRUE(cell_selected(params, g.columns[0], g.rows[2]));
  // Selection allows a small tolerance, so a layer nudged by 0.004 still lights its cell.
  EXPECT_TRUE(cell_selected(params, g.columns[0] + 0.004f, g.rows[2]));
  EXPECT_FALSE(cell_selected(params, 0.5f, 0.5f));

  // Dots: the left-bottom corner position sits 5 across and 4 above the bottom.
  EXPECT_FLOAT_EQ(cell_dot(0.0f, 0.0f).cx, 5.0f);
  // Layer y grows upwards while screen y grows downwards, so y 0 gives the larger cy, 14, and y 1
  // gives 4.
  EXPECT_FLOAT_EQ(cell_dot(0.0f, 0.0f).cy, 14.0f);
  EXPECT_FLOAT_EQ(cell_dot(1.0f, 1.0f).cx, 25.0f);
  EXPECT_FLOAT_EQ(cell_dot(1.0f, 1.0f).cy, 4.0f);
  EXPECT_FLOAT_EQ(cell_dot(0.5f, 0.5f).cy, 9.0f);

  const auto defs = effects::find_effect("image")->params;
  // A stored size wins over the definition's default, and with no definitions at all the fallback
  // is still 0.25.
  EXPECT_EQ(grid_size({}, defs), 0.25f);
  EXPECT_EQ(grid_size({{"taille", 0.4f}}, defs), 0.4f);
  EXPECT_EQ(grid_size({}, {}), 0.25f);
}

}  // namespace

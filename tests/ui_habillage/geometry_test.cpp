// Layer boxes on the preview and what a pointer touches there.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "ui/habillage/geometry.h"

namespace {

using ui::habillage::Hit;
using ui::habillage::HitKind;
using ui::habillage::layer_box;
using ui::habillage::LayerBox;

std::span<const effects::ParamDef> image_defs() { return effects::find_effect("image")->params; }

const gui::Rect kFrame{0, 0, 1600, 900};

TEST(LayerBox, SizePlacementAndTheFrameKept) {
  struct Case {
    std::map<std::string, float> params;
    float aspect;
    LayerBox want;
  } cases[] = {
      // taille 0.12 of the smaller side, 3 wide: 324 x 108, x from the default 0.5.
      {{{"taille", 0.12f}, {"y", 0.12f}}, 3.0f, {800.0f, 792.0f, 162.0f, 54.0f, 0.10125f, 0.06f, 0.0f}},
      // y 0 rests on the bottom edge.
      {{{"taille", 0.12f}, {"y", 0.0f}}, 3.0f, {800.0f, 846.0f, 162.0f, 54.0f, 0.10125f, 0.06f, 0.0f}},
      // Taller than the frame: centred whatever y says.
      {{{"taille", 1.2f}, {"y", 0.0f}}, 1.0f, {800.0f, 450.0f, 540.0f, 540.0f, 0.3375f, 0.6f, 0.0f}},
      // Wider than the frame: centred sideways.
      {{{"taille", 0.5f}, {"x", 0.0f}}, 10.0f, {800.0f, 450.0f, 2250.0f, 225.0f, 1.40625f, 0.25f, 0.0f}},
      // x 0 keeps the box inside on the left; the angle in degrees.
      {{{"x", 0.0f}, {"angle", 90.0f}}, 1.0f, {112.5f, 450.0f, 112.5f, 112.5f, 0.0703125f, 0.125f, 1.5707963f}},
      // taille below 0.01 and aspect below 0.01 are raised to them.
      {{{"taille", 0.0f}}, 0.0f, {800.0f, 450.0f, 0.045f, 4.5f, 0.0000281f, 0.005f, 0.0f}},
  };
  for (const auto& c : cases) {
    const LayerBox b = layer_box(kFrame, c.params, image_defs(), c.aspect);
    EXPECT_NEAR(b.cx, c.want.cx, 1e-3f);
    EXPECT_NEAR(b.cy, c.want.cy, 1e-3f);
    EXPECT_NEAR(b.hw, c.want.hw, 1e-3f);
    EXPECT_NEAR(b.hh, c.want.hh, 1e-3f);
    EXPECT_NEAR(b.hwf, c.want.hwf, 1e-6f);
    EXPECT_NEAR(b.hhf, c.want.hhf, 1e-6f);
    EXPECT_NEAR(b.angle, c.want.angle, 1e-6f);
  }
  // The frame's corner moves the box.
  const LayerBox shifted = layer_box({100, 50, 1700, 950}, {{"taille", 0.12f}, {"y", 0.12f}}, image_defs(), 3.0f);
  EXPECT_FLOAT_EQ(shifted.cx, 900.0f);
  EXPECT_FLOAT_EQ(shifted.cy, 842.0f);
}

TEST(LayerBox, BadInputsGiveFiniteBoxes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::map<std::string, float>> params = {
      {{"taille", 1e30f}, {"x", 1e30f}, {"y", -1e30f}, {"angle", 1e30f}},
      {{"taille", nan}, {"x", nan}, {"y", inf}, {"angle", -inf}},
      {},
  };
  const gui::Rect frames[] = {kFrame, {10, 10, 10, 10}, {0, 0, 0, 900}, {0, 0, 1600, 0}};
  for (const auto& p : params)
    for (const gui::Rect& f : frames)
      for (float aspect : {0.0f, nan, inf, -5.0f, 1e30f, 1.0f}) {
        const LayerBox b = layer_box(f, p, image_defs(), aspect);
        for (float v : {b.cx, b.cy, b.hw, b.hh, b.hwf, b.hhf, b.angle}) ASSERT_TRUE(std::isfinite(v));
      }
}

// The walk that reads a layer's placement and its opacity together, as the
// cards do: the same boxes as from the parameters, "opacite" as stored.
TEST(LayerBox, PlacementAndOpacityReadInOneWalk) {
  using ui::habillage::placement_defaults;
  using ui::habillage::placement_of;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ui::habillage::Placement defaults = placement_defaults(image_defs());
  struct Case {
    std::map<std::string, float> params;
    std::optional<float> opacite;
  } cases[] = {
      {{{"taille", 0.3f}, {"opacite", 0.4f}, {"x", 0.2f}, {"y", 0.9f}, {"angle", 30.0f}}, 0.4f},
      {{{"taille", nan}, {"x", 0.7f}}, std::nullopt},
      {{{"opacite", nan}, {"zoom", 2.0f}}, nan},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<float> opacite;
    const LayerBox b = layer_box(kFrame, placement_of(c.params, defaults, &opacite), 1.5f);
    const LayerBox want = layer_box(kFrame, c.params, image_defs(), 1.5f);
    EXPECT_EQ(b.cx, want.cx);
    EXPECT_EQ(b.cy, want.cy);
    EXPECT_EQ(b.hw, want.hw);
    EXPECT_EQ(b.hh, want.hh);
    EXPECT_EQ(b.angle, want.angle);
    ASSERT_EQ(opacite.has_value(), c.opacite.has_value());
    if (!opacite) continue;
    if (std::isnan(*c.opacite)) {
      EXPECT_TRUE(std::isnan(*opacite));
    } else {
      EXPECT_EQ(*opacite, *c.opacite);
    }
  }
}

LayerBox box(float cx, float cy, float hw, float hh, float angle = 0.0f) { return {cx, cy, hw, hh, 0, 0, angle}; }

TEST(HitHandle, RotationHandleCornersAndBodies) {
  const LayerBox sel = box(800, 450, 100, 50);  // handle at (800, 376)
  const std::vector<std::optional<LayerBox>> boxes = {std::nullopt, sel, box(800, 450, 300, 200)};
  struct Case {
    gui::Point p;
    HitKind kind;
    std::optional<std::size_t> selection;
  } cases[] = {
      {{800, 376}, HitKind::Rotate, 1},
      {{808.5f, 376}, HitKind::Rotate, 1},   // 8.5 px
      {{800, 367}, HitKind::Move, 2},        // 9 px: not the handle, inside the big box
      {{700, 400}, HitKind::Resize, 1},      // a corner
      {{707.9f, 400}, HitKind::Resize, 1},
      {{708, 400}, HitKind::Move, 1},        // exactly 8 px: the body
      {{850, 460}, HitKind::Move, 1},        // two overlapping: the lower index
      {{1100, 460}, HitKind::Move, 2},
      {{1200, 800}, HitKind::None, std::nullopt},
  };
  for (const Case& c : cases) {
    const Hit h = ui::habillage::hit_handle(sel, kFrame, 1, boxes, c.p);
    EXPECT_EQ(h.kind, c.kind) << c.p.x << "," << c.p.y;
    EXPECT_EQ(h.selection, c.selection) << c.p.x << "," << c.p.y;
  }
}

TEST(HitHandle, NothingSelectedPicksTheTopMostBody) {
  const std::vector<std::optional<LayerBox>> boxes = {box(100, 100, 50, 50), box(120, 100, 50, 50)};
  Hit h = ui::habillage::hit_handle(std::nullopt, kFrame, std::nullopt, boxes, {100, 50});
  EXPECT_EQ(h.kind, HitKind::Move);
  EXPECT_EQ(h.selection, 0u);  // edges count
  // A corner of a layer that is not selected is just its body.
  h = ui::habillage::hit_handle(std::nullopt, kFrame, std::nullopt, boxes, {168, 148});
  EXPECT_EQ(h.kind, HitKind::Move);
  EXPECT_EQ(h.selection, 1u);
  h = ui::habillage::hit_handle(std::nullopt, kFrame, std::nullopt, boxes, {500, 500});
  EXPECT_EQ(h.kind, HitKind::None);
  EXPECT_FALSE(h.selection);
}

TEST(HitHandle, TheHandleGoesBelowNearTheTopAndTurnsWithTheBox) {
  // Its handle would be at y 5, within 6 px of the top: tested below.
  const LayerBox top = box(800, 59, 100, 30);
  EXPECT_EQ(ui::habillage::rotation_handle(top, kFrame).y, 113.0f);
  EXPECT_EQ(ui::habillage::hit_handle(top, kFrame, 0, {}, {800, 113}).kind, HitKind::Rotate);
  EXPECT_EQ(ui::habillage::hit_handle(top, kFrame, 0, {}, {800, 5}).kind, HitKind::None);
  // Exactly at the shrunk edge it stays above.
  EXPECT_EQ(ui::habillage::rotation_handle(box(800, 60, 100, 30), kFrame).y, 6.0f);
  // Turned a quarter clockwise, "up" points to the right.
  const gui::Point r = ui::habillage::rotation_handle(box(800, 450, 100, 50, 1.5707963f), kFrame);
  EXPECT_NEAR(r.x, 874.0f, 1e-3f);
  EXPECT_NEAR(r.y, 450.0f, 1e-3f);
  // A turned body.
  const std::vector<std::optional<LayerBox>> boxes = {box(800, 450, 100, 10, 1.5707963f)};
  EXPECT_EQ(ui::habillage::hit_handle(std::nullopt, kFrame, std::nullopt, boxes, {800, 540}).kind, HitKind::Move);
  EXPECT_EQ(ui::habillage::hit_handle(std::nullopt, kFrame, std::nullopt, boxes, {880, 450}).kind, HitKind::None);
}

TEST(HitHandle, ManyLayers) {
  std::vector<std::optional<LayerBox>> boxes(10000, box(10, 10, 5, 5));
  boxes.back() = box(800, 450, 5, 5);
  const Hit h = ui::habillage::hit_handle(std::nullopt, kFrame, std::nullopt, boxes, {800, 450});
  EXPECT_EQ(h.selection, 9999u);
}

}  // namespace

#pragma once
// Where a dressing layer sits on the output preview, and what a pointer
// touches there: the selected layer's rotation handle or a corner, else the
// body of the top-most layer under it.
//
//   ui::habillage::LayerBox b = ui::habillage::layer_box(frame, effect.params, image_defs, aspect);
//   ui::habillage::Hit h = ui::habillage::hit_handle(selected_box, frame, selection, boxes, pointer);
//
// Pure and allocation-free; the main window calls them every frame.
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "effects/table.h"
#include "gui/record.h"

namespace ui::habillage {

struct LayerBox {
  float cx = 0.0f, cy = 0.0f;  // centre, screen pixels
  float hw = 0.0f, hh = 0.0f;  // half width and height, pixels
  float hwf = 0.0f;            // half width as a fraction of the frame's width
  float hhf = 0.0f;            // half height as a fraction of the frame's height
  float angle = 0.0f;          // radians, clockwise on screen
};

inline constexpr float kSmallestSize = 0.01f;
inline constexpr float kSmallestAspect = 0.01f;
inline constexpr float kHandleDistance = 24.0f;
inline constexpr float kHandleMargin = 6.0f;
inline constexpr float kHandleRadius = 9.0f;
inline constexpr float kCornerRadius = 8.0f;
inline constexpr float kDegrees = 0.017453292f;

// The four values a box is placed with, before a layer's own.
struct Placement {
  float taille = 0.01f, x = 0.0f, y = 0.0f, angle = 0.0f;
};
// The definitions' defaults of "taille", "x", "y" and "angle" (the fallback
// above for a key they lack or whose default is not finite).
Placement placement_defaults(std::span<const effects::ParamDef> defs);

// The box of a layer in `frame`: its height is `taille` of the frame's
// smaller side, its width `aspect` times that, kept inside the frame ("y"
// counts from the bottom), turned by "angle" degrees. Values come from
// `params`, else the definitions' defaults. Finite for any input (a
// parameter that is not finite counts as its default).
LayerBox layer_box(const gui::Rect& frame, const std::map<std::string, float>& params,
                   std::span<const effects::ParamDef> defs, float aspect);
// The same with the definitions' defaults worked out once (placement_defaults),
// for a caller placing many layers of one kind.
LayerBox layer_box(const gui::Rect& frame, const std::map<std::string, float>& params, const Placement& defaults,
                   float aspect);
// The four values of `params` over `defaults` (a value that is not finite
// counts as the default) in one walk over the parameters, which also gives
// "opacite" as stored when `opacite` is given (left alone when absent).
Placement placement_of(const std::map<std::string, float>& params, const Placement& defaults,
                       std::optional<float>* opacite = nullptr);
// The box of a layer placed by values already read (placement_of).
LayerBox layer_box(const gui::Rect& frame, const Placement& placed, float aspect);

enum class HitKind : int { None = -1, Move = 0, Resize = 1, Rotate = 2 };

struct Hit {
  std::optional<std::size_t> selection;
  HitKind kind = HitKind::None;
};

// `boxes` has one entry per layer, top layer first; absent entries are layers
// that cannot be picked.
Hit hit_handle(const std::optional<LayerBox>& selected, const gui::Rect& frame, std::optional<std::size_t> selection,
               std::span<const std::optional<LayerBox>> boxes, gui::Point pointer);

// Whether the box contains the point (edges included).
bool contains(const LayerBox& box, gui::Point p);

// The rotation handle's centre: hh + 24 px beyond the box's top edge, or
// beyond its bottom edge when the top one would leave the frame shrunk by 6.
gui::Point rotation_handle(const LayerBox& box, const gui::Rect& frame);

}  // namespace ui::habillage

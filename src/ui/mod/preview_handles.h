#pragma once
// The dressing workshop's layers placed on the preview: a click selects the
// layer under the pointer, its body moves it, its corners size it, the knob
// above it turns it; the arrows nudge it and Delete removes it. Moves snap
// to the centre lines and to 4 % margins unless Alt is held.
//
//   ui::LayerHandles& scratch = ctx.local<ui::LayerHandles>();   // kept between frames
//   ui::HandlesResult r = ui::layer_handles(ui, project, overlay, texts, layout.picture, scratch);
//   if (r.changed) project.modified = true;                      // step 19 of ui::ui
//
// The results are written into the layer's effect parameters: "x" and "y"
// (centre, 0..1, "y" from the bottom), "taille" (0.05..1) and "angle"
// (degrees, -180..180). The scratch lists are reused, so a frame allocates
// nothing once they have grown.
#include <optional>
#include <vector>

#include "gui/ui.h"
#include "overlay/overlay.h"
#include "project/project.h"
#include "texte/texts.h"
#include "ui/habillage/geometry.h"

namespace ui {

// The drag of a layer, kept in the toolkit's memory: move (offset from the
// layer's centre to the press), resize (distance from the centre at the
// press, at least 1, and "taille" then) or rotate (the pointer's angle about
// the centre at the press, and the layer's angle then, radians).
struct LayerDrag {
  habillage::HitKind mode = habillage::HitKind::None;
  float a = 0.0f, b = 0.0f;
  gui::Vec2 last;  // the pointer in the last frame: a frame without a move changes nothing
};

struct SnapGuide {
  gui::Point a, b;
};

struct LayerHandles {
  std::vector<std::optional<habillage::LayerBox>> boxes;  // one per layer, in list order
  std::vector<SnapGuide> guides;                          // this frame's
};

// A move's centre (fractions of the picture, y from the top) snapped and
// clamped: each axis within 8 points of the centre line, or of the 4 %
// margin on either side, goes there (not with Alt) and adds a guide across
// `picture`; then kept within half a layer of the edges (0.5 when the layer
// is half the picture or more). Returns "x" and "y" ("y" from the bottom).
gui::Vec2 place_layer(gui::Vec2 centre, float hwf, float hhf, gui::Rect picture, bool snap,
                      std::vector<SnapGuide>* guides);

// The angle after a turn: ((angle at press + a - pointer angle at press) in
// degrees + 180) modulo 360, minus 180; with Shift rounded to 15 degrees.
float turned_angle(float angle_at_press, float pointer_at_press, float pointer_now, bool shift);

struct HandlesResult {
  bool changed = false;  // a layer moved, turned, resized or was removed
  bool pointer = false;  // the handles use the pointer (hovered or dragged)
};

// One frame of the handles over `picture` while the workshop shows a
// dressing (nothing while a thumbnail capture is pending, the dressing is
// gone or the effect table has no "image" row). `texts` gives text layers'
// aspects (none: text layers cannot be picked).
HandlesResult layer_handles(gui::Ui& ui, project::Project& project, overlay::Overlay& overlay,
                            const texte::Texts* texts, gui::Rect picture, LayerHandles& scratch);

}  // namespace ui

/*
 * Turns a layer's stored parameters into a box on the preview and tests a pointer against such
 * boxes. Definitions give a Placement of defaults, placement_of lays the layer's own values over
 * it, and layer_box converts the result to pixels. hit_handle and contains then work on finished
 * boxes; both rely on the same turning direction, so a change of sign in rotate must be matched in
 * contains.
 */
#include "ui/habillage/geometry.h"

#include <algorithm>
#include <cmath>

#include "core/num.h"

namespace ui::habillage {

namespace {

// Hands `set` the field that a key names and ignores other keys, so defaults and stored values are
// matched by the same four names.
template <class Each>
void placement_keys(std::string_view key, Placement& p, const Each& set) {
  if (key == "taille") set(p.taille);
  else if (key == "x") set(p.x);
  else if (key == "y") set(p.y);
  else if (key == "angle") set(p.angle);
}

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// With y pointing down, a positive angle turns clockwise: (0, -10) at 90 degrees becomes (10, 0).
gui::Point rotate(float x, float y, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {x * c - y * s, x * s + y * c};
}

float distance(gui::Point a, gui::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

Placement placement_defaults(std::span<const effects::ParamDef> defs) {
  Placement p;
  for (const effects::ParamDef& d : defs)
    placement_keys(d.name, p, [&](float& v) {
      if (std::isfinite(d.def)) v = d.def;
    });
  return p;
}

LayerBox layer_box(const gui::Rect& frame, const std::map<std::string, float>& params,
                   std::span<const effects::ParamDef> defs, float aspect) {
  return layer_box(frame, params, placement_defaults(defs), aspect);
}

LayerBox layer_box(const gui::Rect& frame, const std::map<std::string, float>& params, const Placement& defaults,
                   float aspect) {
  return layer_box(frame, placement_of(params, defaults), aspect);
}

Placement placement_of(const std::map<std::string, float>& params, const Placement& defaults,
                       std::optional<float>* opacite) {
  // One walk over the parameters: the box of every layer of every card is
  // computed each frame.
  Placement P = defaults;
  for (const auto& [key, value] : params) {
    // Handed over as stored, finite or not, unlike the placement values.
    if (opacite && key == "opacite") {
      *opacite = value;
      continue;
    }
    placement_keys(key, P, [&](float& v) {
      if (std::isfinite(value)) v = value;
    });
  }
  return P;
}

LayerBox layer_box(const gui::Rect& frame, const Placement& P, float aspect) {
  const float W = finite_or_zero(frame.width()), H = finite_or_zero(frame.height());
  const float x0 = finite_or_zero(frame.x0), y0 = finite_or_zero(frame.y0);
  // Huge values are capped so that products stay finite.
  constexpr float kBig = 1e6f;
  const float T = std::fmin(std::fmax(P.taille, kSmallestSize), kBig);
  const float r = W / std::fmax(H, 1.0f);
  // The size is a share of the smaller side: in a 1080 x 1920 frame r is 0.5625, so taille 0.5
  // gives m = 0.28125 and a height of 540, half of 1080.
  const float m = std::fmin(r, 1.0f) * T;
  const float A = std::fmin(std::fmax(std::isfinite(aspect) ? aspect : 1.0f, kSmallestAspect), kBig);
  LayerBox b;
  b.hw = A * m * H / 2.0f;
  b.hh = m * H / 2.0f;
  b.hwf = r > 0.0f ? A * m / (2.0f * r) : 0.5f;
  b.hhf = m / 2.0f;
  const float X = P.x;
  const float Y = P.y;
  // A box that fills the frame along an axis is centred there, since std::clamp needs a low bound
  // no greater than the high one. With hhf 0.25, y = 0 gives 1, clamped to 0.75: the box rests on
  // the bottom edge.
  const float fx = b.hwf < 0.5f ? std::clamp(X, b.hwf, 1.0f - b.hwf) : 0.5f;
  const float fy = b.hhf < 0.5f ? std::clamp(1.0f - Y, b.hhf, 1.0f - b.hhf) : 0.5f;
  b.cx = x0 + fx * W;
  b.cy = y0 + fy * H;
  b.angle = P.angle * kDegrees;
  return b;
}

bool contains(const LayerBox& b, gui::Point p) {
  const float dx = p.x - b.cx, dy = p.y - b.cy;
  const float c = std::cos(b.angle), s = std::sin(b.angle);
  // The offset is turned back by the angle, so it can be compared with the unturned half sizes.
  return std::fabs(dx * c + dy * s) <= b.hw && std::fabs(dy * c - dx * s) <= b.hh;
}

gui::Point rotation_handle(const LayerBox& b, const gui::Rect& frame) {
  const gui::Point up = rotate(0.0f, -(b.hh + kHandleDistance), b.angle);
  gui::Point h{b.cx + up.x, b.cy + up.y};
  const bool inside = h.x >= frame.x0 + kHandleMargin && h.x <= frame.x1 - kHandleMargin &&
                      h.y >= frame.y0 + kHandleMargin && h.y <= frame.y1 - kHandleMargin;
  // With hh 40, no angle and cy 60 in a frame starting at 0, the upper handle falls at -4, so it
  // goes to 124 instead.
  if (!inside) {
    const gui::Point down = rotate(0.0f, b.hh + kHandleDistance, b.angle);
    h = {b.cx + down.x, b.cy + down.y};
  }
  return h;
}

Hit hit_handle(const std::optional<LayerBox>& selected, const gui::Rect& frame, std::optional<std::size_t> selection,
               std::span<const std::optional<LayerBox>> boxes, gui::Point pointer) {
  if (selected) {
    const LayerBox& b = *selected;
    // Handles are tested before bodies, so the selected layer can still be turned or resized where
    // another layer covers it.
    if (distance(pointer, rotation_handle(b, frame)) < kHandleRadius) return {selection, HitKind::Rotate};
    const float corners[4][2] = {{-b.hw, -b.hh}, {b.hw, -b.hh}, {b.hw, b.hh}, {-b.hw, b.hh}};
    for (const auto& c : corners) {
      const gui::Point p = rotate(c[0], c[1], b.angle);
      if (distance(pointer, {b.cx + p.x, b.cy + p.y}) < kCornerRadius) return {selection, HitKind::Resize};
    }
  }
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i] && contains(*boxes[i], pointer)) return {i, HitKind::Move};
  return {std::nullopt, HitKind::None};
}

}  // namespace ui::habillage

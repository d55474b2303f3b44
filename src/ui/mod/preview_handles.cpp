/*
 * Lets the user edit a dressing's layers directly on the picture. layer_handles makes one pass per
 * frame: it rebuilds a box per layer, hit-tests them on a press, keeps the drag in the toolkit's
 * memory and applies it on the following frames until the button is up. Keys act next, then the
 * selected frame and the guides are drawn from the updated parameters. The boxes have to come
 * first, since the press, the drag and the arrows all read them. place_layer and turned_angle hold
 * the arithmetic and touch no stored state beyond the guide list they are given.
 */
#include "ui/mod/preview_handles.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "effects/table.h"
#include "gui/painter.h"
#include "project/style_ops.h"
#include "ui/elements/vignettes.h"
#include "ui/habillage/settings.h"
#include "ui/state/ui_state.h"

namespace ui {

namespace {

using habillage::HitKind;
using habillage::LayerBox;

constexpr gui::Colour kHandleOrange{255, 154, 31};
constexpr gui::Colour kKnobFill{11, 11, 12};
constexpr gui::Colour kGuide{77, 208, 255};
// A distance in points, not a fraction: place_layer divides it by the picture's size, so the pull
// reaches equally far on a small preview and a large one.
constexpr float kSnapPoints = 8.0f;
constexpr float kMargin = 0.04f;
constexpr float kRadToDeg = 57.29578f;

// Two separate slots: the LayerDrag is removed when a drag ends, while the button's last state has
// to outlive it so that a press can be told from a held button.
gui::Id layer_drag_id() { return gui::Id::of("ui::layer_drag"); }
gui::Id layer_button_id() { return gui::Id::of("ui::layer_drag", "bouton"); }

// Rotates an offset about the origin. With y growing downwards a positive angle turns clockwise on
// screen: (1, 0) after a quarter turn is (0, 1), below the centre.
gui::Point turn(float x, float y, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {x * c - y * s, x * s + y * c};
}

// One axis of a move: snapped (centre first, then the near margin, then
// the far one) and clamped. `lo` and `hi` place the guide's ends.
float snap_axis(float v, float half, float tolerance, bool snap, bool& snapped, float& guide_at) {
  snapped = false;
  if (snap) {
    // Where the layer's centre must be for its centre or an edge to meet a line; `lines` holds the
    // line itself. With half = 0.2 the targets are 0.5, 0.24 and 0.76, the guides 0.5, 0.04 and
    // 0.96.
    const float targets[3] = {0.5f, half + kMargin, 1.0f - half - kMargin};
    const float lines[3] = {0.5f, kMargin, 1.0f - kMargin};
    for (int i = 0; i < 3; ++i)
      if (std::fabs(v - targets[i]) <= tolerance) {
        v = targets[i];
        guide_at = lines[i];
        snapped = true;
        break;
      }
  }
  // std::clamp requires its low bound not to exceed the high one. Past half = 0.5 the two would
  // cross, so such a layer is centred instead.
  return half < 0.5f ? std::clamp(v, half, 1.0f - half) : 0.5f;
}

// A stored value counts only when it is finite; otherwise the table's default applies, and
// `fallback` serves only when the table has no such name either.
float param_or(const std::map<std::string, float>& params, std::span<const effects::ParamDef> defs,
               std::string_view key, float fallback) {
  const auto it = params.find(std::string(key));
  if (it != params.end() && std::isfinite(it->second)) return it->second;
  for (const effects::ParamDef& d : defs)
    if (d.name == key) return d.def;
  return fallback;
}

// The pointer leads into the layer's own variant, so it holds only while the layer stays in the
// list and keeps its kind. Kinds other than image and text give null.
project::EffectDef* effect_of(project::Calque& c) {
  if (auto* i = std::get_if<project::sorte::Image>(&c.sorte)) return &i->effet;
  if (auto* t = std::get_if<project::sorte::Texte>(&c.sorte)) return &t->effet;
  return nullptr;
}

// The layer's content aspect: an image file's preview (1 until it is
// loaded), a text's rendered picture; none for anything else.
std::optional<float> content_aspect(gui::Ui& ui, const project::Calque& c, std::size_t index,
                                    const texte::Texts* texts) {
  if (const auto* i = std::get_if<project::sorte::Image>(&c.sorte)) {
    if (!i->effet.image || i->effet.image->empty()) return std::nullopt;
    const std::optional<gui::TextureRef> tex = image_vignette(ui.memory(), ui.textures(), *i->effet.image);
    if (!tex || !*tex) return 1.0f;
    return static_cast<float>(tex->width) / static_cast<float>(std::max<std::uint32_t>(tex->height, 1));
  }
  if (std::holds_alternative<project::sorte::Texte>(c.sorte)) {
    if (!texts) return std::nullopt;
    // Text pictures are found by the layer's place in the list, so `index` must be its current
    // index in `calques`.
    return texts->ratio(habillage::kWorkshopSlotBase + static_cast<std::uint32_t>(index));
  }
  return std::nullopt;
}

void draw_selected(gui::Painter& p, const LayerBox& b, gui::Rect picture) {
  gui::Point corners[4];
  // The offsets go round the frame in order, so joining each corner to the next, modulo 4, gives
  // the outline and not a diagonal.
  const float cs[4][2] = {{-b.hw, -b.hh}, {b.hw, -b.hh}, {b.hw, b.hh}, {-b.hw, b.hh}};
  for (int i = 0; i < 4; ++i) {
    const gui::Point o = turn(cs[i][0], cs[i][1], b.angle);
    corners[i] = {b.cx + o.x, b.cy + o.y};
  }
  // Four lines rather than a closed polyline, whose point list is a heap
  // allocation every frame.
  for (int i = 0; i < 4; ++i) p.line(corners[i], corners[(i + 1) % 4], gui::Stroke{1.5f, kHandleOrange});
  const gui::Point knob = habillage::rotation_handle(b, picture);
  const gui::Point top_o = turn(0.0f, -b.hh, b.angle), bottom_o = turn(0.0f, b.hh, b.angle);
  const gui::Point top{b.cx + top_o.x, b.cy + top_o.y}, bottom{b.cx + bottom_o.x, b.cy + bottom_o.y};
  // The stem leaves from the edge closer to the knob, so it stays outside the frame whether the
  // knob sits beyond the top or the bottom.
  const bool near_top = std::hypot(knob.x - top.x, knob.y - top.y) <= std::hypot(knob.x - bottom.x, knob.y - bottom.y);
  p.line(near_top ? top : bottom, knob, gui::Stroke{1.0f, kHandleOrange});
  p.circle_filled(knob, 5.5f, kKnobFill);
  p.circle_stroke(knob, 5.5f, gui::Stroke{1.5f, kHandleOrange});
  for (const gui::Point c : corners) {
    const gui::Rect r{c.x - 4.5f, c.y - 4.5f, c.x + 4.5f, c.y + 4.5f};
    p.rect_filled(r, kKnobFill, gui::Rounding::all(2.0f));
    p.rect_stroke(r, gui::Stroke{1.5f, kHandleOrange}, gui::Rounding::all(2.0f));
  }
}

gui::Cursor cursor_of(HitKind k, bool dragging) {
  switch (k) {
    case HitKind::Move: return dragging ? gui::Cursor::ClosedHand : gui::Cursor::OpenHand;
    case HitKind::Resize: return gui::Cursor::ResizeNwSe;
    case HitKind::Rotate: return gui::Cursor::Alias;
    default: return gui::Cursor::Arrow;
  }
}

}  // namespace

gui::Vec2 place_layer(gui::Vec2 centre, float hwf, float hhf, gui::Rect picture, bool snap,
                      std::vector<SnapGuide>* guides) {
  // At least 1, because both sizes are divisors below.
  const float W = std::fmax(picture.width(), 1.0f), H = std::fmax(picture.height(), 1.0f);
  const float cx = std::isfinite(centre.x) ? centre.x : 0.5f, cy = std::isfinite(centre.y) ? centre.y : 0.5f;
  bool sx = false, sy = false;
  float gx = 0.5f, gy = 0.5f;
  const float x = snap_axis(cx, hwf, kSnapPoints / W, snap, sx, gx);
  const float y = snap_axis(cy, hhf, kSnapPoints / H, snap, sy, gy);
  if (guides) {
    if (sx) guides->push_back({{picture.x0 + gx * W, picture.y0}, {picture.x0 + gx * W, picture.y1}});
    if (sy) guides->push_back({{picture.x0, picture.y0 + gy * H}, {picture.x1, picture.y0 + gy * H}});
  }
  // Snapping works from the top, the stored "y" from the bottom, hence the flip. In an 800 x 400
  // picture with half sizes of 0.1, a centre of (0.505, 0.25) snaps in x to 0.5 (tolerance 8 / 800
  // = 0.01), misses every target in y (0.5, 0.14, 0.86 at 0.02) and returns (0.5, 0.75).
  return {x, 1.0f - y};
}

float turned_angle(float angle_at_press, float pointer_at_press, float pointer_now, bool shift) {
  // fmod keeps the sign of its first operand, so a negative remainder is lifted by 360 below. A
  // layer at 170 degrees turned by 20 gives 370, then 10, then -170; with Shift that becomes -165.
  float deg = std::fmod((angle_at_press + pointer_now - pointer_at_press) * kRadToDeg + 180.0f, 360.0f);
  // 180 here becomes 0 after the subtraction: a non-finite angle leaves the layer upright.
  if (!std::isfinite(deg)) deg = 180.0f;
  if (deg < 0.0f) deg += 360.0f;
  deg -= 180.0f;
  if (shift) deg = std::round(deg / 15.0f) * 15.0f;
  return std::clamp(deg, -180.0f, 180.0f);
}

HandlesResult layer_handles(gui::Ui& ui, project::Project& project, overlay::Overlay& overlay,
                            const texte::Texts* texts, gui::Rect picture, LayerHandles& scratch) {
  HandlesResult out;
  scratch.guides.clear();
  scratch.guides.reserve(2);  // at most one guide per axis
  const gui::Input& input = ui.input();
  const bool down = input.button_down(0);
  // Updated before the early return below, so a button already held when the dressing becomes
  // available is not taken for a new press.
  bool& was_down = ui.memory().get_or_insert_persisted(layer_button_id(), false);
  const bool pressed = down && !was_down;
  was_down = down;
  const effects::EffectKind* image_row = effects::find_effect("image");
  project::Habillage* dressing =
      overlay.habillage ? project::find_habillage(project.habillages, *overlay.habillage) : nullptr;
  // The negated comparisons also reject a NaN size. Dropping the drag here keeps it from resuming
  // when the handles come back.
  if (!dressing || !image_row || CAPTURE_PENDING.load() || !(picture.width() > 0.0f) || !(picture.height() > 0.0f)) {
    ui.memory().remove<LayerDrag>(layer_drag_id());
    return out;
  }
  const std::span<const effects::ParamDef> defs = image_row->params;
  std::vector<project::Calque>& layers = dressing->calques.edit();

  // 1. Boxes, one per layer (none for a hidden one or one without an aspect).
  scratch.boxes.resize(layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) {
    // resize keeps the old entries, so each is cleared first; otherwise a layer just hidden could
    // still be picked through last frame's box.
    scratch.boxes[i].reset();
    const project::Calque& c = layers[i];
    if (!c.visible) continue;
    const std::optional<float> aspect = content_aspect(ui, c, i, texts);
    project::EffectDef* fx = effect_of(layers[i]);
    if (!aspect || !fx) continue;
    scratch.boxes[i] = habillage::layer_box(picture, fx->params, defs, *aspect);
  }
  std::optional<std::size_t> sel = overlay.layer;
  if (sel && *sel >= layers.size()) sel.reset();
  // Reads `sel` at each call, so it follows a selection changed by the press or cleared by Delete.
  auto selected_box = [&]() -> std::optional<LayerBox> { return sel ? scratch.boxes[*sel] : std::nullopt; };

  // 2-4. Hover and the press.
  const gui::Vec2 at = input.pointer();
  const bool free = !ui.widget_holds_pointer() && !ui.pointer_over_gui();
  const bool over = free && picture.contains(at.x, at.y);
  LayerDrag* drag = ui.memory().get<LayerDrag>(layer_drag_id());
  HitKind hovered = HitKind::None;
  if (over) hovered = habillage::hit_handle(selected_box(), picture, sel, scratch.boxes, {at.x, at.y}).kind;
  if (pressed && over) {
    const gui::Point p{at.x, at.y};
    const habillage::Hit hit = habillage::hit_handle(selected_box(), picture, sel, scratch.boxes, p);
    LayerDrag d;
    d.mode = hit.kind;
    d.last = at;
    // A press on the picture that meets no layer clears the selection and leaves no drag behind.
    if (hit.kind == HitKind::None) {
      overlay.layer.reset();
      sel.reset();
    } else {
      sel = hit.selection;
      overlay.layer = sel;
      // From here on a hit must name a layer that has a box. Boxes are built only for layers with
      // an effect, which is why effect_of's result is used unchecked here and in the drag.
      const LayerBox& b = *scratch.boxes[*sel];
      project::EffectDef* fx = effect_of(layers[*sel]);
      switch (hit.kind) {
        case HitKind::Move:
          // Keeping the offset from the centre to the press stops the layer from jumping to centre
          // itself under the pointer.
          d.a = p.x - b.cx;
          d.b = p.y - b.cy;
          break;
        case HitKind::Resize:
          // At least 1, since the drag divides by this distance and a press may land right on the
          // centre.
          d.a = std::fmax(std::hypot(p.x - b.cx, p.y - b.cy), 1.0f);
          d.b = param_or(fx->params, defs, "taille", 0.05f);
          break;
        case HitKind::Rotate:
          d.a = std::atan2(p.y - b.cy, p.x - b.cx);
          d.b = b.angle;
          break;
        default: break;
      }
    }
    if (d.mode == HitKind::None)
      ui.memory().remove<LayerDrag>(layer_drag_id());
    else
      ui.memory().insert_temp(layer_drag_id(), d);
    // The slot was just rewritten or removed, so the pointer obtained before the press must not be
    // used again.
    drag = ui.memory().get<LayerDrag>(layer_drag_id());
  }

  // 5-6. The drag, while the button stays down; its end.
  if (drag && !down) {
    // Removed before the motion is applied: the last value written is that of the last moving
    // frame with the button down.
    ui.memory().remove<LayerDrag>(layer_drag_id());
    drag = nullptr;
  }
  const std::optional<LayerBox> box = selected_box();
  // The press stored its own position in `last`, so a plain click selects without snapping the
  // layer or reporting a change.
  if (drag && box && (at.x != drag->last.x || at.y != drag->last.y)) {
    drag->last = at;
    std::map<std::string, float>& params = effect_of(layers[*sel])->params;
    const bool alt = (input.mods() & gui::Mods::Alt) != gui::Mods::None;
    const bool shift = (input.mods() & gui::Mods::Shift) != gui::Mods::None;
    switch (drag->mode) {
      case HitKind::Rotate:
        // Computed from the angles at the press, not added up frame by frame, so rounding with
        // Shift never builds up and releasing Shift returns to the free angle.
        params["angle"] = turned_angle(drag->b, drag->a, std::atan2(at.y - box->cy, at.x - box->cx), shift);
        break;
      case HitKind::Resize:
        // Scales the size at the press by the ratio of distances: 0.3 taken at 100 points from the
        // centre and pulled to 150 gives 0.45.
        params["taille"] =
            std::clamp(drag->b * std::hypot(at.x - box->cx, at.y - box->cy) / drag->a, 0.05f, 1.0f);
        break;
      case HitKind::Move: {
        const gui::Vec2 c{(at.x - drag->a - picture.x0) / picture.width(),
                          (at.y - drag->b - picture.y0) / picture.height()};
        const gui::Vec2 xy = place_layer(c, box->hwf, box->hhf, picture, !alt, &scratch.guides);
        params["x"] = xy.x;
        params["y"] = xy.y;
        break;
      }
      default: break;
    }
    out.changed = true;
  } else if (drag && drag->mode == HitKind::Move && box && (input.mods() & gui::Mods::Alt) == gui::Mods::None) {
    // A held move without motion keeps showing where it snapped.
    const gui::Vec2 c{(at.x - drag->a - picture.x0) / picture.width(), (at.y - drag->b - picture.y0) / picture.height()};
    (void)place_layer(c, box->hwf, box->hhf, picture, true, &scratch.guides);
  }

  // 7. The pointer's shape.
  if (drag) ui.set_cursor_shape(cursor_of(drag->mode, true));
  else if (hovered != HitKind::None) ui.set_cursor_shape(cursor_of(hovered, false));
  out.pointer = drag != nullptr || hovered != HitKind::None;

  // 8. Keys, when no widget takes the keyboard.
  if (sel && !ui.wants_keyboard()) {
    gui::Input& in = ui.input();
    if (in.consume_key(SDLK_DELETE, gui::Mods::None)) {
      layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(*sel));
      // The box goes with its layer, so that the indices of both lists still match.
      scratch.boxes.erase(scratch.boxes.begin() + static_cast<std::ptrdiff_t>(*sel));
      overlay.layer.reset();
      sel.reset();
      ui.memory().remove<LayerDrag>(layer_drag_id());
      out.changed = true;
    } else if (const std::optional<LayerBox> b = selected_box()) {
      float dx = 0.0f, dy = 0.0f;
      const struct {
        SDL_Keycode key;
        float x, y;
      } arrows[4] = {{SDLK_LEFT, -1, 0}, {SDLK_RIGHT, 1, 0}, {SDLK_UP, 0, -1}, {SDLK_DOWN, 0, 1}};
      // The loops take every queued press of a key, 10 points with Shift and 1 without. Opposite
      // arrows cancel out, and then nothing is written.
      for (const auto& k : arrows) {
        while (in.consume_key(k.key, gui::Mods::Shift)) dx += 10.0f * k.x, dy += 10.0f * k.y;
        while (in.consume_key(k.key, gui::Mods::None)) dx += k.x, dy += k.y;
      }
      if (dx != 0.0f || dy != 0.0f) {
        const gui::Vec2 c{(b->cx + dx - picture.x0) / picture.width(), (b->cy + dy - picture.y0) / picture.height()};
        // No snapping here: a layer on the centre line would be pulled back by each one-point
        // nudge and could never leave it. The clamp to the picture still applies.
        const gui::Vec2 xy = place_layer(c, b->hwf, b->hhf, picture, false, nullptr);
        std::map<std::string, float>& params = effect_of(layers[*sel])->params;
        params["x"] = xy.x;
        params["y"] = xy.y;
        out.changed = true;
      }
    }
  }

  // 10. The selected layer's frame, knob and corners, then the guides.
  gui::Painter p = ui.painter(gui::Layer::Background);
  if (sel && *sel < layers.size() && layers[*sel].visible) {
    project::EffectDef* fx = effect_of(layers[*sel]);
    const std::optional<float> aspect = content_aspect(ui, layers[*sel], *sel, texts);
    // The box is computed anew because the drag or the arrows may have changed the parameters
    // since the boxes were built; the old one would trail by a frame.
    if (fx && aspect) draw_selected(p, habillage::layer_box(picture, fx->params, defs, *aspect), picture);
  }
  for (const SnapGuide& g : scratch.guides) p.line(g.a, g.b, gui::Stroke{1.0f, kGuide});
  return out;
}

}  // namespace ui

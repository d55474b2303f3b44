#pragma once
// Panels around the free central rectangle, fixed-position areas and paint
// layers.
//
//   gui::PanelSpec left{gui::Side::Left, "gauche", 240, 180, 420};
//   gui::panel(ui, left, [&] { ... });     // takes its width off the free rectangle
//   gui::Rect centre = gui::central_rect(ui);
//   gui::forget_panel_size(ui, "gauche");   // back to the default size
//   gui::area(ui, gui::Id::of("badge"), {x, y}, gui::Layer::Foreground, [&] { ... });
//
// Each frame the free rectangle starts as the whole display; panels take
// their size from it in drawing order. A resizable panel has a splitter on
// its inner edge (resize cursor under the pointer); its size is kept per id
// in the widget memory, limited to [min, max].
#include <functional>
#include <string>

#include "gui/ui.h"

namespace gui {

enum class Side : std::uint8_t { Top, Bottom, Left, Right };

struct PanelSpec {
  Side side = Side::Left;
  std::string id;
  float default_size = 200.0f;
  float min_size = 0.0f;
  float max_size = 1e9f;
  bool resizable = true;
  std::optional<Colour> fill;   // none: the style's panel fill
  Vec2 margin{8.0f, 8.0f};
  std::optional<Stroke> edge;   // a line on the inner edge
};

// Draws the panel; returns its rectangle.
Rect panel(Ui& ui, const PanelSpec& spec, const std::function<void()>& body);
// The remembered size of a panel (default when none), limited to the spec.
float panel_size(Ui& ui, const PanelSpec& spec);
void forget_panel_size(Ui& ui, const std::string& id);
// The free rectangle left by the panels drawn so far this frame.
Rect central_rect(Ui& ui);
void reset_central_rect(Ui& ui, Rect display);

// A fixed-position area (no frame) on a paint layer, sized to its content.
Rect area(Ui& ui, Id id, Point pos, Layer layer, const std::function<void()>& body);

// Limits a remembered size to [min, max] (a max below min gives min; NaN gives min).
float clamp_size(float size, float min_size, float max_size);

}  // namespace gui

#pragma once
// What one GUI frame drew through the toolkit: each widget (id, label,
// rectangle, state) and each custom shape (polylines, rectangles, circles,
// triangles, text runs) in drawing order. Kept only while enabled (the
// headless harness turns it on), so a normal frame pays one test a call.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/colour.h"

namespace gui {

struct Rect {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  float cx() const { return (x0 + x1) * 0.5f; }
  float cy() const { return (y0 + y1) * 0.5f; }
  bool contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  bool operator==(const Rect&) const = default;
};

struct Point {
  float x = 0.0f, y = 0.0f;
  bool operator==(const Point&) const = default;
};

struct WidgetRecord {
  std::uint64_t id = 0;
  std::string kind;   // "button", "checkbox", "slider", "region", ...
  std::string label;
  Rect rect;
  bool hovered = false, held = false, clicked = false, changed = false;
  bool enabled = true;
  bool on = false;    // a checkbox or selectable that is set, a toggled state
  double value = 0.0; // a slider's value, a progress bar's fraction
};

struct ShapeRecord {
  enum class Kind : std::uint8_t { Polyline, Rect, RectFilled, Circle, CircleFilled, Triangle, Line, Text, Image };
  Kind kind = Kind::Line;
  std::vector<Point> points;  // polyline points, a rect's two corners, a circle's centre
  Colour colour;
  float thickness = 0.0f, radius = 0.0f, size = 0.0f;
  bool closed = false;
  std::string text;
  Rect rect;                  // bounds (text, image)
  std::optional<Rect> clip;   // set while a painter's clip (push_clip) holds
};

class Record {
public:
  void set_enabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }
  void begin_frame(std::uint64_t frame) {
    frame_ = frame;
    widgets_.clear();
    shapes_.clear();
  }
  void widget(WidgetRecord w) {
    if (enabled_) widgets_.push_back(std::move(w));
  }
  void shape(ShapeRecord s) {
    if (enabled_) shapes_.push_back(std::move(s));
  }
  std::uint64_t frame() const { return frame_; }
  const std::vector<WidgetRecord>& widgets() const { return widgets_; }
  const std::vector<ShapeRecord>& shapes() const { return shapes_; }
  // The first widget with this label (any kind), or null.
  const WidgetRecord* find(const std::string& label) const {
    for (const auto& w : widgets_)
      if (w.label == label) return &w;
    return nullptr;
  }

private:
  bool enabled_ = false;
  std::uint64_t frame_ = 0;
  std::vector<WidgetRecord> widgets_;
  std::vector<ShapeRecord> shapes_;
};

}  // namespace gui

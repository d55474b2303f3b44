#pragma once
// Custom drawing on one paint layer: rounded rectangles (filled, stroked,
// stroked inside), circles, polylines, triangles, lines, text runs and
// pictures. Colours are premultiplied (colour.h). Every shape is also
// recorded when the frame's record is on (record.h).
#include <span>
#include <string_view>

#include "gui/colour.h"
#include "gui/record.h"
#include "gui/textures.h"
#include "gui/ui.h"

struct ImDrawList;

namespace gui {

struct TextRun {
  TextStyle style;
  float letter_spacing = 0.0f;  // extra points after each glyph
  float max_width = 0.0f;       // > 0: cut with "…" to fit
  bool align_bottom = false;    // the position is the run's bottom-left
};

class Painter {
public:
  Painter(ImDrawList* list, Ui* ui) : list_(list), ui_(ui) {}

  void rect_filled(Rect r, Colour c, Rounding round = {});
  // The outline centred on the rectangle's edge, or inside it.
  void rect_stroke(Rect r, Stroke s, Rounding round = {}, bool inside = false);
  // rect_filled, and rect_stroke, on each rectangle in turn: the same
  // triangles, the work of a call done once for the run.
  void rects_filled(std::span<const Rect> rects, Colour c, Rounding round = {});
  void rects_stroke(std::span<const Rect> rects, Stroke s, Rounding round = {}, bool inside = false);
  void circle_filled(Point centre, float radius, Colour c);
  void circle_stroke(Point centre, float radius, Stroke s);
  void polyline(std::span<const Point> points, Stroke s, bool closed = false);
  void convex_filled(std::span<const Point> points, Colour c);
  void triangle_filled(Point a, Point b, Point c, Colour colour);
  void line(Point a, Point b, Stroke s);
  // The outline of a rounded rectangle in dashes of `dash` points with gaps
  // of `gap` (both at least 0.5), starting at the top right corner's arc.
  void rect_dashed(Rect r, float radius, Stroke s, float dash, float gap);
  // A text run at `pos` (its top-left, or bottom-left with align_bottom);
  // returns the rectangle it covers. Invalid UTF-8 draws replacement marks.
  Rect text(Point pos, std::string_view text, const TextRun& run);
  Rect text(Point pos, std::string_view text, const TextStyle& style) { return this->text(pos, text, TextRun{style}); }
  // A text wrapped at `wrap_width` from its top-left.
  Rect text_wrapped(Point pos, std::string_view text, const TextStyle& style, float wrap_width);
  // The text centred on a point.
  Rect text_centred(Point centre, std::string_view text, const TextStyle& style);
  // A picture over the rectangle, texture coordinates uv0..uv1 (a camera
  // picture stored bottom row first is flipped), tinted (premultiplied).
  void image(const TextureRef& tex, Rect r, Point uv0 = {0, 0}, Point uv1 = {1, 1},
             Colour tint = Colour(255, 255, 255), Rounding round = {});
  // A soft shadow around (not under) the rectangle.
  void shadow(Rect r, const Shadow& s, float rounding);
  // What is painted between the two calls is cut to the rectangle (within
  // the current clip); the shapes recorded meanwhile carry it.
  void push_clip(Rect r);
  void pop_clip();

  ImDrawList* list() const { return list_; }

private:
  bool recording() const;
  void record(ShapeRecord s);
  ImDrawList* list_;
  Ui* ui_;
  unsigned clips_ = 0;  // push_clip calls not yet popped
};

// The text cut to fit max_width with "…" (whole when it fits).
std::string fit_text(const Ui& ui, const TextRun& run, std::string_view text);

}  // namespace gui

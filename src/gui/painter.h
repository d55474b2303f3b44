#pragma once
// Custom drawing on one paint layer: rounded rectangles (filled, stroked,
// stroked inside), circles, polylines, triangles, lines, text runs and
// pictures. Colours are premultiplied (colour.h). Every shape is also
// recorded when the frame's record is on (record.h).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/colour.h"
#include "gui/record.h"
#include "gui/textures.h"
#include "gui/ui.h"

struct ImDrawList;
struct ImFont;
struct ImFontGlyph;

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

// Shapes laid over a window's content once it is drawn (a control's
// outline and badge, control after control): each is given with the list
// and clip of the current window's painter, kept, and drawn when the window
// ends (or when a shape comes for another list or clip, or the frame ends),
// all in the order given, with a call's checks and look-ups made once for
// the lot. The triangles are those the painter draws for each shape, so
// the pixels are those of painting each shape at once, wherever nothing
// drawn later in its window overlaps it. A window's shapes given alike
// twice running are kept as drawn, and copied as they stand (gui::KeptPaint)
// while they come again on a list in the same state (a panel's outlines and
// badges while nothing changes); any other change draws them anew.
//
//   gui::LatePainter& late = ui.late();
//   late.rect_filled(o, colour.scaled(0.12f), gui::Rounding::all(5.0f));
//   const gui::LatePainter::Line badge = late.lay_out(style, "CC 7 · 1");   // its size: badge.size
//   late.rect_filled(box, colour, gui::Rounding::all(3.0f));
//   late.text({box.x0 + 3.0f, box.y0 + 1.0f}, badge);
class LatePainter {
public:
  explicit LatePainter(Ui& ui);
  ~LatePainter();
  LatePainter(const LatePainter&) = delete;
  LatePainter& operator=(const LatePainter&) = delete;
  void rect_filled(Rect r, Colour c, Rounding round = {});
  void rect_stroke(Rect r, Stroke s, Rounding round = {});
  // A text laid out in the style's font (kept for `text` until the next
  // flush); its size is the one Ui::text_size measures.
  struct Line {
    std::uint32_t first = 0, count = 0;  // its glyphs, its bytes
    std::uint32_t bytes = 0, length = 0;
    const ImFont* font = nullptr;
    TextStyle style;
    Vec2 size;
    bool glyphs = false;  // laid out glyph by glyph (else the painter's text draws it)
    std::uint32_t generation = 0;  // of the kept glyphs it reads
  };
  Line lay_out(const TextStyle& style, std::string_view text);
  // The line at `pos` (its top-left), as Painter::text draws it.
  void text(Point pos, const Line& line);
  // Draws what is kept (the window's shapes; also done by the toolkit).
  void flush();
  bool empty() const { return ops_.empty(); }
  // How many flushes were copies of a kept paint (for tests and benches).
  std::size_t copies() const { return copies_; }

private:
  // Plain numbers without padding: two lists of them compare as bytes.
  struct Op {
    enum class Kind : std::uint32_t { Fill, Stroke, Text } kind;
    int flags;
    float x0, y0, x1, y1, rounding, width;
    std::uint32_t colour;
    Colour straight;
    Rounding round;
    std::uint32_t line;  // the text's Line in lines_
  };
  // Starts a shape: the pending ones first when the list, clip or texture differ.
  bool target();
  // Draws the kept shapes on `list` (its clip and texture the shapes' own).
  void draw(ImDrawList* list);
  // What each window's flushes drew in the last frames, and from what.
  struct Shown;
  std::unique_ptr<Shown> shown_;
  std::size_t copies_ = 0;
  Ui* ui_;
  ImDrawList* list_ = nullptr;
  float clip_[4] = {};
  void* texture_ = nullptr;
  std::vector<Op> ops_;
  std::vector<Line> lines_;
  std::string text_;
  // Each text laid out before, with its glyphs (a badge is laid out once,
  // not every frame): kept until the fonts are baked again or the glyphs
  // pass a bound.
  struct Kept {
    const ImFont* font;
    std::uint32_t first, count;
    float width;
  };
  struct KeptHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Kept, KeptHash, std::equal_to<>> kept_;
  std::vector<const ImFontGlyph*> glyphs_;
  const FontBook* kept_book_ = nullptr;
  int kept_builds_ = -1;
  std::uint32_t generation_ = 0;  // how many times the kept glyphs were emptied
};

// The text cut to fit max_width with "…" (whole when it fits).
std::string fit_text(const Ui& ui, const TextRun& run, std::string_view text);

}  // namespace gui

#pragma once
// Rounded rectangles for the painter: the very triangles of the GUI
// library's AddRectFilled and AddRect (the same path, anti-aliased fringes,
// vertex and index order), made from tables of each corner set's arc
// samples and fringe normals, built once per thread, in place of the
// library's path building, normals and averaging on every call (most of a
// panel of small cards' drawing). What the tables do not cover (no rounding
// left once limited to the size, a rectangle turned inside out, a list
// without anti-aliasing) is handed to the library as it stands.
#include <imgui.h>

#include <span>
#include <vector>

namespace gui::rounded {

// One rectangle of a run: its corners (x0, y0) and (x1, y1) and its corner
// radius (plain numbers: a run's buffer is made without clearing it).
struct Box {
  float x0, y0, x1, y1, rounding;
};

// As ImDrawList::AddRectFilled(a, b, colour, rounding, flags).
void fill(ImDrawList& list, ImVec2 a, ImVec2 b, ImU32 colour, float rounding, ImDrawFlags flags);
// As ImDrawList::AddRect(a, b, colour, rounding, flags, thickness): the
// outline's centre runs half a pixel inside a and b.
void stroke(ImDrawList& list, ImVec2 a, ImVec2 b, ImU32 colour, float rounding, ImDrawFlags flags, float thickness);
// As fill, and as stroke, on each box in turn (one colour and corner set):
// the same triangles, the checks and look-ups of a call made once for the
// run (a row of hundreds of small blocks).
void fill_each(ImDrawList& list, std::span<const Box> boxes, ImU32 colour, ImDrawFlags flags);
void stroke_each(ImDrawList& list, std::span<const Box> boxes, ImU32 colour, ImDrawFlags flags, float thickness);

struct Outline;  // a corner set's tables at one arc step

// Fills, or outlines of one width, of one corner set drawn one box at a
// time, each with its colour, in the caller's order among other shapes (a
// control's outline, then its badge, control after control): the very
// triangles of fill, and of stroke, the checks and look-ups of a call made
// once for the run. fill_each and stroke_each are runs of one colour.
class Run {
public:
  static Run fills(ImDrawList& list, ImDrawFlags flags);
  static Run strokes(ImDrawList& list, ImDrawFlags flags, float thickness);
  void draw(const Box& box, ImU32 colour);

  // A box's path (false where the library draws the box itself), and its
  // vertices in the run's colour: draw in two steps, for a stretch of boxes.
  struct Shape {
    struct XY {
      float x, y;
    };
    const Outline* outline;
    XY centre[4];
    float radius[4];
  };
  bool shape(const Box& box, Shape& s);
  // shape, adding the indices and vertices the box takes to the counts.
  bool plan(const Box& box, Shape& s, int& indices, int& vertices);
  // A planned box's vertices and indices written at `v` and the list's
  // index pointer, in the run's colour (room reserved by the caller).
  void put(ImDrawVert*& v, const Shape& s);
  void emit(ImDrawVert*& v, const Shape& s) const;
  void library(const Box& box) const;
  int kind() const { return kind_; }
  int per() const { return per_; }
  void set_colour(ImU32 colour) {
    colour_ = colour;
    clear_ = colour & ~IM_COL32_A_MASK;
  }

private:
  explicit Run(ImDrawList& list) : list_(&list) {}
  ImDrawList* list_;
  ImDrawFlags flags_ = 0;   // as given (the library's calls)
  ImDrawFlags corners_ = 0;  // the corners rounded
  float thickness_ = 0.0f;
  bool fill_ = true;
  bool by_library_ = false;  // every box drawn by the library (no anti-aliasing, or square corners for fills)
  bool square_ = false;      // no corner left to round
  float across_ = 1.0f, down_ = 1.0f;  // the share of the width and of the height a radius may take
  float radius_ = -1.0f;  // the last radius (most boxes of a run share it)
  int segments_ = -1, step_ = -1;  // its arc segments, and their step
  const Outline* outline_ = nullptr;
  int kind_ = 0, per_ = 2;  // index pattern, and vertices a path point
  ImU32 colour_ = 0, clear_ = 0;
  ImVec2 uv0_{}, uv1_{};
  float k_ = 0.0f;  // fills and textured lines: the half width either side
  float aa_ = 1.0f, inner_ = 0.0f, outer_ = 0.0f;
  bool textured_ = false, thick_ = false;
};

}  // namespace gui::rounded

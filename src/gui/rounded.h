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

}  // namespace gui::rounded

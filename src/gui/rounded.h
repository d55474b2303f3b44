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

namespace gui::rounded {

// As ImDrawList::AddRectFilled(a, b, colour, rounding, flags).
void fill(ImDrawList& list, ImVec2 a, ImVec2 b, ImU32 colour, float rounding, ImDrawFlags flags);
// As ImDrawList::AddRect(a, b, colour, rounding, flags, thickness): the
// outline's centre runs half a pixel inside a and b.
void stroke(ImDrawList& list, ImVec2 a, ImVec2 b, ImU32 colour, float rounding, ImDrawFlags flags, float thickness);

}  // namespace gui::rounded

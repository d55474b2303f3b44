#pragma once
// Simple meshes with positions, normals, first texture coordinates and
// tangents (counter-clockwise front faces).
#include <cstdint>

#include "gfx/render/mesh.h"

namespace gfx::shapes {

// A UV sphere around the origin; 16-bit indices while they fit.
Mesh sphere(float radius, std::uint32_t sectors = 32, std::uint32_t stacks = 16);
// A rectangle in the XY plane facing +Z, centred on the origin.
Mesh quad(float width, float height);
// An axis-aligned box centred on the origin.
Mesh cube(float size);

}  // namespace gfx::shapes

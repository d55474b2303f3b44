#pragma once
// The CPU shapes every library scene is made of, and the mesh record they
// become.
//
//   web::Shape s = web::torus(2.2f, 0.03f, 4, 64);
//   gfx::Mesh m = web::Geometry::to_mesh(web::Geometry::for_draw(s, look.wire));
//
// Builders are pure: no randomness, no state. Their vertex and index order is
// part of their contract (scenes index into these meshes and rewrite them),
// so it never changes. Ring-based shapes place vertex k of n at
// angle(k, n) = k/n x 6.2831855 and repeat the first vertex of each ring at
// k = n; triangles turn counter-clockwise seen from where their normal
// points; a zero-length vector normalises to (0, 0, 0).
//
// Bad arguments never divide by zero or read out of bounds: a count of 0
// counts as 1; a triangle naming a vertex past the list and a trailing
// partial triangle are dropped; an empty outline gives an empty shape; points
// beyond a short colour list are white.
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/render/mesh.h"

namespace web {

// pi and 2 pi in single precision: half and full turns.
inline constexpr float kPi = 3.14159265f;
inline constexpr float kTurn = 6.2831855f;

struct Shape {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;  // one per vertex
  std::vector<glm::vec2> uvs;      // one per vertex
  std::vector<std::uint32_t> indices;  // triangle list
};

// What becomes a mesh. Lists other than positions may be shorter: to_mesh
// pads them.
struct Geometry {
  std::vector<glm::vec3> positions;  // their count is the vertex count
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec2> uv_1;
  std::vector<glm::vec4> colours;  // RGBA
  std::vector<std::uint32_t> indices;
  gfx::Topology topology = gfx::Topology::Triangles;

  // A copy of the shape's positions, normals and uvs; its triangles as they
  // are, or as their edges (line list) when `wire` is set.
  static Geometry for_draw(const Shape& shape, bool wire);
  // The mesh with position, normal, uv, uv_1 and colour attributes (shorter
  // lists padded with (0, 1, 0), (0, 0), (1, 0) and white) and 32-bit
  // indices. Not yet added to any store.
  static gfx::Mesh to_mesh(Geometry g);
};

// The wireframe of a triangle list: a, b, b, c, c, a for each triangle.
std::vector<std::uint32_t> triangles_to_lines(std::span<const std::uint32_t> triangles);

// Flat-shaded polyhedron: each vertex (x, y, z triples) normalised and scaled
// by the radius, three vertices of its own per triangle with the face normal.
Shape flat_polyhedron(std::span<const float> coords, std::span<const std::uint32_t> triangles, float radius);
Shape icosahedron(float radius);   // 60 vertices
Shape dodecahedron(float radius);  // 108 vertices
// Axis Y, apex at h/2: apex ring, base ring, cap centres, cap rim.
Shape cone(float radius, float height, std::uint32_t segments);
// Flat ring in the XY plane: inner circle, then outer circle.
Shape ring(float inner, float outer, std::uint32_t segments);
// A tube about a closed outline of the XY plane.
Shape tube_along(std::span<const glm::vec2> outline, float radius, std::uint32_t sides);
// In the XY plane, centred, rows from the top.
Shape grid_plane(float width, float height, std::uint32_t columns, std::uint32_t rows);
// About the Z axis.
Shape torus(float major, float minor, std::uint32_t tube_segments, std::uint32_t ring_segments);
Shape cuboid(float width, float height, float depth);  // 24 vertices, 4 per face
// Latitude from the +Y pole down to `span` (pi: a whole sphere; less: a dome).
Shape sphere(float radius, std::uint32_t segments, std::uint32_t rings, float span);
// In the XY plane: the centre, then the rim.
Shape disc(float radius, std::uint32_t segments);
// `count` points evenly spaced along a star's (ten corners) or a triangle's
// outline, counter-clockwise, the first one straight up.
std::vector<glm::vec2> polygon_outline(bool star, float radius, std::uint64_t count);
// Four vertices per point (uv (0,0), (1,0), (1,1), (0,1)), turned into
// camera-facing quads by the material.
gfx::Mesh points_geometry(std::span<const glm::vec3> points,
                          std::optional<std::span<const glm::vec4>> colours = std::nullopt);
// The 2 x 2 quad of the XY plane.
gfx::Mesh quad();

// Turns a shape of the XY plane onto the ground: -90 degrees about X, so
// (x, y, z) becomes (x, z, -y) and a +Z normal faces +Y; normals are
// renormalised after the turn.
void lay_flat(Shape& shape);

// v / |v|, or (0, 0, 0) when the reciprocal of the length is not a positive
// finite number. Inline: batches call it for every vertex of every frame.
inline glm::vec3 normalise(const glm::vec3& v) {
  const float inv = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(inv > 0.0f) || !(inv <= 3.4028235e38f)) return glm::vec3(0.0f);  // NaN fails both
  return glm::vec3(v.x * inv, v.y * inv, v.z * inv);
}

}  // namespace web

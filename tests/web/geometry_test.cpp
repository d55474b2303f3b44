// The shape builders: counts, vertex and index order, normals, and the
// answers to arguments that break their preconditions.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "web/geometry.h"

namespace {

using Idx = std::vector<std::uint32_t>;
// Pi as a float, passed to the sphere builder as the angle of a full sphere; half of it makes the
// dome.
constexpr float kPi = 3.1415927f;

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void expect_near(const glm::vec2& a, const glm::vec2& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

// Copies n indices starting at `from`, by default one triangle. There is no bounds check, so from
// + n must not exceed the size of the list.
Idx first(const std::vector<std::uint32_t>& v, std::size_t from, std::size_t n = 3) {
  return Idx(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// Every index of a shape names a vertex, and every list has one entry per vertex.
void expect_consistent(const web::Shape& s) {
  EXPECT_EQ(s.normals.size(), s.positions.size());
  EXPECT_EQ(s.uvs.size(), s.positions.size());
  // A remainder would mean a last triangle short of a corner.
  EXPECT_EQ(s.indices.size() % 3, 0u);
  for (std::uint32_t i : s.indices) EXPECT_LT(i, s.positions.size());
  for (const glm::vec3& p : s.positions) EXPECT_TRUE(finite(p));
  for (const glm::vec3& n : s.normals) EXPECT_TRUE(finite(n));
}

// Each triangle a, b, c gives the edges ab, bc, ca, so 6 indices become 12. Shared edges are not
// merged: the edge between 1 and 2 appears once as 1, 2 and once as 2, 1.
TEST(Geometry, TrianglesToLines) {
  EXPECT_EQ(web::triangles_to_lines(Idx{0, 1, 2, 2, 1, 3}), (Idx{0, 1, 1, 2, 2, 0, 2, 1, 1, 3, 3, 2}));
  EXPECT_TRUE(web::triangles_to_lines(Idx{}).empty());
  // A trailing partial triangle is dropped.
  EXPECT_EQ(web::triangles_to_lines(Idx{0, 1, 2, 3, 4}), (Idx{0, 1, 1, 2, 2, 0}));
}

TEST(Geometry, CountsOfEveryBuilder) {
  const glm::vec2 square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  struct Row {
    const char* name;
    web::Shape shape;
    std::size_t vertices, indices;
  };
  // Closed shapes repeat their seam, so n segments take n + 1 vertices: the torus has 5 x 7 = 35
  // and the grid 241 x 221 = 53261. Sphere bands touching a pole have one triangle per segment: 8
  // segments in 4 bands give 8 x 3 x (1 + 2 + 2 + 1) = 144 indices. The dome stops short of the
  // lower pole, so its last band is full: 168. With a single band both poles meet and no triangle
  // is left.
  const Row rows[] = {
      {"icosahedron", web::icosahedron(1), 60, 60},
      {"dodecahedron", web::dodecahedron(1), 108, 108},
      {"cone", web::cone(1, 2, 4), 19, 24},
      {"ring", web::ring(1, 2, 3), 8, 18},
      {"tube", web::tube_along(square, 0.1f, 4), 25, 96},
      {"grid", web::grid_plane(90, 80, 240, 220), 53261, 316800},
      {"torus", web::torus(2.2f, 0.03f, 4, 6), 35, 144},
      {"cuboid", web::cuboid(1, 2, 3), 24, 36},
      {"sphere", web::sphere(1, 8, 4, kPi), 45, 144},
      {"dome", web::sphere(1, 8, 4, kPi / 2), 45, 168},
      {"one-ring sphere", web::sphere(1, 8, 1, kPi), 18, 0},
      {"sky", web::sphere(95, 48, 32, kPi), 33 * 49, 6 * 48 * 31},
      {"disc", web::disc(1, 4), 6, 12},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.shape.positions.size(), r.vertices);
    EXPECT_EQ(r.shape.indices.size(), r.indices);
    expect_consistent(r.shape);
  }
}

TEST(Geometry, ConeOrder) {
  // With 4 segments, vertices 0 to 4 are the tip repeated, 5 to 9 the base edge, 10 to 13 the cap
  // centre once per segment and 14 to 18 the cap rim: 19 in all.
  const web::Shape c = web::cone(1, 2, 4);
  EXPECT_EQ(first(c.indices, 0), (Idx{5, 6, 1}));   // first side
  EXPECT_EQ(first(c.indices, 12), (Idx{15, 14, 10}));  // first cap
  EXPECT_EQ(c.positions[0], glm::vec3(0, 1, 0));
  EXPECT_EQ(c.uvs[4], glm::vec2(1, 1));
  EXPECT_EQ(c.positions[5], glm::vec3(0, -1, 1));  // base k = 0 at angle 0: (sin 0, -h/2, cos 0)
  // The tip is repeated so that each copy can carry the normal of its own side; a single shared
  // tip could hold only one.
  EXPECT_EQ(c.normals[5], c.normals[0]);
  // The slope is radius over height, 1 / 2 = 0.5, and the normal is divided by its length, the
  // root of 1 + 0.25.
  EXPECT_NEAR(c.normals[0].y, 0.5f / std::sqrt(1.25f), 1e-6f);
  EXPECT_EQ(c.normals[10], glm::vec3(0, -1, 0));
  EXPECT_EQ(c.uvs[10], glm::vec2(0.5f, 0.5f));
}

TEST(Geometry, RingDiscGridTorusOrder) {
  const web::Shape r = web::ring(1, 2, 3);
  // Each row has 4 vertices for 3 segments, so 0 and 4 are the inner and outer start of the first
  // segment, and its two triangles share the edge from 4 to 1.
  EXPECT_EQ(first(r.indices, 0, 6), (Idx{0, 4, 1, 4, 5, 1}));
  EXPECT_EQ(r.positions[4], glm::vec3(2, 0, 0));
  const web::Shape d = web::disc(1, 4);
  // Vertex 0 is the centre. The last triangle ends on 5, a second copy of the first rim point, and
  // does not go back to 1.
  EXPECT_EQ(d.indices, (Idx{1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0}));
  EXPECT_EQ(d.uvs[0], glm::vec2(0.5f, 0.5f));
  const web::Shape g = web::grid_plane(2, 2, 2, 2);
  EXPECT_EQ(g.positions[0], glm::vec3(-1, 1, 0));  // top left first
  EXPECT_EQ(g.positions[8], glm::vec3(1, -1, 0));
  EXPECT_EQ(g.uvs[0], glm::vec2(0, 1));
  // Three vertices to a row: 3 lies directly below 0, and the cell is cut along the edge from 3 to
  // 1.
  EXPECT_EQ(first(g.indices, 0, 6), (Idx{0, 3, 1, 3, 4, 1}));
  const web::Shape t = web::torus(2, 0.5f, 4, 4);
  // Radius 2 plus tube radius 0.5 puts the first vertex on the outer side.
  EXPECT_EQ(t.positions[0], glm::vec3(2.5f, 0, 0));
  EXPECT_EQ(t.normals[0], glm::vec3(1, 0, 0));
  EXPECT_EQ(first(t.indices, 0, 6), (Idx{5, 0, 6, 0, 1, 6}));
}

TEST(Geometry, SphereBands) {
  const web::Shape s = web::sphere(1, 8, 4, kPi);
  EXPECT_EQ(s.positions[0], glm::vec3(-0.0f, 1, 0));
  // Band 0: (a, c, d); then (b, a, d) and (a, c, d).
  EXPECT_EQ(first(s.indices, 0), (Idx{0, 9, 10}));
  // Index 24 is where band 1 starts, after 8 single triangles. Rows hold 9 vertices, so a = 9, b =
  // 10, c = 18 and d = 19.
  EXPECT_EQ(first(s.indices, 24, 6), (Idx{10, 9, 19, 9, 18, 19}));
  for (std::size_t i = 0; i < s.positions.size(); ++i) EXPECT_NEAR(glm::length(s.normals[i]), 1.0f, 1e-5f);
}

TEST(Geometry, CuboidFaces) {
  const web::Shape c = web::cuboid(2, 4, 6);
  // The half sizes are 1, 2 and 3, and corner 2 is the opposite one, N + U + V. Swapping two axes
  // would show, as all three sizes differ.
  EXPECT_EQ(c.positions[0], glm::vec3(1, -2, 3));  // face +X: N - U - V
  EXPECT_EQ(c.positions[2], glm::vec3(1, 2, -3));
  EXPECT_EQ(first(c.indices, 0, 6), (Idx{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(first(c.indices, 30, 6), (Idx{20, 21, 22, 20, 22, 23}));
  // The box is centred on the origin, so a corner and the normal of its face must point to the
  // same side; a normal turned inwards gives a negative product.
  for (std::size_t f = 0; f < 6; ++f)
    for (std::size_t k = 0; k < 4; ++k) EXPECT_GT(glm::dot(c.positions[4 * f + k], c.normals[4 * f]), 0.0f);
}

TEST(Geometry, PolyhedraAreUnitAndOutward) {
  for (const web::Shape& s : {web::icosahedron(1), web::dodecahedron(1)}) {
    for (std::size_t i = 0; i < s.positions.size(); ++i) {
      EXPECT_NEAR(glm::length(s.positions[i]), 1.0f, 1e-6f);
      // No corner is shared between triangles, so the indices simply count up. This is what lets
      // every triangle have its own flat normal.
      EXPECT_EQ(s.indices[i], i);
    }
    for (std::size_t t = 0; t < s.positions.size(); t += 3) {
      // The solid surrounds the origin, so the middle of a face gives its outward direction to
      // compare the normal with.
      const glm::vec3 centre = (s.positions[t] + s.positions[t + 1] + s.positions[t + 2]) / 3.0f;
      EXPECT_GT(glm::dot(s.normals[t], centre), 0.0f) << t;
      EXPECT_NEAR(glm::length(s.normals[t]), 1.0f, 1e-5f);
    }
  }
}

TEST(Geometry, ForDrawAndToMesh) {
  const web::Shape ico = web::icosahedron(1);
  const web::Geometry wire = web::Geometry::for_draw(ico, true);
  // The 20 triangles give 3 edges of 2 indices each, 120 in all.
  EXPECT_EQ(wire.indices.size(), 120u);
  EXPECT_EQ(wire.topology, gfx::Topology::Lines);
  EXPECT_TRUE(wire.uv_1.empty());
  EXPECT_TRUE(wire.colours.empty());
  const web::Geometry solid = web::Geometry::for_draw(ico, false);
  EXPECT_EQ(solid.indices, ico.indices);
  EXPECT_EQ(solid.topology, gfx::Topology::Triangles);

  const gfx::Mesh q = web::quad();
  ASSERT_EQ(q.vertex_count(), 4u);
  EXPECT_EQ(q.attributes.size(), 5u);
  EXPECT_EQ(*q.values<glm::vec3>(gfx::attr::kNormal), std::vector<glm::vec3>(4, glm::vec3(0, 1, 0)));
  EXPECT_EQ(*q.values<glm::vec2>(gfx::attr::kUv0), std::vector<glm::vec2>(4, glm::vec2(0, 0)));
  EXPECT_EQ(*q.values<glm::vec2>(gfx::attr::kUv1), std::vector<glm::vec2>(4, glm::vec2(1, 0)));
  EXPECT_EQ(*q.values<glm::vec4>(gfx::attr::kColour), std::vector<glm::vec4>(4, glm::vec4(1)));
  // std::get names the index type, so a mesh holding another one throws here instead of comparing
  // unequal.
  EXPECT_EQ(std::get<std::vector<std::uint32_t>>(q.indices), (Idx{0, 1, 2, 0, 2, 3}));

  // A list longer than the positions is kept as it is.
  web::Geometry g;
  g.positions = {{0, 0, 0}};
  g.colours = {{1, 0, 0, 1}, {0, 1, 0, 1}};
  const gfx::Mesh m = web::Geometry::to_mesh(g);
  EXPECT_EQ(m.values<glm::vec4>(gfx::attr::kColour)->size(), 2u);
}

TEST(Geometry, Outlines) {
  const auto tri = web::polygon_outline(false, 1, 3);
  ASSERT_EQ(tri.size(), 3u);
  // The outline starts at the top and runs counter-clockwise: the second corner is the lower left
  // one.
  expect_near(tri[0], {0, 1});
  expect_near(tri[1], {-0.8660254f, -0.5f});
  expect_near(tri[2], {0.8660254f, -0.5f});
  const auto star = web::polygon_outline(true, 1, 10);
  ASSERT_EQ(star.size(), 10u);
  // Steps of 36 degrees from the top, with radius 1 at even points and 0.45 at odd ones, so 10
  // points make five tips.
  for (int i = 0; i < 10; ++i) {
    const float a = 1.5707964f + static_cast<float>(i) * kPi / 5.0f;
    const float d = i % 2 == 0 ? 1.0f : 0.45f;
    expect_near(star[static_cast<std::size_t>(i)], {d * std::cos(a), d * std::sin(a)});
  }
  // Evenly spaced: six points on a triangle put one in the middle of each edge.
  const auto six = web::polygon_outline(false, 1, 6);
  expect_near(six[1], (tri[0] + tri[1]) * 0.5f);
  // A count of 0 is raised to 1 and does not give an empty outline.
  EXPECT_EQ(web::polygon_outline(true, 1, 0).size(), 1u);
}

TEST(Geometry, PointQuads) {
  const glm::vec3 pts[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  const glm::vec4 one_colour[] = {{1, 0, 0, 1}};
  const gfx::Mesh m = web::points_geometry(pts, std::span<const glm::vec4>(one_colour));
  // Four vertices for each of the 3 points. All four sit at the point itself, and only the first
  // UV set tells the corners apart: vertex 6 is corner 2 of point 1.
  ASSERT_EQ(m.vertex_count(), 12u);
  const auto& pos = *m.values<glm::vec3>(gfx::attr::kPosition);
  EXPECT_EQ(pos[4], glm::vec3(4, 5, 6));
  EXPECT_EQ(pos[7], glm::vec3(4, 5, 6));
  EXPECT_EQ((*m.values<glm::vec2>(gfx::attr::kUv0))[6], glm::vec2(1, 1));
  const auto& col = *m.values<glm::vec4>(gfx::attr::kColour);
  EXPECT_EQ(col[3], glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(col[4], glm::vec4(1));  // beyond a short colour list: white
  // The second quad is the first one's pattern shifted by 4 vertices.
  EXPECT_EQ(first(std::get<Idx>(m.indices), 6, 6), (Idx{4, 5, 6, 4, 6, 7}));
}

TEST(Geometry, BrokenPreconditionsAreAnsweredSafely) {
  // A degenerate triangle has no direction.
  const float flat[] = {1, 0, 0, 1, 0, 0, 0, 1, 0};
  // Two of the corners coincide, so the cross product is zero and dividing by its length would
  // give NaN; a zero normal is expected.
  const web::Shape d = web::flat_polyhedron(flat, Idx{0, 1, 2}, 1);
  ASSERT_EQ(d.normals.size(), 3u);
  EXPECT_EQ(d.normals[0], glm::vec3(0));
  // Indices past the vertices and a partial triangle are dropped.
  const web::Shape bad = web::flat_polyhedron(flat, Idx{0, 1, 9, 0, 2, 1, 2}, 1);
  // 0, 1, 9 goes because only 3 vertices exist, and the lone 2 at the end is no triangle. What
  // stays, 0, 2, 1, is written out as new vertices and numbered from 0 again.
  EXPECT_EQ(bad.positions.size(), 3u);
  EXPECT_EQ(bad.indices, (Idx{0, 1, 2}));
  // A zero-length vertex stays at the origin.
  const float zero[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  EXPECT_EQ(web::flat_polyhedron(zero, Idx{0, 1, 2}, 1).positions[0], glm::vec3(0));
  // Counts of 0 count as 1.
  EXPECT_EQ(web::cone(1, 2, 0).positions.size(), 7u);
  // One segment of two triangles: 6 indices.
  EXPECT_EQ(web::ring(1, 2, 0).indices.size(), 6u);
  EXPECT_EQ(web::grid_plane(1, 1, 0, 0).positions.size(), 4u);
  EXPECT_EQ(web::torus(1, 0.1f, 0, 0).positions.size(), 4u);
  EXPECT_EQ(web::sphere(1, 0, 0, kPi).positions.size(), 4u);
  EXPECT_EQ(web::disc(1, 0).indices, (Idx{1, 2, 0}));
  // One outline point and one side, each with its repeated seam, make 2 x 2 vertices.
  EXPECT_EQ(web::tube_along(std::vector<glm::vec2>{{1, 0}}, 0.1f, 0).positions.size(), 4u);
  // An empty outline gives an empty shape.
  const web::Shape empty = web::tube_along({}, 0.1f, 4);
  EXPECT_TRUE(empty.positions.empty());
  EXPECT_TRUE(empty.indices.empty());
  // A zero-height cone: no NaN in its normals.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The slope would be 1 / 0 here, and dividing infinity by an infinite length gives NaN.
  for (const glm::vec3& n : web::cone(1, 0, 4).normals) EXPECT_TRUE(finite(n));
  for (const glm::vec3& n : web::sphere(nan, 4, 4, kPi).normals) EXPECT_EQ(n, glm::vec3(0));
}

}  // namespace

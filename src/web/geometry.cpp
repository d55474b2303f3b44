// The shape builders and the conversion of shapes into meshes. Every float
// expression keeps the order its formula is written in, so the vertices are
// the same on every build.
#include "web/geometry.h"

#include <algorithm>
#include <cmath>

namespace web {

namespace {

// Turns a few dimensions and counts into vertex and index lists, then into a gfx::Mesh. A builder
// appends vertices with push and joins them with tri, so its index arithmetic depends on the order
// in which rings or rows were pushed. The result goes through Geometry::for_draw, which picks
// triangles or edges, and then Geometry::to_mesh, which fills short lists and moves the data out.
// points_geometry and quad skip Shape and fill a Geometry directly. Counts pass at_least_one
// before angle or ratio divides by them.
constexpr float kHalfPi = 1.5707964f;

// Dividing before multiplying makes k = n give exactly kTurn; k = 1 of n = 4 gives 0.25 x
// 6.2831855 = 1.5707964. n must not be 0.
float angle(std::uint32_t k, std::uint32_t n) { return (static_cast<float>(k) / static_cast<float>(n)) * kTurn; }

float ratio(std::uint32_t k, std::uint32_t n) { return static_cast<float>(k) / static_cast<float>(n); }

std::uint32_t at_least_one(std::uint32_t n) { return n == 0 ? 1u : n; }

glm::vec2 normalise2(const glm::vec2& v) {
  const float inv = 1.0f / std::sqrt(v.x * v.x + v.y * v.y);
  // A zero vector makes inv infinite, an overflowing length makes it 0 and a NaN fails the
  // comparison; the three cases end as (0, 0) instead of spreading into vertices.
  if (!(inv > 0.0f) || !std::isfinite(inv)) return glm::vec2(0.0f);
  return glm::vec2(v.x * inv, v.y * inv);
}

void reserve(Shape& s, std::size_t vertices, std::size_t indices) {
  s.positions.reserve(vertices);
  s.normals.reserve(vertices);
  s.uvs.reserve(vertices);
  s.indices.reserve(indices);
}

// The three lists grow together here, which keeps one normal and one uv per vertex and makes
// positions.size() the next free index.
void push(Shape& s, const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
  s.positions.push_back(p);
  s.normals.push_back(n);
  s.uvs.push_back(uv);
}

void tri(Shape& s, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  s.indices.push_back(a);
  s.indices.push_back(b);
  s.indices.push_back(c);
}

// Appends copies of value until v has n entries; a list that is already long enough, or longer, is
// left as it is.
template <typename T>
void pad(std::vector<T>& v, std::size_t n, const T& value) {
  if (v.size() < n) v.resize(n, value);
}

// The triangles (a, c, d) and (a, b, d) of each cell of a (rows + 1) x
// (columns + 1) vertex lattice, as tube_along and torus want them:
// (c, a, d) then (a, b, d).
void lattice(Shape& s, std::uint32_t rows, std::uint32_t columns) {
  const std::uint32_t w = columns + 1;
  for (std::uint32_t i = 0; i < rows; ++i)
    for (std::uint32_t j = 0; j < columns; ++j) {
      // With columns = 2 a row holds w = 3 vertices, so cell (0, 1) has a = 1, b = 2, c = 4, d = 5
      // and yields (4, 1, 5) and (1, 2, 5).
      const std::uint32_t a = i * w + j, b = a + 1, c = a + w, d = c + 1;
      tri(s, c, a, d);
      tri(s, a, b, d);
    }
}

}  // namespace

Geometry Geometry::for_draw(const Shape& shape, bool wire) {
  Geometry g;
  g.positions = shape.positions;
  g.normals = shape.normals;
  g.uvs = shape.uvs;
  if (wire) {
    g.indices = triangles_to_lines(shape.indices);
    g.topology = gfx::Topology::Lines;
  } else {
    g.indices = shape.indices;
    g.topology = gfx::Topology::Triangles;
  }
  return g;
}

gfx::Mesh Geometry::to_mesh(Geometry g) {
  // The vertex count comes from positions alone, and the pads must run before the moves below hand
  // the lists over.
  const std::size_t n = g.positions.size();
  pad(g.normals, n, glm::vec3(0.0f, 1.0f, 0.0f));
  pad(g.uvs, n, glm::vec2(0.0f, 0.0f));
  pad(g.uv_1, n, glm::vec2(1.0f, 0.0f));
  pad(g.colours, n, glm::vec4(1.0f));
  gfx::Mesh m;
  m.topology = g.topology;
  m.attributes.reserve(5);
  m.set(gfx::attr::kPosition, std::move(g.positions));
  m.set(gfx::attr::kNormal, std::move(g.normals));
  m.set(gfx::attr::kUv0, std::move(g.uvs));
  m.set(gfx::attr::kUv1, std::move(g.uv_1));
  m.set(gfx::attr::kColour, std::move(g.colours));
  m.indices = std::move(g.indices);
  return m;
}

std::vector<std::uint32_t> triangles_to_lines(std::span<const std::uint32_t> triangles) {
  const std::size_t whole = triangles.size() / 3;  // a trailing partial triangle is dropped
  std::vector<std::uint32_t> out;
  out.reserve(whole * 6);
  for (std::size_t t = 0; t < whole; ++t) {
    const std::uint32_t a = triangles[3 * t], b = triangles[3 * t + 1], c = triangles[3 * t + 2];
    // An edge shared by two triangles comes out twice: 0, 1, 2, 0, 2, 3 becomes 12 indices, with
    // the diagonal as 2, 0 and again as 0, 2.
    out.insert(out.end(), {a, b, b, c, c, a});
  }
  return out;
}

Shape flat_polyhedron(std::span<const float> coords, std::span<const std::uint32_t> triangles, float radius) {
  const std::size_t count = coords.size() / 3;
  std::vector<glm::vec3> corners;
  corners.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    corners.push_back(normalise(glm::vec3(coords[3 * i], coords[3 * i + 1], coords[3 * i + 2])) * radius);
  Shape s;
  const std::size_t whole = triangles.size() / 3;
  reserve(s, whole * 3, whole * 3);
  for (std::size_t t = 0; t < whole; ++t) {
    const std::uint32_t i0 = triangles[3 * t], i1 = triangles[3 * t + 1], i2 = triangles[3 * t + 2];
    if (i0 >= count || i1 >= count || i2 >= count) continue;  // names a vertex past the list
    const glm::vec3 a = corners[i0], b = corners[i1], c = corners[i2];
    // The sign of the cross product follows the winding, so the input must list corners
    // counter-clockwise from outside for the normal to point outwards.
    const glm::vec3 n = normalise(glm::cross(b - a, c - a));
    // Read from the list size rather than 3 * t, because a skipped triangle leaves no gap in the
    // output.
    const auto base = static_cast<std::uint32_t>(s.positions.size());
    push(s, a, n, glm::vec2(0.0f));
    push(s, b, n, glm::vec2(0.0f));
    push(s, c, n, glm::vec2(0.0f));
    tri(s, base, base + 1, base + 2);
  }
  return s;
}

// The twelve corners are (0, 1, p) with its sign changes and cyclic shifts, p being the golden
// ratio; 20 triangles give 60 vertices.
Shape icosahedron(float radius) {
  constexpr float p = 1.618034f;
  static constexpr float v[] = {-1, p, 0, 1, p,  0, -1, -p, 0,  1,  -p, 0, 0,  -1, p,  0, 1, p,
                                0,  -1, -p, 0, 1, -p, p,  0, -1, p,  0,  1, -p, 0,  -1, -p, 0, 1};
  static constexpr std::uint32_t t[] = {0, 11, 5,  0, 5,  1, 0,  1,  7, 0,  7, 10, 0, 10, 11, 1, 5, 9, 5, 11,
                                        4, 11, 10, 2, 10, 7, 6,  7,  1, 8,  3, 9,  4, 3,  4,  2, 3, 2, 6, 3,
                                        6, 8,  3,  8, 9,  4, 9,  5,  2, 4,  11, 6, 2, 10, 8,  6, 7, 9, 8, 1};
  return flat_polyhedron(v, t, radius);
}

// The 20 corners have the same length before scaling, the square root of 3, since q = 1 / p. The
// 12 pentagons are cut into three triangles each, hence 36 triangles and 108 vertices.
Shape dodecahedron(float radius) {
  constexpr float p = 1.618034f;
  constexpr float q = 0.618034f;
  static constexpr float v[] = {
      -1, -1, -1, -1, -1, 1, -1, 1, -1, -1, 1,  1,  1,  -1, -1, 1,  -1, 1, 1,  1,
      -1, 1,  1,  1,  0,  -q, -p, 0, -q, p,  0,  q,  -p, 0,  q,  p,  -q, -p, 0, -q,
      p,  0,  q,  -p, 0,  q,  p,  0, -p, 0,  -q, p,  0,  -q, -p, 0,  q,  p,  0, q};
  static constexpr std::uint32_t t[] = {
      3,  11, 7,  3,  7,  15, 3,  15, 13, 7,  19, 17, 7,  17, 6, 7,  6,  15, 17, 4,  8,  17,
      8,  10, 17, 10, 6,  8,  0,  16, 8,  16, 2,  8,  2,  10, 0, 12, 1,  0,  1,  18, 0,  18,
      16, 6,  10, 2,  6,  2,  13, 6,  13, 15, 2,  16, 18, 2,  18, 3, 2,  3,  13, 18, 1,  9,
      18, 9,  11, 18, 11, 3,  4,  14, 12, 4,  12, 0,  4,  0,  8,  11, 9, 5,  11, 5,  19, 11,
      19, 7,  19, 5,  14, 19, 14, 4,  19, 4,  17, 1,  12, 14, 1,  14, 5, 1,  5,  9};
  return flat_polyhedron(v, t, radius);
}

// Four vertex blocks follow each other. For n = 4 the apex ring is 0 to 4, the base ring 5 to 9,
// the cap centres 10 to 13 and the cap rim 14 to 18: 19 in total, or 4n + 3.
Shape cone(float radius, float height, std::uint32_t segments) {
  const std::uint32_t n = at_least_one(segments);
  const float a = radius, h = height;
  Shape s;
  reserve(s, 4 * std::size_t(n) + 3, 6 * std::size_t(n));
  for (std::uint32_t k = 0; k <= n; ++k) {
    const float th = angle(k, n);
    // The apex is repeated n + 1 times because each copy carries the slanted normal of its own
    // direction; a / h is the upward part before scaling.
    push(s, glm::vec3(0.0f, h / 2.0f, 0.0f), normalise(glm::vec3(std::sin(th), a / h, std::cos(th))),
         glm::vec2(ratio(k, n), 1.0f));
  }
  for (std::uint32_t k = 0; k <= n; ++k) {
    const float th = angle(k, n);
    push(s, glm::vec3(a * std::sin(th), -h / 2.0f, a * std::cos(th)), s.normals[k], glm::vec2(ratio(k, n), 0.0f));
  }
  const std::uint32_t base = n + 1;
  for (std::uint32_t k = 0; k < n; ++k) tri(s, base + k, base + k + 1, k + 1);
  const std::uint32_t centres = 2 * (n + 1);
  for (std::uint32_t k = 0; k < n; ++k)
    push(s, glm::vec3(0.0f, -h / 2.0f, 0.0f), glm::vec3(0.0f, -1.0f, 0.0f), glm::vec2(0.5f, 0.5f));
  const std::uint32_t rim = centres + n;
  for (std::uint32_t k = 0; k <= n; ++k) {
    const float th = angle(k, n);
    push(s, glm::vec3(a * std::sin(th), -h / 2.0f, a * std::cos(th)), glm::vec3(0.0f, -1.0f, 0.0f), glm::vec2(0.0f));
  }
  // The rim order is reversed against the side so that the cap turns counter-clockwise seen from
  // below.
  for (std::uint32_t k = 0; k < n; ++k) tri(s, rim + k + 1, rim + k, centres + k);
  return s;
}

Shape ring(float inner, float outer, std::uint32_t segments) {
  const std::uint32_t n = at_least_one(segments);
  Shape s;
  reserve(s, 2 * (std::size_t(n) + 1), 6 * std::size_t(n));
  for (const float r : {inner, outer})
    for (std::uint32_t k = 0; k <= n; ++k) {
      const float th = angle(k, n);
      push(s, glm::vec3(r * std::cos(th), r * std::sin(th), 0.0f), glm::vec3(0.0f, 0.0f, 1.0f), glm::vec2(0.0f));
    }
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint32_t ik = k, ok = n + 1 + k;
    tri(s, ik, ok, ik + 1);
    tri(s, ok, ok + 1, ik + 1);
  }
  return s;
}

Shape tube_along(std::span<const glm::vec2> outline, float radius, std::uint32_t sides) {
  Shape s;
  const std::size_t m = outline.size();
  if (m == 0) return s;
  const std::uint32_t sc = at_least_one(sides);
  reserve(s, (std::size_t(sc) + 1) * (m + 1), 6 * std::size_t(sc) * m);
  for (std::uint32_t i = 0; i <= sc; ++i) {
    const float th = angle(i, sc);
    const float c = std::cos(th), sn = std::sin(th);
    for (std::size_t j = 0; j <= m; ++j) {
      const glm::vec2 p = outline[j % m];
      // The tangent runs from the previous to the next point; adding m before subtracting 1 keeps
      // the unsigned index from wrapping. With m = 4, j = 0 uses points 1 and 3. An outline of one
      // or two points has equal neighbours and a zero tangent.
      const glm::vec2 t = normalise2(outline[(j + 1) % m] - outline[(j + m - 1) % m]);
      // For a counter-clockwise outline (t.y, -t.x) points outwards: the tangent (0, 1) at (1, 0)
      // gives (1, 0).
      const glm::vec3 n(t.y * c, -t.x * c, sn);
      push(s, glm::vec3(p.x + radius * n.x, p.y + radius * n.y, radius * sn), n,
           glm::vec2(static_cast<float>(j) / static_cast<float>(m), ratio(i, sc)));
    }
  }
  lattice(s, sc, static_cast<std::uint32_t>(m));
  return s;
}

Shape grid_plane(float width, float height, std::uint32_t columns, std::uint32_t rows) {
  const std::uint32_t nc = at_least_one(columns), nr = at_least_one(rows);
  const float w = width, h = height;
  Shape s;
  reserve(s, (std::size_t(nr) + 1) * (std::size_t(nc) + 1), 6 * std::size_t(nr) * nc);
  for (std::uint32_t i = 0; i <= nr; ++i)
    for (std::uint32_t j = 0; j <= nc; ++j)
      push(s,
           glm::vec3(w * static_cast<float>(j) / static_cast<float>(nc) - w / 2.0f,
                     h / 2.0f - h * static_cast<float>(i) / static_cast<float>(nr), 0.0f),
           glm::vec3(0.0f, 0.0f, 1.0f), glm::vec2(ratio(j, nc), 1.0f - ratio(i, nr)));
  const std::uint32_t wv = nc + 1;
  for (std::uint32_t i = 0; i < nr; ++i)
    for (std::uint32_t j = 0; j < nc; ++j) {
      const std::uint32_t a = i * wv + j, b = a + 1, c = a + wv, d = c + 1;
      tri(s, a, c, b);
      tri(s, c, d, b);
    }
  return s;
}

// Vertex (i, j) is i * (q + 1) + j, with i round the tube and j round the ring; torus(2.2f, 0.03f,
// 4, 64) has 5 x 65 = 325 vertices and 6 x 4 x 64 = 1536 indices.
Shape torus(float major, float minor, std::uint32_t tube_segments, std::uint32_t ring_segments) {
  const std::uint32_t t = at_least_one(tube_segments), q = at_least_one(ring_segments);
  Shape s;
  reserve(s, (std::size_t(t) + 1) * (std::size_t(q) + 1), 6 * std::size_t(t) * q);
  // The ring's angles are the same for every turn of the tube: their cosines
  // and sines are taken once.
  std::vector<glm::vec2> around(std::size_t(q) + 1);
  for (std::uint32_t j = 0; j <= q; ++j) around[j] = glm::vec2(std::cos(angle(j, q)), std::sin(angle(j, q)));
  for (std::uint32_t i = 0; i <= t; ++i) {
    const float th = angle(i, t);
    const float ct = std::cos(th), st = std::sin(th);
    for (std::uint32_t j = 0; j <= q; ++j) {
      const float cp = around[j].x, sp = around[j].y;
      const float r = major + minor * ct;
      const glm::vec3 p(r * cp, r * sp, minor * st);
      push(s, p, normalise(p - glm::vec3(major * cp, major * sp, 0.0f)), glm::vec2(ratio(j, q), ratio(i, t)));
    }
  }
  lattice(s, t, q);
  return s;
}

Shape cuboid(float width, float height, float depth) {
  const glm::vec3 half(width / 2.0f, height / 2.0f, depth / 2.0f);
  struct Face {
    glm::vec3 n, u, v;
  };
  // In each face the cross product of u and v equals n, which makes the two triangles below
  // counter-clockwise from outside; an edited row must keep that.
  static constexpr Face faces[] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  Shape s;
  reserve(s, 24, 36);
  std::uint32_t b = 0;
  for (const Face& f : faces) {
    push(s, (f.n - f.u - f.v) * half, f.n, glm::vec2(0.0f, 0.0f));
    push(s, (f.n + f.u - f.v) * half, f.n, glm::vec2(1.0f, 0.0f));
    push(s, (f.n + f.u + f.v) * half, f.n, glm::vec2(1.0f, 1.0f));
    push(s, (f.n - f.u + f.v) * half, f.n, glm::vec2(0.0f, 1.0f));
    tri(s, b, b + 1, b + 2);
    tri(s, b, b + 2, b + 3);
    b += 4;
  }
  return s;
}

Shape sphere(float radius, std::uint32_t segments, std::uint32_t rings, float span) {
  const std::uint32_t sc = at_least_one(segments), r = at_least_one(rings);
  Shape s;
  reserve(s, (std::size_t(r) + 1) * (std::size_t(sc) + 1), 6 * std::size_t(r) * sc);
  for (std::uint32_t i = 0; i <= r; ++i) {
    const float th = span * static_cast<float>(i) / static_cast<float>(r);
    const float st = std::sin(th), ct = std::cos(th);
    for (std::uint32_t j = 0; j <= sc; ++j) {
      const float ph = angle(j, sc);
      const glm::vec3 p(-radius * st * std::cos(ph), radius * ct, radius * st * std::sin(ph));
      push(s, p, normalise(p), glm::vec2(ratio(j, sc), 1.0f - ratio(i, r)));
    }
  }
  // A span of pi or more counts as closed, with the last ring taken to be the lower pole. fmin
  // ignores a NaN, so a NaN span counts as closed too.
  const bool closed = !(std::fmin(span, kPi) < kPi);
  const std::uint32_t w = sc + 1;
  for (std::uint32_t i = 0; i < r; ++i)
    for (std::uint32_t j = 0; j < sc; ++j) {
      const std::uint32_t a = i * w + j, b = a + 1, c = a + w, d = c + 1;
      // In the first row a and b are both the upper pole, so the triangle b, a, d would have no
      // area and is left out.
      if (i == 0) {
        if (!(r == 1 && closed)) tri(s, a, c, d);
        continue;
      }
      tri(s, b, a, d);
      // c and d meet at the lower pole of a closed sphere, so this triangle is dropped there: 8
      // segments and 4 rings give 8 x (1 + 2 + 2 + 1) = 48 triangles.
      if (!(i == r - 1 && closed)) tri(s, a, c, d);
    }
  return s;
}

Shape disc(float radius, std::uint32_t segments) {
  const std::uint32_t n = at_least_one(segments);
  Shape s;
  reserve(s, std::size_t(n) + 2, 3 * std::size_t(n));
  const glm::vec3 up(0.0f, 0.0f, 1.0f);
  push(s, glm::vec3(0.0f), up, glm::vec2(0.5f, 0.5f));
  for (std::uint32_t k = 0; k <= n; ++k) {
    const float th = angle(k, n);
    push(s, glm::vec3(radius * std::cos(th), radius * std::sin(th), 0.0f), up, glm::vec2(0.0f));
  }
  for (std::uint32_t k = 1; k <= n; ++k) tri(s, k, k + 1, 0);
  return s;
}

std::vector<glm::vec2> polygon_outline(bool star, float radius, std::uint64_t count) {
  const std::uint64_t k = count == 0 ? 1 : count;
  glm::vec2 c[10];
  std::size_t corners = 0;
  if (star) {
    for (int i = 0; i < 10; ++i) {
      const float a = kHalfPi + static_cast<float>(i) * kPi / 5.0f;
      const float d = i % 2 == 0 ? radius : 0.45f * radius;
      c[corners++] = glm::vec2(d * std::cos(a), d * std::sin(a));
    }
  } else {
    for (int i = 0; i < 3; ++i) {
      const float a = kHalfPi + static_cast<float>(i) * 2.0f * kPi / 3.0f;
      c[corners++] = glm::vec2(radius * std::cos(a), radius * std::sin(a));
    }
  }
  float e[10];
  float perimeter = 0.0f;
  for (std::size_t i = 0; i < corners; ++i) {
    e[i] = glm::length(c[i] - c[(i + 1) % corners]);
    perimeter += e[i];
  }
  std::vector<glm::vec2> out;
  out.reserve(k);
  std::size_t m = 0;
  float before = 0.0f;  // length of the edges before edge m
  for (std::uint64_t l = 0; l < k; ++l) {
    const float g = (static_cast<float>(l) / static_cast<float>(k)) * perimeter;
    // g grows with l, so m never has to move back. The m + 1 < corners test holds the walk on the
    // last edge when rounding puts g past the summed lengths.
    while (m + 1 < corners && g > before + e[m]) {
      before += e[m];
      ++m;
    }
    // For a triangle of radius 1 and count = 6, edges are 1.732 and the perimeter 5.196; l = 3
    // gives g = 2.598, m = 1 and t = 0.866 / 1.732 = 0.5, the middle of the second edge. The fmax
    // keeps a radius of 0 from dividing 0 by 0.
    const float t = std::clamp((g - before) / std::fmax(e[m], 0.000001f), 0.0f, 1.0f);
    out.push_back(c[m] * (1.0f - t) + c[(m + 1) % corners] * t);
  }
  return out;
}

gfx::Mesh points_geometry(std::span<const glm::vec3> points, std::optional<std::span<const glm::vec4>> colours) {
  Geometry g;
  const std::size_t p = points.size();
  g.positions.reserve(4 * p);
  g.uvs.reserve(4 * p);
  g.colours.reserve(4 * p);
  g.indices.reserve(6 * p);
  for (std::size_t i = 0; i < p; ++i) {
    const glm::vec4 colour = colours && i < colours->size() ? (*colours)[i] : glm::vec4(1.0f);
    // The four vertices share the point's position and differ by uv, which is what tells the
    // corners apart. Normals and uv_1 are left to to_mesh.
    for (const glm::vec2 uv : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)}) {
      g.positions.push_back(points[i]);
      g.uvs.push_back(uv);
      g.colours.push_back(colour);
    }
    const auto b = static_cast<std::uint32_t>(4 * i);
    g.indices.insert(g.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  }
  return Geometry::to_mesh(std::move(g));
}

gfx::Mesh quad() {
  Geometry g;
  g.positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  g.indices = {0, 1, 2, 0, 2, 3};
  return Geometry::to_mesh(std::move(g));
}

// A rotation keeps the winding, so the indices stay untouched; (1, 2, 0) goes to (1, 0, -2).
void lay_flat(Shape& shape) {
  for (glm::vec3& p : shape.positions) p = glm::vec3(p.x, p.z, -p.y);
  for (glm::vec3& n : shape.normals) n = normalise(glm::vec3(n.x, n.z, -n.y));
}

}  // namespace web

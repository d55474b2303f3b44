// The second set's spawners and per-frame mesh writers.
#include "web/lot2/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KELVARO_LOT2_SSE2 1
#endif

#include "web/read.h"

namespace web::lot2 {

namespace {

const glm::vec3 kUp(0.0f, 1.0f, 0.0f);
const glm::vec2 kNoUv(0.0f, 0.0f);
const glm::vec2 kNoUv1(1.0f, 0.0f);

// A point within reach as it is, anything else (NaN included) at the origin.
inline glm::vec3 reach(const glm::vec3& v) {
  const bool ok = std::fabs(v.x) <= kFarthest && std::fabs(v.y) <= kFarthest && std::fabs(v.z) <= kFarthest;
  return ok ? v : glm::vec3(0.0f);
}
inline glm::vec4 opaque(const glm::vec3& c) {
  const bool ok = std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
  return ok ? glm::vec4(c, 1.0f) : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
}
inline float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

MatSpec spec(std::uint32_t mode, std::uint32_t flags, std::uint8_t blend) {
  MatSpec s;
  s.params = glm::vec4(0.0f);
  s.mode = mode;
  s.colour = glm::vec3(1.0f);
  s.opacity = 1.0f;
  s.pair = glm::vec2(1.0f, 0.0f);
  s.flags = flags;
  s.size = 1.0f;
  s.blend = blend;
  s.fog = false;
  return s;
}

constexpr std::uint8_t kOpaque = 0, kAutomatic = 3;
// DynMesh::layout of each writer.
constexpr std::uint8_t kBillboardLayout = 1, kColouredLayout = 2, kSegmentLayout = 3, kQuadLayout = 4;

DynMesh spawn_empty(BuildCtx& ctx, const MatSpec& s, gfx::Topology topology) {
  Geometry empty;
  empty.topology = topology;
  DynMesh d;
  d.material = add_material(ctx, s);
  auto [entity, mesh] = spawn_mesh(ctx, ctx.root, Geometry::to_mesh(std::move(empty)), d.material);
  d.entity = entity;
  d.mesh = std::move(mesh);
  return d;
}

// The mesh to rewrite, or null when it is gone.
gfx::Mesh* target(const DynMesh& d, gfx::Assets<gfx::Mesh>& meshes) {
  if (d.mesh.is_placeholder()) return nullptr;
  return meshes.get_mut(d.mesh);
}

template <typename V>
void pad(std::vector<V>& v, std::size_t n, const V& value) {
  if (v.size() < n) v.resize(n, value);
}

// The uvs and indices of n quads of four vertices each: corner c of every
// quad at uv[c], its two triangles through the corners `order` names. The
// first `kept` quads are taken as written already.
void quad_lists(MeshLists& l, std::size_t n, const glm::vec2 (&uv)[4], const std::uint32_t (&order)[6],
                std::size_t kept = 0) {
  l.uvs.resize(4 * n);
  l.indices.resize(6 * n);
  for (std::size_t i = kept; i < n; ++i) {
    for (std::size_t c = 0; c < 4; ++c) l.uvs[4 * i + c] = uv[c];
    for (std::size_t t = 0; t < 6; ++t) l.indices[6 * i + t] = static_cast<std::uint32_t>(4 * i) + order[t];
  }
}

#if defined(KELVARO_LOT2_SSE2)
// reach and opaque on lanes 0 to 2 of a register, without a branch: the
// lanes are kept whole (and with them, their bits) or cleared. The
// comparisons are false for NaN, as reach's and isfinite's.
struct LaneChecks {
  __m128 sign = _mm_set1_ps(-0.0f), far = _mm_set1_ps(kFarthest);
  __m128 most = _mm_set1_ps(std::numeric_limits<float>::max());
  __m128 rgb = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  __m128 alpha = _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f);
  // Lanes 0 to 2 all set, in each of them.
  static __m128 all_three(__m128 m) {
    return _mm_and_ps(_mm_and_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(3, 0, 2, 1))),
                      _mm_shuffle_ps(m, m, _MM_SHUFFLE(3, 1, 0, 2)));
  }
  __m128 finite(__m128 v) const { return _mm_cmple_ps(_mm_andnot_ps(sign, v), most); }
  // Lanes 0 to 2: the point within reach, or the origin.
  __m128 reach(__m128 v) const { return _mm_and_ps(v, all_three(_mm_cmple_ps(_mm_andnot_ps(sign, v), far))); }
  // The colour of lanes 0 to 2 with alpha 1, given their finite() lanes.
  __m128 opaque(__m128 v, __m128 ok) const { return _mm_or_ps(_mm_and_ps(v, _mm_and_ps(all_three(ok), rgb)), alpha); }
};
#endif

// The per-vertex lists of write_billboards: each particle's checked
// position, colour and size four times over.
static_assert(sizeof(Billboard) == 28 && offsetof(Billboard, colour) == 12 && offsetof(Billboard, size) == 24);
static_assert(sizeof(glm::vec3) == 12 && sizeof(glm::vec2) == 8 && sizeof(glm::vec4) == 16);
void billboard_vertices(std::span<const Billboard> particles, glm::vec3* pos, glm::vec2* uv1, glm::vec4* col) {
  const std::size_t n = particles.size();
#if defined(KELVARO_LOT2_SSE2)
  // Nine 16-byte stores a particle in place of 36 scalar ones.
  const LaneChecks k;
  const __m128 even = _mm_castsi128_ps(_mm_set_epi32(0, -1, 0, -1));
  const float* from = reinterpret_cast<const float*>(particles.data());
  float* p = reinterpret_cast<float*>(pos);
  float* u = reinterpret_cast<float*>(uv1);
  float* c = reinterpret_cast<float*>(col);
  for (std::size_t i = 0; i < n; ++i, from += 7, p += 12, u += 8, c += 16) {
    const __m128 a = _mm_loadu_ps(from);      // position, the colour's red
    const __m128 b = _mm_loadu_ps(from + 3);  // colour, size
    const __m128 near = _mm_cmple_ps(_mm_andnot_ps(k.sign, a), k.far);
    const __m128 ok = k.finite(b);
    __m128 at = a, colour = _mm_or_ps(_mm_and_ps(b, k.rgb), k.alpha), size = b;
    // A particle with anything to clear (hardly ever) takes the masks.
    if (((_mm_movemask_ps(near) & 7) != 7) | (_mm_movemask_ps(ok) != 15)) {
      at = k.reach(a);
      colour = k.opaque(b, ok);
      size = _mm_and_ps(b, ok);
    }
    // The size in lanes 0 and 2, zeros between.
    const __m128 s = _mm_and_ps(_mm_shuffle_ps(size, size, _MM_SHUFFLE(3, 3, 3, 3)), even);
    _mm_storeu_ps(p, _mm_shuffle_ps(at, at, _MM_SHUFFLE(0, 2, 1, 0)));
    _mm_storeu_ps(p + 4, _mm_shuffle_ps(at, at, _MM_SHUFFLE(1, 0, 2, 1)));
    _mm_storeu_ps(p + 8, _mm_shuffle_ps(at, at, _MM_SHUFFLE(2, 1, 0, 2)));
    _mm_storeu_ps(u, s);
    _mm_storeu_ps(u + 4, s);
    _mm_storeu_ps(c, colour);
    _mm_storeu_ps(c + 4, colour);
    _mm_storeu_ps(c + 8, colour);
    _mm_storeu_ps(c + 12, colour);
  }
#else
  for (std::size_t i = 0; i < n; ++i) {
    const Billboard& b = particles[i];
    const glm::vec3 p = reach(b.position);
    const glm::vec4 c = opaque(b.colour);
    const glm::vec2 s(finite_or_zero(b.size), 0.0f);
    // Each value stored four times, never read back (a chain of
    // assignments loads each store again).
    const std::size_t v = 4 * i;
    pos[v] = p;
    pos[v + 1] = p;
    pos[v + 2] = p;
    pos[v + 3] = p;
    uv1[v] = s;
    uv1[v + 1] = s;
    uv1[v + 2] = s;
    uv1[v + 3] = s;
    col[v] = c;
    col[v + 1] = c;
    col[v + 2] = c;
    col[v + 3] = c;
  }
#endif
}

// The per-vertex lists of write_segments: both ends of each segment
// checked, positions and colours side by side.
static_assert(sizeof(Segment) == 48 && offsetof(Segment, to) == 12 && offsetof(Segment, from_colour) == 24 &&
              offsetof(Segment, to_colour) == 36);
void segment_vertices(std::span<const Segment> segments, glm::vec3* pos, glm::vec4* col) {
  const std::size_t n = segments.size();
#if defined(KELVARO_LOT2_SSE2)
  const LaneChecks k;
  const float* from = reinterpret_cast<const float*>(segments.data());
  float* p = reinterpret_cast<float*>(pos);
  float* c = reinterpret_cast<float*>(col);
  for (std::size_t i = 0; i < n; ++i, from += 12, p += 6, c += 8) {
    const __m128 a = k.reach(_mm_loadu_ps(from));      // from
    const __m128 b = k.reach(_mm_loadu_ps(from + 3));  // to
    const __m128 ca = _mm_loadu_ps(from + 6);          // from's colour
    const __m128 e = _mm_loadu_ps(from + 8);           // to's colour in lanes 1 to 3
    const __m128 cb = _mm_shuffle_ps(e, e, _MM_SHUFFLE(0, 3, 2, 1));
    // from's three and to's x in one store, to's y and z in the next.
    const __m128 joint = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 2, 2));  // a2 a2 b0 b0
    _mm_storeu_ps(p, _mm_shuffle_ps(a, joint, _MM_SHUFFLE(2, 0, 1, 0)));
    const __m128 rest = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 2, 1));  // b1 b2
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 4), _mm_castps_si128(rest));
    _mm_storeu_ps(c, k.opaque(ca, k.finite(ca)));
    _mm_storeu_ps(c + 4, k.opaque(cb, k.finite(cb)));
  }
#else
  for (std::size_t i = 0; i < n; ++i) {
    const Segment& s = segments[i];
    pos[2 * i] = reach(s.from);
    pos[2 * i + 1] = reach(s.to);
    col[2 * i] = opaque(s.from_colour);
    col[2 * i + 1] = opaque(s.to_colour);
  }
#endif
}

}  // namespace

void DynMesh::upload(gfx::Assets<gfx::Mesh>& meshes, Geometry& g) const {
  gfx::Mesh* m = target(*this, meshes);
  if (!m) return;
  const std::size_t n = g.positions.size();
  pad(g.normals, n, kUp);
  pad(g.uvs, n, kNoUv);
  pad(g.uv_1, n, kNoUv1);
  pad(g.colours, n, glm::vec4(1.0f));
  g.normals.resize(n);
  g.uvs.resize(n);
  g.uv_1.resize(n);
  g.colours.resize(n);
  MeshLists l = mesh_lists(*m);
  l.positions.swap(g.positions);
  l.normals.swap(g.normals);
  l.uvs.swap(g.uvs);
  l.uv_1.swap(g.uv_1);
  l.colours.swap(g.colours);
  l.indices.swap(g.indices);
  m->topology = g.topology;
  layout = 0;
  g.positions.clear();
  g.normals.clear();
  g.uvs.clear();
  g.uv_1.clear();
  g.colours.clear();
  g.indices.clear();
}

DynMesh spawn_lines(BuildCtx& ctx) { return spawn_empty(ctx, spec(1, kFlagGlow, kAutomatic), gfx::Topology::Lines); }

DynMesh spawn_mesh(BuildCtx& ctx, float level, bool marked) {
  MatSpec s = spec(2, marked ? kFlagGlow | kFlagSoftParticle : kFlagGlow, kAutomatic);
  s.size = level;
  return spawn_empty(ctx, s, gfx::Topology::Triangles);
}

DynMesh spawn_ribbon_mesh(BuildCtx& ctx) {
  return spawn_empty(ctx, spec(11, kFlagGlow, kAutomatic), gfx::Topology::Triangles);
}

gfx::Handle<WebMat> spawn_quad(BuildCtx& ctx) {
  gfx::Handle<WebMat> m = add_material(ctx, spec(12, 0, kOpaque));
  spawn_mesh(ctx, ctx.root, quad(), m);
  return m;
}

GridMesh spawn_grid(BuildCtx& ctx, std::uint32_t columns, std::uint32_t rows) {
  GridMesh g;
  g.columns = columns;
  g.rows = rows;
  g.dyn.material = add_material(ctx, spec(1, kFlagGlow, kOpaque));
  auto [entity, mesh] = spawn_mesh(
      ctx, ctx.root, Geometry::to_mesh(Geometry::for_draw(grid_plane(9.2f, 5.2f, columns, rows), false)), g.dyn.material);
  g.dyn.entity = entity;
  g.dyn.mesh = std::move(mesh);
  return g;
}

DynMesh spawn_preset(BuildCtx& ctx, std::uint32_t preset) {
  MatSpec s = spec(1, kFlagGlow, kAutomatic);
  if (preset == 1) s.blend = kOpaque;
  if (preset == 2 || preset == 3) {
    s.mode = 0;
    s.flags = preset == 2 ? kFlagSoft | kFlagGlow : kFlagGlow;
    s.blend = kOpaque;
    s.pair = glm::vec2(0.45f, 0.2f);
  }
  return spawn_empty(ctx, s, gfx::Topology::Triangles);
}

ShapeBatch spawn_shape_batch(BuildCtx& ctx, Shape shape) {
  MatSpec s = spec(1, kFlagGlow, kAutomatic);
  s.fog = true;
  const gfx::Handle<WebMat> m = add_material(ctx, s);
  std::vector<Shape> shapes;
  shapes.push_back(std::move(shape));
  return ShapeBatch::spawn(ctx, std::move(shapes), false, m);
}

ShapeBatch spawn_lit_batch(BuildCtx& ctx, std::vector<Shape> shapes, float x, float y) {
  ctx.env = SceneEnv{};
  ctx.env.rows = {glm::vec3(0.35f), glm::vec3(4.0f, 7.0f, 5.0f), glm::vec3(2.2f), glm::vec3(0.0f, 1.0f, 0.0f),
                  glm::vec3(0.0f)};
  MatSpec s = spec(0, kFlagSoft | kFlagGlow, kOpaque);
  s.pair = glm::vec2(x, y);
  s.fog = true;
  const gfx::Handle<WebMat> m = add_material(ctx, s);
  return ShapeBatch::spawn(ctx, std::move(shapes), false, m);
}

void write_billboards(const DynMesh& d, gfx::Assets<gfx::Mesh>& meshes, std::span<const Billboard> particles) {
  gfx::Mesh* m = target(d, meshes);
  if (!m) return;
  MeshLists l = mesh_lists(*m);
  const std::size_t n = particles.size();
  // A mesh this writer filled last keeps the normals, uvs and indices of
  // its quads (they do not depend on the count): only positions, sizes and
  // colours move, and a count that changed (a fire's, from frame to frame)
  // writes only the quads past the last one.
  const std::size_t had = l.positions.size() / 4;
  const bool ours = d.layout == kBillboardLayout && l.positions.size() == 4 * had && l.normals.size() == 4 * had &&
                    l.uvs.size() == 4 * had && l.indices.size() == 6 * had;
  const std::size_t kept = ours ? std::min(had, n) : 0;
  l.positions.resize(4 * n);
  l.uv_1.resize(4 * n);
  l.colours.resize(4 * n);
  if (kept != n || had != n || !ours) {
    l.normals.resize(4 * kept);
    l.normals.resize(4 * n, kUp);
    quad_lists(l, n, {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}, {0, 1, 2, 0, 2, 3}, kept);
  }
  billboard_vertices(particles, l.positions.data(), l.uv_1.data(), l.colours.data());
  m->topology = gfx::Topology::Triangles;
  d.layout = kBillboardLayout;
}

void write_colored_mesh(const DynMesh& d, gfx::Assets<gfx::Mesh>& meshes, std::span<const ColoredPoint> points,
                        std::span<const std::uint32_t> indices) {
  gfx::Mesh* m = target(d, meshes);
  if (!m) return;
  MeshLists l = mesh_lists(*m);
  const std::size_t n = points.size();
  const bool same = d.layout == kColouredLayout && l.positions.size() == n && l.normals.size() == n;
  l.positions.resize(n);
  l.colours.resize(n);
  if (!same) {
    l.normals.assign(n, kUp);
    l.uvs.assign(n, kNoUv);
    l.uv_1.assign(n, kNoUv1);
  }
  for (std::size_t i = 0; i < n; ++i) {
    l.positions[i] = reach(points[i].position);
    l.colours[i] = opaque(points[i].colour);
  }
  // An index past the points would read beyond the vertex buffer: its whole
  // triangle is left out.
  const std::size_t whole = indices.size() / 3;
  l.indices.resize(3 * whole);
  std::size_t out = 0;
  for (std::size_t t = 0; t < whole; ++t) {
    const std::uint32_t a = indices[3 * t], b = indices[3 * t + 1], c = indices[3 * t + 2];
    if (a >= n || b >= n || c >= n) continue;
    l.indices[out] = a;
    l.indices[out + 1] = b;
    l.indices[out + 2] = c;
    out += 3;
  }
  l.indices.resize(out);
  m->topology = gfx::Topology::Triangles;
  d.layout = kColouredLayout;
}

void write_segments(const DynMesh& d, gfx::Assets<gfx::Mesh>& meshes, std::span<const Segment> segments) {
  gfx::Mesh* m = target(d, meshes);
  if (!m) return;
  MeshLists l = mesh_lists(*m);
  const std::size_t n = segments.size();
  // A mesh last written by this writer with as many segments keeps its
  // constant lists (normals, uvs, indices) from frame to frame.
  const bool same = d.layout == kSegmentLayout && l.positions.size() == 2 * n && l.normals.size() == 2 * n &&
                    l.indices.size() == 2 * n;
  l.positions.resize(2 * n);
  l.colours.resize(2 * n);
  if (!same) {
    l.normals.assign(2 * n, kUp);
    l.uvs.assign(2 * n, kNoUv);
    l.uv_1.assign(2 * n, kNoUv1);
    l.indices.resize(2 * n);
    std::uint32_t* idx = l.indices.data();
    for (std::size_t i = 0; i < 2 * n; ++i) idx[i] = static_cast<std::uint32_t>(i);
  }
  segment_vertices(segments, l.positions.data(), l.colours.data());
  m->topology = gfx::Topology::Lines;
  d.layout = kSegmentLayout;
}

void write_quads(const DynMesh& d, gfx::Assets<gfx::Mesh>& meshes, std::span<const Segment> segments, float width) {
  gfx::Mesh* m = target(d, meshes);
  if (!m) return;
  MeshLists l = mesh_lists(*m);
  const std::size_t n = segments.size();
  // The uvs and indices depend only on the count: kept when this writer
  // wrote as many segments last.
  const bool same = d.layout == kQuadLayout && l.positions.size() == 4 * n && l.uvs.size() == 4 * n &&
                    l.indices.size() == 6 * n;
  l.positions.resize(4 * n);
  l.normals.resize(4 * n);
  l.uvs.resize(4 * n);
  l.uv_1.resize(4 * n);
  l.colours.resize(4 * n);
  l.indices.resize(6 * n);
  // The width is passed on as it is (the shader bounds it); only a value
  // that is not a number becomes 0.
  const glm::vec2 w(finite_or_zero(width), 0.0f);
  glm::vec3* pos = l.positions.data();
  glm::vec3* nrm = l.normals.data();
  glm::vec2* uv1 = l.uv_1.data();
  glm::vec4* col = l.colours.data();
  for (std::size_t i = 0; i < n; ++i) {
    const Segment& s = segments[i];
    const glm::vec3 a = reach(s.from), b = reach(s.to);
    const glm::vec4 ca = opaque(s.from_colour), cb = opaque(s.to_colour);
    const std::size_t v = 4 * i;
    pos[v] = pos[v + 1] = a;
    pos[v + 2] = pos[v + 3] = b;
    nrm[v] = nrm[v + 1] = b;
    nrm[v + 2] = nrm[v + 3] = a;
    uv1[v] = uv1[v + 1] = uv1[v + 2] = uv1[v + 3] = w;
    col[v] = col[v + 1] = ca;
    col[v + 2] = col[v + 3] = cb;
  }
  if (!same) quad_lists(l, n, {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}}, {0, 2, 3, 0, 3, 1});
  m->topology = gfx::Topology::Triangles;
  d.layout = kQuadLayout;
}

}  // namespace web::lot2

// Mesh entities of library scenes, shape batches and the per-frame rewrites.
#include "web/batch.h"

#include <algorithm>
#include <algorithm>
#include <cmath>
#include <limits>

#include "gfx/render/components.h"
#include "web/read.h"

namespace web {

namespace {

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool drawable(const glm::vec3& v) {
  return std::fabs(v.x) <= kFarthest && std::fabs(v.y) <= kFarthest && std::fabs(v.z) <= kFarthest;
}
// A point to write: itself when finite and within reach, else the origin.
glm::vec3 or_zero(const glm::vec3& v) { return drawable(v) ? v : glm::vec3(0.0f); }
glm::vec4 or_zero(const glm::vec4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w) ? v : glm::vec4(0.0f);
}

// Makes sure the mesh has the attribute with that element type (a new
// empty list in place of a missing or mistyped one). Adding one may move the
// others: take references only after every ensure.
template <typename V>
void ensure(gfx::Mesh& mesh, std::string_view name) {
  if (!mesh.values_mut<V>(name)) mesh.set(name, std::vector<V>{});
}
template <typename V>
std::vector<V>& list(gfx::Mesh& mesh, std::string_view name) {
  return *mesh.values_mut<V>(name);
}

std::vector<std::uint32_t>& index_list(gfx::Mesh& mesh) {
  if (auto* v = std::get_if<std::vector<std::uint32_t>>(&mesh.indices)) return *v;
  mesh.indices = std::vector<std::uint32_t>{};
  return std::get<std::vector<std::uint32_t>>(mesh.indices);
}

std::size_t vertex_count(const Shape& s) { return std::min(s.positions.size(), s.normals.size()); }

// The largest coordinate of each shape (infinity when one is not finite).
std::vector<float> shape_extents(const std::vector<Shape>& shapes) {
  std::vector<float> out;
  out.reserve(shapes.size());
  for (const Shape& s : shapes) {
    float e = 0.0f;
    for (const glm::vec3& p : s.positions) {
      const float m = std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z)));
      e = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) ? std::fmax(e, m)
                                                                          : std::numeric_limits<float>::infinity();
    }
    out.push_back(e);
  }
  return out;
}

// Whether each shape's normals are all of unit length or zero.
std::vector<char> unit_normal_flags(const std::vector<Shape>& shapes) {
  std::vector<char> out;
  out.reserve(shapes.size());
  for (const Shape& s : shapes) {
    bool unit = true;
    for (const glm::vec3& n : s.normals) {
      const float l2 = n.x * n.x + n.y * n.y + n.z * n.z;
      unit = unit && (l2 == 0.0f || std::fabs(l2 - 1.0f) <= 1e-6f);
    }
    out.push_back(unit);
  }
  return out;
}

// 1 / the scale of a transform that only turns and scales evenly (its axes
// of one length, at right angles), else 0.
float even_scale_inverse(const Affine& t) {
  const float lx = glm::dot(t[0], t[0]), ly = glm::dot(t[1], t[1]), lz = glm::dot(t[2], t[2]);
  if (!(lx > 0.0f)) return 0.0f;
  const float tol = 1e-6f * lx;
  if (std::fabs(lx - ly) > tol || std::fabs(lx - lz) > tol) return 0.0f;
  if (std::fabs(glm::dot(t[0], t[1])) > tol || std::fabs(glm::dot(t[0], t[2])) > tol ||
      std::fabs(glm::dot(t[1], t[2])) > tol)
    return 0.0f;
  return 1.0f / std::sqrt(lx);
}

// Whether every vertex of a shape of that extent lands within reach: the
// bound |t| + extent x (|x| + |y| + |z|) per coordinate.
bool within_reach(const Affine& t, float extent) {
  for (int i = 0; i < 3; ++i) {
    const float bound =
        std::fabs(t[3][i]) + extent * (std::fabs(t[0][i]) + std::fabs(t[1][i]) + std::fabs(t[2][i]));
    if (!(bound <= kFarthest)) return false;
  }
  return true;
}

}  // namespace

MeshLists mesh_lists(gfx::Mesh& mesh) {
  ensure<glm::vec3>(mesh, gfx::attr::kPosition);
  ensure<glm::vec3>(mesh, gfx::attr::kNormal);
  ensure<glm::vec2>(mesh, gfx::attr::kUv0);
  ensure<glm::vec2>(mesh, gfx::attr::kUv1);
  ensure<glm::vec4>(mesh, gfx::attr::kColour);
  return {list<glm::vec3>(mesh, gfx::attr::kPosition), list<glm::vec3>(mesh, gfx::attr::kNormal),
          list<glm::vec2>(mesh, gfx::attr::kUv0),      list<glm::vec2>(mesh, gfx::attr::kUv1),
          list<glm::vec4>(mesh, gfx::attr::kColour),   index_list(mesh)};
}

Affine affine(const glm::quat& rotation, float scale, const glm::vec3& translation) {
  const glm::mat3 r = glm::mat3_cast(rotation);
  Affine a;
  a[0] = r[0] * scale;
  a[1] = r[1] * scale;
  a[2] = r[2] * scale;
  a[3] = translation;
  return a;
}

glm::mat3 rot_x(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return glm::mat3(1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c);
}

glm::mat3 rot_y(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return glm::mat3(c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c);
}

glm::mat3 rot_z(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return glm::mat3(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
}

glm::mat3 turn_about(const glm::vec3& k, float angle) {
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  return glm::mat3(c + t * k.x * k.x, t * k.x * k.y + s * k.z, t * k.x * k.z - s * k.y,  //
                   t * k.x * k.y - s * k.z, c + t * k.y * k.y, t * k.y * k.z + s * k.x,  //
                   t * k.x * k.z + s * k.y, t * k.y * k.z - s * k.x, c + t * k.z * k.z);
}

glm::quat shortest_turn(const glm::vec3& from, const glm::vec3& to, const glm::quat& opposite) {
  constexpr float kNear = 0.99999976f;
  const float d = glm::dot(from, to);
  if (d > kNear) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  if (d < -kNear) return opposite;
  const glm::vec3 axis = glm::cross(from, to);
  return glm::normalize(glm::quat(1.0f + d, axis.x, axis.y, axis.z));
}

ShapeBatch ShapeBatch::spawn(BuildCtx& ctx, std::vector<Shape> shapes, bool wire,
                             const gfx::Handle<WebMat>& material) {
  Geometry empty;
  empty.topology = wire ? gfx::Topology::Lines : gfx::Topology::Triangles;
  ShapeBatch b;
  b.mesh = spawn_mesh(ctx, ctx.root, Geometry::to_mesh(std::move(empty)), material).second;
  b.index_lists.reserve(shapes.size());
  for (const Shape& s : shapes) b.index_lists.push_back(wire ? triangles_to_lines(s.indices) : s.indices);
  b.shapes = std::move(shapes);
  b.extents = shape_extents(b.shapes);
  b.unit_normals = unit_normal_flags(b.shapes);
  return b;
}

void ShapeBatch::write(gfx::Assets<gfx::Mesh>& meshes) {
  gfx::Mesh* mesh = meshes.get_mut(this->mesh);
  if (!mesh || this->mesh.is_placeholder()) return;
  ensure<glm::vec3>(*mesh, gfx::attr::kPosition);
  ensure<glm::vec3>(*mesh, gfx::attr::kNormal);
  ensure<glm::vec2>(*mesh, gfx::attr::kUv0);
  ensure<glm::vec2>(*mesh, gfx::attr::kUv1);
  ensure<glm::vec4>(*mesh, gfx::attr::kColour);
  std::vector<glm::vec3>& pos = list<glm::vec3>(*mesh, gfx::attr::kPosition);
  std::vector<glm::vec3>& nrm = list<glm::vec3>(*mesh, gfx::attr::kNormal);
  std::vector<glm::vec4>& col = list<glm::vec4>(*mesh, gfx::attr::kColour);
  std::size_t total = 0;
  for (const ShapeInstance& in : instances)
    if (in.shape < shapes.size()) total += vertex_count(shapes[in.shape]);
  // Sized once; the storage stays from frame to frame.
  pos.resize(total);
  nrm.resize(total);
  col.resize(total);
  glm::vec3* out_p = pos.data();
  glm::vec3* out_n = nrm.data();
  glm::vec4* out_c = col.data();

  for (const ShapeInstance& in : instances) {
    if (in.shape >= shapes.size()) continue;  // a shape the batch lacks
    const Shape& s = shapes[in.shape];
    const std::size_t n = vertex_count(s);
    const Affine& t = in.transform;
    const glm::vec3 ax = t[0], ay = t[1], az = t[2], at = t[3];
    const glm::vec4 colour = or_zero(glm::vec4(in.colour, 1.0f));
    const glm::vec3* sp = s.positions.data();
    const glm::vec3* sn = s.normals.data();
    const float extent = in.shape < extents.size() ? extents[in.shape] : std::numeric_limits<float>::infinity();
    bool sane = finite(ax) && finite(ay) && finite(az) && finite(at);
    if (sane && within_reach(t, extent)) {
      // Every vertex lands within reach: no check per vertex. Plain floats rather than vector operators: the same operations in
      // the same order, and no call per operator in builds that inline
      // nothing (the sanitizer build runs these loops for every test).
      const float a0 = ax.x, a1 = ax.y, a2 = ax.z, b0 = ay.x, b1 = ay.y, b2 = ay.z;
      const float c0 = az.x, c1 = az.y, c2 = az.z, t0 = at.x, t1 = at.y, t2 = at.z;
      const float inv = in.shape < unit_normals.size() && unit_normals[in.shape] ? even_scale_inverse(t) : 0.0f;
      const bool even = inv > 0.0f && std::isfinite(inv);
      const float na0 = a0 * inv, na1 = a1 * inv, na2 = a2 * inv, nb0 = b0 * inv, nb1 = b1 * inv, nb2 = b2 * inv;
      const float nc0 = c0 * inv, nc1 = c1 * inv, nc2 = c2 * inv;
      for (std::size_t k = 0; k < n; ++k) {
        const float px = sp[k].x, py = sp[k].y, pz = sp[k].z;
        const float mx = sn[k].x, my = sn[k].y, mz = sn[k].z;
        glm::vec3& q = out_p[k];
        q.x = px * a0 + py * b0 + pz * c0 + t0;
        q.y = px * a1 + py * b1 + pz * c1 + t1;
        q.z = px * a2 + py * b2 + pz * c2 + t2;
        glm::vec3& r = out_n[k];
        if (even) {
          // Unit normals turned and scaled evenly only need the scale
          // taken out.
          r.x = mx * na0 + my * nb0 + mz * nc0;
          r.y = mx * na1 + my * nb1 + mz * nc1;
          r.z = mx * na2 + my * nb2 + mz * nc2;
        } else {
          const float rx = mx * a0 + my * b0 + mz * c0, ry = mx * a1 + my * b1 + mz * c1,
                      rz = mx * a2 + my * b2 + mz * c2;
          const float l = 1.0f / std::sqrt(rx * rx + ry * ry + rz * rz);
          const bool ok = l > 0.0f && l <= 3.4028235e38f;  // as normalise(): 0 for a zero length
          r.x = ok ? rx * l : 0.0f;
          r.y = ok ? ry * l : 0.0f;
          r.z = ok ? rz * l : 0.0f;
        }
      }
      std::fill_n(out_c, n, colour);
      out_p += n;
      out_n += n;
      out_c += n;
      continue;
    }
    for (std::size_t k = 0; k < n && sane; ++k) {
      const glm::vec3 p = sp[k];
      const glm::vec3 q = p.x * ax + p.y * ay + p.z * az + at;
      sane = drawable(q);  // NaN fails the test too
      const glm::vec3 m = sn[k];
      out_p[k] = q;
      out_n[k] = normalise(m.x * ax + m.y * ay + m.z * az);
      out_c[k] = colour;
    }
    if (!sane) {
      // Huge or broken placement: the copy collapses (scale 0) rather than
      // sending infinities to the GPU.
      const glm::vec3 place = drawable(at) ? at : glm::vec3(0.0f);
      for (std::size_t k = 0; k < n; ++k) {
        out_p[k] = place;
        out_n[k] = glm::vec3(0.0f);
        out_c[k] = colour;
      }
    }
    out_p += n;
    out_n += n;
    out_c += n;
  }

  bool same = instances.size() == last_shapes.size() && !std::holds_alternative<std::monostate>(mesh->indices);
  for (std::size_t i = 0; same && i < instances.size(); ++i) same = instances[i].shape == last_shapes[i];
  if (same) return;

  std::vector<std::uint32_t>& idx = index_list(*mesh);
  std::vector<glm::vec2>& uv0 = list<glm::vec2>(*mesh, gfx::attr::kUv0);
  std::vector<glm::vec2>& uv1 = list<glm::vec2>(*mesh, gfx::attr::kUv1);
  idx.clear();
  std::size_t index_total = 0;
  for (const ShapeInstance& in : instances)
    if (in.shape < shapes.size()) index_total += index_lists[in.shape].size();
  idx.reserve(index_total);
  std::uint32_t base = 0;
  for (const ShapeInstance& in : instances) {
    if (in.shape >= shapes.size()) continue;
    for (const std::uint32_t i : index_lists[in.shape]) idx.push_back(i + base);
    base += static_cast<std::uint32_t>(vertex_count(shapes[in.shape]));
  }
  uv0.assign(pos.size(), glm::vec2(0.0f, 0.0f));
  uv1.assign(pos.size(), glm::vec2(1.0f, 0.0f));
  last_shapes.clear();
  last_shapes.reserve(instances.size());
  for (const ShapeInstance& in : instances) last_shapes.push_back(in.shape);
}

std::pair<ecs::Entity, gfx::Handle<gfx::Mesh>> spawn_mesh(BuildCtx& ctx, ecs::Entity parent, gfx::Mesh mesh,
                                                          const gfx::Handle<WebMat>& material,
                                                          const ecs::Transform& transform) {
  gfx::Handle<gfx::Mesh> h = ctx.meshes.add(std::move(mesh));
  const WebMat* m = ctx.mats.get(material);
  gfx::Handle<gfx::CustomMaterial> gpu = m ? m->gpu : gfx::Handle<gfx::CustomMaterial>{};
  const ecs::Entity e = ctx.commands.spawn_child(parent, transform, ecs::Visibility::Inherited, gfx::Mesh3d{h},
                                                 gfx::CustomMaterial3d{gpu}, WebMat3d{material},
                                                 gfx::NoFrustumCulling{});
  return {e, h};
}

void set_positions(gfx::Mesh& mesh, std::span<const glm::vec3> points) {
  ensure<glm::vec3>(mesh, gfx::attr::kPosition);
  std::vector<glm::vec3>& pos = list<glm::vec3>(mesh, gfx::attr::kPosition);
  pos.clear();
  pos.reserve(4 * points.size());
  for (const glm::vec3& p : points) {
    const glm::vec3 q = or_zero(p);
    pos.insert(pos.end(), {q, q, q, q});
  }
}

namespace {

// Whether any of `count` floats is beyond `most` or not a number, in one
// pass without a branch (the compiler runs it on whole vectors).
template <std::size_t count>
bool any_beyond(const float* f, float most) {
  int beyond = 0;
  for (std::size_t i = 0; i < count; ++i) beyond |= !(std::fabs(f[i]) <= most);
  return beyond != 0;
}

// Copies the list into `out` (sized in place, its storage kept), each item
// through or_zero. Long lists are almost always clean: each whole block is
// checked in one pass and copied at once; a block holding a bad value, and
// the last part block, go item by item.
template <typename V>
void copy_checked(std::span<const V> in, std::vector<V>& out, float most) {
  out.resize(in.size());
  constexpr std::size_t kBlock = 64;
  constexpr std::size_t kWidth = sizeof(V) / sizeof(float);
  std::size_t at = 0;
  for (; at + kBlock <= in.size(); at += kBlock) {
    if (!any_beyond<kBlock * kWidth>(&in[at].x, most)) {
      std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(at), kBlock, out.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      for (std::size_t i = at; i < at + kBlock; ++i) out[i] = or_zero(in[i]);
    }
  }
  for (; at < in.size(); ++at) out[at] = or_zero(in[at]);
}

}  // namespace

void set_positions_colors(gfx::Mesh& mesh, std::span<const glm::vec3> points,
                          std::optional<std::span<const glm::vec4>> colours) {
  ensure<glm::vec3>(mesh, gfx::attr::kPosition);
  if (colours) ensure<glm::vec4>(mesh, gfx::attr::kColour);
  std::vector<glm::vec3>& pos = list<glm::vec3>(mesh, gfx::attr::kPosition);
  copy_checked(points, pos, kFarthest);
  if (!colours) return;
  std::vector<glm::vec4>& col = list<glm::vec4>(mesh, gfx::attr::kColour);
  copy_checked(*colours, col, std::numeric_limits<float>::max());
}

namespace scenes {

void set_shown(SceneTransforms& transforms, ecs::Entity e, bool shown) {
  auto item = transforms.get(e);
  if (!item) return;
  ecs::Mut<ecs::Transform>& t = std::get<0>(*item);
  const float s = shown ? 1.0f : 0.0f;
  if (t.read().scale == glm::vec3(s)) return;
  t->scale = glm::vec3(s);
}

}  // namespace scenes

}  // namespace web

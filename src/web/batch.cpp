// Mesh entities of library scenes, shape batches and the per-frame rewrites.
#include "web/batch.h"

#include <cmath>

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

}  // namespace

Affine affine(const glm::quat& rotation, float scale, const glm::vec3& translation) {
  const glm::mat3 r = glm::mat3_cast(rotation);
  Affine a;
  a[0] = r[0] * scale;
  a[1] = r[1] * scale;
  a[2] = r[2] * scale;
  a[3] = translation;
  return a;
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
  pos.clear();
  nrm.clear();
  col.clear();
  std::size_t total = 0;
  for (const ShapeInstance& in : instances)
    if (in.shape < shapes.size()) total += vertex_count(shapes[in.shape]);
  pos.reserve(total);
  nrm.reserve(total);
  col.reserve(total);

  for (const ShapeInstance& in : instances) {
    if (in.shape >= shapes.size()) continue;  // a shape the batch lacks
    const Shape& s = shapes[in.shape];
    const std::size_t n = vertex_count(s);
    const Affine& t = in.transform;
    const glm::vec4 colour = or_zero(glm::vec4(in.colour, 1.0f));
    const std::size_t first = pos.size();
    bool sane = finite(t[0]) && finite(t[1]) && finite(t[2]) && finite(t[3]);
    for (std::size_t k = 0; k < n && sane; ++k) {
      const glm::vec3 p = s.positions[k];
      const glm::vec3 q = p.x * t[0] + p.y * t[1] + p.z * t[2] + t[3];
      if (!drawable(q)) {  // NaN fails the test too
        sane = false;
        break;
      }
      const glm::vec3 m = s.normals[k];
      pos.push_back(q);
      nrm.push_back(normalise(m.x * t[0] + m.y * t[1] + m.z * t[2]));
      col.push_back(colour);
    }
    if (!sane) {
      // Huge or broken placement: the copy collapses (scale 0) rather than
      // sending infinities to the GPU.
      pos.resize(first);
      nrm.resize(first);
      col.resize(first);
      const glm::vec3 at = drawable(t[3]) ? t[3] : glm::vec3(0.0f);
      for (std::size_t k = 0; k < n; ++k) {
        pos.push_back(at);
        nrm.push_back(glm::vec3(0.0f));
        col.push_back(colour);
      }
    }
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

void set_positions_colors(gfx::Mesh& mesh, std::span<const glm::vec3> points,
                          std::optional<std::span<const glm::vec4>> colours) {
  ensure<glm::vec3>(mesh, gfx::attr::kPosition);
  if (colours) ensure<glm::vec4>(mesh, gfx::attr::kColour);
  std::vector<glm::vec3>& pos = list<glm::vec3>(mesh, gfx::attr::kPosition);
  pos.clear();
  pos.reserve(points.size());
  for (const glm::vec3& p : points) pos.push_back(or_zero(p));
  if (!colours) return;
  std::vector<glm::vec4>& col = list<glm::vec4>(mesh, gfx::attr::kColour);
  col.clear();
  col.reserve(colours->size());
  for (const glm::vec4& c : *colours) col.push_back(or_zero(c));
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

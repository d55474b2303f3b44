#pragma once
// Picking by ray: a ray from a camera through a point of its window, and a
// cast of that ray against the meshes of visible entities, on the CPU from
// the positions and indices Assets<Mesh> keeps.
//
//   const gfx::WindowMetrics win{drawable_size, scale};
//   if (auto ray = gfx::camera_ray(camera, world_from_camera, win, {x_points, y_points}))
//     for (const gfx::RayHit& h : gfx::cast_ray<model::InEdit>(world, *ray)) ...  // nearest first
//
// Meshes are cast as they are stored: skinned and morphed meshes in their
// bind pose. Hidden entities (ecs::InheritedVisible false) are never hit.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "ecs/entity.h"
#include "ecs/query.h"
#include "ecs/transform.h"
#include "ecs/world.h"
#include "gfx/assets/assets.h"
#include "gfx/render/camera.h"
#include "gfx/render/components.h"
#include "gfx/render/mesh.h"
#include "gfx/window.h"

namespace gfx {

// A window as points map to pixels: its size in physical pixels and the
// scale factor (physical pixels per logical point).
struct WindowMetrics {
  Size physical;
  float scale = 1.0f;
};
// A resource that stands for the primary window's metrics (tests).
struct WindowMetricsOverride {
  WindowMetrics metrics;
};

// The primary window's metrics: the override when the world holds one,
// else the open display's main window; none without either.
std::optional<WindowMetrics> primary_window(const ecs::World& world);

// The scale factor of a window: its drawable width against its width in
// window coordinates (1 when either is unknown or not positive).
float scale_factor(Size drawable, Size window);

// The camera's near and far planes made sane: near at least 1e-4 (0.1
// when not finite), far past near (1000 when not finite).
std::pair<float, float> depth_range(const Camera& camera);

// The projection a camera draws its view with, for a view of `size` pixels
// (its viewport's, or its target's): the perspective with its limits made
// sane, cut to the camera's sub-view when it has one.
glm::mat4 projection_matrix(const Camera& camera, Size size);

struct Ray {
  glm::vec3 origin{0.0f};     // on the near plane
  glm::vec3 direction{0.0f};  // unit length
};

// The ray from the camera through a point of the window in logical points,
// the camera's viewport (physical pixels) taken into account: the inverse
// of projection x view at the near and far planes. None when no finite ray
// can be made (an empty window or viewport, a singular matrix, a point that
// is not finite).
std::optional<Ray> camera_ray(const Camera& camera, const glm::mat4& world_from_camera, const WindowMetrics& window,
                              glm::vec2 point);

struct RayHit {
  ecs::Entity entity;
  float distance = 0.0f;  // along the ray, world units
  glm::vec3 point{0.0f};
};

// The nearest hit of the ray on one mesh placed by `world_from_mesh`, both
// faces of every triangle (a bounding-box test first): none without a hit.
// Degenerate triangles, indices past the vertices and non-finite positions
// are skipped; a mesh of lines has no faces.
std::optional<float> cast_mesh(const Mesh& mesh, const glm::mat4& world_from_mesh, const Ray& ray);

// Nearest first (equal distances keep their order).
void sort_hits(std::vector<RayHit>& hits);

// Every hit of the ray on the meshes of visible entities matching the query
// filters (ecs::With<Marker>, ...), nearest first.
template <typename... Filters>
std::vector<RayHit> cast_ray(ecs::World& world, const Ray& ray) {
  std::vector<RayHit> hits;
  const Assets<Mesh>* meshes = world.res<Assets<Mesh>>();
  if (!meshes) return hits;
  world.query<ecs::Entity, const Mesh3d, const ecs::GlobalTransform, ecs::Opt<ecs::InheritedVisible>, Filters...>()
      .each([&](ecs::Entity e, const Mesh3d& m, const ecs::GlobalTransform& g, const ecs::InheritedVisible* v, auto&&...) {
        if (v && !v->visible) return;
        const Mesh* mesh = meshes->get(m.mesh);
        if (!mesh) return;
        if (const std::optional<float> d = cast_mesh(*mesh, g.matrix, ray))
          hits.push_back(RayHit{e, *d, ray.origin + ray.direction * *d});
      });
  sort_hits(hits);
  return hits;
}
}  // namespace gfx

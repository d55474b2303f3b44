#pragma once
// Library meshes: the one way a mesh entity is made (spawn_mesh), the shape
// batch that draws many moving copies of a few shapes as one mesh rewritten
// every frame, and the small rewrites animators make.
//
//   // build
//   auto batch = web::ShapeBatch::spawn(ctx, {web::torus(2.2f, 0.03f, 4, 64)}, false, mat);
//   // every frame
//   batch.instances.clear();
//   batch.instances.push_back({web::affine(rotation, scale, at), 0, colour});
//   batch.write(world.meshes);
//
// Nothing non-finite reaches the GPU: an instance whose vertices would not
// be finite collapses onto its position (or the origin), rewritten points
// that are not finite are written as 0. An instance naming a shape the
// batch lacks is skipped.
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "ecs/transform.h"
#include "gfx/assets/assets.h"
#include "gfx/render/mesh.h"
#include "web/geometry.h"
#include "web/material.h"
#include "web/scene.h"

namespace web {

// Columns: x axis, y axis, z axis, translation.
using Affine = glm::mat4x3;

// Rotation times a uniform scale, then a move.
Affine affine(const glm::quat& rotation, float scale, const glm::vec3& translation);

// Turns by `angle` radians about X, Y or Z, and about a unit axis
// (Rodrigues' formula, one sine and one cosine), as rotation matrices.
glm::mat3 rot_x(float angle);
glm::mat3 rot_y(float angle);
glm::mat3 rot_z(float angle);
glm::mat3 turn_about(const glm::vec3& unit_axis, float angle);

// The shortest turn taking the unit vector `from` to the unit vector `to`;
// the identity when they are within 0.99999976 of each other (their dot
// product above it), and `opposite` when their dot product is below
// -0.99999976, where the shortest turn has no one axis.
glm::quat shortest_turn(const glm::vec3& from, const glm::vec3& to, const glm::quat& opposite);
// A half turn about y: the `opposite` of the scenes that turn +z toward a
// direction, for a direction of -z.
inline const glm::quat kHalfTurnY(0.0f, 0.0f, 1.0f, 0.0f);

struct ShapeInstance {
  Affine transform{1.0f};
  std::size_t shape = 0;  // index into the batch's shapes
  glm::vec3 colour{1.0f};  // alpha is always 1
};

struct ShapeBatch {
  std::vector<Shape> shapes;
  std::vector<std::vector<std::uint32_t>> index_lists;  // per shape: triangles, or lines in wire mode
  std::vector<ShapeInstance> instances;                  // refilled by the animator every frame
  std::vector<std::size_t> last_shapes;  // instance shapes the indices were last written for
  gfx::Handle<gfx::Mesh> mesh;
  // Per shape, made at spawn: its largest coordinate, and whether its
  // normals are unit (or zero), so that most copies are placed without a
  // check or a square root per vertex.
  std::vector<float> extents;
  std::vector<char> unit_normals;

  // An empty mesh under ctx.root drawn with `material`, the shapes' index
  // lists made once.
  static ShapeBatch spawn(BuildCtx& ctx, std::vector<Shape> shapes, bool wire, const gfx::Handle<WebMat>& material);

  // Rewrites positions, normals and colours from the instances; indices and
  // uvs only when the sequence of instance shapes changed. Allocates only
  // when the lists grow. Nothing when the mesh is gone.
  void write(gfx::Assets<gfx::Mesh>& meshes);
};

// Adds the mesh and queues a child of `parent` drawing it with the material
// (never frustum-culled). The entity exists once the build's commands are
// applied; the handle is valid at once.
std::pair<ecs::Entity, gfx::Handle<gfx::Mesh>> spawn_mesh(BuildCtx& ctx, ecs::Entity parent, gfx::Mesh mesh,
                                                          const gfx::Handle<WebMat>& material,
                                                          const ecs::Transform& transform = {});

// The five attribute lists and the 32-bit index list of a library mesh,
// each made (empty) when missing or of another type, for writers that fill
// them in place.
struct MeshLists {
  std::vector<glm::vec3>& positions;
  std::vector<glm::vec3>& normals;
  std::vector<glm::vec2>& uvs;
  std::vector<glm::vec2>& uv_1;
  std::vector<glm::vec4>& colours;
  std::vector<std::uint32_t>& indices;
};
MeshLists mesh_lists(gfx::Mesh& mesh);

// Each point four times in a row (the meshes of points_geometry).
void set_positions(gfx::Mesh& mesh, std::span<const glm::vec3> points);
// Each point once, and the colours when given.
void set_positions_colors(gfx::Mesh& mesh, std::span<const glm::vec3> points,
                          std::optional<std::span<const glm::vec4>> colours = std::nullopt);

namespace scenes {
// Shows (scale 1) or hides (scale 0) an entity; an unchanged scale is not
// written, so the transform is not marked changed.
void set_shown(SceneTransforms& transforms, ecs::Entity e, bool shown);
}  // namespace scenes

}  // namespace web

#pragma once
// Meshes the second set's animators rewrite every frame, and the spawners
// that make them (with their one material) in a builder.
//
//   // build
//   web::lot2::DynMesh lines = web::lot2::spawn_lines(ctx);
//   web::lot2::DynMesh dots = web::lot2::spawn_mesh(ctx, 0.04f, true);
//   // every frame
//   segments.clear();
//   segments.push_back({from, to, colour, colour});
//   web::lot2::write_segments(lines, world.meshes, segments);
//
// The writers fill the mesh's own lists in place: a steady frame of the
// same size allocates nothing. What they write is always finite and within
// reach (web::kFarthest): a point that is not is written at the origin, a
// colour or a size that is not finite as 0. A DynMesh whose mesh is no
// longer in the store is left alone.
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/assets/assets.h"
#include "gfx/render/mesh.h"
#include "web/batch.h"
#include "web/geometry.h"
#include "web/material.h"
#include "web/scene.h"

namespace web::lot2 {

// A mesh an animator rewrites, and the entity that draws it.
struct DynMesh {
  gfx::Handle<gfx::Mesh> mesh;
  ecs::Entity entity;
  gfx::Handle<WebMat> material;
  // Which writer last filled the lists that stay the same from frame to
  // frame (normals, uvs, indices), so that the next frame of the same
  // writer and size leaves them as they are. 0: none (or an upload).
  mutable std::uint8_t layout = 0;

  // Replaces the mesh's whole content (attributes, indices, topology) with
  // the geometry, padded as Geometry::to_mesh pads it, and marks it
  // modified. The geometry gets the mesh's previous lists back, emptied, so
  // an animator that keeps its Geometry reuses their storage next frame.
  void upload(gfx::Assets<gfx::Mesh>& meshes, Geometry& geometry) const;
};

// A flat grid made once (web::grid_plane 9.2 x 5.2) that an animator
// recomputes from its sizes.
struct GridMesh {
  DynMesh dyn;
  glm::vec2 half_size{4.6f, 2.6f};
  std::uint32_t columns = 1;
  std::uint32_t rows = 1;
};

struct Billboard {
  glm::vec3 position{0.0f};
  glm::vec3 colour{1.0f};  // RGB
  float size = 1.0f;       // times the material's size
};

struct ColoredPoint {
  glm::vec3 position{0.0f};
  glm::vec3 colour{1.0f};
};

struct Segment {
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
  glm::vec3 from_colour{1.0f};
  glm::vec3 to_colour{1.0f};
};

// Spawners: one material (colour white, opacity 1, pair (1, 0), size 1,
// params 0 unless named) and one entity under ctx.root, identity transform.
DynMesh spawn_lines(BuildCtx& ctx);                            // lines, mode 1, glow, automatic blend
DynMesh spawn_mesh(BuildCtx& ctx, float level, bool marked);   // points, mode 2, size `level`
DynMesh spawn_ribbon_mesh(BuildCtx& ctx);                      // thick lines, mode 11
gfx::Handle<WebMat> spawn_quad(BuildCtx& ctx);                 // web::quad, mode 12, opaque
GridMesh spawn_grid(BuildCtx& ctx, std::uint32_t columns, std::uint32_t rows);
// 0: flat, automatic blend; 1: flat, opaque; 2: lit facets (flags 3), pair
// (0.45, 0.2); 3: lit facets (flags 2), pair (0.45, 0.2). Any other preset
// reads as 0.
DynMesh spawn_preset(BuildCtx& ctx, std::uint32_t preset);
ShapeBatch spawn_shape_batch(BuildCtx& ctx, Shape shape);
// Lit facets; sets the build's env to the set's two lights first.
ShapeBatch spawn_lit_batch(BuildCtx& ctx, std::vector<Shape> shapes, float x, float y);

// Writers.
// Four vertices per particle at its position, uv (0,0) (1,0) (1,1) (0,1),
// uv_1 (size, 0); two triangles each.
void write_billboards(const DynMesh& mesh, gfx::Assets<gfx::Mesh>& meshes, std::span<const Billboard> particles);
// One vertex per point, the given triangles.
void write_colored_mesh(const DynMesh& mesh, gfx::Assets<gfx::Mesh>& meshes, std::span<const ColoredPoint> points,
                        std::span<const std::uint32_t> indices);
// Two vertices per segment, a line list.
void write_segments(const DynMesh& mesh, gfx::Assets<gfx::Mesh>& meshes, std::span<const Segment> segments);
// Four vertices per segment (from, from, to, to), each with the other end
// in its normal, uv (end, side), uv_1 (width, 0); two triangles each.
void write_quads(const DynMesh& mesh, gfx::Assets<gfx::Mesh>& meshes, std::span<const Segment> segments, float width);

}  // namespace web::lot2

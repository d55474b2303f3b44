#pragma once
// What an entity carries to be drawn (with ecs::Transform/GlobalTransform;
// ecs::Visibility and gfx::RenderLayers apply when present).
#include <vector>

#include <glm/glm.hpp>

#include "ecs/entity.h"
#include "gfx/assets/assets.h"
#include "gfx/render/material.h"
#include "gfx/render/mesh.h"

namespace gfx {

struct Mesh3d {
  Handle<Mesh> mesh;
};
// One of these two picks the material; an entity with a mesh and neither is
// drawn with the default standard material.
struct StandardMaterial3d {
  Handle<StandardMaterial> material;
};
struct CustomMaterial3d {
  Handle<CustomMaterial> material;
};

// Marker: never left out for being outside a camera's view. The renderer
// culls only standard-material meshes without skin or morph targets by the
// bounds of their positions; custom materials are never culled (their
// shaders may place vertices anywhere).
struct NoFrustumCulling {};

// Skinning: the joint entities (their GlobalTransform) and the inverse
// bind matrices, one per joint.
struct SkinnedMesh {
  std::vector<ecs::Entity> joints;
  std::vector<glm::mat4> inverse_bind;
};
// The weights of the mesh's morph targets (missing ones count as 0).
struct MorphWeights {
  std::vector<float> weights;
};

}  // namespace gfx

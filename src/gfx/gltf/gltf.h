#pragma once
// glTF 2.0 models (.gltf and .glb) as assets, and the components their
// scenes are instanced with.
//
// Loading (the asset server, see gfx/assets/asset_server.h):
//   auto file  = server.load<gltf::Gltf>("modeles/robot.glb");
//   auto scene = server.load<gltf::Scene>(gfx::AssetPath{"modeles/robot.glb", gltf::scene_label(0)});
//   commands.spawn(ecs::Name{"Modèle"}, ecs::Transform{}, gltf::SceneRoot{scene});
// Once the scene is loaded, gltf::spawn_scenes (SpawnScene schedule, before
// ecs::scene_ready) instances it under the root, inserts gltf::SceneInstance
// on the root and reports the root with ecs::report_scene_ready, so the
// observers of ecs::SceneInstanceReady run in that frame.
//
// What an instanced scene is made of (children in the file's order):
//   root                 (the caller's entity; gets SceneInstance)
//   └ one entity per node: ecs::Transform, ecs::GlobalTransform,
//     ecs::Visibility::Inherited, and when the node has them:
//       ecs::Name            the node's name; a node the file leaves unnamed
//                            gets none (it is not one of the model's
//                            objects, only its parts are looked at)
//       gltf::Extras         the node's extras as JSON text
//       gltf::NodeIndex      always: the node's index in the file
//       gfx::Camera          a camera node, made inactive
//       gfx::PointLight / gfx::SpotLight / gfx::DirectionalLight  (KHR_lights_punctual)
//       gfx::MorphWeights    a mesh with morph targets (the node's weights,
//                            else the mesh's, else zeros)
//       gfx::SkinnedMesh     a skinned mesh node
//       gltf::MeshTargets    the morph target names of the node's mesh
//       gltf::AnimationPlayer on the top node of every animated hierarchy
//                            (give it a gltf::AnimationGraphHandle to play)
//       gltf::AnimationTarget on every node a clip of the file animates
//     └ one child per mesh primitive: ecs::Name (the mesh's name, "Mesh{m}"
//       when none, with ".{p}" when the mesh has several primitives),
//       ecs::Transform (identity), ecs::GlobalTransform, Visibility,
//       gfx::Mesh3d, gfx::StandardMaterial3d, and gfx::MorphWeights /
//       gfx::SkinnedMesh copied from the node (gltf::copy_morph_weights
//       keeps the primitives' weights equal to the node's every frame).
//
// Labels of the sub-assets of a file: "Scene{i}", "Mesh{m}/Primitive{p}",
// "Material{i}", "DefaultMaterial" (the primitives without one),
// "Texture{i}" (linear) / "Texture{i}/srgb", "Animation{i}".
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "ecs/entity.h"
#include "ecs/transform.h"
#include "gfx/assets/assets.h"
#include "gfx/render/camera.h"
#include "gfx/render/light.h"
#include "gfx/render/material.h"
#include "gfx/render/mesh.h"

namespace gltf {

class AnimationClip;
struct Scene;

std::string scene_label(std::size_t index);                          // "Scene0"
std::string mesh_label(std::size_t mesh, std::size_t primitive);     // "Mesh0/Primitive0"
std::string material_label(std::size_t index);                       // "Material0"
std::string texture_label(std::size_t index, bool srgb);             // "Texture0", "Texture0/srgb"
std::string animation_label(std::size_t index);                      // "Animation0"

// A URI of a buffer or image with its %XX escapes decoded (a "%" not
// followed by two hex digits stays as it is).
std::string percent_decode(std::string_view uri);
// The data is inside the URI itself ("data:..."), not in a file beside.
bool is_data_uri(std::string_view uri);

// --- Components ------------------------------------------------------------

// A node's extras, as the JSON text the file holds.
struct Extras {
  std::string json;
  friend bool operator==(const Extras&, const Extras&) = default;
};
// The node's index in its file.
struct NodeIndex {
  std::size_t index = 0;
  friend bool operator==(const NodeIndex&, const NodeIndex&) = default;
};
// The morph target names of the node's mesh (from the mesh extras
// "targetNames"; empty names when the file gives none).
struct MeshTargets {
  std::vector<std::string> names;
  friend bool operator==(const MeshTargets&, const MeshTargets&) = default;
};
// On a root: the scene to instance under it.
struct SceneRoot {
  gfx::Handle<Scene> scene;
};
// Put on the root once its scene is instanced: the entity of every node of
// the file that the scene holds (null for nodes outside it), by node index.
struct SceneInstance {
  gfx::AssetId scene;
  std::vector<ecs::Entity> nodes;
};

// --- Asset content -----------------------------------------------------------

using Light = std::variant<gfx::PointLight, gfx::SpotLight, gfx::DirectionalLight>;

struct Primitive {
  gfx::Handle<gfx::Mesh> mesh;
  gfx::Handle<gfx::StandardMaterial> material;  // the placeholder: the default material
  std::optional<std::size_t> material_index;
  std::uint32_t max_joint = 0;  // largest JOINTS_0 value (skinned meshes)
};

struct MeshInfo {
  std::string name;  // as in the file ("" when none)
  std::vector<Primitive> primitives;
  std::size_t target_count = 0;  // morph targets of every primitive
  std::vector<std::string> target_names;  // empty, or one per target
  std::vector<float> weights;  // the mesh's default morph weights
  std::optional<std::string> extras;
};

struct Skin {
  std::string name;
  std::vector<std::size_t> joints;  // node indices
  std::vector<glm::mat4> inverse_bind;  // one per joint
};

struct Node {
  std::string name;  // as in the file ("" when none)
  ecs::Transform transform;
  std::optional<std::size_t> mesh;
  std::optional<std::size_t> skin;
  std::optional<std::size_t> camera;
  std::optional<std::size_t> light;
  std::vector<float> weights;  // the node's own morph weights (empty: the mesh's)
  std::optional<std::string> extras;
  std::optional<std::size_t> parent;
  std::vector<std::size_t> children;
  // The top node of its hierarchy when a clip animates this node or one
  // below the same top (that top gets the AnimationPlayer).
  std::optional<std::size_t> animation_root;
};

struct SceneInfo {
  std::string name;
  std::vector<std::size_t> roots;  // node indices
};

// Everything of a file that instancing needs; shared by the file's asset
// and its scene assets, and never changed once loaded.
struct Document {
  std::string path;  // the asset path of the file
  std::vector<Node> nodes;
  std::vector<MeshInfo> meshes;
  std::vector<gfx::Camera> cameras;  // already inactive
  std::vector<Light> lights;
  std::vector<Skin> skins;
  std::vector<SceneInfo> scenes;
  std::vector<gfx::Handle<AnimationClip>> animations;
  std::vector<bool> animated;  // per node: a clip of the file animates it
};

// The file's own asset.
struct Gltf {
  std::shared_ptr<const Document> document;
  std::vector<gfx::Handle<Scene>> scenes;
  std::map<std::string, gfx::Handle<Scene>> named_scenes;
  std::optional<gfx::Handle<Scene>> default_scene;
  std::vector<gfx::Handle<gfx::StandardMaterial>> materials;
  std::map<std::string, gfx::Handle<gfx::StandardMaterial>> named_materials;
  std::vector<gfx::Handle<AnimationClip>> animations;
  std::map<std::string, gfx::Handle<AnimationClip>> named_animations;
  std::map<std::string, std::size_t> named_nodes;  // first node of each name
  std::map<std::string, std::size_t> named_meshes;

  std::size_t node_count() const { return document ? document->nodes.size() : 0; }
  const Node* node(std::size_t i) const {
    return document && i < document->nodes.size() ? &document->nodes[i] : nullptr;
  }
  const MeshInfo* mesh(std::size_t i) const {
    return document && i < document->meshes.size() ? &document->meshes[i] : nullptr;
  }
};

// One scene of a file (the asset of "Scene{i}").
struct Scene {
  std::shared_ptr<const Document> document;
  std::size_t index = 0;
  std::string name;
};

// The name an instanced node entity gets: the file's, none when it gives none.
std::optional<std::string> node_entity_name(const Document& doc, std::size_t node);

}  // namespace gltf

#pragma once
// Registration of the glTF import and the animation player, and the
// instancing of a loaded scene.
#include <cstddef>
#include <filesystem>
#include <memory>

#include "core/result.h"
#include "ecs/app.h"
#include "gfx/assets/asset_server.h"
#include "gfx/gltf/animation.h"
#include "gfx/gltf/gltf.h"

namespace gltf {

inline constexpr const char* kSpawnStep = "gltf::spawn_scenes";
inline constexpr const char* kMorphCopyStep = "gltf::copy_morph_weights";

// Caps a file is held to: over any of them it fails to load.
struct ImportLimits {
  std::size_t max_file_bytes = std::size_t{512} << 20;    // the .gltf/.glb file
  std::size_t max_buffer_bytes = std::size_t{1} << 30;    // all buffers together
  std::size_t max_image_bytes = std::size_t{64} << 20;    // one encoded image
  std::uint32_t max_image_side = 16384;                   // pixels
  std::uint64_t max_image_pixels = std::uint64_t{64} << 20;        // one picture
  std::uint64_t max_total_image_pixels = std::uint64_t{128} << 20;  // all of a file's pictures
  std::size_t max_json_depth = 128;                       // nesting of the JSON text (extras too)
  std::size_t max_nodes = 1u << 20;
  std::size_t max_hierarchy_depth = 256;                  // node levels
  // Everything the file decodes to (vertex attributes after copying,
  // indices after strips and fans are expanded, morph targets, decoded
  // images, animation samples), counted before each allocation: over it,
  // the load fails with "modèle trop lourd : …" and nothing is published.
  std::size_t max_decoded_bytes = std::size_t{512} << 20;
};

// The .gltf and .glb loader on that server.
void register_loader(gfx::AssetServer& server, ImportLimits limits = {});

// What a file's load made before it is published (opaque).
struct Imported;
// Reads, checks and converts a file on the calling thread (the loader's
// worker uses it; so do tools and benchmarks).
core::Result<std::shared_ptr<Imported>> import(const gfx::LoadContext& ctx, const ImportLimits& limits);
// Puts an import into the stores (main thread); the file asset is a Gltf.
core::Status publish(const std::shared_ptr<Imported>& imported, gfx::PublishContext& ctx);

// Instances scene under root now (no command queue): the entities
// described in gltf.h, SceneInstance on the root, and the root reported
// with ecs::report_scene_ready. Fails (spawning nothing) when the scene has
// no document or root is not alive.
core::Result<SceneInstance> instance_scene(ecs::World& world, ecs::Entity root, const Scene& scene);

// SpawnScene step: every SceneRoot whose scene is loaded and not instanced
// yet (or whose handle changed: the old instance is removed first).
void spawn_scenes(ecs::World& world);
// PostUpdate step after the transform propagation: the primitives' morph
// weights follow their node's.
void copy_morph_weights(ecs::World& world);

// Everything above in an app: the asset server (base: the assets folder)
// unless one is there, the stores of Gltf, Scene, AnimationClip,
// AnimationGraph, Mesh, Texture and StandardMaterial, the loader, the
// SpawnScene step, the animation steps in PostUpdate (set kAnimationSet,
// before the transform propagation; order reactions after it) and the
// morph weight copy.
void add_to_app(ecs::App& app);
void add_to_app(ecs::App& app, const std::filesystem::path& base);

}  // namespace gltf

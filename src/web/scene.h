#pragma once
// The records a library scene is built and animated with, shared by both
// sets of kinds.
//
// Building: web::build fills a BuildCtx for a pending scene and hands it to
// the kind's builder, which spawns meshes under ctx.root (web::spawn_mesh,
// web::ShapeBatch::spawn), makes materials (web::add_material), may set the
// fog range and env, draws from ctx.rng, and returns its animator:
//
//   std::unique_ptr<web::SceneAnim> build_thing(web::BuildCtx& ctx) {
//     const auto mat = web::add_material(ctx, {.mode = 1});
//     auto batch = web::ShapeBatch::spawn(ctx, {web::cuboid(1, 1, 1)}, false, mat);
//     return std::make_unique<Thing>(std::move(batch));
//   }
//
// Animating: web::animate advances each built scene (WebRoot on the top
// entity) and calls its animator once a frame with a FrameCtx (the sound,
// the look, the clocks) and an AnimWorld (the stores and transforms it may
// change).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "ecs/commands.h"
#include "ecs/entity.h"
#include "ecs/query.h"
#include "ecs/transform.h"
#include "gfx/assets/assets.h"
#include "gfx/render/camera.h"
#include "gfx/render/material.h"
#include "gfx/render/mesh.h"
#include "project/scene.h"
#include "web/material.h"
#include "web/rng.h"

namespace web {

// Per-scene shader values copied into every material of the scene each
// frame (scene_values[6] to [12]); zero unless the builder sets them.
struct SceneEnv {
  std::uint32_t on = 0;  // bit 0: sv11 and sv12 are written
  glm::vec3 sv11{0.0f};
  glm::vec3 sv12{0.0f};
  float sv12_gain = 0.0f;
  float sv11_w = 0.0f;
  float sv12_w = 0.0f;
  std::array<glm::vec3, 5> rows{};  // scene_values[6] to [10], always written
};

// Fog range of a build: near and far distance.
using FogRange = std::pair<float, float>;

// Lives for one build, handed to the kind's builder.
struct BuildCtx {
  std::vector<gfx::Handle<WebMat>> materials;  // every material of add_material
  project::Look look;
  ecs::Commands& commands;
  gfx::Assets<gfx::Mesh>& meshes;
  gfx::Assets<WebMat>& mats;
  gfx::Assets<gfx::CustomMaterial>& gpu;  // the renderer's copies of the materials
  ecs::Entity root;
  std::string_view kind;  // as the kind table holds it
  std::array<glm::vec4, 3> palette{};
  std::optional<FogRange> fog;
  SceneEnv env;
  Rng rng{kBuildSeed};
};

// The transforms an animator may change: every entity's but the scene tops
// (they carry WebRoot) and the cameras.
struct WebRoot;
using SceneTransforms = ecs::Query<ecs::Mut<ecs::Transform>, ecs::Without<WebRoot>, ecs::Without<gfx::Camera>>;

// Read-only input of an animator, built fresh each frame.
struct FrameCtx {
  const project::Look& look;  // after this frame's re-sync
  std::string_view kind;
  const std::array<float, 64>& spectrum;
  std::array<glm::vec4, 3> palette{};
  float time = 0.0f;  // the scene clock after this frame's advance
  float dt = 0.0f;    // this frame's step, 0 while the view is paused
  float bass = 0.0f, mid = 0.0f, treble = 0.0f;
  float beat = 0.0f;
  std::uint32_t beats = 0;
  float reactivity = 0.0f;  // intensity x amp
  float speed = 0.0f;
  float pulse = 0.0f;  // the look's pulse
};

// What an animator may change.
struct AnimWorld {
  glm::quat camera_rotation{1.0f, 0.0f, 0.0f, 0.0f};  // of the camera that shows the scene
  ecs::Entity root;
  gfx::Assets<gfx::Mesh>& meshes;
  gfx::Assets<WebMat>& mats;
  SceneTransforms& transforms;
  SceneEnv& env;
  Rng& rng;
};

// A kind's animator, owned by the scene's WebRoot.
class SceneAnim {
public:
  virtual ~SceneAnim() = default;
  virtual void animate(const FrameCtx& frame, AnimWorld& world) = 0;
};

// The animator of a kind without animation.
class NoAnim final : public SceneAnim {
public:
  void animate(const FrameCtx&, AnimWorld&) override {}
};

// Owns an animator; the shared no-op one (no_anim) is never allocated nor
// deleted.
struct AnimDeleter {
  void operator()(SceneAnim* anim) const;
};
using AnimBox = std::unique_ptr<SceneAnim, AnimDeleter>;

AnimBox no_anim();

template <typename T, typename... A>
AnimBox make_anim(A&&... args) {
  return AnimBox(new T(std::forward<A>(args)...));
}

// On the top entity of a built scene.
struct WebRoot {
  std::vector<gfx::Handle<WebMat>> materials;  // fed by web::animate every frame
  project::Look look;                          // kept equal to the project scene's
  std::optional<std::string> scene_id;
  AnimBox anim;  // never null once built
  ecs::Entity root;  // the scene root: child of the top entity, parent of the meshes
  std::string kind;
  std::array<glm::vec4, 3> palette{};
  SceneEnv env;
  float angle = 0.0f;  // spin in radians
  float time = 0.0f;   // scene clock in seconds
  Rng rng{kRootSeed};
  std::uint8_t spin_axis = 0;
};

// On every library mesh entity beside gfx::CustomMaterial3d: keeps its
// WebMat alive as long as the mesh is drawn.
struct WebMat3d {
  gfx::Handle<WebMat> material;
};

}  // namespace web

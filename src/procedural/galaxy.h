#pragma once
// Procedural scene sources ("proc:" followed by a kind id): the spawner, the
// galaxy ("galaxie") built here, and the systems that keep them moving.
//
//   if (auto root = procedural::spawn_galaxy(kind, palette, look, scene_id,
//                                            ctx.commands(), meshes, materials)) ...
//
// A scene-library kind gets a root with a web::WebPending request and a
// camera child placed from its kind record; "galaxie" gets a root with the
// star entity "Galaxie" and a camera child marked GalaxyCam. Scene cameras
// are spawned inactive: the view cameras copy their pose and projection.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "ecs/app.h"
#include "ecs/commands.h"
#include "ecs/entity.h"
#include "gfx/assets/assets.h"
#include "gfx/render/material.h"
#include "gfx/render/mesh.h"
#include "procedural/galaxy_mat.h"
#include "procedural/views.h"
#include "project/scene.h"

namespace procedural {

inline constexpr std::string_view kGalaxyKind = "galaxie";
inline constexpr const char* kRootName = "Scène procédurale";
inline constexpr const char* kGalaxyName = "Galaxie";
inline constexpr const char* kCameraName = "Camera";

// Largest counts a galaxy is built with, whatever the stored value: the
// catalogue's maxima of "bras" and "n" (thousands of stars).
inline constexpr std::int64_t kMaxArms = 8;
inline constexpr std::int64_t kMaxThousands = 60;

// Component of a "Galaxie" entity.
struct GalaxyCloud {
  project::Look look;                   // replaced each frame by the project's copy
  std::optional<std::string> scene_id;  // project scene showing it, if any
  gfx::Handle<gfx::CustomMaterial> material;
  std::array<glm::vec4, 3> palette{};  // as spawned: [0] chose the blending, [1] [2] colour it
  float time = 0.0f;                   // the galaxy's own time
};

// Marker of a galaxy scene's camera.
struct GalaxyCam {};

// What a galaxy is built from, read from the look's params with every count
// limited: arms 1..kMaxArms, stars 1000..kMaxThousands x 1000, a twist that
// is not a number taking the catalogue default.
struct GalaxyShape {
  std::uint32_t arms = 4;
  std::uint32_t stars = 30000;
  float twist = 1.15f;
};
GalaxyShape galaxy_shape(const project::Look& look);

// The star mesh of a galaxy (8 vertices and 12 indices per star: the star set
// twice, the second copy with 2 added to Uv x).
gfx::Mesh build_galaxy_mesh(const GalaxyShape& shape);

// Spawns a procedural scene; the root, or none (nothing spawned) for a kind
// that is neither a library kind nor exactly "galaxie".
std::optional<ecs::Entity> spawn_galaxy(std::string_view kind, const std::array<glm::vec4, 3>& palette,
                                        const project::Look& look, const std::optional<std::string>& scene_id,
                                        ecs::Commands& commands, gfx::Assets<gfx::Mesh>& meshes,
                                        gfx::Assets<gfx::CustomMaterial>& materials);

// A look-at rotation for a camera (looking down its -Z, +Y up); the identity
// when the direction is null or parallel to +Y.
glm::quat look_rotation(const glm::vec3& from, const glm::vec3& to);

// Update systems (main chain, in this order, after model::reset_reactive and
// before orbit): the views' procedural clocks, then every galaxy.
void clock(ecs::SystemContext& ctx);
void animate_galaxy(ecs::SystemContext& ctx);

inline constexpr const char* kClockSystem = "procedural::clock";
inline constexpr const char* kAnimateSystem = "procedural::animate_galaxy";

// Holds the stores the galaxy needs (the renderer's plug-in registers them
// too; either may come first) and registers the two systems as a chain of their own in Update ("procedural::clock",
// then "procedural::animate_galaxy"). The caller orders that chain after
// "model::reset_reactive" and before "orbit".
void add_to_app(ecs::App& app);

}  // namespace procedural

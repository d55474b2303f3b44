#pragma once
// The scene library in the frame: the material plug-in, the system that
// turns pending library scenes into built ones, and the one that moves them
// with the music every frame.
//
//   web::add_to_app(app);   // stores, material packing (Last), path parameters
//   app.add_systems(ecs::Schedule::Update,
//                   ecs::system(web::kBuildSystem, web::build).after("model::load_edit"));
//   app.add_systems(ecs::Schedule::Update,
//                   ecs::system(web::kAnimateSystem, web::animate).after("procedural::animate_galaxy"));
#include <array>
#include <string_view>
#include <utility>

#include <glm/glm.hpp>

#include "ecs/app.h"
#include "ecs/system.h"

namespace web {

inline constexpr const char* kBuildSystem = "web::build";
inline constexpr const char* kAnimateSystem = "web::animate";
inline constexpr const char* kPackSystem = "web::pack_materials";

// Every entity with WebPending whose kind a table knows becomes a built
// scene: a scene root child with the kind's meshes, and WebRoot on it. An
// unknown kind stays pending.
void build(ecs::SystemContext& ctx);

// Advances every shown library scene: clock, spin, beat pulse and shake,
// its animator, and the shared values of its materials.
void animate(ecs::SystemContext& ctx);

// Packs every WebMat modified since it was last packed into the block of its
// gpu material (Last, before the store frees unheld values).
void pack_materials(ecs::SystemContext& ctx);

// The stream output's framing as the shader reads it: output_a (x, y, w, h)
// and output_b (aspect, 0, 0, 0). format: 0 "Paysage 1080p", 1 "Paysage
// 720p", 2 "Portrait", 3 "Carré" (larger counts as 3).
std::pair<glm::vec4, glm::vec4> output_framing(unsigned format, float x, float y, float size, float aspect);

// The material plug-in: the stores, pack_materials, and the library's image
// parameters registered as the project's path parameters.
void add_to_app(ecs::App& app);

}  // namespace web

#pragma once
// What every shader drawn by the renderer can rely on: the blocks the
// renderer binds, their std140 layout (the C++ mirrors below are checked
// against GL in the tests), and how shader files are put together.
//
// Shader files (assets/shaders, GLSL 450)
// ---------------------------------------
// A program is built from one file per stage (the same file may serve both
// stages). The loader (shader_loader.h) writes, in this order:
//   #version 450 core
//   #define KELVARO_VERTEX 1        or  #define KELVARO_FRAGMENT 1
//   one #define line per define of the material ("NAME" or "NAME VALUE")
//   the file, with every `#include "x.glsl"` replaced by that file (looked
//   up beside the including file, then in assets/shaders; each file is
//   included once; a #version line in a file is dropped).
// So one file holds both stages behind #ifdef KELVARO_VERTEX / KELVARO_FRAGMENT.
//
// `#include "vue.glsl"` declares the two renderer blocks below:
//   binding 0  uniform View   (ViewUniforms, 352 bytes)
//   binding 2  uniform Draw   (DrawUniforms, 144 bytes)
// A custom material's own bytes (CustomMaterial::uniforms) are bound at
// uniform binding 1; declare them as `layout(std140, binding = 1) uniform
// ...` (arrays of scalars as vec4 arrays). Its textures are bound to units
// 0, 1, ... in order (`layout(binding = 0) uniform sampler2D ...`).
// Vertex inputs: the locations the material's layout gives.
//
// Colour written by a fragment shader: linear, scene-referred RGBA into
// the camera's HDR target, before bloom and tone mapping. Custom materials
// write their values as they are (1.0 is the display white before tone
// mapping); the standard material multiplies the light it computes by
// View.exposure.x (see docs/architecture.md, "Light and exposure").
// Blend modes: Blend writes straight alpha (source alpha, one minus source
// alpha), Additive adds rgb * alpha and writes no depth.
#include <cstddef>
#include <cstdint>

#include <glm/glm.hpp>

namespace gfx {

inline constexpr std::uint32_t kViewBinding = 0;      // uniform block View
inline constexpr std::uint32_t kMaterialBinding = 1;  // uniform block of the material
inline constexpr std::uint32_t kDrawBinding = 2;      // uniform block Draw
// Storage blocks of the standard material and the vertex stage helpers.
inline constexpr std::uint32_t kLightsBinding = 0;        // buffer Lights
inline constexpr std::uint32_t kJointsBinding = 1;        // buffer Joints (mat4 per joint)
inline constexpr std::uint32_t kMorphWeightsBinding = 2;  // buffer MorphWeights (float per target)
// Texture unit of the morph displacements (samplerBuffer, RGBA32F texels:
// for target t and vertex v, texel (t * vertex_count + v) * 3 + k with k
// 0 position, 1 normal, 2 tangent).
inline constexpr std::uint32_t kMorphTextureUnit = 15;

struct ViewUniforms {
  glm::mat4 view{1.0f};             // 0: world to view
  glm::mat4 projection{1.0f};       // 64
  glm::mat4 view_projection{1.0f};  // 128
  glm::mat4 inverse_view{1.0f};     // 192: the camera's world matrix
  glm::vec4 camera_position{0.0f};  // 256: xyz world position
  glm::vec4 viewport{0.0f};         // 272: (0, 0, width, height) in pixels
  glm::vec4 exposure{1.0f, 0.0f, 0.1f, 1000.0f};  // 288: x scale, y EV100, z near, w far
  glm::vec4 time{0.0f};             // 304: x elapsed s, y delta s, z frame number
  glm::vec4 ambient{0.0f};          // 320: rgb ambient luminance (cd/m²)
  glm::uvec4 counts{0u};            // 336: x point+spot lights, y directional lights, z render layers
};
static_assert(sizeof(ViewUniforms) == 352);
static_assert(offsetof(ViewUniforms, camera_position) == 256);
static_assert(offsetof(ViewUniforms, counts) == 336);

struct DrawUniforms {
  glm::mat4 model{1.0f};          // 0: local to world (identity for skinned meshes)
  glm::mat4 normal_matrix{1.0f};  // 64: inverse transpose of model
  glm::uvec4 flags{0u};           // 128: x skinned, y morph targets, z vertex count, w entity index
};
static_assert(sizeof(DrawUniforms) == 144);

// One light as the Lights storage block holds it (std430).
struct GpuLight {
  glm::vec4 position_range{0.0f};    // xyz world position, w range (m)
  glm::vec4 colour_intensity{0.0f};  // rgb linear colour * luminous intensity (cd) or illuminance (lux)
  glm::vec4 direction_kind{0.0f};    // xyz direction the light shines to, w 0 point, 1 spot, 2 directional
  glm::vec4 spot{0.0f};              // x cos outer, y 1 / (cos inner - cos outer), z radius
};
static_assert(sizeof(GpuLight) == 64);

}  // namespace gfx

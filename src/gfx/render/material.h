#pragma once
// Materials: the standard metallic-roughness material of glTF content, and
// the custom-material interface the program's own scenes use (a shader
// pair, one std140 uniform block given as bytes, blending, culling and a
// vertex layout).
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "gfx/assets/assets.h"
#include "gfx/render/camera.h"
#include "gfx/render/texture.h"

namespace gfx {

enum class AlphaMode : std::uint8_t { Opaque, Mask, Blend, Additive };

struct TextureRef {
  Handle<Texture> texture;  // the placeholder: no texture
  std::uint8_t uv_set = 0;  // TEXCOORD_0 or TEXCOORD_1
  bool present() const { return !texture.is_placeholder(); }
};

struct StandardMaterial {
  glm::vec4 base_colour{1.0f};  // linear RGBA
  TextureRef base_colour_texture;
  float metallic = 0.0f;
  float roughness = 0.5f;
  TextureRef metallic_roughness_texture;  // B metallic, G roughness
  TextureRef normal_texture;
  float normal_scale = 1.0f;
  TextureRef occlusion_texture;  // R
  float occlusion_strength = 1.0f;
  glm::vec3 emissive{0.0f};  // linear RGB, multiplied by emissive_strength
  float emissive_strength = 1.0f;
  TextureRef emissive_texture;
  AlphaMode alpha_mode = AlphaMode::Opaque;  // Additive is not a glTF mode
  float alpha_cutoff = 0.5f;                 // Mask only
  bool double_sided = false;
  bool unlit = false;
};

enum class CullMode : std::uint8_t { Back, None };

// One attribute of a custom material's vertex layout: the mesh attribute of
// that name goes to that shader input location.
struct VertexInput {
  std::string attribute;  // e.g. gfx::attr::kPosition
  std::uint32_t location = 0;
};

// A custom material (the asset of Assets<CustomMaterial>). The renderer
// builds the program from the two files of assets/shaders (through the
// #include/#define loader), binds `uniforms` as the uniform block at
// binding 1 (binding 0 is the renderer's view block; see
// shader_interface.h) and the textures at units 0.., in order, then the
// render images (camera pictures, e.g. the output window's) at the units
// after them. Bytes shorter than the shader's block are padded with zeros;
// a mesh lacking an attribute of `layout` is not drawn (logged once).
// Opaque draws in the opaque pass; Blend and Additive in the transparent
// pass, back to front (Mask counts as Opaque here).
struct CustomMaterial {
  std::string vertex_shader;    // file under assets/shaders, e.g. "galaxie.glsl"
  std::string fragment_shader;  // may be the same file (stages chosen by defines)
  std::vector<std::string> defines;
  std::vector<std::uint8_t> uniforms;  // std140 bytes
  std::vector<Handle<Texture>> textures;
  std::vector<Handle<RenderImage>> images;   // units after the textures
  AlphaMode alpha_mode = AlphaMode::Opaque;  // Opaque, Blend or Additive
  CullMode cull = CullMode::Back;
  std::vector<VertexInput> layout;
};

}  // namespace gfx

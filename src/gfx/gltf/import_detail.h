#pragma once
// What a file's import holds between the worker and the publish (inside
// the glTF module only).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gfx/gltf/animation.h"
#include "gfx/gltf/gltf.h"
#include "gfx/render/texture.h"

namespace gltf {

namespace detail {

struct TextureUse {
  std::size_t texture = 0;
  bool srgb = false;
  std::uint8_t uv_set = 0;
};

struct ImportedMaterial {
  std::string name;
  gfx::StandardMaterial value;  // without its textures
  std::optional<TextureUse> base_colour, metallic_roughness, normal, occlusion, emissive;
};

struct ImportedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

struct ImportedTexture {
  std::optional<std::size_t> image;  // none: no usable picture
  gfx::Sampler sampler;
  std::array<bool, 2> used{false, false};  // as linear, as sRGB
};

struct ImportedPrimitive {
  std::size_t index = 0;  // in the file's mesh
  gfx::Mesh mesh;
};

}  // namespace detail

struct Imported {
  Document document;  // without handles yet
  std::optional<std::size_t> default_scene;
  std::vector<detail::ImportedImage> images;
  std::vector<detail::ImportedTexture> textures;
  std::vector<detail::ImportedMaterial> materials;
  bool needs_default_material = false;
  std::vector<std::vector<detail::ImportedPrimitive>> mesh_values;  // per mesh, the kept primitives
  std::vector<std::size_t> morph_counts;                            // per mesh
  std::vector<AnimationClip> clips;
};

}  // namespace gltf

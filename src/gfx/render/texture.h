#pragma once
// A texture as the CPU holds it (the asset of Assets<Texture>): the
// placeholder is one white pixel.
#include <cstdint>
#include <vector>

namespace gfx {

enum class TextureFormat : std::uint8_t {
  Rgba8,      // linear bytes (normal, metallic-roughness, occlusion maps)
  Rgba8Srgb,  // sRGB-encoded bytes (base colour, emissive maps)
  Rgba16f,    // half floats, 8 bytes a pixel
};
enum class Wrap : std::uint8_t { Repeat, ClampToEdge, MirroredRepeat };
enum class Filter : std::uint8_t { Linear, Nearest };

struct Sampler {
  Wrap wrap_u = Wrap::Repeat;
  Wrap wrap_v = Wrap::Repeat;
  Filter mag = Filter::Linear;
  Filter min = Filter::Linear;
  bool mipmaps = true;
};

struct Texture {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  TextureFormat format = TextureFormat::Rgba8Srgb;
  std::vector<std::uint8_t> pixels{255, 255, 255, 255};  // rows top first
  Sampler sampler;
};

}  // namespace gfx

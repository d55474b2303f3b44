#pragma once
// A texture as the CPU holds it (the asset of Assets<Texture>): the
// placeholder is one white pixel.
#include <cstddef>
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

// A texture meant to get new pixels often (video and camera frames,
// thumbnails, text-layer pictures): transparent black, clamped, without
// mipmaps. Writing new pixels of the same size and format into it in its
// store keeps its GL texture; the renderer streams them through pixel
// buffers without waiting for the GPU (set sampler.mipmaps to have them
// made again at each change).
inline Texture streamed_texture(std::uint32_t width, std::uint32_t height,
                                TextureFormat format = TextureFormat::Rgba8Srgb) {
  Texture t;
  t.width = width;
  t.height = height;
  t.format = format;
  t.pixels.assign(std::size_t{width} * height * (format == TextureFormat::Rgba16f ? 8 : 4), 0);
  t.sampler.wrap_u = t.sampler.wrap_v = Wrap::ClampToEdge;
  t.sampler.mipmaps = false;
  return t;
}

}  // namespace gfx

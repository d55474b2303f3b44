/*
 * Packs four vectors into a custom material's uniform block and reads them back in the same order,
 * so a caller can unpack a material with of, change some vectors and store them again with
 * write_block.
 */
#include "media/video_mat.h"

#include <cstring>

#include "gfx/render/mesh.h"

namespace media {

gfx::CustomMaterial VideoMat::material() const {
  gfx::CustomMaterial m;
  m.vertex_shader = kVideoShader;
  m.fragment_shader = kVideoShader;
  m.textures = {image};
  m.alpha_mode = gfx::AlphaMode::Opaque;
  m.cull = gfx::CullMode::None;
  m.layout = {{std::string(gfx::attr::kPosition), 0}};
  write_block(m);
  return m;
}

void VideoMat::write_block(gfx::CustomMaterial& m) const {
  // Four vec4 of 16 bytes fill the 64 bytes; of must unpack them in this order.
  m.uniforms.resize(64);
  const glm::vec4 v[4] = {picture, framing, crop, view};
  std::memcpy(m.uniforms.data(), v, sizeof v);
}

VideoMat VideoMat::of(const gfx::CustomMaterial& m) {
  VideoMat out;
  glm::vec4 v[4] = {glm::vec4(0.0f), glm::vec4(0.0f), glm::vec4(0.0f), glm::vec4(0.0f)};
  if (m.uniforms.size() >= sizeof v) std::memcpy(v, m.uniforms.data(), sizeof v);
  out.picture = v[0];
  out.framing = v[1];
  out.crop = v[2];
  out.view = v[3];
  if (!m.textures.empty()) out.image = m.textures.front();
  return out;
}

}  // namespace media

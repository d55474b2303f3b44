/*
 * Creates the GL objects that live as long as the renderer and grows the buffers shared by a
 * frame. init_state needs a current GL context; ensure_capacity then gives storage to the buffers
 * that init_state creates empty, working from the capacity kept beside each one.
 */
#include "gfx/render/frame/setup.h"

#include <algorithm>

namespace gfx::stage {

bool init_state(Renderer& r, Renderer::State& s) {
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &s.ubo_align);
  glGetIntegerv(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT, &s.ssbo_align);
  glGetIntegerv(GL_MAX_SAMPLES, &s.max_samples);
  // A floor of 16 bytes, so offsets aligned to this value also start on a vec4 boundary when the
  // driver reports less.
  s.ubo_align = std::max(s.ubo_align, 16);
  s.ssbo_align = std::max(s.ssbo_align, 16);
  s.empty_vao = gl::make_vertex_array();
  // The global holds a bare name, valid only as long as s.empty_vao owns the object.
  detail::g_fullscreen_vao = s.empty_vao.id();
  s.white = gl::make_texture(GL_TEXTURE_2D);
  glTextureStorage2D(s.white.id(), 1, GL_RGBA8, 1, 1);
  const std::uint8_t px[4] = {255, 255, 255, 255};
  glTextureSubImage2D(s.white.id(), 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  s.black_array = gl::make_texture(GL_TEXTURE_2D_ARRAY);
  glTextureStorage3D(s.black_array.id(), 1, GL_RGBA8, 1, 1, 1);
  const std::uint8_t clear_px[4] = {0, 0, 0, 0};
  glTextureSubImage3D(s.black_array.id(), 0, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, clear_px);
  s.empty_tbo_buf = gl::make_buffer();
  const float zeros[4] = {0, 0, 0, 0};
  glNamedBufferData(s.empty_tbo_buf.id(), sizeof zeros, zeros, GL_STATIC_DRAW);
  s.empty_tbo = gl::make_texture(GL_TEXTURE_BUFFER);
  glTextureBuffer(s.empty_tbo.id(), GL_RGBA32F, s.empty_tbo_buf.id());
  s.view_ubo = gl::make_buffer();
  glNamedBufferData(s.view_ubo.id(), sizeof(ViewUniforms), nullptr, GL_DYNAMIC_DRAW);
  // These four get a name but no storage: their capacities start at 0, so the first
  // ensure_capacity allocates.
  s.draw_ubo = gl::make_buffer();
  s.lights_ssbo = gl::make_buffer();
  s.joints_ssbo = gl::make_buffer();
  s.morph_ssbo = gl::make_buffer();

  s.pbr = r.program("pbr.glsl", "pbr.glsl");
  s.tonemap_filmic = r.program("tonemap.glsl", "tonemap.glsl", {"TONEMAP_FILMIC"});
  s.tonemap_clamp = r.program("tonemap.glsl", "tonemap.glsl");
  s.present = r.program("presentation.glsl", "presentation.glsl");
  s.bloom_first = r.program("bloom.glsl", "bloom.glsl", {"BLOOM_FIRST"});
  s.bloom_down = r.program("bloom.glsl", "bloom.glsl", {"BLOOM_DOWNSAMPLE"});
  s.bloom_up = r.program("bloom.glsl", "bloom.glsl", {"BLOOM_UPSAMPLE"});
  s.bloom_composite = r.program("bloom.glsl", "bloom.glsl", {"BLOOM_COMPOSITE"});
  const bool ok = s.pbr && s.tonemap_filmic && s.tonemap_clamp && s.present && s.bloom_first &&
                  s.bloom_down && s.bloom_up && s.bloom_composite;
  if (!ok) spdlog::error("rendu : shaders du moteur de rendu absents ou invalides ({})", r.shaders().root().string());
  return ok;
}

// Doubles from at least 256 until the request fits: 1000 bytes on an empty buffer give 1024. A
// request of 0 on an empty buffer still allocates 256. Growing discards the old contents, so call
// it before writing the data.
void ensure_capacity(Renderer::State& s, gl::Object& buf, std::size_t& capacity, std::size_t bytes) {
  if (bytes <= capacity && capacity > 0) return;
  std::size_t n = std::max<std::size_t>(capacity, 256);
  while (n < bytes) n *= 2;
  glNamedBufferData(buf.id(), static_cast<GLsizeiptr>(n), nullptr, GL_DYNAMIC_DRAW);
  capacity = n;
  ++s.stats.allocations;
}

}  // namespace gfx::stage

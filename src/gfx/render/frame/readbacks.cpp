#include "gfx/render/frame/readbacks.h"

#include <algorithm>
#include <cstring>

#include "ecs/world.h"
#include "gfx/render/frame/targets.h"

namespace gfx::stage {

void drop_fences(ViewTargets& t) {
  for (auto& p : t.pending)
    if (p.fence) {
      glDeleteSync(p.fence);
      p.fence = nullptr;
    }
}

namespace {

// Copies the camera's presented picture into the next free pixel buffer.
void start_readback(Renderer::State& s, ViewTargets& t, GpuImage* image, Size size) {
  ViewTargets::Pending& p = t.pending[t.next_pending];
  if (p.fence) return;  // every buffer still in flight: skip this frame rather than wait
  GLuint src = 0;
  GLuint picture = t.post_tex[t.current].id();
  if (image) size = image->size;  // the whole image, whatever the viewport
  if (image && image->format != TargetFormat::Rgba16f) {
    src = image->fbo.id();
  } else {
    // A window camera (its picture once more) or a float image (all of it):
    // into an sRGB copy, so the bytes are encoded like the picture shown.
    if (image) picture = image->tex.id();
    if (!t.rb_tex || t.rb_size != size) {
      make_colour(t.rb_tex, t.rb_fbo, size, GL_RGBA8);
      t.rb_size = size;
      ++s.stats.allocations;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, t.rb_fbo.id());
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    glDisable(GL_FRAMEBUFFER_SRGB);
    glUseProgram(s.present);
    glProgramUniform1i(s.present, 0, 1);  // encoded as the window's bytes are
    glBindTextureUnit(0, picture);
    draw_fullscreen_triangle();
    src = t.rb_fbo.id();
  }
  const std::size_t bytes = std::size_t{size.width} * size.height * 4;
  if (!p.pbo) p.pbo = gl::make_buffer();
  if (p.capacity < bytes) {
    glNamedBufferData(p.pbo.id(), static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    p.capacity = bytes;
    ++s.stats.allocations;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, p.pbo.id());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height), GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  p.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  p.size = size;
  p.frame = s.stats.frames;
  t.next_pending = (t.next_pending + 1) % 3;
}

}  // namespace

void readback_stage(FrameCtx& f, const CamItem& ci, ViewTargets& t, GpuImage* image) {
  Renderer::State& s = f.s;
  const Size size = t.size;
  if (const Readback* rb = f.world.get<Readback>(ci.entity)) {
    const std::uint32_t every = std::max<std::uint32_t>(rb->every, 1);
    if (t.readback_count++ % every == 0) start_readback(s, t, image, size);
  } else if (t.rb_tex || t.pending[0].pbo) {
    drop_fences(t);
    for (auto& p : t.pending) p = ViewTargets::Pending{};
    t.rb_tex.reset();
    t.rb_fbo.reset();
  }
}

// Hands over every copy the GPU has finished (never waits).
void collect_readbacks(Renderer::State& s, ViewTargets& t) {
  for (int k = 0; k < 3; ++k) {
    ViewTargets::Pending& p = t.pending[(t.next_pending + k) % 3];
    if (!p.fence) continue;
    const GLenum st = glClientWaitSync(p.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    if (st != GL_ALREADY_SIGNALED && st != GL_CONDITION_SATISFIED) continue;
    glDeleteSync(p.fence);
    p.fence = nullptr;
    const std::size_t row = std::size_t{p.size.width} * 4;
    auto out = std::make_shared<std::vector<std::uint8_t>>(row * p.size.height);
    const auto* src = static_cast<const std::uint8_t*>(
        glMapNamedBufferRange(p.pbo.id(), 0, static_cast<GLsizeiptr>(out->size()), GL_MAP_READ_BIT));
    if (!src) continue;
    for (std::uint32_t y = 0; y < p.size.height; ++y)
      std::memcpy(out->data() + (p.size.height - 1 - y) * row, src + std::size_t{y} * row, row);
    glUnmapNamedBuffer(p.pbo.id());
    s.completed.push_back(ReadbackComplete{t.camera, p.size, std::move(out), p.frame});
  }
}

}  // namespace gfx::stage

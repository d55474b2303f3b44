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

void count_lost(Renderer::State& s, ViewTargets& t, std::uint64_t frame) {
  ++t.lost;
  s.lost.push_back(ReadbackLost{t.camera, frame, t.lost});
}

// Copies the camera's presented picture, top row first, into the next free
// pixel buffer. The GPU lays the rows out: the picture is drawn (or, for an
// 8-bit image, blitted) upside down into the view's read-back target, so
// the main thread only copies bytes once they are there.
void start_readback(Renderer::State& s, ViewTargets& t, GpuImage* image, Size size) {
  ViewTargets::Pending& p = t.pending[t.next_pending];
  if (p.fence) {
    // Every buffer still in flight: this frame is lost rather than waited for.
    count_lost(s, t, s.stats.frames);
    return;
  }
  if (image) size = image->size;  // the whole image, whatever the viewport
  const bool blit = image && image->format != TargetFormat::Rgba16f;
  // An 8-bit image's bytes as they are (same format, no sRGB conversion);
  // other pictures encoded as a window's bytes are.
  const GLenum format = blit ? target_internal(image->format) : GL_RGBA8;
  if (!t.rb_tex || t.rb_size != size || t.rb_format != format) {
    make_colour(t.rb_tex, t.rb_fbo, size, format);
    t.rb_size = size;
    t.rb_format = format;
    ++s.stats.allocations;
  }
  const GLint w = static_cast<GLint>(size.width), h = static_cast<GLint>(size.height);
  glDisable(GL_FRAMEBUFFER_SRGB);
  if (blit) {
    glBlitNamedFramebuffer(image->fbo.id(), t.rb_fbo.id(), 0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  } else {
    // A window camera (its picture once more) or a float image (all of it).
    const GLuint picture = image ? image->tex.id() : t.post_tex[t.current].id();
    glBindFramebuffer(GL_FRAMEBUFFER, t.rb_fbo.id());
    glViewport(0, 0, w, h);
    glDisable(GL_BLEND);
    glUseProgram(s.present);
    glProgramUniform1i(s.present, 0, 1);  // encoded as the window's bytes are
    glProgramUniform1i(s.present, 1, 1);  // rows flipped: the top row first
    glBindTextureUnit(0, picture);
    draw_fullscreen_triangle();
    glProgramUniform1i(s.present, 1, 0);
  }
  const std::size_t bytes = std::size_t{size.width} * size.height * 4;
  if (!p.pbo) p.pbo = gl::make_buffer();
  if (p.capacity < bytes) {
    glNamedBufferData(p.pbo.id(), static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    p.capacity = bytes;
    ++s.stats.allocations;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.rb_fbo.id());
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, p.pbo.id());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  p.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  p.size = size;
  p.frame = s.stats.frames;
  t.next_pending = (t.next_pending + 1) % ViewTargets::kPending;
}

// A frame buffer of the pool nobody holds (resized within its capacity),
// a new one while the pool is under its cap, else none.
std::shared_ptr<std::vector<std::uint8_t>> free_frame(Renderer::State& s, ViewTargets& t, std::size_t bytes) {
  std::shared_ptr<std::vector<std::uint8_t>>* best = nullptr;
  for (auto& f : t.frames)
    if (f.use_count() == 1 && (!best || (f->capacity() >= bytes && (*best)->capacity() < bytes))) best = &f;
  if (best && (*best)->capacity() >= bytes) {
    (*best)->resize(bytes);
    return *best;
  }
  if (t.frames.size() < t.max_held) {
    t.frames.push_back(std::make_shared<std::vector<std::uint8_t>>(bytes));
    ++s.stats.allocations;
    return t.frames.back();
  }
  if (best) {  // a free one too small (the picture grew): made anew
    *best = std::make_shared<std::vector<std::uint8_t>>(bytes);
    ++s.stats.allocations;
    return *best;
  }
  return nullptr;
}

}  // namespace

void readback_stage(FrameCtx& f, const CamItem& ci, ViewTargets& t, GpuImage* image) {
  Renderer::State& s = f.s;
  const Size size = t.size;
  if (const Readback* rb = f.world.get<Readback>(ci.entity)) {
    t.max_held = std::max<std::uint32_t>(rb->max_held, 1);
    const std::uint32_t every = std::max<std::uint32_t>(rb->every, 1);
    if (t.readback_count++ % every == 0) start_readback(s, t, image, size);
  } else if (t.rb_tex || t.pending[0].pbo) {
    drop_fences(t);
    for (auto& p : t.pending) p = ViewTargets::Pending{};
    t.rb_tex.reset();
    t.rb_fbo.reset();
    t.frames.clear();
  }
}

// Hands over every copy the GPU has finished (never waits), oldest first.
void collect_readbacks(Renderer::State& s, ViewTargets& t) {
  for (int k = 0; k < ViewTargets::kPending; ++k) {
    ViewTargets::Pending& p = t.pending[(t.next_pending + k) % ViewTargets::kPending];
    if (!p.fence) continue;
    const GLenum st = glClientWaitSync(p.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    if (st != GL_ALREADY_SIGNALED && st != GL_CONDITION_SATISFIED) break;  // later ones are later still
    glDeleteSync(p.fence);
    p.fence = nullptr;
    const std::size_t bytes = std::size_t{p.size.width} * p.size.height * 4;
    auto out = free_frame(s, t, bytes);
    if (!out) {
      count_lost(s, t, p.frame);
      continue;
    }
    const void* src = glMapNamedBufferRange(p.pbo.id(), 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
    if (!src) {
      count_lost(s, t, p.frame);
      continue;
    }
    std::memcpy(out->data(), src, bytes);
    glUnmapNamedBuffer(p.pbo.id());
    s.completed.push_back(ReadbackComplete{t.camera, p.size, std::move(out), p.frame, t.lost});
  }
}

}  // namespace gfx::stage

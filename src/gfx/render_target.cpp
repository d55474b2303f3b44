/*
 * Owns a GL framebuffer and its single colour texture as one movable object. create() checks the
 * size, allocates both and returns them only when GL reports no error and a complete framebuffer;
 * bind() then directs drawing there. Name 0 means nothing is owned, and moves, release() and the
 * destructor rely on that.
 */
#include "gfx/render_target.h"

#include <epoxy/gl.h>

#include <climits>
#include <utility>

#include "gfx/gl_context.h"

namespace gfx {

namespace {
GLenum internal_format(TargetFormat f) {
  switch (f) {
    case TargetFormat::Rgba8: return GL_RGBA8;
    case TargetFormat::Srgb8Alpha8: return GL_SRGB8_ALPHA8;
    case TargetFormat::Rgba16f: return GL_RGBA16F;
  }
  return GL_RGBA8;
}
}  // namespace

RenderTarget::~RenderTarget() { release(); }

// Zeroing the source's names leaves its destructor nothing to delete, so each GL object has one
// owner.
RenderTarget::RenderTarget(RenderTarget&& other) noexcept
    : framebuffer_(std::exchange(other.framebuffer_, 0)),
      texture_(std::exchange(other.texture_, 0)),
      size_(other.size_),
      format_(other.format_) {}

RenderTarget& RenderTarget::operator=(RenderTarget&& other) noexcept {
  // Without this test a self-move would release the very objects it is meant to keep.
  if (this != &other) {
    release();
    framebuffer_ = std::exchange(other.framebuffer_, 0);
    texture_ = std::exchange(other.texture_, 0);
    size_ = other.size_;
    format_ = other.format_;
  }
  return *this;
}

void RenderTarget::release() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (texture_) glDeleteTextures(1, &texture_);
  // Cleared so that a second release() deletes nothing.
  framebuffer_ = 0;
  texture_ = 0;
}

core::Result<RenderTarget> RenderTarget::create(Size size, TargetFormat format) {
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (size.width == 0 || size.height == 0) return core::err("cible de rendu de taille nulle");
  // Also keeps the casts to GLsizei below in range, as max_size is itself a signed GL integer.
  if (size.width > static_cast<std::uint32_t>(max_size) ||
      size.height > static_cast<std::uint32_t>(max_size))
    return core::err("cible de rendu trop grande (" + std::to_string(size.width) + "x" +
                     std::to_string(size.height) + ", au plus " + std::to_string(max_size) + ")");
  // Drops errors left by earlier GL calls, so that the check further down concerns this target
  // alone.
  take_gl_error();
  // From here on an early error return destroys t, which frees whatever was created.
  RenderTarget t;
  t.size_ = size;
  t.format_ = format;
  glCreateTextures(GL_TEXTURE_2D, 1, &t.texture_);
  glTextureStorage2D(t.texture_, 1, internal_format(format), static_cast<GLsizei>(size.width),
                     static_cast<GLsizei>(size.height));
  glTextureParameteri(t.texture_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(t.texture_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTextureParameteri(t.texture_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(t.texture_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glCreateFramebuffers(1, &t.framebuffer_);
  glNamedFramebufferTexture(t.framebuffer_, GL_COLOR_ATTACHMENT0, t.texture_, 0);
  const GLenum status = glCheckNamedFramebufferStatus(t.framebuffer_, GL_FRAMEBUFFER);
  if (const std::string e = take_gl_error(); !e.empty())
    return core::err("cible de rendu non créée (" + e + ")");
  if (status != GL_FRAMEBUFFER_COMPLETE)
    return core::err("cible de rendu incomplète (" + std::to_string(status) + ")");
  return t;
}

void RenderTarget::bind() const {
  // Only the draw binding changes; the read framebuffer stays as it was. Neither the old binding
  // nor the old viewport is saved.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, static_cast<GLsizei>(size_.width), static_cast<GLsizei>(size_.height));
}

}  // namespace gfx

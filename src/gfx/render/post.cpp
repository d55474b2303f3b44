/*
 * Gives full-screen passes their frame-to-frame storage and their draw call. A pass reads
 * previous() and draws into next_framebuffer(); the following prepare() swaps the roles. View
 * requests go to the renderer's resources, or to fallbacks without them.
 */
#include "gfx/render/post.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace gfx {

void HistoryPair::prepare(Size size, std::uint32_t format) {
  const Size s{std::max<std::uint32_t>(size.width, 1), std::max<std::uint32_t>(size.height, 1)};
  if (textures_[0] && s == size_ && format == format_) {
    // With index_ going 0 to 1, texture 1, last frame's next(), becomes previous(); a second call
    // in one frame would swap them back.
    index_ = 1 - index_;
    empty_ = false;
    return;
  }
  const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 2; ++i) {
    // Storage from glTextureStorage2D is immutable, so a new size or format needs new texture
    // objects.
    textures_[i] = gl::make_texture(GL_TEXTURE_2D);
    glTextureStorage2D(textures_[i].id(), 1, format, static_cast<GLsizei>(s.width),
                       static_cast<GLsizei>(s.height));
    glTextureParameteri(textures_[i].id(), GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTextureParameteri(textures_[i].id(), GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTextureParameteri(textures_[i].id(), GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(textures_[i].id(), GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    framebuffers_[i] = gl::make_framebuffer();
    glNamedFramebufferTexture(framebuffers_[i].id(), GL_COLOR_ATTACHMENT0, textures_[i].id(), 0);
    // Fresh storage has undefined contents until cleared.
    glClearNamedFramebufferfv(framebuffers_[i].id(), GL_COLOR, 0, zero);
  }
  // Keeps the clamped size: a repeated 0x0 request compares as 1x1 and flips.
  size_ = s;
  format_ = format;
  index_ = 0;
  empty_ = true;
}

HistoryPair& PostView::history(std::string_view key, float scale, std::uint32_t format) {
  if (resources_) return resources_->history(key, scale, format);
  // No view of the renderer's: one pair for every such call.
  // (Never destroyed: its textures would outlive the context.)
  static HistoryPair* unowned = new HistoryPair;
  unowned->prepare(size_, format);
  return *unowned;
}

ScratchTarget PostView::scratch(std::string_view key, float scale, std::uint32_t format) {
  if (resources_) return resources_->scratch(key, scale, format);
  return ScratchTarget{};
}

namespace detail {
// Set by the renderer for the life of its context.
std::uint32_t g_fullscreen_vao = 0;
}  // namespace detail

void draw_fullscreen_triangle() {
  // Core profile draws need a bound vertex array, even one without attributes.
  if (!detail::g_fullscreen_vao) return;
  glBindVertexArray(detail::g_fullscreen_vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace gfx

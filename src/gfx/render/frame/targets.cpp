/*
 * Decides how large a camera's picture is and builds the textures and framebuffers it is drawn
 * into. target_size yields the size, from a window or from a RenderImage fetched through
 * image_for, and ensure_targets makes the view's own targets at the size it is given. The targets
 * are kept from frame to frame and replaced together, so their sizes and sample counts agree.
 */
#include "gfx/render/frame/targets.h"

#include <algorithm>

#include "gfx/display.h"
#include "gfx/render/frame/uploads.h"

namespace gfx::stage {

GLenum target_internal(TargetFormat f) {
  switch (f) {
    case TargetFormat::Rgba8: return GL_RGBA8;
    case TargetFormat::Srgb8Alpha8: return GL_SRGB8_ALPHA8;
    case TargetFormat::Rgba16f: return GL_RGBA16F;
  }
  return GL_RGBA8;
}

void set_clamped_linear(GLuint tex) {
  glTextureParameteri(tex, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(tex, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTextureParameteri(tex, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(tex, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void make_colour(gl::Object& tex, gl::Object& fbo, Size size, GLenum format) {
  tex = gl::make_texture(GL_TEXTURE_2D);
  glTextureStorage2D(tex.id(), 1, format, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
  set_clamped_linear(tex.id());
  fbo = gl::make_framebuffer();
  glNamedFramebufferTexture(fbo.id(), GL_COLOR_ATTACHMENT0, tex.id(), 0);
}

// hdr_fbo must exist already and be of the same size, which is why ensure_targets calls
// make_colour first.
void make_depth_texture(ViewTargets& t, Size size) {
  t.depth = gl::make_texture(GL_TEXTURE_2D);
  glTextureStorage2D(t.depth.id(), 1, GL_DEPTH_COMPONENT24, static_cast<GLsizei>(size.width),
                     static_cast<GLsizei>(size.height));
  glTextureParameteri(t.depth.id(), GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTextureParameteri(t.depth.id(), GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTextureParameteri(t.depth.id(), GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(t.depth.id(), GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With comparison off, a shader samples the stored depth itself rather than the result of a
  // shadow-style test.
  glTextureParameteri(t.depth.id(), GL_TEXTURE_COMPARE_MODE, GL_NONE);
  glNamedFramebufferTexture(t.hdr_fbo.id(), GL_DEPTH_ATTACHMENT, t.depth.id(), 0);
}

void ensure_targets(Renderer::State& s, ViewTargets& t, Size size, std::uint32_t samples) {
  // Clamped before the comparison below, since t.samples holds the clamped number: 8 asked with a
  // limit of 4 becomes 4 and matches next frame, where the raw 8 would rebuild the targets every
  // time. 0 becomes 1.
  samples = std::clamp<std::uint32_t>(samples, 1, static_cast<std::uint32_t>(std::max(s.max_samples, 1)));
  if (t.hdr_tex && t.size == size && t.samples == samples) {
    t.reset = false;
    return;
  }
  t.reset = true;
  // What the passes kept was for the old size: made again when asked.
  t.histories.clear();
  t.scratches.clear();
  t.depth_resolved = 0;
  const GLsizei w = static_cast<GLsizei>(size.width), h = static_cast<GLsizei>(size.height);
  make_colour(t.hdr_tex, t.hdr_fbo, size, GL_RGBA16F);
  // Both variants are dropped first, so a view that switches between one and several samples keeps
  // nothing of the other kind.
  t.msaa_fbo.reset();
  t.msaa_colour.reset();
  t.msaa_depth.reset();
  t.depth.reset();
  if (samples > 1) {
    t.msaa_colour = gl::make_renderbuffer();
    glNamedRenderbufferStorageMultisample(t.msaa_colour.id(), static_cast<GLsizei>(samples), GL_RGBA16F, w, h);
    t.msaa_depth = gl::make_renderbuffer();
    // The same depth format as make_depth_texture, which a depth blit between the two requires.
    glNamedRenderbufferStorageMultisample(t.msaa_depth.id(), static_cast<GLsizei>(samples), GL_DEPTH_COMPONENT24, w, h);
    t.msaa_fbo = gl::make_framebuffer();
    glNamedFramebufferRenderbuffer(t.msaa_fbo.id(), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.msaa_colour.id());
    glNamedFramebufferRenderbuffer(t.msaa_fbo.id(), GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.msaa_depth.id());
  } else {
    make_depth_texture(t, size);
  }
  for (int i = 0; i < 2; ++i) {
    make_colour(t.post_tex[i], t.post_fbo[i], size, GL_RGBA16F);
    // Plain copies of the names, to be refreshed whenever the objects are remade.
    t.post_ids[i] = t.post_tex[i].id();
    t.post_fbo_ids[i] = t.post_fbo[i].id();
  }
  // Bloom targets are only emptied here, as their sizes belonged to the old picture.
  t.bloom_tex.reset();
  t.bloom_fbo.clear();
  t.bloom_sizes.clear();
  t.size = size;
  t.samples = samples;
  s.stats.allocations += 4;
}

Size target_size(FrameCtx& f, const Camera& cam, GpuImage** image) {
  *image = nullptr;
  if (const auto* h = std::get_if<Handle<RenderImage>>(&cam.target)) {
    // May create or remake the image's texture. Null, for an image that is absent, empty or too
    // large, gives an empty size.
    GpuImage* g = image_for(f.s, f.images, h->id());
    if (!g) return {};
    *image = g;
    return g->size;
  }
  if (!f.display) return {};
  WindowId w = std::get<WindowTarget>(cam.target).window;
  // kNoWindow stands for the main window, looked up on each call.
  if (w == kNoWindow) w = f.display->main_window();
  if (!f.display->has_window(w)) return {};
  // A minimised window shows nothing: its cameras draw nothing and give
  // their targets back (some systems keep its last size, others report 0).
  if (f.display->minimised(w)) return {};
  return f.display->drawable_size(w);
}

}  // namespace gfx::stage

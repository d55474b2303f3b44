#include "gfx/render/frame/present.h"

#include "gfx/display.h"

namespace gfx::stage {

void present(FrameCtx& f, const CamItem& ci, ViewTargets& t, Rect rect, GpuImage* image) {
  Renderer::State& s = f.s;
  const Camera& cam = ci.camera;
  const Size size = t.size;
  const GLsizei w = static_cast<GLsizei>(size.width), h = static_cast<GLsizei>(size.height);
  // Presentation.
  s.timers.begin(&s.n_present);
  glUseProgram(s.present);
  glBindTextureUnit(0, t.post_tex[t.current].id());
  bool encode = true;
  WindowId window = kNoWindow;
  if (image) {
    glBindFramebuffer(GL_FRAMEBUFFER, image->fbo.id());
    if (image->format == TargetFormat::Srgb8Alpha8) {
      glEnable(GL_FRAMEBUFFER_SRGB);
      encode = false;
    } else if (image->format == TargetFormat::Rgba16f) {
      encode = false;
    }
    t.to_image = true;
    t.image = std::get<Handle<RenderImage>>(cam.target).id();
  } else {
    window = std::get<WindowTarget>(cam.target).window;
    if (window == kNoWindow) window = f.display->main_window();
    if (window != f.display->main_window()) f.display->make_current(window);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    t.to_image = false;
  }
  glViewport(static_cast<GLint>(rect.x), static_cast<GLint>(rect.y), w, h);
  glProgramUniform1i(s.present, 0, encode ? 1 : 0);
  if (!cam.clear_colour) {
    // The picture is premultiplied (drawn over a transparent clear): its
    // edges and translucent parts mix without dark fringes, light drawn
    // additively adds.
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
  draw_fullscreen_triangle();
  glDisable(GL_BLEND);
  glDisable(GL_FRAMEBUFFER_SRGB);
  s.timers.end();
  if (window != kNoWindow && window != f.display->main_window()) f.display->make_current(f.display->main_window());

}

}  // namespace gfx::stage

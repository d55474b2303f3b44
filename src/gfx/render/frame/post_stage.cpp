#include "gfx/render/frame/post_stage.h"

namespace gfx::stage {

void run_post_passes(FrameCtx& f, const CamItem& ci, ViewTargets& t) {
  Renderer::State& s = f.s;
  const Camera& cam = ci.camera;
  const Size size = t.size;
  // The post slot.
  if (!s.post.empty()) {
    PostView pv(ci.entity, cam.order, size, t.post_ids, t.post_fbo_ids, &t.current);
    for (const auto& p : s.post) {
      s.timers.begin(&p->path);
      glDisable(GL_BLEND);
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_CULL_FACE);
      glDisable(GL_SCISSOR_TEST);
      glDisable(GL_FRAMEBUFFER_SRGB);
      p->pass(f.world, pv);
      s.timers.end();
    }
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }

}

}  // namespace gfx::stage

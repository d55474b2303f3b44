#include "gfx/render/frame/post_stage.h"

#include <algorithm>
#include <cmath>

#include "gfx/render/frame/targets.h"

namespace gfx::stage {

namespace {

Size scaled(Size size, float scale) {
  const float k = std::isfinite(scale) && scale > 0.0f ? std::fmin(scale, 4.0f) : 1.0f;
  return Size{std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(size.width * k))),
              std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(size.height * k)))};
}

// The view's resources as one pass sees them.
class PassResources final : public ViewResources {
public:
  PassResources(Renderer::State& s, ViewTargets& t) : s_(s), t_(t) {}
  void set_pass(std::size_t pass) { pass_ = pass; }

  HistoryPair& history(std::string_view key, float scale, std::uint32_t format) override {
    PassHistory* h = nullptr;
    for (auto& e : t_.histories)
      if (e->pass == pass_ && e->key == key) h = e.get();
    if (!h) {
      t_.histories.push_back(std::make_unique<PassHistory>());
      h = t_.histories.back().get();
      h->pass = pass_;
      h->key.assign(key);
    }
    // Once a frame: asking again in the same frame gives the same pair.
    if (h->frame != s_.stats.frames || h->scale != scale || h->pair.format() != format) {
      h->scale = scale;
      h->frame = s_.stats.frames;
      const Size want = scaled(t_.size, scale);
      if (h->pair.size() != want || h->pair.format() != format) ++s_.stats.allocations;
      h->pair.prepare(want, format);
    }
    return h->pair;
  }

  ScratchTarget scratch(std::string_view key, float scale, std::uint32_t format) override {
    PassScratch* sc = nullptr;
    for (auto& e : t_.scratches)
      if (e->pass == pass_ && e->key == key) sc = e.get();
    if (!sc) {
      t_.scratches.push_back(std::make_unique<PassScratch>());
      sc = t_.scratches.back().get();
      sc->pass = pass_;
      sc->key.assign(key);
    }
    const Size want = scaled(t_.size, scale);
    if (!sc->tex || sc->size != want || sc->format != format) {
      make_colour(sc->tex, sc->fbo, want, format);
      sc->size = want;
      sc->format = format;
      sc->scale = scale;
      ++s_.stats.allocations;
    }
    return ScratchTarget{sc->tex.id(), sc->fbo.id(), sc->size, sc->format};
  }

  bool reset() const override { return t_.reset; }

  std::uint32_t depth() override {
    if (t_.samples <= 1) return t_.depth.id();
    // Multisampled: resolved into a texture of the view once a frame, when asked.
    if (!t_.depth) {
      make_depth_texture(t_, t_.size);
      ++s_.stats.allocations;
    }
    if (t_.depth_resolved != s_.stats.frames) {
      const GLint w = static_cast<GLint>(t_.size.width), h = static_cast<GLint>(t_.size.height);
      glBlitNamedFramebuffer(t_.msaa_fbo.id(), t_.hdr_fbo.id(), 0, 0, w, h, 0, 0, w, h, GL_DEPTH_BUFFER_BIT,
                             GL_NEAREST);
      t_.depth_resolved = s_.stats.frames;
    }
    return t_.depth.id();
  }

  std::uint32_t hdr() const override { return t_.hdr_tex.id(); }

private:
  Renderer::State& s_;
  ViewTargets& t_;
  std::size_t pass_ = 0;
};

}  // namespace

void run_post_passes(FrameCtx& f, const CamItem& ci, ViewTargets& t) {
  Renderer::State& s = f.s;
  if (s.post.empty()) return;
  PassResources res(s, t);
  PostView pv(ci.entity, ci.camera.order, t.size, t.post_ids, t.post_fbo_ids, &t.current, &res);
  // By index: a pass may add another (it runs from the next camera on).
  const std::size_t n = s.post.size();
  for (std::size_t i = 0; i < n; ++i) {
    PostEntry& p = *s.post[i];
    if (p.options.cameras && !p.options.cameras(f.world, ci.entity)) continue;
    if (std::find(t.passes_run.begin(), t.passes_run.end(), i) == t.passes_run.end()) t.passes_run.push_back(i);
    res.set_pass(i);
    s.timers.begin(&p.path);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    p.pass(f.world, pv);
    s.timers.end();
  }
  glDisable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void release_view(Renderer::State& s, ViewTargets& t) {
  for (std::size_t i : t.passes_run)
    if (i < s.post.size() && s.post[i]->options.view_released) s.post[i]->options.view_released(t.camera);
  t.passes_run.clear();
}

}  // namespace gfx::stage

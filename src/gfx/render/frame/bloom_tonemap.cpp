/*
 * Adds bloom to a view's HDR picture, then tone maps it. The bloom texture's mips serve as both
 * source and destination: the chain is filled from large to small, then blended back from small to
 * large, and mip 0 is laid over the picture. Its storage is kept in the view's targets and rebuilt
 * only when the size or mip count changes. The mip range open to sampling is narrowed before each
 * pass that reads the chain, so the order of passes and of these settings matters.
 */
#include "gfx/render/frame/bloom_tonemap.h"

#include <algorithm>
#include <cmath>

#include "core/num.h"

namespace gfx::stage {

// The weight grows from the intensity at mip 0 towards intensity plus boost at the last mip. With
// the default Bloom and max_mip 8, mip 0 gives 0.15, mip 1 about 0.70 and mip 8 gives 0.15 + 0.7 *
// 0.85 = 0.745; Additive skips the 0.85 and reaches 0.85.
float blend_factor(const Bloom& b, float mip, float max_mip) {
  const float t = max_mip > 0.0f ? mip / max_mip : 0.0f;
  // Kept below 1 because the exponent divides by 1 - curvature; 0.95 gives an exponent of 20.
  const float curvature = core::clamp_f(b.low_frequency_boost_curvature, 0.0f, 0.999f);
  float lf = (1.0f - std::pow(1.0f - t, 1.0f / (1.0f - curvature))) * b.low_frequency_boost;
  const float hp_freq = std::fmax(b.high_pass_frequency, 1e-6f);
  // Mips up to hp_freq keep their full weight, then it falls linearly to 0 at twice that: with
  // 0.5, t = 0.75 keeps half and t = 1 nothing.
  const float high_pass = 1.0f - core::clamp01((t - hp_freq) / hp_freq);
  if (b.composite == BloomComposite::EnergyConserving) lf *= 1.0f - b.intensity;
  return core::finite_or((b.intensity + lf) * high_pass, 0.0f);
}

void ensure_bloom(Renderer::State& s, ViewTargets& t, const Bloom& b) {
  const std::uint32_t max_dim = std::max<std::uint32_t>(b.max_mip_dimension, 1);
  const std::uint32_t big = std::max(t.size.width, t.size.height);
  Size base = t.size;
  if (big > max_dim) {
    // Scales the longer side to max_dim and keeps the aspect ratio: 1920x1080 with 512 becomes
    // 512x288.
    const double ratio = static_cast<double>(max_dim) / big;
    base.width = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(t.size.width * ratio)));
    base.height = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(t.size.height * ratio)));
  }
  // As many mips as the largest mip dimension allows, none smaller than a pixel.
  std::uint32_t wanted = 1;
  // Stops at 2, so 512 asks for 9 mips, not the 10 of a full chain.
  for (std::uint32_t d = max_dim; d > 2; d >>= 1) ++wanted;
  std::uint32_t fit = 1;
  // The shorter side sets the limit: 288 halves 8 times before reaching 1, so 9 mips fit.
  for (std::uint32_t d = std::min(base.width, base.height); d > 1; d >>= 1) ++fit;
  const std::uint32_t mips = std::max<std::uint32_t>(1, std::min(wanted, fit));
  // Two view sizes that scale to the same base share the storage, so a resize does not always
  // reallocate.
  if (t.bloom_tex && t.bloom_base == base && t.bloom_fbo.size() == mips) return;
  t.bloom_tex = gl::make_texture(GL_TEXTURE_2D);
  glTextureStorage2D(t.bloom_tex.id(), static_cast<GLsizei>(mips), GL_RGBA16F, static_cast<GLsizei>(base.width),
                     static_cast<GLsizei>(base.height));
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  t.bloom_fbo.clear();
  t.bloom_sizes.clear();
  for (std::uint32_t i = 0; i < mips; ++i) {
    gl::Object f = gl::make_framebuffer();
    // One framebuffer for each mip, so a pass picks its destination by index.
    glNamedFramebufferTexture(f.id(), GL_COLOR_ATTACHMENT0, t.bloom_tex.id(), static_cast<GLint>(i));
    t.bloom_fbo.push_back(std::move(f));
    t.bloom_sizes.push_back(Size{std::max<std::uint32_t>(1, base.width >> i), std::max<std::uint32_t>(1, base.height >> i)});
  }
  t.bloom_base = base;
  ++s.stats.allocations;
}

void run_bloom(Renderer::State& s, ViewTargets& t, const Bloom& b) {
  ensure_bloom(s, t, b);
  const std::size_t mips = t.bloom_fbo.size();
  glDisable(GL_BLEND);
  // Threshold precomputations (soft knee).
  const float th = std::fmax(core::finite_or(b.threshold, 0.0f), 0.0f);
  // The knee is a share of the threshold. A threshold of 1 and softness of 0.5 give about (1, 0.5,
  // 1, 0.5); the small term avoids dividing by zero when the knee is 0.
  const float knee = th * core::clamp01(core::finite_or(b.threshold_softness, 0.0f));
  const glm::vec4 thr(th, th - knee, 2.0f * knee, 0.25f / (knee + 1e-5f));

  glUseProgram(s.bloom_first);
  glTextureParameteri(t.hdr_tex.id(), GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTextureUnit(0, t.hdr_tex.id());
  // Passes the size of one source texel, here that of the full HDR picture; the later passes use
  // the size of the mip they read.
  glProgramUniform2f(s.bloom_first, 0, 1.0f / static_cast<float>(t.size.width), 1.0f / static_cast<float>(t.size.height));
  glProgramUniform4f(s.bloom_first, 1, thr.x, thr.y, thr.z, thr.w);
  glBindFramebuffer(GL_FRAMEBUFFER, t.bloom_fbo[0].id());
  glViewport(0, 0, static_cast<GLsizei>(t.bloom_sizes[0].width), static_cast<GLsizei>(t.bloom_sizes[0].height));
  draw_fullscreen_triangle();

  glUseProgram(s.bloom_down);
  glBindTextureUnit(0, t.bloom_tex.id());
  for (std::size_t i = 1; i < mips; ++i) {
    // Read only mip i-1 while mip i is written.
    glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(i - 1));
    glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(i - 1));
    const Size src = t.bloom_sizes[i - 1];
    glProgramUniform2f(s.bloom_down, 0, 1.0f / static_cast<float>(src.width), 1.0f / static_cast<float>(src.height));
    glBindFramebuffer(GL_FRAMEBUFFER, t.bloom_fbo[i].id());
    glViewport(0, 0, static_cast<GLsizei>(t.bloom_sizes[i].width), static_cast<GLsizei>(t.bloom_sizes[i].height));
    draw_fullscreen_triangle();
  }

  glUseProgram(s.bloom_up);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // The same divisor serves every blend factor of the frame, so the smallest mip gets t = 1; a
  // chain of one mip uses 1.
  const float max_mip = static_cast<float>(mips > 1 ? mips - 1 : 1);
  const glm::vec2 scale(core::finite_or(b.scale.x, 1.0f), core::finite_or(b.scale.y, 1.0f));
  glProgramUniform2f(s.bloom_up, 2, scale.x, scale.y);
  // The factor goes in as the constant blend colour. At 0.745, EnergyConserving keeps 0.255 of the
  // destination, while Additive keeps all of it.
  auto set_blend = [&](float f) {
    glBlendColor(f, f, f, f);
    if (b.composite == BloomComposite::EnergyConserving)
      glBlendFunc(GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR);
    else
      glBlendFunc(GL_CONSTANT_COLOR, GL_ONE);
  };
  // Each step blends mip i into mip i - 1, which already holds its downsampled picture, so small
  // mips build up into larger ones. The index is unsigned: stopping at 1 avoids wrapping, and a
  // single mip skips the loop.
  for (std::size_t i = mips - 1; i >= 1; --i) {
    glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(i));
    glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(i));
    const Size src = t.bloom_sizes[i];
    glProgramUniform2f(s.bloom_up, 0, 1.0f / static_cast<float>(src.width), 1.0f / static_cast<float>(src.height));
    set_blend(blend_factor(b, static_cast<float>(i), max_mip));
    glBindFramebuffer(GL_FRAMEBUFFER, t.bloom_fbo[i - 1].id());
    glViewport(0, 0, static_cast<GLsizei>(t.bloom_sizes[i - 1].width), static_cast<GLsizei>(t.bloom_sizes[i - 1].height));
    draw_fullscreen_triangle();
  }
  // Mip 0 over the picture (colour only: the picture's alpha stays).
  glUseProgram(s.bloom_composite);
  // The loops leave another range selected, so mip 0 must be chosen again before it is sampled.
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_BASE_LEVEL, 0);
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_MAX_LEVEL, 0);
  set_blend(blend_factor(b, 0.0f, max_mip));
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  glBindFramebuffer(GL_FRAMEBUFFER, t.hdr_fbo.id());
  glViewport(0, 0, static_cast<GLsizei>(t.size.width), static_cast<GLsizei>(t.size.height));
  draw_fullscreen_triangle();
  // The colour mask is context-wide and also limits clears, so alpha writes must be turned back on
  // for later passes.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_BLEND);
  // Opens the whole chain again, since the range is stored in the texture and outlives this call.
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_BASE_LEVEL, 0);
  glTextureParameteri(t.bloom_tex.id(), GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(mips - 1));
}

void bloom_and_tonemap(FrameCtx& f, const CamItem& ci, ViewTargets& t) {
  Renderer::State& s = f.s;
  const Camera& cam = ci.camera;
  const Size size = t.size;
  const GLsizei w = static_cast<GLsizei>(size.width), h = static_cast<GLsizei>(size.height);
  // Skipping bloom leaves hdr_tex as the scene drew it, and tone mapping below reads it either
  // way.
  if (cam.hdr && cam.bloom && cam.bloom->intensity > 0.0f) {
    s.timers.begin(&s.n_bloom);
    run_bloom(s, t, *cam.bloom);
    s.timers.end();
  }

  // Tone mapping into the view's first colour texture.
  s.timers.begin(&s.n_tonemap);
  // Needed when bloom was skipped: run_bloom turns blending off itself, but the scene passes may
  // have left it on.
  glDisable(GL_BLEND);
  const GLuint tm = cam.tonemapping == Tonemapping::Filmic ? s.tonemap_filmic : s.tonemap_clamp;
  glUseProgram(tm);
  glBindTextureUnit(0, t.hdr_tex.id());
  glBindFramebuffer(GL_FRAMEBUFFER, t.post_fbo[0].id());
  glViewport(0, 0, w, h);
  draw_fullscreen_triangle();
  // Index 0 is the texture just written, so it is recorded as the view's current one.
  t.current = 0;
  s.timers.end();

}

}  // namespace gfx::stage

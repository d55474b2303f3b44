#pragma once
// A 1920x1080 RGBA16F camera whose post slot is timed from just before the
// measured pass to just after it (glFinish on both sides), so the scene,
// tone mapping and presentation are left out; with the effects pass, a
// plain copy pass (texelFetch), or neither. Shared by bench/fxpass and
// bench/fxkinds so both measure the same way.
#include <epoxy/gl.h>

#include <chrono>
#include <memory>

#include "fxpass/fxpass.h"
#include "gfx/render/testing.h"

namespace fxbench {

using Clock = std::chrono::steady_clock;

inline constexpr const char* kCopy = R"(#version 450 core
layout(location = 0) in vec2 uv;
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 colour;
void main() { colour = texelFetch(source, ivec2(gl_FragCoord.xy), 0); }
)";

struct Timing {
  Clock::time_point start;
  double seconds = 0.0;
};

inline std::unique_ptr<gfx::testing::Headless> scene(bool effects, bool copy, std::shared_ptr<Timing> timing,
                                               ecs::Entity& cam) {
  auto h = std::make_unique<gfx::testing::Headless>(gfx::Size{64, 64});
  h->renderer().add_post_pass("début", [timing](ecs::World&, gfx::PostView&) {
    glFinish();
    timing->start = Clock::now();
  });
  if (effects) h->app().add_plugin(fxpass::FxPassPlugin{});
  if (copy) {
    auto vs = h->renderer().shaders().stage("plein_ecran.glsl", gfx::ShaderStage::Vertex);
    auto built = gfx::gl::build_program(*vs, kCopy, "copie");
    auto p = std::make_shared<gfx::gl::Object>(std::move(*built));
    h->renderer().add_post_pass("copie", [p](ecs::World&, gfx::PostView& view) {
      const gfx::PostWrite io = view.write();
      glBindFramebuffer(GL_FRAMEBUFFER, io.framebuffer);
      glViewport(0, 0, static_cast<GLsizei>(view.size().width), static_cast<GLsizei>(view.size().height));
      glBindTextureUnit(0, io.source);
      glUseProgram(p->id());
      gfx::draw_fullscreen_triangle();
    });
  }
  h->renderer().add_post_pass("fin", [timing](ecs::World&, gfx::PostView&) {
    glFinish();
    timing->seconds = std::chrono::duration<double>(Clock::now() - timing->start).count();
  });
  auto img = h->image({1920, 1080}, gfx::TargetFormat::Rgba16f);
  gfx::Camera settings = gfx::testing::Headless::plain_camera();
  cam = h->camera(img, {0, 0, 3}, glm::vec3(0.0f), settings);
  return h;
}

}  // namespace fxbench

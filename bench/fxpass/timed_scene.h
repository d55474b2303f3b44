#pragma once
// A 1920x1080 RGBA16F camera whose post slots are timed (glFinish on both
// sides of each), so the scene, tone mapping and presentation are left
// out: a reference pass, then the effects pass, each timed on its own in
// the same frames, so a ratio of the two holds on a machine whose load
// moves. Shared by bench/fxpass and bench/fxkinds so both measure the same
// way.
//
// Besides the wall time of a slot, the process's CPU time over it is
// kept: on a software renderer the renderer's own threads do the pass, so
// that is the work it costs, less moved by whatever else the machine runs.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "fxpass/fxpass.h"
#include "gfx/render/testing.h"

namespace fxbench {

using Clock = std::chrono::steady_clock;

// The reference passes, each over the same target.
enum class Reference {
  None,
  Copy,   // one texel read and written: the pass every goal is measured against
  Fill,   // a colour written, nothing read: what any pass costs before its first read
  Floor,  // the copy, encoded, twelve multiply-adds per channel, decoded: the
          // least a chunk of twelve colour kinds can cost
};

inline constexpr const char* kCopy = R"(#version 450 core
layout(location = 0) in vec2 uv;
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 colour;
void main() { colour = texelFetch(source, ivec2(gl_FragCoord.xy), 0); }
)";

inline constexpr const char* kFill = R"(#version 450 core
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;
void main() { colour = vec4(uv, 0.5, 1.0); }
)";

// The floor's twelve (scale, offset) pairs come through flat inputs, as the
// effects pass's values do; a uniform the compiler cannot see keeps them
// from being folded.
inline constexpr const char* kFloorVertex = R"(#version 450 core
layout(location = 0) out vec2 uv;
layout(location = 1) flat out vec2 k[12];
uniform float amount;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  uv = p;
  for (int j = 0; j < 12; ++j) k[j] = vec2(1.0 - 2.0 * amount, amount);
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
inline constexpr const char* kFloorHead = R"(#version 450 core
layout(location = 0) in vec2 uv;
layout(location = 1) flat in vec2 k[12];
layout(binding = 0) uniform sampler2D source;
layout(location = 0) out vec4 colour;
)";
inline constexpr const char* kFloorMain = R"(
void main() {
  vec4 c = texelFetch(source, ivec2(gl_FragCoord.xy), 0);
  c.rgb = encoded(c.rgb);
  for (int j = 0; j < 12; ++j) c.rgb = c.rgb * k[j].x + k[j].y;
  colour = vec4(decoded(c.rgb), c.a);
}
)";

// The process's CPU time, seconds.
inline double cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One timed slot of a frame.
struct Slot {
  Clock::time_point start;
  double cpu_start = 0.0;
  double seconds = 0.0;      // wall time
  double cpu_seconds = 0.0;  // CPU time of the process
  void begin() {
    glFinish();
    start = Clock::now();
    cpu_start = cpu_now();
  }
  void end() {
    glFinish();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    cpu_seconds = cpu_now() - cpu_start;
  }
};

struct Timing {
  Slot reference;  // the reference pass (0 without one)
  Slot effects;    // the effects pass (0 without it)
  // The slot a benchmark times: the effects pass when there is one.
  const Slot& measured(bool effects_on) const { return effects_on ? effects : reference; }
};

// Null when the reference pass cannot be built.
inline std::unique_ptr<gfx::testing::Headless> scene(bool effects, Reference ref, std::shared_ptr<Timing> timing,
                                                     ecs::Entity& cam) {
  auto h = std::make_unique<gfx::testing::Headless>(gfx::Size{64, 64});
  h->renderer().add_post_pass("début", [timing](ecs::World&, gfx::PostView&) { timing->reference.begin(); });
  if (ref != Reference::None) {
    const gfx::ShaderLoader& shaders = h->renderer().shaders();
    std::string vs = *shaders.stage("plein_ecran.glsl", gfx::ShaderStage::Vertex);
    std::string fs = ref == Reference::Copy ? kCopy : kFill;
    if (ref == Reference::Floor) {
      auto srgb = shaders.expand("effets_srgb.glsl");
      if (!srgb) return nullptr;
      vs = kFloorVertex;
      fs = std::string(kFloorHead) + *srgb + kFloorMain;
    }
    auto built = gfx::gl::build_program(vs, fs, "référence");
    if (!built) return nullptr;
    auto p = std::make_shared<gfx::gl::Object>(std::move(*built));
    h->renderer().add_post_pass("référence", [p](ecs::World&, gfx::PostView& view) {
      const gfx::PostWrite io = view.write();
      glBindFramebuffer(GL_FRAMEBUFFER, io.framebuffer);
      glViewport(0, 0, static_cast<GLsizei>(view.size().width), static_cast<GLsizei>(view.size().height));
      glBindTextureUnit(0, io.source);
      glUseProgram(p->id());
      gfx::draw_fullscreen_triangle();
    });
  }
  h->renderer().add_post_pass("milieu", [timing](ecs::World&, gfx::PostView&) {
    timing->reference.end();
    timing->effects.begin();
  });
  if (effects) h->app().add_plugin(fxpass::FxPassPlugin{});
  h->renderer().add_post_pass("fin", [timing](ecs::World&, gfx::PostView&) { timing->effects.end(); });
  auto img = h->image({1920, 1080}, gfx::TargetFormat::Rgba16f);
  gfx::Camera settings = gfx::testing::Headless::plain_camera();
  cam = h->camera(img, {0, 0, 3}, glm::vec3(0.0f), settings);
  return h;
}

// Runs the timed frames, setting each iteration's time to the measured
// slot's wall time. Counters: the mean and the least CPU time of one frame
// (ms), and with both passes the effects pass's times over the reference's
// in the same frames (x_ref wall, x_ref_cpu CPU).
template <class Frame>
void timed_frames(benchmark::State& st, const Timing& timing, bool effects, bool reference, Frame frame) {
  double cpu = 0.0, cpu_min = 1e9, wall = 0.0, ref_wall = 0.0, ref_cpu = 0.0;
  for (auto _ : st) {
    frame();
    const Slot& m = timing.measured(effects);
    st.SetIterationTime(m.seconds);
    cpu += m.cpu_seconds;
    cpu_min = std::min(cpu_min, m.cpu_seconds);
    wall += m.seconds;
    ref_wall += timing.reference.seconds;
    ref_cpu += timing.reference.cpu_seconds;
  }
  st.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
  st.counters["cpu_min_ms"] = cpu_min * 1e3;
  if (effects && reference && ref_wall > 0.0 && ref_cpu > 0.0) {
    st.counters["x_ref"] = wall / ref_wall;
    st.counters["x_ref_cpu"] = cpu / ref_cpu;
  }
}

}  // namespace fxbench

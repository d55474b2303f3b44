#pragma once
// What the second set's benchmarks share: stores and a build context as
// web::build makes them, a kind built into them and stepped with loud sound
// at 60 frames a second, and the memcpy every step is measured against.
//
//   lot2_bench::Kind k("couloir", {{"n", 60.0f}});
//   k.step();                  // one animate step
//   std::size_t b = k.bytes(); // what its meshes hold
#include <epoxy/gl.h>

#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "ecs/commands.h"
#include "ecs/world.h"
#include "gfx/render/gl.h"
#include "gfx/render/testing.h"
#include "web/lot2/mesh.h"
#include "web/lot2/scenes.h"
#include "web/scenes.h"

namespace lot2_bench {

// Stores and a build context for the spawners, as web::build makes it.
struct Stores {
  ecs::World world;
  gfx::Assets<gfx::Mesh> meshes;
  gfx::Assets<web::WebMat> mats;
  gfx::Assets<gfx::CustomMaterial> gpu;
  ecs::Commands cmd{world};
  web::BuildCtx ctx{.materials = {},
                    .look = {},
                    .commands = cmd,
                    .meshes = meshes,
                    .mats = mats,
                    .gpu = gpu,
                    .root = world.spawn(),
                    .kind = "flux",
                    .palette = {},
                    .fog = std::nullopt,
                    .env = {},
                    .rng = web::Rng(web::kBuildSeed)};
};

// Bytes a mesh holds: position, normal, uv, uv_1, colour and 32-bit indices.
inline std::size_t mesh_bytes(const gfx::Mesh& m) {
  return m.vertex_count() * (12 + 12 + 8 + 8 + 16) + m.index_count() * 4;
}

// A kind built into the stores, and its animator stepped with loud sound
// at 60 frames a second.
struct Kind {
  Stores s;
  web::AnimBox anim;
  std::array<float, 64> spectrum{};
  web::SceneTransforms transforms{s.world, 0, 1};
  web::SceneEnv env;
  web::Rng rng{web::kRootSeed};
  float time = 0.0f;
  // A new beat every `beat_every` steps (never with 0).
  std::uint32_t beat_every = 0, steps = 0, beats = 0;
  Kind(std::string_view kind, std::map<std::string, float> params) {
    s.ctx.kind = kind;
    s.ctx.look.params = std::move(params);
    anim = std::move(*web::lot2::build(kind, s.ctx));
    s.cmd.apply();
    spectrum.fill(0.6f);
  }
  void step() {
    time += 1.0f / 60.0f;
    if (beat_every != 0 && ++steps % beat_every == 0) ++beats;
    web::FrameCtx f{.look = s.ctx.look, .kind = s.ctx.kind, .spectrum = spectrum};
    f.palette = {glm::vec4(0, 0, 0, 1), glm::vec4(1, 0.5f, 0, 1), glm::vec4(0, 0, 1, 1)};
    f.time = time;
    f.dt = 1.0f / 60.0f;
    f.bass = 0.8f;
    f.mid = 0.5f;
    f.treble = 0.4f;
    f.beat = 0.5f;
    f.beats = beats;
    f.reactivity = 1.0f;
    f.speed = 1.0f;
    f.pulse = 1.0f;
    web::AnimWorld w{.camera_rotation = glm::quat(1, 0, 0, 0), .root = s.ctx.root, .meshes = s.meshes, .mats = s.mats,
                     .transforms = transforms, .env = env, .rng = rng};
    anim->animate(f, w);
  }
  std::size_t bytes() {
    std::size_t n = 0;
    s.meshes.each([&](gfx::AssetId, const gfx::Mesh& m) { n += mesh_bytes(m); });
    return n;
  }
};

// One animate step after `warm` steps (trails and rows full, networks
// grown), and, with `copy`, a memcpy of the bytes the kind's meshes then
// hold instead: the two rows of one kind are measured in the same run.
inline void BM_Animate(benchmark::State& state, std::string_view kind, std::map<std::string, float> params,
                       int warm = 100, std::uint32_t beat_every = 0, bool copy = false) {
  Kind k(kind, std::move(params));
  k.beat_every = beat_every;
  for (int i = 0; i < warm; ++i) k.step();
  const std::size_t bytes = k.bytes();
  if (copy) {
    std::vector<char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
      std::memcpy(to.data(), from.data(), bytes);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
  } else {
    for (auto _ : state) k.step();
  }
  state.counters["mesh_bytes"] = static_cast<double>(k.bytes());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The same bytes copied: what the writers are measured against.
inline void BM_Memcpy(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  std::vector<char> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// GPU seconds of one whole frame of the headless renderer, through a
// GL_TIME_ELAPSED query.
inline double gpu_frame(gfx::testing::Headless& h, const gfx::gl::Object& query) {
  glBeginQuery(GL_TIME_ELAPSED, query.id());
  h.frame();
  glEndQuery(GL_TIME_ELAPSED);
  GLuint64 ns = 0;
  glGetQueryObjectui64v(query.id(), GL_QUERY_RESULT, &ns);
  return static_cast<double>(ns) * 1e-9;
}

}  // namespace lot2_bench

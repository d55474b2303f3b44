// The effects pass at 1920x1080 against one plain copy pass of the same
// target on this machine's renderer: an empty chain, one chunk of 12
// `inversion`, eight chunks. Goal: no pass for an empty chain, one chunk
// within 1.5x the copy. Each pass is timed from just before it to just
// after it (glFinish on both sides), so the scene, tone mapping and
// presentation are left out; cpu_ms and cpu_min_ms are the process's CPU
// time over it (the renderer's threads included). The effects runs draw
// the copy too, timed on its own in the same frames: x_ref and x_ref_cpu
// are the effects pass over the copy, in wall and CPU time.
// Two more reference passes say where a software renderer's time goes: a
// pass that only writes (what the copy costs before its one read) and the
// floor of a chunk of twelve colour kinds (the copy with the encoding, one
// multiply-add per kind and channel, and the decoding). Also the time to
// build the effects programs. Run with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "effects/uniform.h"
#include "fxpass/fxpass.h"
#include "gfx/render/async_program.h"
#include "gfx/render/testing.h"
#include "timed_scene.h"

namespace {

using fxbench::Clock;
using fxbench::scene;
using fxbench::Timing;

effects::FxUniform inversions() {
  effects::FxUniform u;
  u.count = 12;
  for (std::size_t j = 0; j < 12; ++j) u.slots_a[j] = {11.0f, 1.0f, 0.0f, 0.0f};
  return u;
}

void run(benchmark::State& st, bool effects, fxbench::Reference ref, std::size_t chunks) {
  auto timing = std::make_shared<Timing>();
  ecs::Entity cam;
  auto h = scene(effects, ref, timing, cam);
  if (!h || !h->ok()) {
    st.SkipWithError(h ? "no GL context (SDL_VIDEODRIVER=offscreen?)" : "the reference pass does not build");
    return;
  }
  if (effects) {
    h->world().insert(cam, chunks ? inversions() : effects::FxUniform{});
    std::vector<effects::FxUniform> more(chunks > 1 ? chunks - 1 : 0, inversions());
    h->world().insert(cam, effects::FxExtra{std::move(more)});
    for (int i = 0; i < 5000 && !fxpass::EFFECTS_READY; ++i) h->frame();
    if (!fxpass::EFFECTS_READY) {
      st.SkipWithError("the effects programs did not build");
      return;
    }
  }
  // The chunks' own programs built (they are left out while they build).
  for (int i = 0; i < 5000 && effects && h->world().res<fxpass::FxPassState>()->building(); ++i) h->frame();
  h->frame(3);
  std::uint64_t passes0 = effects ? h->world().res<fxpass::FxPassState>()->passes : 0;
  fxbench::timed_frames(st, *timing, effects, ref != fxbench::Reference::None, [&] { h->frame(); });
  if (effects)
    st.counters["passes/frame"] =
        static_cast<double>(h->world().res<fxpass::FxPassState>()->passes - passes0) / static_cast<double>(st.iterations());
}

using fxbench::Reference;
void BM_CopyPass(benchmark::State& st) { run(st, false, Reference::Copy, 0); }
void BM_FillPass(benchmark::State& st) { run(st, false, Reference::Fill, 0); }
void BM_FloorOf12ColourKinds(benchmark::State& st) { run(st, false, Reference::Floor, 0); }
void BM_EffectsEmptyChain(benchmark::State& st) { run(st, true, Reference::Copy, 0); }
void BM_EffectsOneChunkOf12Inversions(benchmark::State& st) { run(st, true, Reference::Copy, 1); }
void BM_EffectsEightChunks(benchmark::State& st) { run(st, true, Reference::Copy, 8); }
BENCHMARK(BM_CopyPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_FillPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_FloorOf12ColourKinds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_EffectsEmptyChain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_EffectsOneChunkOf12Inversions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EffectsEightChunks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Building both effects programs from effets.glsl, until both are ready.
void BM_BuildEffectsPrograms(benchmark::State& st) {
  gfx::testing::Headless h({16, 16});
  h.frame();
  for (auto _ : st) {
    const auto t0 = Clock::now();
    gfx::AsyncProgram plain(h.renderer().shaders(), "effets.glsl", "effets.glsl");
    gfx::AsyncProgram history(h.renderer().shaders(), "effets.glsl", "effets.glsl", {"FX_HISTORY"});
    while (plain.poll() == gfx::ProgramState::Waiting || history.poll() == gfx::ProgramState::Waiting) {
    }
    st.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    if (plain.state() != gfx::ProgramState::Ready) st.SkipWithError(plain.error().c_str());
  }
  st.counters["parallel_compile"] = gfx::AsyncProgram::parallel() ? 1 : 0;
}
BENCHMARK(BM_BuildEffectsPrograms)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

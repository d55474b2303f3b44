// Each effect kind alone in one chunk at 1920x1080, at its defaults (its
// default reaction driven by the probe's scripted sound), beside one plain
// copy pass of the same target on this machine's renderer, drawn and timed
// on its own in the same frames (x_ref and x_ref_cpu: the kind's pass over
// the copy, in wall and CPU time; the first "copie" row is the copy alone);
// and the time to build the whole shader (every kind in one program).
// Goal: every kind but the heavy ones within 3x the copy pass, heavy kinds
// within 20x. Run with SDL_VIDEODRIVER=offscreen;
// `--benchmark_filter=kind/neon` for one.
#include <benchmark/benchmark.h>

#include <string>

#include "effects/pack.h"
#include "effects/table.h"
#include "fxpass/probe.h"
#include "gfx/render/async_program.h"
#include "timed_scene.h"

namespace {

// One shared scene with the effects pass, so the kinds' programs are built
// once each and the context is made once.
struct Shared {
  std::shared_ptr<fxbench::Timing> timing = std::make_shared<fxbench::Timing>();
  ecs::Entity cam;
  std::unique_ptr<gfx::testing::Headless> h = fxbench::scene(true, fxbench::Reference::Copy, timing, cam);
};
Shared& shared() {
  static Shared* s = new Shared();
  return *s;
}

void copy_pass(benchmark::State& st) {
  auto timing = std::make_shared<fxbench::Timing>();
  ecs::Entity cam;
  auto h = fxbench::scene(false, fxbench::Reference::Copy, timing, cam);
  if (!h || !h->ok()) {
    st.SkipWithError(h ? "no GL context (SDL_VIDEODRIVER=offscreen?)" : "the reference pass does not build");
    return;
  }
  h->frame(3);
  fxbench::timed_frames(st, *timing, false, true, [&] { h->frame(); });
}

void one_kind(benchmark::State& st, const effects::EffectKind* k) {
  Shared& s = shared();
  if (!s.h || !s.h->ok()) {
    st.SkipWithError(s.h ? "no GL context (SDL_VIDEODRIVER=offscreen?)" : "the reference pass does not build");
    return;
  }
  effects::ChainState chain;
  effects::Packed p = fxpass::Probe::pack(chain, {effects::new_effect(k->id)},
                                         effects::ChainClock{std::string("banc"), 1.0f, false}, 0);
  for (effects::FxUniform& u : p.chunks) u.fresh = 1.0f;  // temporal kinds read their history
  s.h->world().insert(s.cam, p.chunks.at(0));
  s.h->world().insert(s.cam, effects::FxExtra{});
  auto state = [&]() -> const fxpass::FxPassState& { return *s.h->world().res<fxpass::FxPassState>(); };
  for (int i = 0; i < 5000 && (!fxpass::EFFECTS_READY || state().building() || i < 2); ++i) s.h->frame();
  s.h->frame(2);
  fxbench::timed_frames(st, *s.timing, true, true, [&] { s.h->frame(); });
  st.counters["lourd"] = effects::class_of(k->shader_kind) == effects::KindClass::Heavy ? 1 : 0;
}

// Building the program that holds every kind, until it is ready.
void whole_shader(benchmark::State& st) {
  gfx::testing::Headless h({16, 16});
  h.frame();
  std::vector<std::uint32_t> all;
  for (const effects::EffectKind& k : effects::KINDS) all.push_back(k.shader_kind);
  std::sort(all.begin(), all.end());
  for (auto _ : st) {
    const auto t0 = fxbench::Clock::now();
    gfx::AsyncProgram p(h.renderer().shaders(), "effets.glsl", "effets.glsl", fxpass::kind_defines(all, true, true));
    while (p.poll() == gfx::ProgramState::Waiting) {
    }
    st.SetIterationTime(std::chrono::duration<double>(fxbench::Clock::now() - t0).count());
    if (p.state() != gfx::ProgramState::Ready) st.SkipWithError(p.error().c_str());
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("copie", copy_pass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
  for (const effects::EffectKind& k : effects::KINDS)
    benchmark::RegisterBenchmark(("kind/" + std::string(k.id)).c_str(), one_kind, &k)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  benchmark::RegisterBenchmark("shader_entier", whole_shader)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();

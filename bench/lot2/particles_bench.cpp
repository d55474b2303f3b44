// Particle kinds: one animate step of "flux" at 6,000 particles with trails
// (goal within 10 % of the 16.7 ms frame), "fumee" at 2,500, "vortex" at
// 6,000 and "feu" full at 6,000 (the four within 25 % together), each
// against a memcpy of the bytes its meshes then hold in the same run (goal
// within 4x, the flow's noise included).
#include <benchmark/benchmark.h>

#include "harness.h"
#include "web/lot2/particles.h"

namespace {

using lot2_bench::BM_Animate;

const std::map<std::string, float> kFlux{{"n", 6000.0f}, {"trainees", 1.0f}};
BENCHMARK_CAPTURE(BM_Animate, flux, "flux", kFlux, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Animate, flux_memcpy, "flux", kFlux, 10, 0u, true)->Unit(benchmark::kMicrosecond);
const std::map<std::string, float> kSmoke{{"n", 2500.0f}};
BENCHMARK_CAPTURE(BM_Animate, fumee, "fumee", kSmoke, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Animate, fumee_memcpy, "fumee", kSmoke, 10, 0u, true)->Unit(benchmark::kMicrosecond);
const std::map<std::string, float> kVortex{{"n", 6000.0f}};
BENCHMARK_CAPTURE(BM_Animate, vortex, "vortex", kVortex, 10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Animate, vortex_memcpy, "vortex", kVortex, 10, 0u, true)->Unit(benchmark::kMicrosecond);

// The fire kept at its capacity: before each step the list is refilled with
// 6,000 young particles (untimed), so every step moves and writes all.
void BM_FeuFull(benchmark::State& state) {
  lot2_bench::Kind k("feu", {{"n", 6000.0f}});
  auto* fire = dynamic_cast<web::lot2::FeuAnim*>(k.anim.get());
  for (int i = 0; i < 60; ++i) k.step();
  std::vector<web::lot2::FireParticle> full;
  for (std::size_t i = 0; full.size() < fire->capacity; ++i) {
    web::lot2::FireParticle p = fire->particles[i % fire->particles.size()];
    p.age = 0.5f * static_cast<float>(i % 100) / 100.0f;
    full.push_back(p);
  }
  for (auto _ : state) {
    state.PauseTiming();
    fire->particles = full;
    state.ResumeTiming();
    k.step();
  }
  state.counters["mesh_bytes"] = static_cast<double>(k.bytes());
}
BENCHMARK(BM_FeuFull)->Unit(benchmark::kMicrosecond);
// 6,000 billboards: 24,000 vertices and 36,000 indices.
BENCHMARK(lot2_bench::BM_Memcpy)->Arg(24000 * 56 + 36000 * 4)->Unit(benchmark::kMicrosecond);

}  // namespace

// Shape batches: one animate step of "egaliseur" at 64 x 60 cylinders of 120
// vertices (460,800 vertices, the batch's write included: the heaviest
// second-set scene) and of "pixels" on its finest grid, each against a
// memcpy of the bytes its meshes then hold in the same run (goal within
// 3x; the index list is kept while the sequence of shapes stays the same);
// and the whole build of "glitch-3d" with fine cubes (68,921 lattice tests)
// against the 16.7 ms of a frame.
#include <benchmark/benchmark.h>

#include "harness.h"

namespace {

using lot2_bench::BM_Animate;

const std::map<std::string, float> kCylinders{{"n", 64.0f}, {"profondeur", 60.0f}, {"forme", 1.0f}};
BENCHMARK_CAPTURE(BM_Animate, egaliseur, "egaliseur", kCylinders)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Animate, egaliseur_memcpy, "egaliseur", kCylinders, 100, 0u, true)
    ->Unit(benchmark::kMicrosecond);

const std::map<std::string, float> kFine{{"pixels", 2.0f}};
BENCHMARK_CAPTURE(BM_Animate, pixels, "pixels", kFine, 100, 30u)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Animate, pixels_memcpy, "pixels", kFine, 100, 30u, true)->Unit(benchmark::kMicrosecond);

void BM_BuildGlitchFine(benchmark::State& state) {
  for (auto _ : state) {
    lot2_bench::Kind k("glitch-3d", {{"cubes", 2.0f}});
    benchmark::DoNotOptimize(k.anim.get());
  }
}
BENCHMARK(BM_BuildGlitchFine)->Unit(benchmark::kMillisecond);

}  // namespace

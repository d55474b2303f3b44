// One pick through a mesh of 10k, 100k and 1M triangles beside a plain
// loop over the same vertex positions (a sum, the least any cast must do).
// Goal: the 1M-triangle pick within one 60 fps frame (16.7 ms) on one core.
#include <benchmark/benchmark.h>

#include <cmath>

#include "gfx/render/pick.h"

namespace {

// A grid of n x n quads (2 n^2 triangles) in the XY plane, 1 unit wide.
gfx::Mesh grid(int n) {
  gfx::Mesh m;
  std::vector<glm::vec3> v;
  v.reserve(static_cast<std::size_t>(n + 1) * (n + 1));
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x)
      v.push_back({static_cast<float>(x) / n - 0.5f, static_cast<float>(y) / n - 0.5f, 0.02f * std::sin(x * 0.7f + y)});
  std::vector<std::uint32_t> idx;
  idx.reserve(static_cast<std::size_t>(n) * n * 6);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const std::uint32_t a = y * (n + 1) + x, b = a + 1, c = a + (n + 1), d = c + 1;
      idx.insert(idx.end(), {a, b, d, a, d, c});
    }
  m.set(gfx::attr::kPosition, std::move(v));
  m.indices = std::move(idx);
  return m;
}

int side_for(std::int64_t triangles) { return static_cast<int>(std::lround(std::sqrt(triangles / 2.0))); }

void BM_Pick(benchmark::State& state) {
  const gfx::Mesh m = grid(side_for(state.range(0)));
  // Through a point near the far corner: the nearest hit is found only after
  // every triangle was tried.
  const gfx::Ray ray{{0.49f, 0.49f, 5.0f}, {0.0f, 0.0f, -1.0f}};
  for (auto _ : state) benchmark::DoNotOptimize(gfx::cast_mesh(m, glm::mat4(1.0f), ray));
  state.counters["triangles"] = static_cast<double>(m.index_count() / 3);
}

void BM_PlainLoop(benchmark::State& state) {
  const gfx::Mesh m = grid(side_for(state.range(0)));
  const std::vector<glm::vec3>& pos = *m.values<glm::vec3>(gfx::attr::kPosition);
  const std::vector<std::uint32_t>& idx = std::get<std::vector<std::uint32_t>>(m.indices);
  for (auto _ : state) {
    glm::vec3 sum(0.0f);
    for (std::uint32_t i : idx) sum += pos[i];
    benchmark::DoNotOptimize(sum);
  }
}

BENCHMARK(BM_Pick)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

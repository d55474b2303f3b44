// The largest shapes of the first set (the water grid and the sky sphere)
// made into meshes, against a memcpy of the finished mesh's bytes into
// fresh buffers; the goal is within 4x.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "web/geometry.h"

namespace {

constexpr float kPi = 3.1415927f;

web::Shape water() { return web::grid_plane(90, 80, 240, 220); }
web::Shape sky() { return web::sphere(95, 48, 32, kPi); }

// Position, normal, uv, uv_1, colour per vertex; 32-bit indices.
std::size_t mesh_bytes(const web::Shape& s) {
  return s.positions.size() * (12 + 12 + 8 + 8 + 16) + s.indices.size() * 4;
}

template <web::Shape (*Make)()>
void BM_ToMesh(benchmark::State& state) {
  const web::Shape s = Make();
  for (auto _ : state) {
    gfx::Mesh m = web::Geometry::to_mesh(web::Geometry::for_draw(s, false));
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mesh_bytes(s)));
}
BENCHMARK_TEMPLATE(BM_ToMesh, water)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ToMesh, sky)->Unit(benchmark::kMicrosecond);

template <web::Shape (*Make)()>
void BM_BuildAndToMesh(benchmark::State& state) {
  const std::size_t bytes = mesh_bytes(Make());
  for (auto _ : state) {
    gfx::Mesh m = web::Geometry::to_mesh(web::Geometry::for_draw(Make(), false));
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK_TEMPLATE(BM_BuildAndToMesh, water)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_BuildAndToMesh, sky)->Unit(benchmark::kMicrosecond);

// The reference: the same bytes copied into fresh buffers, one per list,
// held together as the mesh holds them (so both meet the same allocator and
// page-fault costs).
template <web::Shape (*Make)()>
void BM_MemcpyMesh(benchmark::State& state) {
  const web::Shape s = Make();
  const std::size_t n = s.positions.size();
  const std::size_t sizes[] = {n * 12, n * 12, n * 8, n * 8, n * 16, s.indices.size() * 4};
  std::vector<std::vector<std::uint8_t>> src;
  for (std::size_t b : sizes) src.emplace_back(b, 1);
  for (auto _ : state) {
    std::vector<std::vector<std::uint8_t>> copy;
    copy.reserve(src.size());
    for (const auto& from : src) {
      std::vector<std::uint8_t>& to = copy.emplace_back(from.size());
      std::memcpy(to.data(), from.data(), from.size());
      benchmark::DoNotOptimize(to.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mesh_bytes(s)));
}
BENCHMARK_TEMPLATE(BM_MemcpyMesh, water)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MemcpyMesh, sky)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

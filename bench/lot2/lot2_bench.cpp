// The second set's per-frame work against what it costs to copy the same
// bytes: the billboard writer for 6,000 particles and the segment writer
// for 49,152 segments, each against a memcpy of the mesh bytes it writes
// (goal within 3x; the mesh's storage is reused, so a steady frame
// allocates nothing), and the flow field for 6,000 points against the
// 16.7 ms frame budget (goal within 5 %). Then one animate step of kinds at
// their largest, against a memcpy of the bytes their meshes hold (the
// BM_Memcpy rows of the same sizes) and the frame budget: "oscilloscope"
// (24 curves of 4 copies, 49,152 segments; goal 4x and 15 %) and "cretes"
// (80 rows with curtains; goal 4x) and "couloir" (60 arched frames; goal
// 3x).
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "harness.h"
#include "web/lot2/noise.h"

namespace {

using lot2_bench::BM_Animate;
using lot2_bench::BM_Memcpy;
using lot2_bench::mesh_bytes;
using lot2_bench::Stores;

std::vector<web::lot2::Billboard> particles(std::size_t n) {
  std::vector<web::lot2::Billboard> out(n);
  web::Rng rng(1);
  for (auto& b : out) b = {{rng.next_f32(), rng.next_f32(), rng.next_f32()}, {1, 0.5f, 0.2f}, rng.next_f32()};
  return out;
}
std::vector<web::lot2::Segment> segments(std::size_t n) {
  std::vector<web::lot2::Segment> out(n);
  web::Rng rng(2);
  for (auto& s : out) s = {{rng.next_f32(), rng.next_f32(), 0}, {rng.next_f32(), rng.next_f32(), 0}, {1, 0, 0}, {0, 0, 1}};
  return out;
}

void BM_WriteBillboards(benchmark::State& state) {
  Stores s;
  const web::lot2::DynMesh d = web::lot2::spawn_mesh(s.ctx, 0.05f, true);
  const auto p = particles(6000);
  web::lot2::write_billboards(d, s.meshes, p);  // sizes the storage once
  for (auto _ : state) {
    web::lot2::write_billboards(d, s.meshes, p);
    benchmark::DoNotOptimize(s.meshes.get(d.mesh));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mesh_bytes(*s.meshes.get(d.mesh))));
}
BENCHMARK(BM_WriteBillboards);

void BM_WriteSegments(benchmark::State& state) {
  Stores s;
  const web::lot2::DynMesh d = web::lot2::spawn_lines(s.ctx);
  const auto g = segments(49152);
  web::lot2::write_segments(d, s.meshes, g);
  for (auto _ : state) {
    web::lot2::write_segments(d, s.meshes, g);
    benchmark::DoNotOptimize(s.meshes.get(d.mesh));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mesh_bytes(*s.meshes.get(d.mesh))));
}
BENCHMARK(BM_WriteSegments);

// 6,000 billboards: 24,000 vertices and 36,000 indices; 49,152 segments:
// 98,304 vertices and as many indices.
BENCHMARK(BM_Memcpy)->Arg(24000 * 56 + 36000 * 4)->Arg(98304 * 56 + 98304 * 4);

void BM_CurlNoise6000(benchmark::State& state) {
  std::vector<glm::vec3> pts(6000);
  web::Rng rng(3);
  for (auto& p : pts) p = {6 * rng.next_f32() - 3, 6 * rng.next_f32() - 3, 6 * rng.next_f32() - 3};
  float t = 0.0f;
  for (auto _ : state) {
    glm::vec3 sum(0.0f);
    for (const glm::vec3& p : pts) sum += web::lot2::curl_noise(p, t);
    t += 0.016f;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_CurlNoise6000)->Unit(benchmark::kMicrosecond);

// The same points through the flow field of "flux" and "fumee" (blocks of
// points, slopes read from the blend, corners from its table).
void BM_FlowField6000(benchmark::State& state) {
  std::vector<glm::vec3> pts(6000), out;
  web::Rng rng(3);
  for (auto& p : pts) p = {6 * rng.next_f32() - 3, 6 * rng.next_f32() - 3, 6 * rng.next_f32() - 3};
  web::lot2::FlowField field;
  float t = 0.0f;
  for (auto _ : state) {
    field.sample(pts, 1.0f, t, out);
    t += 0.016f;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["table_pairs"] = static_cast<double>(field.table_size());
}
BENCHMARK(BM_FlowField6000)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(BM_Animate, oscilloscope, "oscilloscope", {{"trainees", 3.0f}, {"epaisseur", 4.0f}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Animate, cretes, "cretes", {{"n", 80.0f}, {"cache", 1.0f}, {"vitesse", 3.0f}})
    ->Unit(benchmark::kMicrosecond);
// 60 arched frames (19 sides each) of thick lines: 4,560 vertices and 6,840
// indices (goal 3x).
BENCHMARK_CAPTURE(BM_Animate, couloir, "couloir", {{"n", 60.0f}, {"formes", 2.0f}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Arg(60 * 19 * 4 * 56 + 60 * 19 * 6 * 4);
// The bytes the two hold at their largest: 98,304 vertices and as many
// indices; 10,240 curtain vertices, 30,240 indices and 10,080 ridge
// vertices and indices.
BENCHMARK(BM_Memcpy)->Arg(20320 * 56 + (30240 + 10080) * 4);

}  // namespace

BENCHMARK_MAIN();

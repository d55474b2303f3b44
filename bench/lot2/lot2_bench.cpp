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
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ecs/commands.h"
#include "ecs/world.h"
#include "web/lot2/mesh.h"
#include "web/lot2/noise.h"
#include "web/lot2/scenes.h"
#include "web/scenes.h"

namespace {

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
std::size_t mesh_bytes(const gfx::Mesh& m) { return m.vertex_count() * (12 + 12 + 8 + 8 + 16) + m.index_count() * 4; }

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

// The same bytes copied: what the writers are measured against.
void BM_Memcpy(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  std::vector<char> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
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
  Kind(std::string_view kind, std::map<std::string, float> params) {
    s.ctx.kind = kind;
    s.ctx.look.params = std::move(params);
    anim = std::move(*web::lot2::build(kind, s.ctx));
    s.cmd.apply();
    spectrum.fill(0.6f);
  }
  void step() {
    time += 1.0f / 60.0f;
    web::FrameCtx f{.look = s.ctx.look, .kind = s.ctx.kind, .spectrum = spectrum};
    f.palette = {glm::vec4(0, 0, 0, 1), glm::vec4(1, 0.5f, 0, 1), glm::vec4(0, 0, 1, 1)};
    f.time = time;
    f.dt = 1.0f / 60.0f;
    f.bass = 0.8f;
    f.mid = 0.5f;
    f.treble = 0.4f;
    f.beat = 0.5f;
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

void BM_Animate(benchmark::State& state, std::string_view kind, std::map<std::string, float> params) {
  Kind k(kind, std::move(params));
  for (int i = 0; i < 100; ++i) k.step();  // trails and rows full
  for (auto _ : state) k.step();
  state.counters["mesh_bytes"] = static_cast<double>(k.bytes());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k.bytes()));
}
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

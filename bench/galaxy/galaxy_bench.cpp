// Building the galaxy at its largest star count, and one frame of its
// animation, against a plain copy of the bytes the build writes.
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "analysis/analysis.h"
#include "ecs/app.h"
#include "gfx/render/camera.h"
#include "model/view.h"
#include "procedural/galaxy.h"
#include "project/project.h"

namespace {

procedural::GalaxyShape largest() {
  project::Look look;
  look.params["n"] = static_cast<float>(procedural::kMaxThousands);
  return procedural::galaxy_shape(look);
}

// Vertex and index bytes of the largest galaxy: 8 vertices of 3 + 2 + 2
// floats and 12 32-bit indices per star.
std::size_t mesh_bytes() {
  const std::size_t n = largest().stars;
  return 8 * n * (3 + 2 + 2) * sizeof(float) + 12 * n * sizeof(std::uint32_t);
}

void BM_BuildLargestGalaxy(benchmark::State& state) {
  const procedural::GalaxyShape shape = largest();
  for (auto _ : state) {
    gfx::Mesh m = procedural::build_galaxy_mesh(shape);
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mesh_bytes()));
}
BENCHMARK(BM_BuildLargestGalaxy)->Unit(benchmark::kMillisecond);

// The reference: copying the same number of bytes into fresh buffers.
void BM_MemcpyMeshBytes(benchmark::State& state) {
  const std::size_t bytes = mesh_bytes();
  std::vector<std::uint8_t> src(bytes, 1);
  for (auto _ : state) {
    std::vector<std::uint8_t> dst(bytes);
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpyMeshBytes)->Unit(benchmark::kMillisecond);

// One frame of the galaxy systems with one galaxy in the live view.
void BM_AnimateStep(benchmark::State& state) {
  ecs::App app;
  auto now = std::make_shared<double>(0.0);
  app.set_clock([now] { return *now; });
  procedural::add_to_app(app);
  ecs::World& w = app.world();
  model::ModelState live;
  live.speed = 1.0f;
  live.intensity = 1.0f;
  w.insert_resource(live);
  w.insert_resource(model::Edit{});
  w.insert_resource(analysis::Bands{});
  w.insert_resource(analysis::Settings{});
  project::Project p;
  project::SceneDef s;
  s.id = "s1";
  s.look.params["n"] = 60.0f;
  p.scenes.push_back(s);
  w.insert_resource(std::move(p));
  w.spawn(gfx::Camera{}, ecs::Transform{}, ecs::GlobalTransform{}, model::MainCam{});
  {
    ecs::Commands cmd(w);
    const std::array<glm::vec4, 3> palette{glm::vec4(0), glm::vec4(1), glm::vec4(1)};
    (void)procedural::spawn_galaxy("galaxie", palette, s.look, std::string("s1"), cmd,
                                   *w.res_mut<gfx::Assets<gfx::Mesh>>(), *w.res_mut<gfx::Assets<gfx::CustomMaterial>>());
    cmd.apply();
  }
  app.update();
  for (auto _ : state) {
    *now += 1.0 / 60.0;
    app.update();
  }
  // Shows that the galaxy did move (its own time after the run).
  for (auto [cloud] : ecs::Query<const procedural::GalaxyCloud>(w, 0, 1)) state.counters["galaxy_time"] = cloud.time;
}
BENCHMARK(BM_AnimateStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Each library kind at its catalogue maxima: its build against a memcpy of
// the bytes its meshes hold (goal within 5x), and one frame of web::animate
// with its animator (goal under 0.25 of a 16.7 ms frame).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "analysis/analysis.h"
#include "ecs/app.h"
#include "ecs/query.h"
#include "gfx/render/camera.h"
#include "gfx/render/components.h"
#include "model/view.h"
#include "procedural/galaxy.h"
#include "project/project.h"
#include "web/systems/systems.h"

namespace {

project::Look maxima(const std::string& kind) {
  project::Look look;
  if (kind == "orbites") look.params = {{"n", 60.0f}, {"forme", 0.0f}};
  if (kind == "asteroides") look.params = {{"n", 1500.0f}, {"forme", 0.0f}};
  return look;
}

struct Scene {
  ecs::App app;
  std::shared_ptr<double> now = std::make_shared<double>(0.0);
  explicit Scene(const std::string& kind) {
    app.set_clock([n = now] { return *n; });
    web::add_to_app(app);
    app.add_systems(ecs::Schedule::Update, ecs::chain(ecs::system(web::kBuildSystem, web::build),
                                                      ecs::system(web::kAnimateSystem, web::animate)));
    ecs::World& w = app.world();
    model::ModelState live;
    live.speed = 1.0f;
    live.intensity = 1.0f;
    w.insert_resource(live);
    w.insert_resource(model::Edit{});
    analysis::Bands bands;
    bands.bass = 0.8f;
    bands.beat = 0.5f;
    bands.spec.fill(0.4f);
    w.insert_resource(bands);
    w.insert_resource(analysis::Settings{});
    w.insert_resource(project::Project{});
    w.spawn(gfx::Camera{}, ecs::Transform{}, ecs::GlobalTransform{}, model::MainCam{});
    const std::array<glm::vec4, 3> palette{glm::vec4(0, 0, 0, 1), glm::vec4(1, 0.5f, 0, 1), glm::vec4(0, 0, 1, 1)};
    ecs::Commands cmd(w);
    procedural::spawn_galaxy(kind, palette, maxima(kind), std::nullopt, cmd, *w.res_mut<gfx::Assets<gfx::Mesh>>(),
                             *w.res_mut<gfx::Assets<gfx::CustomMaterial>>());
    cmd.apply();
  }
  void frame() {
    *now += 1.0 / 60.0;
    app.update();
  }
  // Vertex and index bytes of every mesh the scene drew.
  std::size_t mesh_bytes() {
    std::size_t bytes = 0;
    const auto* meshes = app.world().res<gfx::Assets<gfx::Mesh>>();
    for (auto [m] : app.world().query<const gfx::Mesh3d>()) {
      const gfx::Mesh* mesh = meshes->get(m.mesh);
      if (!mesh) continue;
      bytes += mesh->vertex_count() * (12 + 12 + 8 + 8 + 16) + mesh->index_count() * 4;
    }
    return bytes;
  }
};

void BM_Build(benchmark::State& state, const std::string& kind) {
  for (auto _ : state) {
    Scene s(kind);
    s.frame();  // builds it, and a first step
    benchmark::DoNotOptimize(s.app.world());
  }
}

void BM_MemcpyMeshBytes(benchmark::State& state, const std::string& kind) {
  Scene s(kind);
  s.frame();
  s.frame();
  const std::size_t bytes = s.mesh_bytes();
  std::vector<std::uint8_t> src(bytes, 1);
  for (auto _ : state) {
    std::vector<std::uint8_t> dst(bytes);
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Animate(benchmark::State& state, const std::string& kind) {
  Scene s(kind);
  s.frame();
  s.frame();
  for (auto _ : state) s.frame();
}

BENCHMARK_CAPTURE(BM_Build, orbites, std::string("orbites"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, orbites, std::string("orbites"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, orbites, std::string("orbites"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Build, asteroides, std::string("asteroides"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemcpyMeshBytes, asteroides, std::string("asteroides"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Animate, asteroides, std::string("asteroides"))->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

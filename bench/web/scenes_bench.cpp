// A shape batch of 15,000 three-sided cones rewritten (225,000 vertices)
// against a memcpy of the positions, normals and colours it writes (goal:
// within 3x); one web::animate of 8 tunnels of 90 rings (goal: under 0.05
// of a 16.7 ms frame).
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
#include "web/batch.h"
#include "web/systems/systems.h"

namespace {

constexpr std::size_t kCones = 15000;

// Member order matters: commands is built from world, and ctx from commands, the asset tables and
// an entity spawned in world, so each of them has to be declared after what it uses.
struct Batch {
  ecs::World world;
  ecs::Commands commands{world};
  gfx::Assets<gfx::Mesh> meshes;
  gfx::Assets<web::WebMat> mats;
  gfx::Assets<gfx::CustomMaterial> gpu;
  web::BuildCtx ctx{.commands = commands, .meshes = meshes, .mats = mats, .gpu = gpu, .root = world.spawn()};
  web::ShapeBatch batch;
  Batch() {
    batch = web::ShapeBatch::spawn(ctx, {web::cone(0.05f, 0.15f, 3)}, false, web::add_material(ctx, {}));
    // The cones stand on a grid 100 wide and 150 deep; i / 100 is an integer division, so instance
    // 250 lands at (50, 2, 0).
    for (std::size_t i = 0; i < kCones; ++i)
      batch.instances.push_back({web::affine(glm::quat(1, 0, 0, 0), 1.0f, glm::vec3(float(i % 100), float(i / 100), 0)),
                                 0, glm::vec3(1, 0.5f, 0.2f)});
    // The first write happens here, outside the timed loop, which then measures rewrites only.
    batch.write(meshes);
  }
};

void BM_BatchWrite15000Cones(benchmark::State& state) {
  Batch b;
  float t = 0.0f;
  for (auto _ : state) {
    t += 0.01f;
    // Column 3 of the matrix is the translation. Moving it on each pass makes the transforms
    // differ from those of the previous write.
    for (web::ShapeInstance& in : b.batch.instances) in.transform[3].z = t;
    b.batch.write(b.meshes);
    benchmark::ClobberMemory();
  }
  // Counted in vertices, 15 per cone, as in BM_MemcpyConeVertices, so the two rates can be
  // compared directly.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCones * 15));
}
BENCHMARK(BM_BatchWrite15000Cones)->Unit(benchmark::kMillisecond);

void BM_MemcpyConeVertices(benchmark::State& state) {
  // 225,000 vertices of 12 + 12 + 16 bytes make 9,000,000 bytes copied per pass.
  const std::size_t n = kCones * 15;
  std::vector<glm::vec3> p(n, glm::vec3(1)), q(n);
  std::vector<glm::vec3> nr(n, glm::vec3(1)), nq(n);
  std::vector<glm::vec4> c(n, glm::vec4(1)), cq(n);
  for (auto _ : state) {
    std::memcpy(q.data(), p.data(), n * sizeof(glm::vec3));
    std::memcpy(nq.data(), nr.data(), n * sizeof(glm::vec3));
    std::memcpy(cq.data(), c.data(), n * sizeof(glm::vec4));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_MemcpyConeVertices)->Unit(benchmark::kMillisecond);

void BM_AnimateEightTunnels(benchmark::State& state) {
  ecs::App app;
  // The clock lambda holds its own reference to this value, so the app's time moves only when the
  // code below adds to it.
  auto now = std::make_shared<double>(0.0);
  app.set_clock([now] { return *now; });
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
  project::Look look;
  look.params["n"] = 90.0f;
  look.params["virages"] = 1.0f;
  const std::array<glm::vec4, 3> palette{glm::vec4(0, 0, 0, 1), glm::vec4(1, 0.5f, 0, 1), glm::vec4(0, 0, 1, 1)};
  for (int i = 0; i < 8; ++i) {
    ecs::Commands cmd(w);
    procedural::spawn_galaxy("tunnel", palette, look, std::nullopt, cmd, *w.res_mut<gfx::Assets<gfx::Mesh>>(),
                             *w.res_mut<gfx::Assets<gfx::CustomMaterial>>());
    cmd.apply();
  }
  app.update();  // builds them
  *now += 1.0 / 60.0;
  // One more untimed frame after the building one, so the loop starts from tunnels that already
  // exist.
  app.update();
  for (auto _ : state) {
    *now += 1.0 / 60.0;
    // The time covers the whole update, with whatever else add_to_app registers, not web::animate
    // alone.
    app.update();
  }
}
BENCHMARK(BM_AnimateEightTunnels)->Unit(benchmark::kMicrosecond);

}  // namespace

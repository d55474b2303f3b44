// Import of a large generated model (500,000 triangles in 200 nodes)
// against tinygltf's own parse of the same file.
//   BM_TinygltfParse      the reference: tinygltf reading the .glb
//   BM_Import             our worker side: checks, tinygltf's parse, conversion
//   BM_PublishInstance    our main-thread side: stores, then one entity per
//                         node and primitive
//   BM_Whole              through the asset server and the app frame, from
//                         load() to the scene instanced
//   BM_InstanceUpload     publish, instancing and the first frame drawn
//                         headless (the meshes' upload), less a second frame
//                         (the drawing alone): instancing plus upload
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <tiny_gltf.h>

#include "ecs/app.h"
#include "gfx/assets/asset_plugin.h"
#include "gfx/gltf/plugin.h"
#include "gfx/render/testing.h"
#include "gltf_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNodes = 200;
// A node's grid has 51 x 26 = 1,326 vertices, few enough for the 16-bit indices model_file()
// writes. A grid of more than 65,536 vertices would wrap them without an error.
constexpr int kQuadsX = 50, kQuadsY = 25;  // 2,500 triangles a node, 500,000 in all

// The model is generated inside a static's initialiser, so the first call does the work and later
// calls return the same path. The benchmarks call it before their timing loop, which keeps the
// generation out of the figures.
const fs::path& model_file() {
  static const fs::path file = [] {
    // mkdtemp writes the final name over the X's, so it needs a writable array and not a literal.
    // It returns null on failure, and the shared temporary folder is used then.
    char tmpl[] = "/tmp/kelvaro-bench-gltf-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    const fs::path folder = dir ? fs::path(dir) : fs::temp_directory_path();
    gltf_test::Writer w;
    std::vector<int> roots;
    const int root = w.node({{"name", "Racine"}});
    roots.push_back(root);
    for (int n = 0; n < kNodes; ++n) {
      std::vector<float> pos, nrm, uv;
      std::vector<std::uint16_t> idx;
      for (int y = 0; y <= kQuadsY; ++y)
        for (int x = 0; x <= kQuadsX; ++x) {
          const float u = float(x) / kQuadsX, v = float(y) / kQuadsY;
          // The wave's phase moves with the node number, so the 200 meshes have different heights
          // and are not one mesh repeated.
          pos.insert(pos.end(), {u, v, 0.1f * std::sin(6.0f * u + float(n))});
          nrm.insert(nrm.end(), {0.0f, 0.0f, 1.0f});
          uv.insert(uv.end(), {u, v});
        }
      for (int y = 0; y < kQuadsY; ++y)
        for (int x = 0; x < kQuadsX; ++x) {
          // A row holds kQuadsX + 1 = 51 vertices, so the vertex above a is a + 51. For the first
          // quad a, b, c, d are 0, 1, 51, 52, which gives the triangles (0, 1, 52) and (0, 52,
          // 51), sharing the diagonal and wound the same way.
          const auto a = std::uint16_t(y * (kQuadsX + 1) + x), b = std::uint16_t(a + 1),
                     c = std::uint16_t(a + kQuadsX + 1), d = std::uint16_t(c + 1);
          idx.insert(idx.end(), {a, b, d, a, d, c});
        }
      // Made inside the loop, so the file has 200 materials of equal values, one for each node.
      const int mat = w.material({{"pbrMetallicRoughness", {{"baseColorFactor", {1.0, 0.5, 0.2, 1.0}}}}});
      gltf_test::json prim = {{"attributes",
                               {{"POSITION", w.floats(pos, "VEC3")},
                                {"NORMAL", w.floats(nrm, "VEC3")},
                                {"TEXCOORD_0", w.floats(uv, "VEC2")}}},
                              {"indices", w.u16(idx)},
                              {"material", mat}};
      const int mesh = w.mesh({{"name", "Plaque" + std::to_string(n)}, {"primitives", gltf_test::json::array({prim})}});
      // The integer division lays the unit-sized plates in 20 columns and 10 rows: node 45 goes to
      // x = 5, y = 2.
      const int node = w.node({{"name", "Noeud" + std::to_string(n)},
                               {"mesh", mesh},
                               {"translation", {float(n % 20), float(n / 20), 0.0f}}});
      w.add_child(root, node);
    }
    // Only "Racine" is listed as a root; the 200 nodes are reached as its children.
    w.scene(roots);
    const fs::path file = folder / "grand.glb";
    w.write_glb(file);
    return file;
  }();
  return file;
}

void BM_TinygltfParse(benchmark::State& state) {
  const fs::path file = model_file();
  for (auto _ : state) {
    // The loader and the model are made anew for each parse, and their destruction at the end of
    // the body is part of the measured time.
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string err, warn;
    const bool ok = loader.LoadBinaryFromFile(&model, &err, &warn, file.string());
    if (!ok) state.SkipWithError(err.c_str());
    benchmark::DoNotOptimize(model.buffers.data());
  }
}
BENCHMARK(BM_TinygltfParse)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& state) {
  const fs::path file = model_file();
  for (auto _ : state) {
    // The import is called directly, with no app or asset server around it. Freeing the imported
    // result counts in the time here too.
    gfx::LoadContext ctx(gfx::AssetPath{"grand.glb"}, file, {});
    auto imported = gltf::import(ctx, {});
    if (!imported) state.SkipWithError(imported.error().c_str());
    benchmark::DoNotOptimize(imported);
  }
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

void BM_PublishInstance(benchmark::State& state) {
  const fs::path file = model_file();
  for (auto _ : state) {
    state.PauseTiming();
    // A new app for each iteration gives publish empty stores to fill. The import below is also
    // done while the clock is paused, so that only publishing and instancing are measured.
    auto app = std::make_unique<ecs::App>();
    gltf::add_to_app(*app, file.parent_path());
    gfx::AssetServer& server = app->world().res_mut<gfx::AssetServer>().bypass_change_detection();
    gfx::LoadContext ctx(gfx::AssetPath{"grand.glb"}, file, {});
    auto imported = gltf::import(ctx, {});
    if (!imported) {
      state.SkipWithError(imported.error().c_str());
      // SkipWithError marks the run as failed but does not leave the function; without the break,
      // *imported would be read with no value in it.
      break;
    }
    state.ResumeTiming();
    gfx::PublishContext pc(server, app->world(), gfx::AssetPath{"grand.glb"}, 0);
    auto st = gltf::publish(*imported, pc);
    // Nobody holds the file's handle here: its value stays until the next collect.
    const gltf::Gltf* g = nullptr;
    app->world().res<gfx::Assets<gltf::Gltf>>()->each([&](gfx::AssetId id, const gltf::Gltf& v) {
      if (!id.is_placeholder()) g = &v;
    });
    // An empty scene list is refused here because scenes[0] is read just below.
    if (!st || !g || g->scenes.empty()) {
      state.SkipWithError(!st ? st.error().c_str() : "publication impossible");
      break;
    }
    const ecs::Entity root = app->world().spawn(ecs::Transform{});
    auto inst = gltf::instance_scene(app->world(), root, *app->world().res<gfx::Assets<gltf::Scene>>()->get(g->scenes[0]));
    benchmark::DoNotOptimize(inst);
    // Destroying the app and all its entities is kept out of the figure.
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PublishInstance)->Unit(benchmark::kMillisecond);

void BM_Whole(benchmark::State& state) {
  const fs::path file = model_file();
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_unique<ecs::App>();
    gltf::add_to_app(*app, file.parent_path());
    (void)app->build();
    // One frame is run before the clock starts, so the first update's own work is not counted as
    // loading.
    app->update();
    gfx::AssetServer& server = app->world().res_mut<gfx::AssetServer>().bypass_change_detection();
    state.ResumeTiming();
    auto scene = server.load<gltf::Scene>(gfx::AssetPath{"grand.glb", "Scene0"});
    const ecs::Entity root = app->world().spawn(ecs::Transform{}, gltf::SceneRoot{scene});
    // Waiting and updating alternate: wait_idle gives the server up to 10 seconds to finish its
    // work, then update lets the app act on the result. The iteration ends once the root carries a
    // SceneInstance, after however many frames that takes.
    while (!app->world().has<gltf::SceneInstance>(root)) {
      server.wait_idle(std::chrono::milliseconds(10000));
      app->update();
    }
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Whole)->Unit(benchmark::kMillisecond);

void BM_InstanceUpload(benchmark::State& state) {
  // The last argument, 0, keeps a driver already set in the environment. It has to come before
  // Headless is made, since SDL reads the variable when its video starts.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const fs::path file = model_file();
  for (auto _ : state) {
    // Made anew each time, so the first render below meets meshes this renderer has not drawn yet.
    auto h = std::make_unique<gfx::testing::Headless>(gfx::Size{8, 8});
    if (!h->ok()) {
      state.SkipWithError("pas d'affichage");
      break;
    }
    gltf::add_to_app(h->app(), file.parent_path());
    const auto image = h->image({8, 8});
    h->camera(image, {10, 5, 40}, {10, 5, 0});
    // A first drawing of the standard material outside the timing (its
    // shaders are built then).
    gfx::Mesh tri;
    // The triangle carries the same three attributes as the model's meshes and stands at (10, 5,
    // 0), the middle of the 20 by 10 layout.
    tri.set(gfx::attr::kPosition, std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    tri.set(gfx::attr::kNormal, std::vector<glm::vec3>(3, glm::vec3(0, 0, 1)));
    tri.set(gfx::attr::kUv0, std::vector<glm::vec2>(3, glm::vec2(0)));
    h->spawn_mesh(std::move(tri), gfx::StandardMaterial{}, {10, 5, 0});
    h->frame(2);
    gfx::AssetServer& server = h->world().res_mut<gfx::AssetServer>().bypass_change_detection();
    gfx::LoadContext ctx(gfx::AssetPath{"grand.glb"}, file, {});
    auto imported = gltf::import(ctx, {});
    if (!imported) {
      state.SkipWithError(imported.error().c_str());
      break;
    }
    using clock = std::chrono::steady_clock;
    // The clock is read by hand from here, which leaves the window, the warm-up frames and the
    // import out of the time.
    const auto t0 = clock::now();
    gfx::PublishContext pc(server, h->world(), gfx::AssetPath{"grand.glb"}, 0);
    auto st = gltf::publish(*imported, pc);
    const gltf::Gltf* g = nullptr;
    h->world().res<gfx::Assets<gltf::Gltf>>()->each([&](gfx::AssetId id, const gltf::Gltf& v) {
      if (!id.is_placeholder() && v.document) g = &v;
    });
    if (!st || !g) {
      state.SkipWithError("publication impossible");
      break;
    }
    const gltf::Scene scene = *h->world().res<gfx::Assets<gltf::Scene>>()->get(g->scenes[0]);
    const ecs::Entity root = h->world().spawn(ecs::Transform{}, ecs::GlobalTransform{});
    auto inst = gltf::instance_scene(h->world(), root, scene);
    h->renderer().render(h->world());
    const auto t1 = clock::now();
    h->renderer().render(h->world());
    const auto t2 = clock::now();
    // The second render repeats the drawing with the meshes already in place, so taking it away
    // leaves the cost of the first use. If t1 - t0 is 120 ms and t2 - t1 is 8 ms, 112 ms is
    // recorded.
    state.SetIterationTime(std::chrono::duration<double>((t1 - t0) - (t2 - t1)).count());
    benchmark::DoNotOptimize(inst);
  }
}
// The count is fixed because the library would otherwise choose it from the manual time alone, and
// the untimed set-up of each iteration would be repeated as often.
BENCHMARK(BM_InstanceUpload)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

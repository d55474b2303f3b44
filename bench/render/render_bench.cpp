// The renderer against its floors, on the same context (run with
// SDL_VIDEODRIVER=offscreen). Read ratios, not absolute times:
//   BM_Frame/scene      the test scene at 1920x1080 into the window, a whole
//                       frame (schedules, cameras, GUI place, present), over
//   BM_Frame/floor      the same window cleared and presented with no camera.
//   BM_Upload/mesh      a 300,000-vertex dynamic mesh (positions, normals,
//                       colours: 12.0 MB) rewritten and uploaded, over
//   BM_Upload/memcpy    a memcpy of the same bytes.
// Every iteration ends with glFinish so the GPU's work is counted.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <epoxy/gl.h>

#include "gfx/render/components.h"
#include "gfx/render/mesh.h"
#include "gfx/render/testing.h"
#include "gfx/window_plugin.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

void BM_Frame(benchmark::State& state) {
  const bool scene = state.range(0) != 0;
  gfx::testing::Headless h({1920, 1080});
  if (!h.ok()) {
    state.SkipWithError("pas d'affichage");
    return;
  }
  if (scene) {
    gfx::Camera cam = gfx::testing::test_scene_camera();
    cam.target = gfx::WindowTarget{};
    h.world().spawn(cam, gfx::testing::test_scene_view(), ecs::GlobalTransform{});
    gfx::testing::spawn_test_scene(h);
  }
  h.frame(3);
  glFinish();
  for (auto _ : state) {
    h.frame();
    glFinish();
  }
  state.SetLabel(scene ? "scene" : "floor");
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::size_t kVertices = 300000;

void BM_Upload(benchmark::State& state) {
  const bool mesh = state.range(0) != 0;
  gfx::testing::Headless h;
  auto img = h.image({1, 1});
  h.camera(img, {0, 0, 3});
  gfx::Mesh m;
  m.set(gfx::attr::kPosition, std::vector<glm::vec3>(kVertices, glm::vec3(0.5f)));
  m.set(gfx::attr::kNormal, std::vector<glm::vec3>(kVertices, glm::vec3(0, 0, 1)));
  m.set(gfx::attr::kColour, std::vector<glm::vec4>(kVertices, glm::vec4(1.0f)));
  const std::size_t bytes = kVertices * (12 + 12 + 16);
  auto handle = h.world().res_mut<gfx::Assets<gfx::Mesh>>()->add(std::move(m));
  // On a layer no camera draws: only the upload is measured.
  h.world().spawn(gfx::Mesh3d{handle}, gfx::RenderLayers::layer(7), ecs::Transform{}, ecs::GlobalTransform{});
  h.frame(2);
  std::vector<std::uint8_t> src(bytes, 1), dst(bytes);
  gfx::Renderer& r = h.renderer();
  for (auto _ : state) {
    if (mesh) {
      (void)h.world().res_mut<gfx::Assets<gfx::Mesh>>()->get_mut(handle);  // rewritten this frame
      r.render(h.world());
      glFinish();
    } else {
      std::memcpy(dst.data(), src.data(), bytes);
      benchmark::DoNotOptimize(dst.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetLabel(mesh ? "mesh" : "memcpy");
}
BENCHMARK(BM_Upload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

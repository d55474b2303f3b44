// The renderer against its floors, on the same context (run with
// SDL_VIDEODRIVER=offscreen). Read ratios, not absolute times:
//   BM_Frame/scene      the test scene at 1920x1080 into the window, a whole
//                       frame (schedules, cameras, GUI place, present), over
//   BM_Frame/floor      the same window cleared and presented with no camera.
//   BM_Upload/mesh      a 300,000-vertex dynamic mesh (positions, normals,
//                       colours: 12.0 MB) rewritten and uploaded, over
//   BM_Upload/memcpy    a memcpy of the same bytes.
//   BM_Texture/streamed a 1920x1080 RGBA texture given new pixels and drawn
//                       (the renderer streams it through its pixel buffers),
//   BM_Texture/sync     the same bytes given to glTextureSubImage2D from
//                       CPU memory (the plain upload), over
//   BM_Texture/memcpy   a memcpy of the same bytes; BM_Texture/frame is the
//                       frame without new pixels (streamed minus frame is
//                       the upload). Main-thread time only
//                       (manual timing; the GPU is waited for outside it).
//   BM_Readback/...     600 frames of a 1920x1080 camera: "off" without a
//                       read-back, "on" with one (the difference is the
//                       read-back's main-thread cost), "memcpy" one frame's
//                       bytes; counters: frames lost, heap allocations and
//                       GPU allocations after warm-up.
// Other iterations end with glFinish so the GPU's work is counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <epoxy/gl.h>

#include "gfx/render/components.h"
#include "gfx/render/material.h"
#include "gfx/render/mesh.h"
#include "gfx/render/readback.h"
#include "gfx/render/shapes.h"
#include "gfx/render/texture.h"
#include "gfx/render/testing.h"
#include "gfx/window_plugin.h"

// Heap allocations of the main thread, counted while t_counting is set.
namespace {
thread_local bool t_counting = false;
thread_local std::size_t t_allocations = 0;
}  // namespace
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (t_counting) ++t_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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

constexpr gfx::Size kHd{1920, 1080};
constexpr std::size_t kHdBytes = std::size_t{1920} * 1080 * 4;

void BM_Texture(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));  // 0 memcpy, 1 streamed, 2 sync, 3 frame alone
  gfx::testing::Headless h;
  auto& textures = *h.world().res_mut<gfx::Assets<gfx::Texture>>();
  auto tex = textures.add(gfx::streamed_texture(kHd.width, kHd.height, gfx::TextureFormat::Rgba8));
  gfx::StandardMaterial m;
  m.unlit = true;
  m.base_colour_texture.texture = tex;
  h.camera(h.image({4, 4}), {0, 0, 3});
  h.spawn_mesh(gfx::shapes::quad(10, 10), m);
  h.frame(2);
  glFinish();
  std::vector<std::uint8_t> src(kHdBytes, 7), dst(kHdBytes);
  GLuint plain = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &plain);
  glTextureStorage2D(plain, 1, GL_RGBA8, 1920, 1080);
  gfx::Renderer& r = h.renderer();
  for (auto _ : state) {
    if (mode == 1 || mode == 3) {
      if (mode == 1) {
        gfx::Texture* t = h.world().res_mut<gfx::Assets<gfx::Texture>>()->get_mut(tex);
        std::memcpy(t->pixels.data(), src.data(), kHdBytes);  // the new picture arrives in the asset
      }
      const auto t0 = std::chrono::steady_clock::now();
      r.render(h.world());
      const auto t1 = std::chrono::steady_clock::now();
      state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    } else if (mode == 2) {
      const auto t0 = std::chrono::steady_clock::now();
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
      glTextureSubImage2D(plain, 0, 0, 0, 1920, 1080, GL_RGBA, GL_UNSIGNED_BYTE, src.data());
      glGenerateTextureMipmap(plain);
      const auto t1 = std::chrono::steady_clock::now();
      state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    } else {
      const auto t0 = std::chrono::steady_clock::now();
      std::memcpy(dst.data(), src.data(), kHdBytes);
      benchmark::DoNotOptimize(dst.data());
      benchmark::ClobberMemory();
      const auto t1 = std::chrono::steady_clock::now();
      state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    glFinish();
  }
  glDeleteTextures(1, &plain);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kHdBytes));
  state.SetLabel(mode == 1 ? "streamed" : mode == 2 ? "sync" : mode == 3 ? "frame" : "memcpy");
}
BENCHMARK(BM_Texture)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(120);

void BM_Readback(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));  // 0 memcpy, 1 off, 2 on
  gfx::testing::Headless h;
  gfx::Camera c = gfx::testing::Headless::plain_camera();
  c.clear_colour = glm::vec4(0.2f, 0.4f, 0.6f, 1.0f);
  auto cam = h.camera(h.image(kHd), {0, 0, 3}, {0, 0, 0}, c);
  if (mode == 2) h.world().insert(cam, gfx::Readback{});
  ecs::World& w = h.world();
  std::uint64_t cursor = 0;
  std::size_t got = 0;
  auto drain = [&] {
    auto& done = w.messages<gfx::ReadbackComplete>();
    got += done.since(cursor).size();
    cursor = done.end_id();
  };
  gfx::Renderer& r = h.renderer();
  for (int i = 0; i < 10; ++i) {
    h.frame();
    drain();
  }
  glFinish();
  const auto gpu_before = r.stats().allocations;
  const std::size_t lost_before = w.messages<gfx::ReadbackLost>().end_id();
  std::vector<std::uint8_t> src(kHdBytes, 7), dst(kHdBytes);
  std::size_t heap = 0;
  for (auto _ : state) {
    w.update_messages();
    const auto t0 = std::chrono::steady_clock::now();
    if (mode == 0) {
      std::memcpy(dst.data(), src.data(), kHdBytes);
      benchmark::DoNotOptimize(dst.data());
      benchmark::ClobberMemory();
    } else {
      t_allocations = 0;
      t_counting = true;
      r.render(w);
      t_counting = false;
      heap += t_allocations;
    }
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    drain();
  }
  state.counters["lost"] = static_cast<double>(w.messages<gfx::ReadbackLost>().end_id() - lost_before);
  state.counters["heap_allocs"] = static_cast<double>(heap);
  state.counters["gpu_allocs"] = static_cast<double>(r.stats().allocations - gpu_before);
  state.counters["frames_read"] = static_cast<double>(got);
  state.SetLabel(mode == 2 ? "on" : mode == 1 ? "off" : "memcpy");
}
BENCHMARK(BM_Readback)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(600);

}  // namespace

BENCHMARK_MAIN();

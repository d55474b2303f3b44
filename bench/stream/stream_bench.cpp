// The stream's costs: a delivery (rows of a 1921 x 1080 read-back, column 0
// left out, alpha set) against a plain copy of the same 8.29 MB; the share's
// send against a plain copy of the picture; and the renderer's test scene
// frame with the stream on (1080p, 30 a second) against the frame without.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/render/testing.h"
#include "platform/spout.h"
#include "record/record.h"
#include "stream/stream.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

constexpr std::uint32_t kW = 1920, kH = 1080;

void BM_CopyOfTheReadBack(benchmark::State& state) {
  std::vector<std::uint8_t> in(std::size_t{kW + 1} * kH * 4, 100), out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_CopyOfTheReadBack)->Unit(benchmark::kMillisecond);

void BM_Deliver(benchmark::State& state) {
  std::vector<std::uint8_t> in(std::size_t{kW + 1} * kH * 4, 100);
  for (auto _ : state) {
    std::vector<std::uint8_t> pic = stream::picture_of(in, {kW + 1, kH}, kW, kH);
    benchmark::DoNotOptimize(pic.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Deliver)->Unit(benchmark::kMillisecond);

void BM_CopyOfThePicture(benchmark::State& state) {
  std::vector<std::uint8_t> in(std::size_t{kW} * kH * 4, 100), out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyOfThePicture)->Unit(benchmark::kMillisecond);

void BM_ShareSend(benchmark::State& state) {
  const std::string name = "kelvaro-bench-" + std::to_string(getpid());
  platform::SpoutSender* s = platform::spout_sender_create(name.c_str(), "");
  if (!s) return state.SkipWithError("pas de mémoire partagée");
  std::vector<std::uint8_t> in(std::size_t{kW} * kH * 4, 100);
  platform::spout_sender_send_image(s, in.data(), kW, kH, kW * 4);  // the segment grown once
  for (auto _ : state) {
    platform::spout_sender_send_image(s, in.data(), kW, kH, kW * 4);
    benchmark::ClobberMemory();
  }
  platform::spout_sender_destroy(s);
}
BENCHMARK(BM_ShareSend)->Unit(benchmark::kMillisecond);

// The test scene in a 1280 x 720 window, with or without the stream.
void frame_bench(benchmark::State& state, bool stream_on) {
  gfx::testing::Headless h{{1280, 720}};
  if (!h.ok()) return state.SkipWithError("pas d'affichage");
  ecs::World& w = h.world();
  double now = 0.0;
  w.init_resource<record::Recorder>();
  stream::Stream st;
  st.loaded = true;
  st.spout = stream_on;
  st.format = 0;
  st.fps = 30;
  st.sender_name = "kelvaro-bench-frame-" + std::to_string(getpid());
  w.insert_resource(std::move(st));
  w.insert_resource(stream::Clock{[&] { return now; }});
  stream::add_readback_observer(h.app());
  h.app().add_systems(ecs::Schedule::Update, ecs::chain(ecs::system(stream::kManage, stream::manage),
                                                        ecs::system(stream::kDeliver, stream::deliver)));
  gfx::Camera cam = gfx::testing::test_scene_camera();
  cam.target = gfx::WindowTarget{};
  w.spawn(cam, gfx::testing::test_scene_view(), ecs::GlobalTransform{});
  gfx::testing::spawn_test_scene(h);
  h.frame(3);
  if (const auto& c = w.res<stream::Stream>()->camera) w.insert(*c, gfx::testing::test_scene_view());
  h.frame();
  glFinish();
  for (auto _ : state) {
    now += 1.0 / 30.0;  // a capture due every frame: the stream's 30 a second
    h.frame();
    glFinish();
  }
}
void BM_FrameStreamOff(benchmark::State& state) { frame_bench(state, false); }
void BM_FrameStreamOn(benchmark::State& state) { frame_bench(state, true); }
BENCHMARK(BM_FrameStreamOff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_FrameStreamOn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();

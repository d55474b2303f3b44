// One thumbnail's work on the main thread (the 16:9 crop of a 1920 x 1080
// window picture, the triangle resample to 320 x 180 and the RGB PNG
// encoding) against what the screenshot costs anyway: reading the whole
// window back. Goal: the work within 1x of the read-back.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gfx/display.h"
#include "gfx/readback.h"
#include "gfx/render/testing.h"
#include "thumbs/shot.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

constexpr std::uint32_t kW = 1920, kH = 1080;

gfx::Image window_like() {
  gfx::Image img(kW, kH);
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) {
      std::uint8_t* p = img.pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x * 255 / kW);
      p[1] = static_cast<std::uint8_t>(y * 255 / kH);
      p[2] = static_cast<std::uint8_t>(((x / 40) ^ (y / 40)) & 1 ? 220 : 30);
      p[3] = 255;
    }
  return img;
}

void BM_WindowReadBack(benchmark::State& state) {
  gfx::testing::Headless h({kW, kH});
  if (!h.ok()) {
    state.SkipWithError("pas de rendu");
    return;
  }
  h.frame();
  auto& display = *h.world().res_mut<gfx::Display>();
  for (auto _ : state) {
    auto img = gfx::read_window(display, display.main_window());
    benchmark::DoNotOptimize(img);
  }
}
BENCHMARK(BM_WindowReadBack)->Unit(benchmark::kMillisecond);

void BM_CaptureWork(benchmark::State& state) {
  const gfx::Image window = window_like();
  for (auto _ : state) {
    auto thumb = thumbs::thumbnail_of(window, {0, 0, kW, kH});
    auto png = gfx::encode_png_rgb(*thumb);
    benchmark::DoNotOptimize(png);
  }
}
BENCHMARK(BM_CaptureWork)->Unit(benchmark::kMillisecond);

// The two halves of the work, to see where it goes.
void BM_Resample(benchmark::State& state) {
  const gfx::Image window = window_like();
  for (auto _ : state) benchmark::DoNotOptimize(thumbs::thumbnail_of(window, {0, 0, kW, kH}));
}
BENCHMARK(BM_Resample)->Unit(benchmark::kMillisecond);

void BM_EncodeRgb(benchmark::State& state) {
  const gfx::Image thumb = *thumbs::thumbnail_of(window_like(), {0, 0, kW, kH});
  for (auto _ : state) benchmark::DoNotOptimize(gfx::encode_png_rgb(thumb));
}
BENCHMARK(BM_EncodeRgb)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

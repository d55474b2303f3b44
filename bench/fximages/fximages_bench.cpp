// Preparing a picture for the effect image array, side by side with what it
// cannot do without: decoding a 4000 x 3000 PNG, then either the whole
// preparation (fit with Catmull-Rom, premultiply, 11 levels) or one resize
// to 1024 alone (goal: within 2x). Then writing one prepared picture's 11
// levels into the GPU array against one write of level 0 alone (reported;
// glFinish after each). Run with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#include "effects/images.h"
#include "fxpass/fxpass.h"
#include "fxpass/layers.h"
#include "gfx/image.h"
#include "gfx/render/testing.h"

namespace {

// A photograph-like picture: smooth gradients and some detail, so PNG
// compression is neither trivial nor hopeless.
const std::vector<std::uint8_t>& png_4000x3000() {
  static const std::vector<std::uint8_t> bytes = [] {
    gfx::Image img(4000, 3000);
    for (std::uint32_t y = 0; y < img.height; ++y)
      for (std::uint32_t x = 0; x < img.width; ++x) {
        std::uint8_t* p = img.pixel(x, y);
        p[0] = static_cast<std::uint8_t>(x * 255 / 4000);
        p[1] = static_cast<std::uint8_t>(y * 255 / 3000);
        p[2] = static_cast<std::uint8_t>((x ^ y) & 0x3f);
        p[3] = 255;
      }
    return *gfx::encode_png(img);
  }();
  return bytes;
}

void BM_DecodeThenPrepare(benchmark::State& state) {
  const auto& png = png_4000x3000();
  for (auto _ : state) {
    auto img = gfx::decode_image(png);
    auto p = effects::prepare_slot_image(*img, std::nullopt);
    benchmark::DoNotOptimize(p.bytes.data());
  }
}
BENCHMARK(BM_DecodeThenPrepare)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeThenOneResize(benchmark::State& state) {
  const auto& png = png_4000x3000();
  std::vector<std::uint8_t> out(1024 * 768 * 4);
  for (auto _ : state) {
    auto img = gfx::decode_image(png);
    stbir_resize_uint8_generic(img->rgba.data(), 4000, 3000, 4000 * 4, out.data(), 1024, 768, 1024 * 4, 4, 3, 0,
                               STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_DecodeThenOneResize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrepareAlone(benchmark::State& state) {
  auto img = gfx::decode_image(png_4000x3000());
  for (auto _ : state) {
    auto p = effects::prepare_slot_image(*img, std::nullopt);
    benchmark::DoNotOptimize(p.bytes.data());
  }
}
BENCHMARK(BM_PrepareAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writing into the array: all 11 levels (state.range(0) == 1) or level 0 alone.
void BM_WriteLayer(benchmark::State& state) {
  gfx::testing::Headless h{{16, 16}};
  h.app().add_plugin(fxpass::FxPassPlugin{});
  h.world().insert_resource(effects::FxImages{});
  h.frame();
  const std::vector<std::uint8_t> bytes(state.range(0) ? effects::kPreparedBytes : 1024 * 1024 * 4, 128);
  for (auto _ : state) {
    state.PauseTiming();
    effects::queue_upload(0, bytes);
    glFinish();
    state.ResumeTiming();
    fxpass::write_layers(h.world());
    glFinish();
  }
  state.SetLabel(state.range(0) ? "11 levels" : "level 0 alone");
}
BENCHMARK(BM_WriteLayer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

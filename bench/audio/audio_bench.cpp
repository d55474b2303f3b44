// The device-thread and frame-loop costs of the sound path, each against a
// named reference: the tap against a plain one-pole filter loop, an analysis
// hop against KissFFT alone, the output callback for one 480-frame buffer,
// and how long one analysis run holds the tap lock.
#include <benchmark/benchmark.h>
#include <kissfft/kiss_fftr.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/analysis.h"
#include "audio/playback.h"
#include "audio/tap.h"

namespace {

std::vector<float> music(std::size_t n, std::uint32_t rate = 48000) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    v[i] = static_cast<float>(0.3 * std::sin(2 * 3.14159265 * 60 * t) + 0.2 * std::sin(2 * 3.14159265 * 900 * t) +
                              0.1 * std::sin(2 * 3.14159265 * 5100 * t) * (std::fmod(t, 0.5) < 0.1 ? 1 : 0));
  }
  return v;
}

void BM_TapPush(benchmark::State& state) {
  const auto buf = music(48000);
  auto tap = std::make_unique<audio::Tap>();
  for (auto _ : state) {
    for (float x : buf) tap->push(x);
    benchmark::DoNotOptimize(tap->onset_count);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(buf.size()));
}
BENCHMARK(BM_TapPush);

// Reference: one one-pole low-pass over the same buffer.
void BM_OnePoleReference(benchmark::State& state) {
  const auto buf = music(48000);
  const float c = 1.0f - std::exp(-942.47784f / 48000.0f);
  float y = 0.0f, sum = 0.0f;
  for (auto _ : state) {
    for (float x : buf) {
      y = y + c * (x - y);
      sum += y * y;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(buf.size()));
}
BENCHMARK(BM_OnePoleReference);

// One analysis hop: window, FFT, 1025 bins, 64 bands, statistics.
void BM_AnalysisHop(benchmark::State& state) {
  auto tap = std::make_unique<audio::Tap>();
  auto an = std::make_unique<analysis::Analyzer>();
  analysis::Bands bands;
  analysis::Settings settings;
  for (float x : music(8000)) tap->push(x);
  analysis::gather(*an, *tap);  // anchors at the newest hop
  for (float x : music(480)) tap->push(x);
  analysis::gather(*an, *tap);
  if (an->taken.hops != 1 || an->taken.filled_from != 1) state.SkipWithError("not one hop");
  an->taken.onsets.clear();
  for (auto _ : state) {
    analysis::compute(*an, bands, settings, 1.0f);
    benchmark::DoNotOptimize(bands.spec[10]);
  }
}
BENCHMARK(BM_AnalysisHop);

// Reference: KissFFT alone on the same 2048 samples.
void BM_KissFftReference(benchmark::State& state) {
  const auto in = music(2048);
  std::vector<kiss_fft_cpx> out(1025);
  kiss_fftr_cfg cfg = kiss_fftr_alloc(2048, 0, nullptr, nullptr);
  for (auto _ : state) {
    kiss_fftr(cfg, in.data(), out.data());
    benchmark::DoNotOptimize(out[5]);
  }
  kiss_fftr_free(cfg);
}
BENCHMARK(BM_KissFftReference);

// The F32 output callback for one 480-frame stereo buffer, with the ring
// refilled by 960 samples each time (the refill is part of the figure).
void BM_OutputCallback480(benchmark::State& state) {
  auto tr = std::make_shared<audio::Transport>();
  tr->playing = true;
  tr->rate = 48000;
  auto tap = std::make_shared<audio::Tap>();
  auto pb = std::make_shared<audio::Playback>();
  pb->ring.reserve(audio::ring_room(48000));
  auto live = std::make_shared<std::atomic<bool>>(false);
  audio::Output o{tr, tap, pb, live, 2};
  const auto src = music(960);
  std::vector<float> dev(960);
  for (auto _ : state) {
    {
      std::lock_guard lock(pb->mutex);
      pb->ring.push(src.data(), src.size());
    }
    audio::output_callback_f32(o, dev.data(), dev.size());
    benchmark::DoNotOptimize(dev[3]);
  }
  state.SetItemsProcessed(state.iterations() * 480);
}
BENCHMARK(BM_OutputCallback480);

// How long one analysis run at 60 frames a second (800 new samples) holds
// the tap lock: only the copy. The second figure is what holding it through
// the FFTs as well would cost the device callbacks.
template <bool kThroughFft>
void BM_TapLockHold(benchmark::State& state) {
  auto tap = std::make_unique<audio::Tap>();
  auto an = std::make_unique<analysis::Analyzer>();
  analysis::Bands bands;
  analysis::Settings settings;
  const auto frame = music(800);
  for (float x : music(8192)) tap->push(x);
  for (auto _ : state) {
    for (float x : frame) tap->push(x);
    const auto t0 = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(tap->mutex);
      analysis::gather(*an, *tap);
      if constexpr (kThroughFft) analysis::compute(*an, bands, settings, 1.0f);
    }
    const auto t1 = std::chrono::steady_clock::now();
    if constexpr (!kThroughFft) analysis::compute(*an, bands, settings, 1.0f);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}
BENCHMARK(BM_TapLockHold<false>)->Name("BM_TapLockHold/copy_only")->UseManualTime();
BENCHMARK(BM_TapLockHold<true>)->Name("BM_TapLockHold/through_fft")->UseManualTime();

}  // namespace

BENCHMARK_MAIN();

// The live mode against the 16.7 ms frame: the detector and tempo stages on
// their worst frame, the median by selection against a full sort, a whole
// synthetic show through the automaton, and preloading's list comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "audio/tap.h"
#include "core/rng.h"
#include "i18n/i18n.h"
#include "journal/cible/cible.h"
#include "live/detector.h"
#include "live/live.h"
#include "live/show.h"
#include "live/systems/systems.h"
#include "project/config.h"
#include "project/project.h"

namespace {

// A show state with full histories and a tap holding 100 records and 100
// onsets it has not seen.
struct WorstFrame {
  live::Live live{project::Config{}};
  audio::Tap tap;
  live::Ears ears;
  WorstFrame() {
    core::XorShift32 rng(7);
    for (int i = 0; i < 450; ++i) live.levels.push_back({-20.0f + rng.next_f32(), -25.0f, -30.0f});
    for (int i = 0; i < 300; ++i) live.energy.push_back(rng.next_f32());
    for (int i = 0; i < 1200; ++i) live.onsets.push_back(i % 100 == 0 ? 1.0f : 0.1f * rng.next_f32());
    live.tempo = 60.0f;
    live.automatic = true;
    for (int i = 0; i < 1200; ++i) {
      audio::LevelFrame f{0.1f, 0.1f * (1.0f + 0.1f * rng.next_f32()), 0.05f, 0.03f};
      tap.levels.push_back(f);
    }
    tap.levels_count = 1200;
    for (std::size_t i = 0; i < audio::Tap::kOnset; ++i) tap.onset[i] = i % 100 == 0 ? 1.0f : 0.0f;
    tap.onset_count = 4096;
    ears.live_audio = true;
    ears.tap = &tap;
    ears.dt = 1.0f / 60.0f;
  }
  void rewind() {
    live.tap_seen = tap.levels_count - 100;
    live.onset_seen = tap.onset_count - 100;
    live.tempo_clock = 2.0f;  // the once-a-second estimate runs
    live.tempo = 60.0f;       // the beat grid's 100 offsets
  }
};

void BM_DetectorAndTempoWorstFrame(benchmark::State& state) {
  WorstFrame w;
  for (auto _ : state) {
    w.rewind();
    live::hear(w.live, w.ears);
    live::keep_time(w.live, w.ears);
    benchmark::DoNotOptimize(w.live.gauge);
  }
  state.counters["budget"] = benchmark::Counter(
      static_cast<double>(state.iterations()) / 0.0167, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DetectorAndTempoWorstFrame)->Unit(benchmark::kMicrosecond);

// Its parts: the hundred records, the tempo estimate, the beat grid.
void BM_HundredRecords(benchmark::State& state) {
  WorstFrame w;
  for (auto _ : state) {
    w.rewind();
    live::detect(w.live, w.ears);
  }
}
BENCHMARK(BM_HundredRecords)->Unit(benchmark::kMicrosecond);

void BM_MedianOfTheWorstFramesHistory(benchmark::State& state) {
  WorstFrame w;
  for (int i = 0; i < 20; ++i) {
    w.rewind();
    live::detect(w.live, w.ears);
  }
  std::array<float, 450> h{};
  for (std::size_t i = 0; i < w.live.levels.size(); ++i) h[i] = w.live.levels[i][0];
  for (auto _ : state) {
    std::array<float, 450> copy = h;
    std::nth_element(copy.begin(), copy.begin() + 225, copy.end());
    benchmark::DoNotOptimize(copy[225]);
  }
  state.counters["distinct"] = static_cast<double>([&] {
    std::array<float, 450> c = h;
    std::sort(c.begin(), c.end());
    return std::unique(c.begin(), c.end()) - c.begin();
  }());
}
BENCHMARK(BM_MedianOfTheWorstFramesHistory);

void BM_TempoEstimate(benchmark::State& state) {
  WorstFrame w;
  for (auto _ : state) {
    w.rewind();
    live::estimate_tempo(w.live, false);
  }
}
BENCHMARK(BM_TempoEstimate)->Unit(benchmark::kMicrosecond);

void BM_BeatGridAt60(benchmark::State& state) {
  WorstFrame w;
  for (auto _ : state) benchmark::DoNotOptimize(live::beat_phase(w.live));
}
BENCHMARK(BM_BeatGridAt60)->Unit(benchmark::kMicrosecond);

// The bass median of a full history, as the detector takes it for each record.
std::array<float, 450> history() {
  std::array<float, 450> a{};
  core::XorShift32 rng(3);
  for (float& v : a) v = -70.0f + 60.0f * rng.next_f32();
  return a;
}

void BM_MedianBySelection(benchmark::State& state) {
  const std::array<float, 450> h = history();
  for (auto _ : state) {
    std::array<float, 450> copy = h;
    std::nth_element(copy.begin(), copy.begin() + 225, copy.end());
    benchmark::DoNotOptimize(copy[225]);
  }
}
BENCHMARK(BM_MedianBySelection);

void BM_MedianByFullSort(benchmark::State& state) {
  const std::array<float, 450> h = history();
  for (auto _ : state) {
    std::array<float, 450> copy = h;
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy[225]);
  }
}
BENCHMARK(BM_MedianByFullSort);

// CPU time of this thread: on a loaded machine a wall clock would count the
// time the thread was not running as the frame's.
double thread_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Ten minutes of show at 60 frames a second: a list of 50 scenes, a loader
// ready after 10 frames, detections every few seconds, fades to black and
// cross-fades, manual steps. Reports the mean and the worst frame.
void BM_TenMinuteShow(benchmark::State& state) {
  // The switch lines go to the log file in the program; not to this terminal.
  journal::target("kelvaro::live")->set_level(spdlog::level::warn);
  // The translation tables load on the first lookup; the program does that at start.
  benchmark::DoNotOptimize(i18n::tr("écoute…"));
  double worst = 0.0, total = 0.0;
  std::size_t frames = 0, slow = 0;
  for (auto _ : state) {
    live::Live live{project::Config{}};
    for (int i = 0; i < 50; ++i) live.scenes.push_back("scene:s" + std::to_string(i));
    live.automatic = true;
    live.auto_length = false;
    live.min_gap = 2.0f;
    live.max_gap = 6.0f;
    std::optional<std::string> request;
    live::start_show(live, request, false);
    core::XorShift32 rng(11);
    int loading = 0;
    bool cross = false;
    live::Stage st;
    st.dt = 1.0f / 60.0f;
    for (int f = 0; f < 36000; ++f) {
      st.ears.bass_raw = 0.5f + 0.3f * std::sin(static_cast<float>(f) * 0.01f);
      st.ears.mid_raw = 0.4f + 0.2f * rng.next_f32();
      st.ears.high_raw = 0.3f;
      st.scene_ready = loading == 0;
      st.cross_busy = cross;
      if (f % 240 == 0) live.event = live::Cross{live::CrossKind::Variation, static_cast<std::uint32_t>(f)};
      if (f % 1800 == 0) live.through_black = !live.through_black;
      if (f % 3000 == 1500) live::step_scene(live, 1);
      const double t0 = thread_seconds();
      live::run_show(live, request, st);
      const double s = thread_seconds() - t0;
      worst = std::max(worst, s);
      if (s > 0.0005) ++slow;
      total += s;
      ++frames;
      if (request) {
        request.reset();
        loading = 10;
      } else if (loading > 0) {
        --loading;
      }
      if (live.cross_request) {
        live.cross_request = false;
        cross = true;
      } else if (cross && rng.next() % 90 == 0) {
        cross = false;
      }
    }
    benchmark::DoNotOptimize(live.changes);
  }
  state.counters["mean_us"] = total / static_cast<double>(frames) * 1e6;
  state.counters["worst_us"] = worst * 1e6;
  state.counters["worst_budget"] = worst / 0.0167;
  state.counters["frames_over_half_ms"] = static_cast<double>(slow);
}
BENCHMARK(BM_TenMinuteShow)->Unit(benchmark::kMillisecond)->Iterations(2);

// What preloading pays on a frame whose list changed: the model paths of 50
// scenes (on unchanged frames it compares the list and stops).
void BM_ModelPathsOfFiftyScenes(benchmark::State& state) {
  project::Project p;
  std::vector<std::string> list;
  for (int i = 0; i < 50; ++i) {
    project::SceneDef d;
    d.id = "s" + std::to_string(i);
    d.source = project::repr::Blender{"modeles/m" + std::to_string(i % 20) + ".glb"};
    p.scenes.push_back(d);
    list.push_back("scene:" + d.id);
  }
  for (auto _ : state) benchmark::DoNotOptimize(live::model_paths(list, p));
}
BENCHMARK(BM_ModelPathsOfFiftyScenes)->Unit(benchmark::kMicrosecond);

void BM_SceneListComparison(benchmark::State& state) {
  std::vector<std::string> a, b;
  for (int i = 0; i < 50; ++i) a.push_back("scene:s" + std::to_string(i));
  b = a;
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_SceneListComparison);

}  // namespace

BENCHMARK_MAIN();

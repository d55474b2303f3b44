// The learn window's own work in a frame (run with SDL_VIDEODRIVER=offscreen):
//   BM_EmptyFrame   the GUI frame alone (the reference);
//   BM_LearnWindow  window_frame in MIDI mode over 300 MIDI bindings whose
//                   paths reach every kind of target (a range, a switch, an
//                   action, a missing control), in a scroll area as the main
//                   window's learn column holds it; the thread's CPU time
//                   around the call, median of the frames.
// Goal: under a quarter of the 2 ms budget of a 60 fps interface (0.5 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "platform/system.h"
#include "support/gui_frames.h"
#include "ui/apprentissage/window.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_LearnWindow(benchmark::State& state) {
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  midi::Midi midi;
  midi.learn = midi::Learn::Midi;
  project::Project project;
  model::ModelState live;
  overlay::Overlay overlay;
  ui::UiState ui_state;
  live::Live show;
  analysis::Settings analysis;
  const char* paths[] = {"son/sens", "live/auto", "live/suivant", "hab/on", "live/min_gap", "scene/absente/lancer"};
  for (int i = 0; i < 300; ++i) {
    project::Assoc a;
    a.chemin = paths[i % 6];
    a.ctl = project::ctl::Cc{static_cast<std::uint8_t>(1 + i % 16), static_cast<std::uint8_t>(i % 128), {}};
    project.midi.push_back(std::move(a));
  }
  double seconds = 0.0;
  auto body = [&](gui::Ui& ui) {
    ui.style().interact_size.y = 22.0f;
    gui::area(ui, gui::Id::of("colonne"), {384.0f, 48.0f}, gui::Layer::Middle, [&] {
      ui.allocate({300.0f, 0.0f});
      gui::scroll_area(ui, gui::Id::of("defile"), 640.0f, [&] {
        const double t0 = platform::thread_cpu_seconds();
        ui::apprentissage::window_frame(ui, midi, project, live, overlay, ui_state, &show, &analysis);
        seconds = platform::thread_cpu_seconds() - t0;
      });
    });
  };
  h.frames(3, body);
  std::vector<double> times;
  for (auto _ : state) {
    h.frame(body);
    times.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
  state.counters["median_us"] = times.empty() ? 0.0 : times[times.size() / 2] * 1e6;
  state.counters["budget_share"] = times.empty() ? 0.0 : times[times.size() / 2] / 0.002;
  state.SetLabel("300 MIDI bindings, MIDI mode");
}
BENCHMARK(BM_LearnWindow)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

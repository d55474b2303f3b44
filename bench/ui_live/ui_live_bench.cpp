// The live panel's own work in a frame (run with SDL_VIDEODRIVER=offscreen):
//   BM_EmptyFrame      the GUI frame alone, its CPU time;
//   BM_LivePanel/0     one live_panel call on a live source with a full
//                      history (1,050 samples) and 300 scene changes, its
//                      CPU time (the thread's own clock) around the call;
//   BM_LivePanel/1     the same on a music file still analysed (the waiting
//                      animation).
// Goal: the panel under 0.1 of the 2 ms budget of a 60 fps interface
// (0.2 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "audio/engine.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "support/gui_frames.h"
#include "platform/system.h"
#include "project/project.h"
#include "ui/panneau_live/panel.h"
#include "ui/state/ui_state.h"
#include "wave/wave.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_LivePanel(benchmark::State& state) {
  const bool file = state.range(0) == 1;
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  project::Project project;
  project::PlaylistDef pl;
  pl.id = "p1";
  pl.name = "Set A";
  project.playlists = {pl};
  ui::UiState ui_state;
  audio::AudioEngine engine;
  engine.transport = std::make_shared<audio::Transport>();
  if (file) engine.source = audio::File{"/banc/morceau.mp3"};
  wave::Wave w;
  w.now = 100.0f;
  for (int i = 0; i < 1050; ++i)
    w.history.push_back({79.0f + 0.02f * static_cast<float>(i), 0.1f + 0.001f * static_cast<float>(i % 50), 0.3f, 0.2f, 0.1f});
  const char* reasons[] = {"manuel", "drop", "break"};
  for (int i = 0; i < 300; ++i) w.changes.push_back({reasons[i % 3], 80.0f + 0.066f * static_cast<float>(i)});
  double seconds = 0.0;
  auto body = [&](gui::Ui& ui) {
    gui::PanelSpec spec{gui::Side::Bottom, "panneau_live", 300.0f, 300.0f, 300.0f, false, gui::Colour(18, 18, 20),
                        gui::Vec2{0.0f, 0.0f}, std::nullopt};
    ui::panneau_live::Resources r{project, ui_state};
    r.engine = &engine;
    r.wave = &w;
    gui::panel(ui, spec, [&] {
      const double t0 = platform::thread_cpu_seconds();
      ui::panneau_live::live_panel(ui, r);
      seconds = platform::thread_cpu_seconds() - t0;
    });
  };
  h.frames(3, body);
  for (auto _ : state) {
    h.frame(body);
    state.SetIterationTime(seconds);
  }
  state.SetLabel(file ? "music file, waiting animation" : "live source, full history, 300 changes");
}
BENCHMARK(BM_LivePanel)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

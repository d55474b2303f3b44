// The main window's start-of-frame steps and its command step on an idle
// frame (nothing queued, the same project as the frame before, the device
// list known, panel sizes unchanged), beside an empty function of the same
// inputs:
//   BM_IdleSteps   favourites and recent projects (same serial), the device
//                  listing (list present), the command queue (empty) and the
//                  settings memo (no change);
//   BM_Empty       the same inputs handed to a function that does nothing.
// Goal: the idle steps under 0.02 of the 2 ms budget of a 60 fps interface
// (40 us), with no file or settings read. One run.
#include <benchmark/benchmark.h>

#include <string>

#include "live/live.h"
#include "midi/input.h"
#include "model/view.h"
#include "overlay/overlay.h"
#include "project/config.h"
#include "project/project.h"
#include "ui/mod/commands.h"
#include "ui/mod/persist.h"
#include "ui/mod/start_of_frame.h"
#include "ui/state/ui_state.h"

namespace {

struct Idle {
  ui::UiState state;
  project::Project project;
  model::Edit edit;
  overlay::Overlay overlay;
  live::Live live{project::Config{}};
  midi::Midi midi;
  Idle() {
    project.serial = 7;
    project::PlaylistDef pl;
    pl.id = "p1";
    for (int i = 0; i < 50; ++i) {
      project::SceneDef s;
      s.id = "s" + std::to_string(i);
      pl.scenes.push_back(s.id);
      project.scenes.push_back(std::move(s));
    }
    project.playlists = {pl};
    state.favourites_for = state.recent_projects_for = project.serial;
    state.input_devices = {"Micro"};
    state.settings_memo = ui::SettingsMemo{300.0f, 320.0f, 200.0f, "demo"};
  }
};

void BM_IdleSteps(benchmark::State& s) {
  Idle w;
  const ui::InputLister list = [] { return std::optional<std::vector<std::string>>(); };
  const ui::WorkerStarter start = [](std::function<void()>) { return false; };
  const ui::DrawnSizes drawn{300.0f, 320.0f, 200.0f, "demo"};
  double t = 0.0;
  for (auto _ : s) {
    bool changed = ui::take_project_favourites(w.state, w.project);
    ui::read_recent_projects(w.state, w.project);
    ui::poll_input_devices(w.state, t += 1.0 / 60.0, list, start);
    ui::CommandTargets targets{w.state, w.project, w.edit, w.overlay, &w.live, &w.midi, nullptr, {}};
    changed |= ui::run_commands(targets).project_changed;
    changed |= ui::remember_sizes(w.state.settings_memo, drawn, ui::PanelSizes{});
    benchmark::DoNotOptimize(changed);
  }
  s.SetLabel("goal 40 us (0.02 of 2 ms)");
}
BENCHMARK(BM_IdleSteps)->Unit(benchmark::kMicrosecond);

[[gnu::noinline]] bool empty_step(ui::UiState& st, project::Project& p) {
  benchmark::DoNotOptimize(st);
  benchmark::DoNotOptimize(p);
  return false;
}

void BM_Empty(benchmark::State& s) {
  Idle w;
  for (auto _ : s) benchmark::DoNotOptimize(empty_step(w.state, w.project));
}
BENCHMARK(BM_Empty)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();

// The main window's own work in a frame (run with SDL_VIDEODRIVER=offscreen):
//   BM_EmptyFrame   the GUI frame alone (no interface), its CPU time;
//   BM_UiFrame/0    one ui::ui run on the Live screen, over a project of 50
//                   scenes, its CPU time (the thread's own clock) measured
//                   around the system alone;
//   BM_UiFrame/1    the same on the Studio screen.
// Goal: a ui::ui run under a quarter of the 2 ms budget of a 60 fps
// interface (0.5 ms). The settings are read on the first frame only. A
// fixed number of iterations: the measured part is small beside the
// frame it sits in.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "gui/testing.h"
#include "support/gui_frames.h"
#include "model/view.h"
#include "overlay/overlay.h"
#include "platform/system.h"
#include "project/project.h"
#include "ui/mod/frame.h"
#include "ui/state/ui_state.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_UiFrame(benchmark::State& state) {
  const bool studio = state.range(0) == 1;
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  ecs::World& w = h.app().world();
  w.init_resource<ui::UiState>();
  project::Project p;
  p.path = "/tmp/banc/banc.kelvaro";
  project::PlaylistDef pl;
  pl.id = "p1";
  for (int i = 0; i < 50; ++i) {
    project::SceneDef s;
    s.id = "s" + std::to_string(i);
    s.name = "Scène " + std::to_string(i);
    pl.scenes.push_back(s.id);
    p.scenes.push_back(std::move(s));
  }
  p.playlists = {pl};
  w.insert_resource(std::move(p));
  w.init_resource<model::ModelState>();
  w.init_resource<model::Edit>();
  w.init_resource<model::LoadRequest>();
  w.init_resource<overlay::Overlay>();
  double seconds = 0.0;
  h.app().add_systems(ecs::Schedule::PostUpdate, ecs::system("banc::ui", [&](ecs::SystemContext& ctx) {
                        const double t0 = platform::thread_cpu_seconds();
                        ui::ui(ctx);
                        seconds = platform::thread_cpu_seconds() - t0;
                      }));
  if (studio) w.res_mut<ui::UiState>()->studio_request = ui::StudioRequest::open_scene("s7");
  auto body = [](gui::Ui&) {};
  h.frames(3, body);
  if (studio) {
    model::Edit& e = *w.res_mut<model::Edit>();
    e.request.reset();
    e.scene_id = "s7";
    e.source = "proc:galaxie";
    e.ready = true;
  }
  h.frames(2, body);
  for (auto _ : state) {
    h.frame(body);
    state.SetIterationTime(seconds);
  }
  state.SetLabel(studio ? "Studio, goal 0.5 ms" : "Live, goal 0.5 ms");
}
BENCHMARK(BM_UiFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
BENCHMARK_MAIN();

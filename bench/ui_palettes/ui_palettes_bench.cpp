// The studio's colours section in a frame (run with SDL_VIDEODRIVER=offscreen):
//   BM_EmptyFrame        the GUI frame alone, its CPU time;
//   BM_ColoursSection    one colours_section call on a procedural scene of a
//                        project holding 1,000 palettes (the list taken out,
//                        copied, compared, put back and published each frame),
//                        its CPU time (the thread's own clock) around the call,
//                        in a left panel of 380 points scrolled to its top.
// Goal: the section under a quarter of the 2 ms budget of a 60 fps
// interface (0.5 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "media/source_key.h"
#include "platform/system.h"
#include "support/gui_frames.h"
#include "project/project.h"
#include "ui/state/ui_state.h"
#include "ui/studio/colours.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_ColoursSection(benchmark::State& state) {
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  project::Project project;
  project::SceneDef scene;
  scene.id = "s1";
  scene.source = media::parse_source_key("proc:galaxie");
  project.scenes.push_back(scene);
  project.palettes.clear();
  for (int i = 0; i < 1000; ++i) {
    project::PaletteDef p;
    p.id = "pal" + std::to_string(i);
    p.nom = "Palette " + std::to_string(i);
    p.couleurs = {"#0b0b0c", "#" + std::to_string(100000 + i), "#ff3d2e"};
    p.favori = i % 7 == 0;
    project.palettes.push_back(std::move(p));
  }
  ui::UiState ui_state;
  const std::optional<std::string> id = std::string("s1");
  double seconds = 0.0;
  auto body = [&](gui::Ui& ui) {
    gui::PanelSpec spec{gui::Side::Left, "gauche", 380.0f, 380.0f, 380.0f, false, gui::Colour(18, 18, 20),
                        gui::Vec2{0.0f, 0.0f}, std::nullopt};
    gui::panel(ui, spec, [&] {
      gui::ScrollSpec scroll;
      gui::scroll_area(ui, gui::Id::of("couleurs"), scroll, [&] {
        bool rebuild = false;
        const double t0 = platform::thread_cpu_seconds();
        ui::studio::colours_section(ui, true, true, project, id, rebuild, ui_state);
        seconds = platform::thread_cpu_seconds() - t0;
      });
    });
  };
  h.frames(3, body);
  for (auto _ : state) {
    h.frame(body);
    state.SetIterationTime(seconds);
  }
  state.SetLabel("1,000 palettes, procedural scene");
}
BENCHMARK(BM_ColoursSection)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

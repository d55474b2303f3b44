// The styles workshop's style list in a GUI frame (run with
// SDL_VIDEODRIVER=offscreen), each the CPU time of the whole GUI frame:
//   BM_EmptyFrame  the GUI frame alone (the reference);
//   BM_StyleList   the list of 500 project styles of 12 effects each in a
//                  scroll area of the left panel's size, every row's summary
//                  built from the effect table in the frame.
// Goal: under a quarter of the 2 ms budget of a 60 fps interface (0.5 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "effects/table.h"
#include "gui/panels.h"
#include "support/gui_frames.h"
#include "gui/widgets.h"
#include "ui/styles/style_list.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_StyleList(benchmark::State& state) {
  project::Project p;
  for (std::size_t i = 0; i < 500; ++i) {
    project::StyleDef s;
    s.id = "st" + std::to_string(i);
    s.name = "Style " + std::to_string(i);
    for (std::size_t k = 0; k < 12; ++k) s.effects.push_back(effects::new_effect(effects::KINDS[(i + k * 9) % effects::kKindCount].id));
    p.styles.push_back(std::move(s));
  }
  ui::UiState st;
  st.styles_workshop = "st3";
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  bench_support::time_frames(state, h, [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("banc"), {0, 0}, gui::Layer::Middle, [&] {
      ui.child(gui::Id::of("gauche"), {0, 48, 380, 720}, [&] {
        ui::styles::StyleListRequests r;
        gui::ScrollSpec spec;
        spec.fill = true;
        gui::scroll_area(ui, gui::Id::of("liste"), spec, [&] { ui::styles::style_list(ui, p, st, r); });
      });
    });
  });
  state.SetLabel("500 styles x 12 effects; goal 500 us");
}
BENCHMARK(BM_StyleList)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

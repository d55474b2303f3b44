// The workshops' bottom panel in a GUI frame (run with
// SDL_VIDEODRIVER=offscreen), each the CPU time of the whole GUI frame:
//   BM_EmptyFrame      the GUI frame alone;
//   BM_StylesWorkshop  the styles workshop on a style of 12 effects: the 116
//                      effect cards built and filtered, the chips, the grid,
//                      the chain and the settings column;
//   BM_DressingWorkshop the dressing workshop on a dressing of 16 layers.
// Goal: each under half of the 2 ms budget of a 60 fps interface (1 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "effects/table.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "support/gui_frames.h"
#include "ui/habillage/atelier/workshop.h"
#include "ui/styles/workshop.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

void run(benchmark::State& state, const std::function<void(gui::Ui&)>& draw) {
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  bench_support::time_frames(state, h, [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("banc"), {0, 0}, gui::Layer::Middle,
              [&] { ui.child(gui::Id::of("panneau"), {0, 300, 1280, 720}, [&] { draw(ui); }); });
  });
}

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_StylesWorkshop(benchmark::State& state) {
  project::Project p;
  project::StyleDef s;
  s.id = "st1";
  s.name = "Banc";
  for (std::size_t i = 0; i < 12; ++i) s.effects.push_back(effects::new_effect(effects::KINDS[i * 7].id));
  p.styles.push_back(s);
  ui::UiState st;
  st.styles_workshop = "st1";
  st.selected_effect = 2;
  run(state, [&](gui::Ui& ui) { ui::styles::styles_workshop(ui, p, st, [] { return std::vector<project::EffectDef>{}; }); });
  state.SetLabel("goal 1 ms");
}
BENCHMARK(BM_StylesWorkshop)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_DressingWorkshop(benchmark::State& state) {
  project::Project p;
  project::Habillage h;
  h.id = "h1";
  for (int i = 0; i < 16; ++i) {
    project::Calque c;
    c.nom = "calque " + std::to_string(i);
    h.calques.push_back(c);
  }
  p.habillages.push_back(h);
  ui::UiState st;
  overlay::Overlay o;
  o.habillage = "h1";
  o.layer = 0;
  run(state, [&](gui::Ui& ui) { ui::habillage::workshop_panel(ui, p, st, o); });
  state.SetLabel("goal 1 ms");
}
BENCHMARK(BM_DressingWorkshop)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
BENCHMARK_MAIN();

// The dressing workshop's list over 200 dressing templates of 4 layers in
// a GUI frame of the left panel's size (run with SDL_VIDEODRIVER=offscreen):
//   BM_EmptyFrame       the GUI frame alone (the reference);
//   BM_TemplatesFirst   the frame in which the "Modèles" list comes on
//                       screen and reads the template library (wall time:
//                       the files count); goal under 100 ms;
//   BM_TemplatesKept    the later frames of the same list (the frame's CPU
//                       time); goal under a quarter of the 2 ms budget of a
//                       60 fps interface (0.5 ms), and no file of the
//                       library opened ("ouvertures" counts them with
//                       inotify on the library folder).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/panels.h"
#include "gui/widgets.h"
#include "modeles/names.h"
#include "modeles/store.h"
#include "project/project.h"
#include "support/data_folder.h"
#include "support/gui_frames.h"
#include "ui/habillage/habillage_list.h"
#include "ui/habillage/list_state.h"

namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

const bench_support::DataFolder kData;

void fill_library() {
  if (fs::exists(modeles::habillages_dir())) return;
  for (int i = 0; i < 200; ++i) {
    std::vector<project::Calque> layers(4);
    for (std::size_t k = 0; k < layers.size(); ++k) layers[k].nom = "Calque " + std::to_string(k);
    (void)modeles::store_habillage("Modèle " + std::to_string(i), layers);
  }
}

struct Panel {
  project::Project project = project::new_project("Banc");
  ui::UiState state;
  bool shown = true;
  Panel() { state.dressing_list_origin = 1; }
  gui::testing::Harness::Body body() {
    return [this](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("banc"), {0, 0}, gui::Layer::Middle, [&] {
        ui.child(gui::Id::of("gauche"), {0, 48, 380, 720}, [&] {
          if (!shown) return;
          ui::habillage::ListRequests r;
          gui::ScrollSpec spec;
          spec.fill = true;
          gui::scroll_area(ui, gui::Id::of("liste"), spec,
                           [&] { ui::habillage::habillage_list(ui, project, state, "", r); });
        });
      });
    };
  }
};

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_TemplatesFirst(benchmark::State& state) {
  fill_library();
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  Panel p;
  h.frames(3, p.body());
  bench_support::OpenCounter opens(modeles::habillages_dir());
  std::size_t opened = 0;
  for (auto _ : state) {
    // A frame without the list, so the next one reads the library again.
    p.shown = false;
    h.frame(p.body());
    p.shown = true;
    const auto t0 = std::chrono::steady_clock::now();
    h.frame(p.body());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    opened += opens.take();
  }
  // The counter's own check: the library's folder and its 200 files, each time.
  state.counters["ouvertures"] = benchmark::Counter(static_cast<double>(opened), benchmark::Counter::kAvgIterations);
  state.SetLabel("200 templates x 4 layers read; goal 100 ms");
}
BENCHMARK(BM_TemplatesFirst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TemplatesKept(benchmark::State& state) {
  fill_library();
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  Panel p;
  h.frames(3, p.body());
  bench_support::OpenCounter opens(modeles::habillages_dir());
  std::size_t opened = 0;
  for (auto _ : state) {
    h.frame(p.body());
    state.SetIterationTime(h.gui().frame_cpu_seconds());
    opened += opens.take();
  }
  state.counters["ouvertures"] = static_cast<double>(opened);
  if (opened != 0) state.SkipWithError("la liste a relu la bibliothèque");
  state.SetLabel("200 templates kept; goal 500 us, 0 files opened");
}
BENCHMARK(BM_TemplatesKept)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

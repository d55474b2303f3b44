// The studio's side panels' own sections in a frame (run with
// SDL_VIDEODRIVER=offscreen):
//   BM_EmptyFrame     the GUI frame alone, its CPU time;
//   BM_ObjectsList    the objects list of a model of 1,000 objects with 3
//                     reactions each, in a scroll area of a 380-point panel,
//                     its CPU time (the thread's own clock) around the call;
//   BM_DemoScenes     the demo scenes' header, chips and cards of a library of
//                     300 sources (no thumbnail loaded), the same way.
// Goal: each under a quarter of the 2 ms budget of a 60 fps interface
// (0.5 ms), no file read.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "model/reactions.h"
#include "platform/system.h"
#include "project/library.h"
#include "support/gui_frames.h"
#include "ui/state/ui_state.h"
#include "ui/studio/objects.h"
#include "ui/studio/panels.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

gui::PanelSpec left_spec() {
  return gui::PanelSpec{gui::Side::Left, "gauche", 380.0f, 380.0f, 380.0f, false, gui::Colour(18, 18, 20),
                        gui::Vec2{0.0f, 0.0f}, std::nullopt};
}

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_ObjectsList(benchmark::State& state) {
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  std::vector<model::ObjectEntry> objects;
  std::map<std::string, std::string> own;
  std::map<std::uint32_t, model::Reactive> reactive;
  const std::string text = "bass scale 0.3; mid posz 1; high light 2";
  for (std::uint32_t i = 0; i < 1000; ++i) {
    model::ObjectEntry o;
    o.entity = ecs::Entity{i, 1};
    o.name = "Objet " + std::to_string(i);
    o.depth = i % 4;
    o.kind = i % 10 == 0 ? "lampe" : "";
    objects.push_back(o);
    own[o.name] = text;
    reactive[i].reactions = model::parse_reactions(text);
  }
  std::set<std::string> hidden{"Objet 3", "Objet 50"};
  std::optional<ecs::Entity> selected = ecs::Entity{500, 1};
  bool picked = false;
  double seconds = 0.0;
  auto body = [&](gui::Ui& ui) {
    gui::panel(ui, left_spec(), [&] {
      gui::ScrollSpec spec;
      gui::scroll_area(ui, gui::Id::of("objets"), spec, [&] {
        ui::studio::ObjectsList list{objects, own, "", [&](ecs::Entity e) -> const model::Reactive* {
                                       auto it = reactive.find(e.index);
                                       return it == reactive.end() ? nullptr : &it->second;
                                     },
                                     selected, picked, &hidden};
        const double t0 = platform::thread_cpu_seconds();
        ui::studio::objects_list(ui, list);
        seconds = platform::thread_cpu_seconds() - t0;
      });
    });
  };
  h.frames(3, body);
  for (auto _ : state) {
    h.frame(body);
    state.SetIterationTime(seconds);
  }
  state.SetLabel("1,000 objects, 3 reactions each");
}
BENCHMARK(BM_ObjectsList)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_DemoScenes(benchmark::State& state) {
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  project::Library library;
  const project::SourceKind kinds[] = {project::SourceKind::Procedural, project::SourceKind::Model,
                                       project::SourceKind::Video, project::SourceKind::Camera};
  const char* prefixes[] = {"proc:", "", "video:", "camera:"};
  for (int i = 0; i < 300; ++i) {
    project::SourceItem s;
    s.kind = kinds[i % 4];
    s.key = std::string(prefixes[i % 4]) + "source" + std::to_string(i) + (i % 4 == 1 ? ".glb" : "");
    s.label = "Source " + std::to_string(i);
    library.sources.push_back(std::move(s));
  }
  ui::UiState ui_state;
  double seconds = 0.0;
  auto body = [&](gui::Ui& ui) {
    gui::panel(ui, left_spec(), [&] {
      const double t0 = platform::thread_cpu_seconds();
      const std::vector<const project::SourceItem*> entries = ui::studio::demo_entries(library);
      ui::studio::demo_scenes_header(ui, ui_state.scene_filter);
      ui::studio::source_filter_chips(ui, entries, ui_state.library_filter);
      gui::ScrollSpec cards;
      cards.fill = true;
      gui::scroll_area(ui, gui::Id::of("cartes"), cards,
                       [&] { ui::studio::source_cards(ui, entries, ui_state.library_filter, "", ui_state); });
      seconds = platform::thread_cpu_seconds() - t0;
    });
  };
  h.frames(3, body);
  for (auto _ : state) {
    h.frame(body);
    state.SetIterationTime(seconds);
  }
  state.SetLabel("300 sources, no thumbnail");
}
BENCHMARK(BM_DemoScenes)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

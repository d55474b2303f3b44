// The live columns' cards in a frame (run with SDL_VIDEODRIVER=offscreen),
// beside the GUI frame alone in the same run:
//   BM_EmptyFrame   the GUI frame with no interface, its CPU time;
//   BM_Strip        the scene strip of 500 scenes whose thumbnails are
//                   loaded, in an area showing about 20 of them, the CPU
//                   time (the thread's own clock) around the strip's call;
//   BM_LiveCards    100 style cards of three effects each and 50 dressing
//                   cards, both columns' bodies in one frame.
// Goal: each under a quarter of the 2 ms budget of a 60 fps interface
// (0.5 ms); after the first frame no thumbnail asked for, no texture made
// and no file read (the card loader never started). A run that breaks the
// second goal ends with an error.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "effects/table.h"
#include "gfx/image.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "support/gui_frames.h"
#include "live/live.h"
#include "overlay/overlay.h"
#include "platform/system.h"
#include "project/project.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "thumbs/paths.h"
#include "ui/bibliotheque/live_columns.h"
#include "ui/bibliotheque/strip.h"
#include "ui/state/ui_state.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

namespace bib = ui::bibliotheque;

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

// What must not happen once the first frames are drawn.
bool quiet_since(const ui::UiState& s, std::size_t textures, const gui::testing::Harness& h) {
  return s.card_thumbs.requested.empty() && !s.card_thumbs.channels &&
         const_cast<gui::testing::Harness&>(h).gui().textures().size() == textures;
}

void BM_Strip(benchmark::State& state) {
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  project::Project project;
  project.path = "/banc/Soir/Soir.kelvaro";
  project::PlaylistDef pl;
  pl.id = "p1";
  pl.name = "Set A";
  ui::UiState ui_state;
  gfx::Image picture(64, 36);
  for (auto& b : picture.rgba) b = 200;
  const gui::TextureRef tex = h.gui().textures().put("banc:vignette", picture);
  for (int i = 0; i < 500; ++i) {
    project::SceneDef s;
    s.id = "s" + std::to_string(i);
    s.name = "Scène " + std::to_string(i);
    s.source = project::repr::Procedurale{"galaxie"};
    if (auto key = thumbs::vignette_path(project.path, s.id)) ui_state.texture_cache[*key] = tex;
    pl.scenes.push_back(s.id);
    project.scenes.push_back(std::move(s));
  }
  project.playlists = {pl};
  live::Live live;
  live::set_scenes(live, project::playlist_entries(project));
  overlay::Overlay overlay;
  double seconds = 0.0;
  auto body = [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("banc"), {0, 0}, gui::Layer::Middle, [&] {
      bib::Context c{project, live, ui_state, overlay, ui.time()};
      std::optional<bib::StripAction> action;
      bib::CardRects rects;
      // 700 x 520: four cards a row, about five rows in sight.
      ui.child(gui::Id::of("bande"), {20, 20, 720, 540}, [&] {
        const double t0 = platform::thread_cpu_seconds();
        bib::playlist_scene_row(ui, c, action, rects);
        seconds = platform::thread_cpu_seconds() - t0;
      });
    });
  };
  h.frames(3, body);
  const std::size_t textures = h.gui().textures().size();
  for (auto _ : state) {
    h.frame(body);
    state.SetIterationTime(seconds);
  }
  if (!quiet_since(ui_state, textures, h)) state.SkipWithError("vignette demandée ou texture créée après la première image");
  state.SetLabel("500 scenes, about 20 in sight");
}
BENCHMARK(BM_Strip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_LiveCards(benchmark::State& state) {
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  project::Project project;
  project::PlaylistDef pl;
  pl.id = "p1";
  pl.name = "Set A";
  project.playlists = {pl};
  const char* kinds[] = {"zoom", "miroir", "rotation", "pixels", "kaleidoscope"};
  for (int i = 0; i < 100; ++i) {
    std::vector<project::EffectDef> chain;
    for (int k = 0; k < 3; ++k) chain.push_back(effects::new_effect(kinds[(i + k) % 5]));
    project.playlists[0].styles.push_back(project::new_style(project, "Style " + std::to_string(i), std::move(chain)));
  }
  for (int i = 0; i < 50; ++i)
    project.playlists[0].habillages.push_back(project::add_habillage(project, "Habillage " + std::to_string(i), {}));
  project.playlists[0].style = project.playlists[0].styles[3];
  ui::UiState ui_state;
  live::Live live;
  overlay::Overlay overlay;
  double seconds = 0.0;
  auto body = [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("banc"), {0, 0}, gui::Layer::Middle, [&] {
      ui.set_cursor({0, 0});
      ui.allocate({1280, 720});
      bib::Context c{project, live, ui_state, overlay, ui.time()};
      bib::ColumnRequests req;
      const double t0 = platform::thread_cpu_seconds();
      bib::styles_column_body(ui, {10, 10, 630, 710}, c, req);
      bib::habillages_column_body(ui, {650, 10, 1270, 710}, c, req);
      seconds = platform::thread_cpu_seconds() - t0;
    });
  };
  h.frames(3, body);
  const std::size_t textures = h.gui().textures().size();
  for (auto _ : state) {
    h.frame(body);
    state.SetIterationTime(seconds);
  }
  if (!quiet_since(ui_state, textures, h)) state.SkipWithError("texture créée après la première image");
  state.SetLabel("100 styles of 3 effects, 50 dressings");
}
BENCHMARK(BM_LiveCards)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

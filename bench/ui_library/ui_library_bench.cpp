// The scene library panel in a frame (run with SDL_VIDEODRIVER=offscreen),
// beside the GUI frame alone in the same run; each figure is the CPU time
// (the thread's own clock) around the panel's content:
//   BM_EmptyFrame        the GUI frame with no interface;
//   BM_LibraryCatalogue  the Catalogue origin: 300 sources and files, then
//                        500 catalogue items, rebuilt, filtered and laid out;
//   BM_LibraryTemplates  the Modèles origin on 200 cached templates;
//   BM_CatalogueCards    500 catalogue items alone (the "Vidéos" chip), their
//                        preview pictures loaded, the pointer resting on one.
//   BM_StylesPanel       the styles library panel on 500 style templates;
//   BM_DressingsPanel    the dressings library panel on 200 dressing templates.
// The two side panels: goal each under a quarter of the budget (0.5 ms),
// and one listing per opening: "ouvertures" counts the files opened in the
// template folder at an opening (the folder and each file) and none after.
// Goals: the panel of 1,000 cards under half the 2 ms budget of a 60 fps
// interface (the two origins together), the catalogue cards under a quarter
// (0.5 ms); no template folder read while the cache stands, no picture
// decoded, no texture made and the cards not made again after the first
// frames (a run that breaks those ends with an error).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "catalogue/catalogue.h"
#include "gfx/image.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "live/live.h"
#include "overlay/overlay.h"
#include "platform/system.h"
#include "project/library.h"
#include "project/project.h"
#include "modeles/names.h"
#include "modeles/store.h"
#include "support/data_folder.h"
#include "support/gui_frames.h"
#include "support/temp_dir.h"
#include "ui/bibliotheque/catalogue_card.h"
#include "ui/bibliotheque/habillage_library.h"
#include "ui/bibliotheque/scene_library.h"
#include "ui/bibliotheque/style_library.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
// The side panels' templates live in a data folder of the bench's own.
const bench_support::DataFolder kData;

namespace bib = ui::bibliotheque;

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

// A library of 300 sources and files and a catalogue of 500 videos whose
// small pictures are on disk and already made into one texture.
struct Shelf {
  testing_support::TempDir dir;
  project::Project project;
  live::Live live;
  ui::UiState state;
  overlay::Overlay overlay;
  project::Library library;
  catalogue::Catalogue cat;
  explicit Shelf(gui::testing::Harness& h) {
    project.path = dir / "Soir" / "Soir.kelvaro";
    for (int i = 0; i < 300; ++i) {
      const std::string n = std::to_string(i);
      library.sources.push_back(i % 2 ? project::SourceItem{"proc:galaxie", "Galaxie " + n, "", project::SourceKind::Procedural}
                                      : project::SourceItem{"modeles/m" + n + ".glb", "m" + n + ".glb", "modeles",
                                                            project::SourceKind::Model});
    }
    cat = catalogue::Catalogue::load(catalogue::Places::below(dir.path()), {}, dir / "kelvaro.json");
    cat.next_list = cat.now() + std::chrono::hours(1);
    gfx::Image picture(64, 36);
    for (auto& b : picture.rgba) b = 200;
    const gui::TextureRef tex = h.gui().textures().put("banc:vignette", picture);
    ui::CatalogueCardsState& own = bib::catalogue_cards(state);
    for (int i = 0; i < 500; ++i) {
      catalogue::Contenu item;
      item.id = "clip-" + std::to_string(i);
      item.nom = "Clip " + std::to_string(i);
      item.famille = "video";
      item.taille = 12'000'000;
      item.publie_le = "2026-01-01T00:00:00Z";
      item.vignette_petite = "https://exemple.invalid/" + item.id + ".jpg";
      const std::string path = cat.preview_path("vignettes", item.id + "-petite", "jpg");
      testing_support::write_file(path, "jpg");
      own.cards.catalogue_images[path] = tex;
      cat.items.push_back(std::move(item));
    }
    own.cards.catalogue_seen = 1000;
  }
};

// The panel's content in a 700 x 560 area; the time of its call.
double panel_frame(gui::Ui& ui, Shelf& s) {
  double seconds = 0.0;
  gui::area(ui, gui::Id::of("banc"), {0, 0}, gui::Layer::Middle, [&] {
    ui.set_cursor({0, 0});
    ui.allocate({1280, 720});
    bib::Context c{s.project, s.live, s.state, s.overlay, ui.time()};
    const gui::Rect inside{20, 20, 720, 580};
    ui.child(gui::Id::of("volet"), inside, [&] {
      bib::SceneLibraryRequests req;
      bool close = false;
      const double t0 = platform::thread_cpu_seconds();
      bib::scene_library(ui, inside, c, s.library, &s.cat, bib::HeaderInputs{}, req, close);
      seconds = platform::thread_cpu_seconds() - t0;
    });
  });
  return seconds;
}

void run_panel(benchmark::State& state, gui::testing::Harness& h, Shelf& s, const char* label) {
  double seconds = 0.0;
  auto body = [&](gui::Ui& ui) { seconds = panel_frame(ui, s); };
  h.frames(3, body);
  const std::size_t textures = h.gui().textures().size();
  const std::uint64_t made = bib::scene_shelf(h.ui()).made();
  for (auto _ : state) {
    h.frame(body);
    state.SetIterationTime(seconds);
  }
  const ui::CatalogueCardsState& own = bib::catalogue_cards(s.state);
  if (!own.cards.catalogue_loading.empty() || h.gui().textures().size() != textures)
    state.SkipWithError("image décodée ou texture créée après les premières images");
  if (bib::scene_shelf(h.ui()).made() != made) state.SkipWithError("cartes refaites sans changement");
  if (s.state.library_origin == 2 && !s.state.template_cache) state.SkipWithError("modèles relus");
  state.SetLabel(label);
}

void BM_LibraryCatalogue(benchmark::State& state) {
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  Shelf s(h);
  s.state.library_origin = 0;
  run_panel(state, h, s, "300 sources and files, 500 items");
}
BENCHMARK(BM_LibraryCatalogue)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_LibraryTemplates(benchmark::State& state) {
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  Shelf s(h);
  s.state.library_origin = 2;
  std::vector<modeles::SceneTemplate> cache;
  for (int i = 0; i < 200; ++i) {
    modeles::SceneTemplate t;
    t.folder = s.dir / "modeles" / ("t" + std::to_string(i));
    t.model.scene.id = "s" + std::to_string(i);
    t.model.scene.name = "Modèle " + std::to_string(i);
    t.model.scene.source = project::repr::Procedurale{"galaxie"};
    cache.push_back(std::move(t));
  }
  s.state.template_cache = std::move(cache);
  run_panel(state, h, s, "200 cached templates");
}
BENCHMARK(BM_LibraryTemplates)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_CatalogueCards(benchmark::State& state) {
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  Shelf s(h);
  s.library.sources.clear();
  s.state.library_origin = 0;
  s.state.library_filter = 3;  // Vidéos: the catalogue's cards alone
  h.move(120.0f, 150.0f);      // resting on a card of the first row
  run_panel(state, h, s, "500 catalogue cards, pictures loaded, one hovered");
}
BENCHMARK(BM_CatalogueCards)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);


// One side panel over a 427 x 288 column (the Live screen's at 1280 x 720):
// the panel's CPU time once settled, and the files its folder saw opened at
// one opening and in the frames after.
struct SidePanel {
  project::Project project;
  live::Live live;
  ui::UiState state;
  overlay::Overlay overlay;
  bool styles = true;
};

void run_side_panel(benchmark::State& state, SidePanel& s, const std::filesystem::path& folder, const char* label) {
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  double seconds = 0.0;
  const gui::Rect column{427, 432, 854, 720};
  auto body = [&](gui::Ui& ui) {
    bib::Context c{s.project, s.live, s.state, s.overlay, ui.time()};
    const double t0 = platform::thread_cpu_seconds();
    if (s.styles)
      bib::styles_library_panel(ui, column, c);
    else
      bib::habillages_library_panel(ui, column, c);
    seconds = platform::thread_cpu_seconds() - t0;
  };
  h.set_dt(0.5);  // past the slide
  bench_support::OpenCounter opens(folder);
  h.frames(3, body);
  const std::size_t at_opening = opens.take();
  for (auto _ : state) {
    h.frame(body);
    state.SetIterationTime(seconds);
  }
  const std::size_t after = opens.take();
  state.counters["ouvertures"] = static_cast<double>(at_opening);
  state.counters["ouvertures_apres"] = static_cast<double>(after);
  if (at_opening == 0 || after != 0) state.SkipWithError("pas une lecture par ouverture");
  state.SetLabel(label);
}

void BM_StylesPanel(benchmark::State& state) {
  const std::filesystem::path folder = modeles::habillages_dir().parent_path() / "styles";
  if (!std::filesystem::exists(folder))
    for (int i = 0; i < 500; ++i) {
      project::EffectDef e;
      e.kind = "grain";
      (void)modeles::store_style({e, e}, "Modèle " + std::to_string(i));
    }
  SidePanel s;
  s.state.styles_library_open = true;
  s.state.effects_origin = 3;
  run_side_panel(state, s, folder, "500 style templates; goal 500 us");
}
BENCHMARK(BM_StylesPanel)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_DressingsPanel(benchmark::State& state) {
  if (!std::filesystem::exists(modeles::habillages_dir()))
    for (int i = 0; i < 200; ++i) {
      std::vector<project::Calque> layers(4);
      for (std::size_t k = 0; k < layers.size(); ++k) layers[k].nom = "Calque " + std::to_string(k);
      (void)modeles::store_habillage("Modèle " + std::to_string(i), layers);
    }
  SidePanel s;
  s.styles = false;
  s.state.habillages_library_open = true;
  s.state.habillage_origin = 1;
  run_side_panel(state, s, modeles::habillages_dir(), "200 dressing templates; goal 500 us");
}
BENCHMARK(BM_DressingsPanel)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

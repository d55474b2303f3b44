// The dressing workshop's two columns in a GUI frame of the bottom panel's
// size (run with SDL_VIDEODRIVER=offscreen), each the CPU time of the whole
// GUI frame:
//   BM_EmptyFrame    the GUI frame alone (the reference);
//   BM_LayerColumns  the layers list of 16 layers (8 image, 8 text) and the
//                    settings of the selected image layer with its preview
//                    (one file check a frame: the selected picture's).
// Goal: under a quarter of the 2 ms budget of a 60 fps interface (0.5 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "effects/table.h"
#include "gfx/image.h"
#include "gui/panels.h"
#include "overlay/overlay.h"
#include "project/project.h"
#include "support/gui_frames.h"
#include "texte/texts.h"
#include "ui/elements/vignettes.h"
#include "ui/habillage/atelier/workshop.h"

namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_LayerColumns(benchmark::State& state) {
  std::string tmpl = (fs::temp_directory_path() / "kelvaro-banc-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) {
    state.SkipWithError("pas de dossier temporaire");
    return;
  }
  const fs::path dir = tmpl;
  const fs::path picture = dir / "logo.png";
  gfx::Image img(640, 360);
  for (std::size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = static_cast<std::uint8_t>(i % 251);
  (void)gfx::write_png(picture, img);

  project::Project p = project::new_project("Banc");
  p.path = dir / "Banc.kelvaro";
  project::Habillage h{"h1", "Banc", {}};
  for (int i = 0; i < 16; ++i) {
    project::Calque c;
    c.id = "c" + std::to_string(i);
    c.nom = "Calque " + std::to_string(i);
    if (i % 2 == 0) {
      project::sorte::Image im;
      im.effet = effects::new_effect("image");
      im.effet.image = picture.string();
      c.sorte = std::move(im);
    } else {
      project::sorte::Texte t;
      t.texte = "Bonsoir " + std::to_string(i);
      t.effet = effects::new_effect("image");
      c.sorte = std::move(t);
    }
    h.calques.push_back(std::move(c));
  }
  p.habillages.push_back(std::move(h));
  ui::UiState st;
  overlay::Overlay ov;
  ov.habillage = "h1";
  ov.layer = 0;
  texte::Texts texts;

  gui::testing::Harness hs({1280, 720});
  if (!bench_support::open_for_timing(state, hs)) return;
  auto body = [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("banc"), {0, 0}, gui::Layer::Middle, [&] {
      ui.child(gui::Id::of("bas"), {0, 360, 1280, 720}, [&] { ui::habillage::workshop_panel(ui, p, st, ov, &texts); });
    });
  };
  // The selected picture's preview decoded first.
  bool ready = false;
  for (int k = 0; k < 6000 && !ready; ++k)
    hs.frame([&](gui::Ui& ui) {
      body(ui);
      ready = ui::image_vignette(ui.memory(), ui.textures(), picture.string()).has_value();
    });
  if (!ready) state.SkipWithError("aperçu jamais prêt");
  bench_support::time_frames(state, hs, body);
  state.SetLabel("16 layers, an image layer's settings with its preview; goal 500 us");
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_LayerColumns)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

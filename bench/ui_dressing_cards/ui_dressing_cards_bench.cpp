// Dressing cards and the quick placement in a GUI frame (run with
// SDL_VIDEODRIVER=offscreen), each the CPU time of the whole GUI frame:
//   BM_EmptyFrame      the GUI frame alone (the reference);
//   BM_DressingCards   100 dressing cards of 8 visible image layers each,
//                      every thumbnail ready (decoded beforehand on the
//                      thumbnails' own threads, never in the frame), plus the
//                      parameter controls and quick placement of an "image"
//                      effect;
//   BM_EmptyCards      100 cards without layers: what the card itself costs
//                      before its miniature.
// BM_DressingCards also says how much of its frame the 100 cards take
// (counter cards_us, the thread's CPU time around them), the rest being the
// quick placement and the GUI's own frame.
// Goal: the cards' frame under a quarter of the 2 ms budget of a 60 fps
// interface (0.5 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "effects/table.h"
#include "gfx/image.h"
#include "platform/system.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "support/gui_frames.h"
#include "ui/elements/vignettes.h"
#include "ui/habillage/card.h"
#include "ui/habillage/param_controls.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
namespace fs = std::filesystem;

void run(benchmark::State& state, const std::function<void(gui::Ui&)>& draw, const std::function<bool()>& ready) {
  gui::testing::Harness h({1720, 1000});
  if (!bench_support::open_for_timing(state, h)) return;
  auto body = [&](gui::Ui& ui) { gui::area(ui, gui::Id::of("banc"), {0, 0}, gui::Layer::Middle, [&] { draw(ui); }); };
  h.frames(3, body);
  // The thumbnails load on threads of their own: frames until they are in.
  for (int i = 0; i < 20000 && !ready(); ++i) h.frame(body);
  if (!ready()) {
    state.SkipWithError("vignettes pas prêtes");
    return;
  }
  bench_support::time_frames(state, h, body);
}

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_DressingCards(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() /
                       ("kelvaro_banc_cartes_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  std::vector<std::string> pictures;
  for (std::uint32_t i = 0; i < 8; ++i) {
    gfx::Image img(64 + 16 * i, 48);
    for (std::size_t b = 0; b < img.rgba.size(); ++b) img.rgba[b] = static_cast<std::uint8_t>(b * (i + 3));
    pictures.push_back((dir / ("calque" + std::to_string(i) + ".png")).generic_string());
    (void)gfx::write_png(pictures.back(), img);
  }
  std::vector<project::Habillage> cards(100);
  for (std::size_t c = 0; c < cards.size(); ++c) {
    cards[c].id = "h" + std::to_string(c);
    cards[c].name = "Habillage " + std::to_string(c);
    for (std::size_t l = 0; l < 8; ++l) {
      project::Calque k;
      k.nom = "calque";
      project::sorte::Image im;
      im.effet = effects::new_effect("image");
      im.effet.image = pictures[l];
      im.effet.params["taille"] = 0.1f + 0.1f * static_cast<float>(l);
      im.effet.params["x"] = 0.1f * static_cast<float>(l + 1);
      k.sorte = std::move(im);
      cards[c].calques.push_back(std::move(k));
    }
  }
  project::EffectDef image = effects::new_effect("image");
  const auto defs = effects::find_effect("image")->params;
  std::size_t drawn_pictures = 0;
  std::vector<double> cards_seconds;  // each frame's, the timed ones last
  run(
      state,
      [&](gui::Ui& ui) {
        drawn_pictures = 0;
        const double start = platform::thread_cpu_seconds();
        for (std::size_t row = 0; row < 10; ++row)
          ui.row(90.0f, false, [&] {
            for (std::size_t col = 0; col < 10; ++col) {
              const auto& d = cards[row * 10 + col];
              ui::habillage::card(ui, d.id, d, std::nullopt, static_cast<std::uint32_t>(col), col == 0);
            }
          });
        cards_seconds.push_back(platform::thread_cpu_seconds() - start);
        for (const auto& p : pictures)
          if (ui::image_vignette(ui.memory(), ui.textures(), p)) ++drawn_pictures;
        ui.child(gui::Id::of("placement"), {1630, 0, 1720, 1000},
                 [&] { ui::habillage::quick_placement(ui, image, defs, 1.5f, std::nullopt, "banc"); });
      },
      [&] { return drawn_pictures == pictures.size(); });
  const auto timed = static_cast<std::size_t>(state.iterations());
  if (cards_seconds.size() >= timed && timed > 0)
    state.counters["cards_us"] =
        std::accumulate(cards_seconds.end() - static_cast<std::ptrdiff_t>(timed), cards_seconds.end(), 0.0) /
        static_cast<double>(timed) * 1e6;
  std::error_code ec;
  fs::remove_all(dir, ec);
  state.SetLabel("100 cards x 8 layers + quick placement; goal 500 us");
}
BENCHMARK(BM_DressingCards)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_TextCards(benchmark::State& state) {
  std::vector<project::Habillage> cards(100);
  for (std::size_t c = 0; c < cards.size(); ++c) {
    cards[c].id = "h" + std::to_string(c);
    cards[c].name = "Habillage " + std::to_string(c);
    for (std::size_t l = 0; l < 8; ++l) {
      project::Calque k;
      k.nom = "calque";
      project::sorte::Texte t;
      t.texte = "Texte";
      t.effet = effects::new_effect("image");
      k.sorte = std::move(t);
      cards[c].calques.push_back(std::move(k));
    }
  }
  run(
      state,
      [&](gui::Ui& ui) {
        for (std::size_t row = 0; row < 10; ++row)
          ui.row(90.0f, false, [&] {
            for (std::size_t col = 0; col < 10; ++col) {
              const auto& d = cards[row * 10 + col];
              ui::habillage::card(ui, d.id, d, std::nullopt, static_cast<std::uint32_t>(col), col == 0);
            }
          });
      },
      [] { return true; });
  state.SetLabel("100 cards x 8 text layers");
}
BENCHMARK(BM_TextCards)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_EmptyCards(benchmark::State& state) {
  std::vector<project::Habillage> cards(100);
  for (std::size_t c = 0; c < cards.size(); ++c) {
    cards[c].id = "h" + std::to_string(c);
    cards[c].name = "Habillage " + std::to_string(c);
  }
  run(
      state,
      [&](gui::Ui& ui) {
        for (std::size_t row = 0; row < 10; ++row)
          ui.row(90.0f, false, [&] {
            for (std::size_t col = 0; col < 10; ++col) {
              const auto& d = cards[row * 10 + col];
              ui::habillage::card(ui, d.id, d, std::nullopt, static_cast<std::uint32_t>(col), col == 0);
            }
          });
      },
      [] { return true; });
  state.SetLabel("100 cards without layers");
}
BENCHMARK(BM_EmptyCards)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_QuickPlacement(benchmark::State& state) {
  project::EffectDef image = effects::new_effect("image");
  const auto defs = effects::find_effect("image")->params;
  run(
      state,
      [&](gui::Ui& ui) {
        ui.child(gui::Id::of("placement"), {1630, 0, 1720, 1000},
                 [&] { ui::habillage::quick_placement(ui, image, defs, 1.5f, std::nullopt, "banc"); });
      },
      [] { return true; });
  state.SetLabel("the image effect's controls and grid alone");
}
BENCHMARK(BM_QuickPlacement)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

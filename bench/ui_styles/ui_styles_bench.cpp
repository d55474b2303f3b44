// The style pictures in a GUI frame (run with SDL_VIDEODRIVER=offscreen),
// each the CPU time of the whole GUI frame:
//   BM_EmptyFrame      the GUI frame alone;
//   BM_Chain96         a style chain of 96 effects (one in four heavy) in a
//                      scroll area, with its header;
//   BM_CardGrid116     a grid of 116 style cards (one to five effects each);
//   BM_FirstIcons116   the first frame that shows 116 kinds with a 64 x 64
//                      picture each (the pictures read, decoded, uploaded).
// Goals: the chain and the grid each under a quarter of the 2 ms budget of
// a 60 fps interface (0.5 ms); the first-icons frame under 50 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "effects/table.h"
#include "gfx/image.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "support/gui_frames.h"
#include "gui/widgets.h"
#include "ui/styles/cards.h"
#include "ui/styles/chain.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

void run(benchmark::State& state, const gui::testing::Harness::Body& body) {
  gui::testing::Harness h({1280, 720});
  if (bench_support::open_for_timing(state, h)) bench_support::time_frames(state, h, body);
}

void in_area(gui::Ui& ui, const std::function<void()>& body) {
  gui::area(ui, gui::Id::of("banc"), {10, 10}, gui::Layer::Middle, [&] {
    ui.allocate({600, 0});
    body();
  });
}

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_Chain96(benchmark::State& state) {
  std::vector<project::EffectDef> chain;
  const char* heavy[] = {"neon", "ascii", "aquarelle", "prisme"};
  for (int i = 0; i < 96; ++i)
    chain.push_back(effects::new_effect(i % 4 == 0 ? heavy[(i / 4) % 4] : effects::KINDS[static_cast<std::size_t>(i)].id));
  ui::UiState st;
  st.selected_effect = 5;
  std::vector<gui::Rect> rows;
  std::optional<ui::styles::ChainAction> action;
  bool remove_all = false;
  run(state, [&](gui::Ui& ui) {
    in_area(ui, [&] {
      rows.clear();
      ui::styles::style_effects(ui, chain, remove_all, action, st.style_cut);
      gui::scroll_area(ui, gui::Id::of("chaine"), 560.0f, [&] { ui::styles::effect_list(ui, chain, st, rows, action); });
    });
  });
  state.SetLabel("goal 0.5 ms");
}
BENCHMARK(BM_Chain96)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_CardGrid116(benchmark::State& state) {
  std::vector<project::StyleDef> styles;
  for (std::size_t i = 0; i < 116; ++i) {
    project::StyleDef s;
    s.id = "st" + std::to_string(i);
    s.name = "Style " + std::to_string(i);
    for (std::size_t k = 0; k <= i % 5; ++k) s.effects.push_back(effects::new_effect(effects::KINDS[(i + k) % effects::kKindCount].id));
    styles.push_back(std::move(s));
  }
  ui::UiState st;
  run(state, [&](gui::Ui& ui) {
    in_area(ui, [&] {
      gui::grid(ui, gui::Id::of("grille"), 7, 116, [&](int i) {
        const project::StyleDef& s = styles[static_cast<std::size_t>(i)];
        const ui::styles::EffectIcons ic = ui::styles::effect_icons(ui, st, s.effects);
        ui::styles::style_card(ui, s.id, s.name, ic.icons, ic.further, static_cast<unsigned>(i + 1), i == 3);
      });
    });
  });
  state.SetLabel("goal 0.5 ms");
}
BENCHMARK(BM_CardGrid116)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_FirstIcons116(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("banc_icones_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<std::string> kinds;
  for (const effects::EffectKind& k : effects::KINDS) {
    if (kinds.size() == 116) break;
    gfx::Image img(64, 64);
    for (std::size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = static_cast<std::uint8_t>(i * 13 + kinds.size());
    (void)gfx::write_png(dir / (std::string(k.id) + ".png"), img);
    kinds.emplace_back(k.id);
  }
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  thumbs::TextureMap cache;
  auto body = [&](gui::Ui& ui) {
    in_area(ui, [&] {
      gui::Painter p = ui.painter();
      float x = 0.0f;
      for (const std::string& k : kinds) {
        const ui::styles::EffectIcon ic = ui::styles::effect_icon_in(ui, cache, dir, k);
        ui::styles::draw_icon(p, ic, {x, 20.0f, x + 22.0f, 42.0f}, gui::Colour(233, 231, 226), 19.0f, 2.28f);
        x += 10.0f;
      }
    });
  };
  h.frames(3, [](gui::Ui&) {});
  for (auto _ : state) {
    cache.clear();
    h.frame(body);
    state.SetIterationTime(h.gui().frame_cpu_seconds());
  }
  std::filesystem::remove_all(dir);
  state.SetLabel("goal 50 ms");
}
BENCHMARK(BM_FirstIcons116)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
BENCHMARK_MAIN();

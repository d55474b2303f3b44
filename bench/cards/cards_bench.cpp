// A library's worst frame of picture cards (run with SDL_VIDEODRIVER=offscreen):
//   BM_EmptyFrame  the GUI frame alone (no interface), its CPU time;
//   BM_Cards       1,000 cards in a scroll area, each handed to paint_card
//                  (those out of the view return at once), filtered by a search text through
//                  search_key: half with a picture, half dimmed, numbered,
//                  with kind labels and titles longer than the card; the
//                  thread's CPU time around the panel.
// Goal: the panel within the 2 ms GUI budget of a 60 fps interface, and no
// texture made or released nor any picture asked for in a frame after the
// first (counters textures_changed and requests, both 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gfx/image.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "platform/system.h"
#include "support/gui_frames.h"
#include "ui/elements/lists.h"
#include "ui/elements/thumbnails.h"
#include "ui/state/ui_state.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_Cards(benchmark::State& state) {
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  ui::UiState ui_state;
  struct Card {
    std::string key, title, kind;
  };
  std::vector<Card> cards;
  const char* kinds[] = {"vidéo", "procédurale", "3d", "image"};
  for (int i = 0; i < 1000; ++i)
    cards.push_back({fmt::format("scn:{}", i),
                     fmt::format("Scène numéro {} au titre bien trop long pour tenir sur la carte", i), kinds[i % 4]});
  gfx::Image picture(160, 90);
  for (std::size_t k = 0; k < picture.rgba.size(); ++k) picture.rgba[k] = k % 4 == 3 ? 255 : static_cast<std::uint8_t>(k * 7);
  std::string filter = "scene numero";
  bool prepared = false;
  double seconds = 0.0;
  std::size_t shown = 0;
  auto body = [&](gui::Ui& ui) {
    if (!prepared) {
      // Half the keys hold a picture, the other half a file that failed: every key is known.
      for (std::size_t i = 0; i < cards.size(); ++i)
        ui_state.texture_cache[cards[i].key] =
            i % 2 == 0 ? std::optional<gui::TextureRef>(ui.textures().put(cards[i].key, picture)) : std::nullopt;
      prepared = true;
    }
    const double t0 = platform::thread_cpu_seconds();
    gui::area(ui, gui::Id::of("banc_page"), {0.0f, 0.0f}, gui::Layer::Middle, [&] {
    gui::scroll_area(ui, gui::Id::of("banc_cartes"), 700.0f, [&] {
      const float w = 120.0f, hgt = 68.0f, gap = 8.0f;
      const int columns = 10;
      const std::string key = ui::elements::search_key(filter);
      std::vector<const Card*> kept;
      for (const Card& c : cards)
        if (ui::elements::search_key(c.title).find(key) != std::string::npos) kept.push_back(&c);
      const int rows = (static_cast<int>(kept.size()) + columns - 1) / columns;
      const gui::Rect area = ui.allocate({columns * (w + gap), rows * (hgt + gap)});
      gui::Painter p = ui.painter();
      for (std::size_t i = 0; i < kept.size(); ++i) {
        const float x = area.x0 + static_cast<float>(i % columns) * (w + gap);
        const float y = area.y0 + static_cast<float>(i / columns) * (hgt + gap);
        ui::elements::CardFace face;
        face.title = kept[i]->title;
        face.kind = kept[i]->kind;
        face.number = static_cast<int>(i + 1);
        face.picture = ui::elements::thumbnail_texture(ui_state, kept[i]->key);
        face.dimmed = i % 2 == 1;
        ui::elements::paint_card(ui, p, {x, y, x + w, y + hgt}, face);
      }
      shown = kept.size();
    });
    });
    seconds = platform::thread_cpu_seconds() - t0;
  };
  h.frames(3, body);
  const std::size_t textures_before = h.gui().textures().size();
  const std::size_t requested_before = ui_state.card_thumbs.requested.size();
  std::vector<double> times;
  for (auto _ : state) {
    h.frame(body);
    times.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  const double m = median(times);
  state.counters["median_us"] = m * 1e6;
  state.counters["budget_share"] = m / 0.002;
  state.counters["textures_changed"] =
      static_cast<double>(h.gui().textures().size() != textures_before);
  state.counters["requests"] = static_cast<double>(ui_state.card_thumbs.requested.size() - requested_before) +
                               (ui_state.card_thumbs.channels ? 1.0 : 0.0);
  state.counters["cards"] = static_cast<double>(shown);
  state.SetLabel("1,000 picture cards, filtered");
}
BENCHMARK(BM_Cards)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

// The dressing layers' handles on the preview during a move drag (run with
// SDL_VIDEODRIVER=offscreen):
//   BM_WorkshopFrame/0  a GUI frame of the picture with a 16-layer dressing,
//                       no handles (the reference), its CPU time;
//   BM_WorkshopFrame/1  the same frame with ui::layer_handles, a layer
//                       dragged to and fro across the centre line (snapping,
//                       a guide): the CPU time of the handles' call alone
//                       (the thread's own clock);
//   BM_WorkshopFrame/2  that frame's CPU time, handles included;
// the counter "allocs" is the handles' heap allocations per frame.
// Goal: the handles under 0.05 of the 2 ms budget of a 60 fps interface
// (0.1 ms), with no allocation per frame.
// GCC sees the replaced operator new and delete inlined into the standard
// containers and takes the free() for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "gui/painter.h"
#include "gui/testing.h"
#include "support/gui_frames.h"
#include "overlay/overlay.h"
#include "platform/system.h"
#include "project/project.h"
#include "texte/texts.h"
#include "ui/mod/preview_handles.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocs{0};

}  // namespace

void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

// Sixteen text layers in a 4 x 4 grid, their pictures measured (ratio 2).
project::Project sixteen_layers(texte::Texts& texts) {
  project::Habillage d;
  d.id = "h1";
  for (int i = 0; i < 16; ++i) {
    project::sorte::Texte t;
    t.texte = "Calque";
    t.effet.kind = "image";
    t.effet.params = {{"x", 0.2f + 0.2f * static_cast<float>(i % 4)},
                      {"y", 0.2f + 0.2f * static_cast<float>(i / 4)},
                      {"taille", 0.08f},
                      {"angle", 5.0f * static_cast<float>(i)}};
    project::Calque c;
    c.sorte = t;
    d.calques.push_back(c);
    const std::string key = "k" + std::to_string(i);
    texts.slots[100 + static_cast<std::uint32_t>(i)] = key;
    texts.ratios[key] = 2.0f;
  }
  project::Project p;
  p.habillages = {d};
  return p;
}

void BM_WorkshopFrame(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const bool handles = mode >= 1;
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  texte::Texts texts{[](core::Receiver<texte::TextJob>, std::shared_ptr<texte::Shared>) {}};
  project::Project project = sixteen_layers(texts);
  overlay::Overlay overlay;
  overlay.habillage = "h1";
  ui::LayerHandles scratch;
  const gui::Rect picture{0, 0, 1280, 720};
  double seconds = 0.0;
  long allocs = 0;
  auto body = [&](gui::Ui& ui) {
    ui.painter(gui::Layer::Background).rect_filled(picture, gui::Colour(30, 30, 34));
    if (!handles) return;
    const long before = g_allocs.load();
    g_counting = true;
    const double t0 = platform::thread_cpu_seconds();
    (void)ui::layer_handles(ui, project, overlay, &texts, picture, scratch);
    seconds = platform::thread_cpu_seconds() - t0;
    g_counting = false;
    allocs = g_allocs.load() - before;
  };
  // Press on the layer at (0.4, 0.2): centre (512, 576), then drag it across x = 640.
  h.move(512, 576);
  h.frames(2, body);
  h.press();
  h.frames(2, body);
  int i = 0;
  long total_allocs = 0;
  for (auto _ : state) {
    h.move(static_cast<float>(600 + (i % 40) * 2), 560.0f + static_cast<float>(i % 7));
    ++i;
    h.frame(body);
    total_allocs += allocs;
    state.SetIterationTime(mode == 1 ? seconds : h.gui().frame_cpu_seconds());
  }
  h.release();
  h.frame(body);
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(total_allocs) / std::max(i, 1));
  state.SetLabel(mode == 1   ? "ui::layer_handles alone, 16 layers, move drag with snapping"
                 : mode == 2 ? "GUI frame with the handles"
                             : "GUI frame of the picture, no handles");
}
BENCHMARK(BM_WorkshopFrame)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

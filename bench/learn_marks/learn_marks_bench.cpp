// What learn-mode marking costs a panel (run with SDL_VIDEODRIVER=offscreen).
// One harness draws three pages in turn, each 500 sliders in ten columns of
// fifty, all on screen, and times each page with the thread's own clock:
//   plain  500 slider_widget calls (the reference);
//   off    500 learnable_slider calls, each named first, learn mode off;
//   midi   the same in MIDI mode with 500 bindings: the frame's view built
//          and published (one badge table a frame), every slider outlined
//          and badged.
// Counters, from the median frame of each page: off / plain (goal: at most 1.05, the off mode returns after one
// look-up) and midi - off, the marking's own work (goal: under a quarter of
// the 2 ms budget of a 60 fps interface, 0.5 ms). The three pages alternate
// in blocks of frames so that a busy machine weighs on them alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gui/panels.h"
#include "gui/testing.h"
#include "platform/system.h"
#include "support/gui_frames.h"
#include "project/project.h"
#include "ui/apprentissage/rules.h"
#include "ui/apprentissage/widgets.h"
#include "ui/apprentissage/window.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

namespace ap = ui::apprentissage;

constexpr int kColumns = 10;
constexpr int kRows = 50;
constexpr int kCount = kColumns * kRows;

enum class Page { Plain, Off, Midi };

void BM_LearnMarks(benchmark::State& state) {
  gui::testing::Harness h({2000, 2300});
  if (!bench_support::open_for_timing(state, h)) return;

  std::vector<std::string> labels, paths;
  std::vector<float> values(kCount);
  std::vector<project::Assoc> bindings;
  for (int i = 0; i < kCount; ++i) {
    labels.push_back(fmt::format("Réglage {}", i));
    paths.push_back(fmt::format("style/banc/param/{}", i));
    values[i] = static_cast<float>(i % 100) / 100.0f;
    project::Assoc a;
    a.chemin = paths.back();
    a.ctl = project::ctl::Cc{1, static_cast<std::uint8_t>(i % 128), {}};
    bindings.push_back(std::move(a));
  }
  midi::Midi off, learning;
  learning.learn = midi::Learn::Midi;

  Page page = Page::Plain;
  double seconds = 0.0;
  auto body = [&](gui::Ui& ui) {
    ui.style().interact_size.y = 22.0f;
    ap::take_current();
    const double t0 = platform::thread_cpu_seconds();
    // The main window builds and publishes the view once a pass: part of the cost of the mode.
    if (page != Page::Plain) ap::publish_view(ui, ap::build_view(page == Page::Midi ? learning : off, bindings));
    for (int c = 0; c < kColumns; ++c) {
      gui::area(ui, gui::Id::of("banc", c), {10.0f + 195.0f * static_cast<float>(c), 10.0f}, gui::Layer::Middle, [&] {
        ui.allocate({180.0f, 0.0f});
        for (int r = 0; r < kRows; ++r) {
          const int i = c * kRows + r;
          if (page == Page::Plain) {
            ap::slider_widget(ui, labels[i], values[i], {0.0f, 1.0f}, 2);
          } else {
            ap::set_current_str(paths[i]);
            ap::learnable_slider(ui, labels[i], values[i], {0.0f, 1.0f}, 2);
          }
        }
      });
    }
    seconds = platform::thread_cpu_seconds() - t0;
    ap::take_chosen(ui);
  };
  auto timed = [&](Page p) {
    page = p;
    h.frame(body);
    return seconds;
  };
  for (Page p : {Page::Plain, Page::Off, Page::Midi}) {
    page = p;
    h.frames(3, body);
  }
  std::vector<double> plain, unmarked, marked;
  for (auto _ : state) {
    // Each page in a block of frames, the first two left out: the frame
    // after a change of page pays for the one before (the renderer still
    // drawing it beside this thread), whatever the page.
    double last = 0.0;
    for (Page p : {Page::Plain, Page::Off, Page::Midi}) {
      std::vector<double>& out = p == Page::Plain ? plain : p == Page::Off ? unmarked : marked;
      for (int f = 0; f < 6; ++f) {
        const double s = timed(p);
        if (f >= 2) out.push_back(s);
        last = s;
      }
    }
    state.SetIterationTime(last);
  }
  // Medians: a frame that another process's burst slowed weighs nothing.
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double p = median(plain), o = median(unmarked), m = median(marked);
  state.counters["plain_us"] = p * 1e6;
  state.counters["off_us"] = o * 1e6;
  state.counters["midi_us"] = m * 1e6;
  state.counters["off_ratio"] = p > 0.0 ? o / p : 0.0;
  state.counters["marking_us"] = (m - o) * 1e6;
  state.SetLabel("500 sliders: plain, learnable off, learnable MIDI with 500 badges");
}
BENCHMARK(BM_LearnMarks)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(60);

}  // namespace

BENCHMARK_MAIN();

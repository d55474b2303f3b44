#pragma once
// What the interface benches share: a GUI harness opened for timing (no
// picture read back, no test record kept) and the reference each of them
// reports beside its own figures, a GUI frame with nothing drawn.
//
//   gui::testing::Harness h({1280, 720});
//   if (!bench_support::open_for_timing(state, h)) return;
//   bench_support::time_frames(state, h, body);
#include <benchmark/benchmark.h>

#include "gui/testing.h"

namespace bench_support {

// False, with the benchmark skipped, when no display could be opened.
inline bool open_for_timing(benchmark::State& state, gui::testing::Harness& h) {
  if (!h.ok()) {
    state.SkipWithError("pas d'affichage");
    return false;
  }
  h.set_read_back(false);
  h.gui().record().set_enabled(false);
  return true;
}

// Three frames to settle, then one frame an iteration, timed on the GUI
// frame's own CPU clock (the thread's, so other work on the machine does
// not count).
inline void time_frames(benchmark::State& state, gui::testing::Harness& h, const gui::testing::Harness::Body& body) {
  h.frames(3, body);
  for (auto _ : state) {
    h.frame(body);
    state.SetIterationTime(h.gui().frame_cpu_seconds());
  }
}

// The reference: the GUI frame alone.
inline void empty_frame(benchmark::State& state) {
  gui::testing::Harness h({1280, 720});
  if (!open_for_timing(state, h)) return;
  time_frames(state, h, [](gui::Ui&) {});
  state.SetLabel("GUI frame, nothing drawn");
}

}  // namespace bench_support

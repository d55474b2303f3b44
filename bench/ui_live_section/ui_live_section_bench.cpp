// The LIVE section's work (run with SDL_VIDEODRIVER=offscreen):
//   BM_EmptyFrame    the GUI frame alone, its CPU time;
//   BM_Section       one live_section call with the recordings window open
//                    on a folder of 500 summary pictures (half with their
//                    video), its CPU time around the call: once the window
//                    is open no folder is read, one existence test a row
//                    (goal: under 0.2 of the 2 ms budget, 0.4 ms);
//   BM_Compare       the comparison of two 1,200 x 300 pictures (decode,
//                    stack, write), against a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gfx/image.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "support/gui_frames.h"
#include "live/live.h"
#include "platform/system.h"
#include "project/config.h"
#include "record/record.h"
#include "stream/stream.h"
#include "ui/panneau_live/live_section.h"
#include "ui/panneau_live/recordings.h"
#include "ui/state/ui_state.h"

namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

// A folder of its own, removed at the end.
struct Folder {
  fs::path path = fs::temp_directory_path() / ("banc_enregistrements_" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

gfx::Image picture(std::uint32_t w, std::uint32_t h, std::uint8_t shade) {
  gfx::Image img(w, h);
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = shade;
    img.rgba[i + 1] = static_cast<std::uint8_t>((i / 4) % 251);
    img.rgba[i + 2] = static_cast<std::uint8_t>((i / 4 / w) % 241);
    img.rgba[i + 3] = 255;
  }
  return img;
}

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_Section(benchmark::State& state) {
  gui::testing::Harness h({1280, 720});
  if (!bench_support::open_for_timing(state, h)) return;
  Folder folder;
  const std::vector<std::uint8_t> png = *gfx::encode_png(picture(4, 4, 9));
  for (int i = 0; i < 500; ++i) {
    char stem[64];
    std::snprintf(stem, sizeof stem, "2025-03-%02d %02d-%02d-00", 1 + i / 24 % 28, i % 24, i % 60);
    const fs::path p = folder.path / (std::string(stem) + "-" + std::to_string(i) + ".png");
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (i % 2 == 0) std::ofstream(fs::path(p).replace_extension(".mp4")) << "x";
  }
  ui::UiState ui_state;
  live::Live live;
  stream::Stream stream;
  record::Recorder rec = record::Recorder::from_settings(project::Config{});
  rec.tools.recordings = folder.path;
  rec.comparison = std::vector<fs::path>{};
  double seconds = 0.0;
  auto body = [&](gui::Ui& ui) {
    gui::PanelSpec spec{gui::Side::Right, "panneau_droit", 384.0f, 384.0f, 384.0f, false, gui::Colour(18, 18, 20),
                        gui::Vec2{14.0f, 12.0f}, std::nullopt};
    gui::panel(ui, spec, [&] {
      ui::panneau_live::SectionInputs in{ui_state};
      in.live = &live;
      in.stream = &stream;
      in.recorder = &rec;
      in.monitors = {{0, {1920, 1080}}, {1, {2560, 1440}}};
      const double t0 = platform::thread_cpu_seconds();
      (void)ui::panneau_live::live_section(ui, in);
      seconds = platform::thread_cpu_seconds() - t0;
    });
  };
  h.frames(3, body);
  for (auto _ : state) {
    h.frame(body);
    state.SetIterationTime(seconds);
  }
  ui_state.actions.clear();
  state.SetLabel("recordings window open on 500 pictures");
}
BENCHMARK(BM_Section)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_Compare(benchmark::State& state) {
  Folder folder;
  const fs::path a = folder.path / "2025-03-01 20-00-00.png", b = folder.path / "2025-03-02 21-30-00.png";
  if (!gfx::write_png(a, picture(1200, 300, 40)) || !gfx::write_png(b, picture(1200, 300, 90))) {
    state.SkipWithError("images non écrites");
    return;
  }
  for (auto _ : state) {
    core::Result<fs::path> made = ui::panneau_live::compare_recordings(a, b, folder.path);
    if (!made) state.SkipWithError(made.error().c_str());
  }
  state.SetLabel("two 1,200 x 300 pictures stacked and written (frame: 16.7 ms)");
}
BENCHMARK(BM_Compare)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();

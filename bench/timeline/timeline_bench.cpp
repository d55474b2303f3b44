// The song timeline's work (run with SDL_VIDEODRIVER=offscreen):
//   BM_CopyRecords     a memcpy of a one-hour song's analysis records
//                      (180,000 of them), the reference of the reduction;
//   BM_Reduce/0        their reduction into 1,600 columns for the whole song;
//   BM_Reduce/1        the same for a 20-second view (goal: both within 2x
//                      of the copy);
//   BM_EmptyFrame      the GUI frame alone, its CPU time;
//   BM_Waveform        one waveform call on that song in a 1,600-point-wide
//                      panel, its CPU time around the call (goal: under 0.2
//                      of the 2 ms budget of a 60 fps interface, 0.4 ms).
//   BM_Markers/0       the same call with 300 breaks and no trigger, the
//                      reference of the marker rows' work;
//   BM_Markers/1       with 300 scene and 300 style triggers on those breaks,
//                      both rows drawn with pictures and icons (goal: the
//                      difference under 0.1 of the 2 ms budget, 0.2 ms).
// The waveform benches also give the median frame (median_us).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/engine.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "support/gui_frames.h"
#include "media/source_key.h"
#include "thumbs/keys.h"
#include "platform/system.h"
#include "project/project.h"
#include "ui/panneau_live/waveform.h"
#include "ui/state/ui_state.h"
#include "wave/wave.h"

namespace {

[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);

constexpr std::size_t kRecords = 180000;  // an hour at 50 records a second

std::vector<wave::Frame> hour_of_records() {
  std::vector<wave::Frame> v(kRecords);
  for (std::size_t i = 0; i < kRecords; ++i) {
    const float k = static_cast<float>(i % 997) / 997.0f;
    v[i] = {0.2f + 0.6f * k, 0.5f * k, 0.3f, 0.2f * (1.0f - k)};
  }
  return v;
}

void BM_CopyRecords(benchmark::State& state) {
  const std::vector<wave::Frame> src = hour_of_records();
  std::vector<wave::Frame> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * sizeof(wave::Frame));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel("memcpy of 180,000 records");
}
BENCHMARK(BM_CopyRecords)->Unit(benchmark::kMicrosecond);

void BM_Reduce(benchmark::State& state) {
  const std::vector<wave::Frame> frames = hour_of_records();
  const float duration = static_cast<float>(kRecords) * wave::FRAME_SECONDS;
  const bool whole = state.range(0) == 0;
  const float start = whole ? 0.0f : 1000.0f, span = whole ? duration : 20.0f;
  ui::panneau_live::Records r{frames, 0.0f, wave::FRAME_SECONDS, 1.0f};
  std::vector<ui::panneau_live::Column> out;
  for (auto _ : state) {
    ui::panneau_live::reduce_columns(r, start, span, duration, 1010.0f, 1600.0f, 24.0f, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(whole ? "1,600 columns, whole hour" : "1,600 columns, 20 s view");
}
BENCHMARK(BM_Reduce)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrame(benchmark::State& state) { bench_support::empty_frame(state); }
BENCHMARK(BM_EmptyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

// The hour-long song of the waveform benches, published for the wave.
std::shared_ptr<wave::TrackAnalysis> hour_song(wave::Wave& w) {
  auto analysis = std::make_shared<wave::TrackAnalysis>();
  analysis->path = "/banc/heure.mp3";
  analysis->key = "heure";
  analysis->frames = hour_of_records();
  analysis->onset.assign(analysis->frames.size(), 0.0f);
  analysis->level = 1.0f;
  w.song = analysis->path;
  w.key = analysis->key;
  return analysis;
}

// One waveform call a frame in a 1,600-point-wide timeline, the playhead at
// 1,010 s; each iteration the thread's CPU time around the call.
void time_waveform(benchmark::State& state, gui::testing::Harness& h, project::Project& project, ui::UiState& ui_state,
                   wave::Wave& w, const wave::TrackAnalysis& analysis) {
  audio::Transport transport;
  transport.position = 1010.0 * static_cast<double>(transport.rate.load());
  double seconds = 0.0;
  auto body = [&](gui::Ui& ui) {
    gui::PanelSpec spec{gui::Side::Bottom, "panneau_live", 300.0f, 300.0f, 300.0f, false, gui::Colour(18, 18, 20),
                        gui::Vec2{0.0f, 0.0f}, std::nullopt};
    gui::panel(ui, spec, [&] {
      const gui::Vec2 at = ui.cursor();
      const gui::Rect strip{at.x, at.y, at.x + 1700.0f, at.y + 124.0f};
      const gui::Rect W{strip.x0 + 52.0f, strip.y0 + 40.0f, strip.x0 + 1652.0f, strip.y0 + 88.0f};
      const gui::Response sense = ui.interact(W, gui::Id::of("banc", "bande"), gui::Sense::ClickAndDrag);
      std::string tooltip;
      const double t0 = platform::thread_cpu_seconds();
      ui::panneau_live::waveform(ui, {strip, W, sense, transport, w, project, ui_state, analysis}, tooltip);
      seconds = platform::thread_cpu_seconds() - t0;
    });
  };
  h.frames(3, body);
  std::vector<double> times;
  for (auto _ : state) {
    h.frame(body);
    state.SetIterationTime(seconds);
    times.push_back(seconds);
  }
  // The median besides the mean: a frame another process's burst slowed
  // weighs nothing in it.
  if (!times.empty()) {
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    state.counters["median_us"] = times[times.size() / 2] * 1e6;
  }
}

void BM_Waveform(benchmark::State& state) {
  gui::testing::Harness h({1700, 400});
  if (!bench_support::open_for_timing(state, h)) return;
  project::Project project;
  ui::UiState ui_state;
  wave::Wave w;
  const auto analysis = hour_song(w);
  for (int i = 1; i < 60; ++i) w.ruptures.push_back(60.0f * static_cast<float>(i));
  time_waveform(state, h, project, ui_state, w, *analysis);
  state.SetLabel("one-hour song, whole view, 59 breaks");
}
BENCHMARK(BM_Waveform)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_Markers(benchmark::State& state) {
  gui::testing::Harness h({1700, 400});
  if (!bench_support::open_for_timing(state, h)) return;
  const bool triggers = state.range(0) == 1;
  project::Project project;
  ui::UiState ui_state;
  gfx::Image img(16, 9);
  std::fill(img.rgba.begin(), img.rgba.end(), std::uint8_t{160});
  const gui::TextureRef tex = h.ui().textures().put("banc", img);
  project::PlaylistDef pl;
  pl.id = "p1";
  pl.name = "Banc";
  for (int i = 0; i < 12; ++i) {
    project::SceneDef s;
    s.id = "s" + std::to_string(i);
    s.name = "Scène numéro " + std::to_string(i);
    s.source = project::repr::Procedurale{"galaxie"};
    for (const std::string& k : thumbs::thumb_key(media::source_key(s.source))) ui_state.texture_cache[k] = tex;
    pl.scenes.push_back(s.id);
    project.scenes.push_back(std::move(s));
    project::StyleDef st{"st" + std::to_string(i), "Style " + std::to_string(i), {}};
    for (const char* kind : {"zoom", "flou", "miroir", "grain"}) st.effects.push_back(project::EffectDef{kind});
    pl.styles.push_back(st.id);
    project.styles.push_back(std::move(st));
  }
  project.playlists = {pl};
  wave::Wave w;
  const auto analysis = hour_song(w);
  for (int i = 1; i <= 300; ++i) {
    const float t = 11.9f * static_cast<float>(i);
    w.ruptures.push_back(t);
    // One in ten names a scene left out of the playlist (grey, veiled).
    if (triggers)
      w.markers.declencheurs.push_back({t, i % 10 == 0 ? std::string("ailleurs") : "s" + std::to_string(i % 12),
                                        "st" + std::to_string(i % 12)});
  }
  time_waveform(state, h, project, ui_state, w, *analysis);
  state.SetLabel(triggers ? "300 breaks, 300 scene and 300 style triggers" : "300 breaks, no trigger");
}
BENCHMARK(BM_Markers)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

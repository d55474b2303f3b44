// The control update of one frame: a message from the input layer to the
// bound setting (in frames), and a heavy frame (1,000 bindings, 200 events,
// 100 glides) against the 16.7 ms of a 60 fps frame.
#include <benchmark/benchmark.h>

#include "analysis/analysis.h"
#include "live/live.h"
#include "midi/update.h"
#include "model/view.h"
#include "platform/midi/fake.h"
#include "project/config.h"
#include "project/scene_source.h"

namespace {

// Drives midi::update_frame over a synthetic project that both benchmarks build afresh. Input
// enters through a fake backend or straight into the channel whose sender with_channel fills in,
// and an update then applies it to the project behind UpdateWorld's pointers. The sender must be
// filled before anything is connected to it or sent.
struct World {
  project::Project p;
  live::Live live{project::Config{}};
  analysis::Settings analysis;
  model::ModelState view;
  model::Edit edit;

  World() {
    p.name = "Banc";
    for (int i = 0; i < 200; ++i) {
      project::SceneDef s;
      s.id = "s" + std::to_string(1000 + i);
      s.name = "Scène";
      s.source = project::source_from_key_text("proc:tunnel");
      p.scenes.push_back(s);
    }
    project::PlaylistDef pl;
    pl.id = "p1";
    pl.name = "P";
    p.playlists.push_back(pl);
    for (int i = 0; i < 1000; ++i) {
      project::Assoc a;
      // 16 divides 128, so channel and number move together and give 128 distinct controls, with 7
      // or 8 bindings on each: i = 130 gives channel 3, number 2, as i = 2 does.
      a.ctl = project::ctl::Cc{static_cast<std::uint8_t>(1 + i % 16), static_cast<std::uint8_t>(i % 128), ""};
      a.chemin = i % 2 ? "scene/s" + std::to_string(1000 + i % 200) + "/look/vitesse" : std::string("son/sens");
      p.midi.push_back(a);
    }
  }
};

void MessageToSettingInFrames(benchmark::State& state) {
  World w;
  auto fake = std::make_shared<platform::midi::FakeBackend>();
  fake->set_inputs({"Pads"});
  core::Sender<midi::MidiEvent> tx;
  midi::Midi m = midi::Midi::with_channel(&tx);
  midi::Connections c;
  midi::input_pass(*fake, c, *m.inputs, *m.muted, tx);
  project::Assoc a;
  a.ctl = project::ctl::Note{1, 60, ""};
  a.chemin = "hab/on";
  // Replaces the 1,000 bindings, leaving the one under test.
  w.p.midi = {a};
  double frames_total = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    // Read again in each run because the setting keeps its new value between runs: a flip either
    // way counts.
    const bool before = w.p.habillage_on;
    fake->send("Pads", {0x90, 60, 100});
    int frames = 0;
    // The cap ends the wait if the setting never moves; a change on the first update counts as 1
    // frame.
    while (w.p.habillage_on == before && frames < 10) {
      midi::UpdateInput in{1.0f / 60.0f, nullptr, false, false};
      midi::UpdateWorld uw{m, &w.p, &w.live, &w.analysis, &w.view, &w.edit, nullptr, nullptr};
      midi::update_frame(in, uw);
      ++frames;
    }
    frames_total += frames;
    ++runs;
  }
  state.counters["frames"] = frames_total / static_cast<double>(runs);
}
BENCHMARK(MessageToSettingInFrames);

void HeavyFrame(benchmark::State& state) {
  World w;
  core::Sender<midi::MidiEvent> tx;
  midi::Midi m = midi::Midi::with_channel(&tx);
  for (auto _ : state) {
    // An update can use up events and move glides, so both are refilled off the clock before the
    // timed frame.
    state.PauseTiming();
    m.glides.clear();
    for (int i = 0; i < 100; ++i) m.glides["scene/s" + std::to_string(1000 + i) + "/look/intensite"] = 0.5f + 0.001f * i;
    // Same channel and number formula as the bindings, so the first 72 controls get two events.
    for (int i = 0; i < 200; ++i)
      (void)tx.send(midi::MidiEvent{"Pads", false, static_cast<std::uint8_t>(1 + i % 16), static_cast<std::uint8_t>(i % 128),
                                    static_cast<std::uint8_t>(i % 2 ? 10 : 100)});
    state.ResumeTiming();
    midi::UpdateInput in{1.0f / 60.0f, nullptr, false, false};
    midi::UpdateWorld uw{m, &w.p, &w.live, &w.analysis, &w.view, &w.edit, nullptr, nullptr};
    benchmark::DoNotOptimize(midi::update_frame(in, uw));
  }
}
BENCHMARK(HeavyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

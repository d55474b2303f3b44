// The engine inside the application: the first source at start-up and the
// demo track that waits for the first effects pass.
#include "audio/engine_plugin.h"
#include "audio_engine/rig.h"
#include "ecs/app.h"

using namespace rig;

namespace {

// Runs on the fake back end's own 10 ms clock, not on the rig's stepped one, so the waits here
// take real time.
struct App {
  ecs::App app;
  std::shared_ptr<pa::FakeBackend> fake = std::make_shared<pa::FakeBackend>();
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
  App(std::optional<std::string> setting, const std::atomic<bool>* flag) {
    fake->add_output("hp", {48000, 2, pa::SampleFormat::F32});
    fake->set_default_output("hp");
    fake->start_clock(10ms);
    audio::AudioPlugin p;
    p.backend = fake;
    // The lambda holds its own copy, since the plugin may call it after the constructor's argument
    // is gone.
    p.audio_setting = [setting] { return setting; };
    p.effects_ready = flag;
    p.ended = ended;
    app.add_plugin(p);
    EXPECT_TRUE(app.build().ok());
  }
  // The order matters: removing the engine comes first, then the wait for its ended flag, and the
  // fake clock stops last so that it still runs while the engine winds down.
  ~App() {
    app.world().remove_resource<audio::AudioEngine>();
    eventually([&] { return ended->load(); });
    fake->stop_clock();
  }
  const audio::AudioEngine& engine() { return *app.world().res<audio::AudioEngine>(); }
  // Frames until the condition holds.
  template <typename F>
  bool frames_until(F f, std::chrono::milliseconds limit = 30000ms) {
    // Each poll runs one frame before it tests f, so at least one update happens even if f already
    // holds.
    return eventually([&] {
      app.update();
      return f();
    }, limit);
  }
};

// Tests declare it before App, so the asset root stays set until the engine is gone. The copied
// track is the WAV tone under an .mp3 name.
struct DemoAssets {
  testing_support::TempDir dir;
  DemoAssets() {
    fs::create_directories(dir / "assets" / "demarrage");
    fs::copy_file(fixtures().tone, dir / "assets" / "demarrage" / "brainwashing.mp3");
    ::setenv("KELVARO_ASSET_ROOT", dir.path().c_str(), 1);
  }
  ~DemoAssets() { ::unsetenv("KELVARO_ASSET_ROOT"); }
};

}  // namespace

TEST(AudioPlugin, TirluneSourcePlaysAtOnce) {
  DemoAssets assets;
  ::setenv("TIRLUNE_SOURCE", fixtures().tone.c_str(), 1);
  // Stays false throughout, so playback here cannot depend on the effects flag.
  std::atomic<bool> never{false};
  App a(std::string("demo"), &never);
  a.app.update();
  EXPECT_EQ(a.engine().status_text(), "Ouverture de ton.wav…");
  ASSERT_TRUE(a.frames_until([&] { return a.engine().status_text() == "▶ ton.wav"; }));
  EXPECT_TRUE(a.engine().transport->playing.load());
  EXPECT_TRUE(a.frames_until([&] { return a.engine().transport->position.load() > 4800.0; }));
  ::unsetenv("TIRLUNE_SOURCE");
}

TEST(AudioPlugin, DemoTrackWaitsForTheFirstEffectsPass) {
  DemoAssets assets;
  ::unsetenv("TIRLUNE_SOURCE");
  std::atomic<bool> ready{false};
  App a(std::nullopt, &ready);
  // Waiting for the track to be loaded and live gives the later check its meaning: silence then
  // comes from the flag, not from a slow open.
  ASSERT_TRUE(a.frames_until([&] { return a.engine().status_text() == "▶ brainwashing.mp3" && a.engine().live->load(); }));
  for (int i = 0; i < 20; ++i) a.app.update();
  EXPECT_FALSE(a.engine().transport->playing.load());
  ready = true;
  // A single frame must be enough to start playback, hence no polling.
  a.app.update();
  EXPECT_TRUE(a.engine().transport->playing.load());
}

TEST(AudioPlugin, StandInForTheEffectsPassAndOtherSettings) {
  DemoAssets assets;
  ::unsetenv("TIRLUNE_SOURCE");
  {
    App a(std::nullopt, nullptr);
    EXPECT_TRUE(a.frames_until([&] { return a.engine().transport->playing.load(); }));
  }
  {  // a setting that names no source: the engine stays on the demo signal
    App a(std::string("file:/nulle/part.mp3"), nullptr);
    for (int i = 0; i < 10; ++i) a.app.update();
    EXPECT_EQ(a.engine().status_text(), "Signal de démo");
    EXPECT_EQ(a.fake->opens(), 0u);
  }
}

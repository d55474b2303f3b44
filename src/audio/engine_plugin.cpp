/*
 * Wires the audio engine into the application: the engine resource is inserted first, since both
 * the start-up choice of a source and the per-frame start of the demo track look it up, and each
 * does nothing when it is not there.
 */
#include "audio/engine_plugin.h"

#include "audio/engine.h"
#include "ecs/app.h"
#include "platform/audio/pulse.h"

namespace audio {

void AudioPlugin::build(ecs::App& app) {
  EngineConfig c;
  c.backend = backend ? backend : platform::audio::make_pulse_backend();
  c.ended = ended;
  app.world().insert_resource(create_engine(std::move(c)));

  auto setting = audio_setting;
  app.add_systems(ecs::Schedule::Startup, ecs::system("audio_setup", [setting](ecs::SystemContext& ctx) {
                    auto first = startup_source(setting ? setting() : std::nullopt);
                    if (!first) return;
                    if (auto e = ctx.res_mut<AudioEngine>()) e->set_source(std::move(*first));
                  }));
  const std::atomic<bool>* flag = effects_ready;
  app.add_systems(ecs::Schedule::Update, ecs::system("autoplay_demo", [flag](ecs::SystemContext& ctx) {
                    int& frames = ctx.local<int>();
                    // The count is tested before it is raised, so with no flag set a count of 0
                    // gives false on one run and true on the next.
                    const bool ready = flag ? flag->load(std::memory_order_relaxed) : frames >= 1;
                    if (frames < 1) ++frames;
                    const AudioEngine* e = ctx.res<AudioEngine>();
                    if (!e) return;
                    autoplay_demo(ctx.local<AutoplayDemo>(), *e, ready);
                  }));
}

}  // namespace audio

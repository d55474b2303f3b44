/*
 * Connects the audio engine to the frame's systems. `analyse` turns the engine's tap into Bands,
 * which `update_wave` reads to advance the song timeline, so the analysis has to run first for the
 * timeline to see this frame's values. Each system skips the frame when a resource it needs is
 * absent.
 */
#include "main/startup/sound.h"

#include <utility>

#include "analysis/analysis.h"
#include "fxpass/fxpass.h"
#include "gfx/window_plugin.h"
#include "live/live.h"
#include "platform/audio/pulse.h"
#include "project/project.h"
#include "wave/wave.h"

namespace startup {

audio::AudioEngine start_audio_engine(std::shared_ptr<platform::audio::Backend> backend) {
  audio::EngineConfig c;
  // A null backend selects PulseAudio; passing one in replaces the real output.
  c.backend = backend ? std::move(backend) : platform::audio::make_pulse_backend();
  return audio::create_engine(std::move(c));
}

void analyse(ecs::SystemContext& ctx) {
  auto an = ctx.res_mut<analysis::Analyzer>();
  auto bands = ctx.res_mut<analysis::Bands>();
  const analysis::Settings* settings = ctx.res<analysis::Settings>();
  const audio::AudioEngine* engine = ctx.res<audio::AudioEngine>();
  if (!an || !bands || !settings || !engine) return;
  // A relaxed load orders no other memory, so nothing here may count on writes made before the
  // flag changed.
  const bool live = engine->live->load(std::memory_order_relaxed);
  analysis::analyse(*an, *bands, *settings, *engine->tap, live, ctx.time().elapsed(), ctx.time().delta());
}

void update_wave(ecs::SystemContext& ctx) {
  auto w = ctx.res_mut<wave::Wave>();
  auto live = ctx.res_mut<live::Live>();
  auto project = ctx.res_mut<project::Project>();
  const analysis::Bands* bands = ctx.res<analysis::Bands>();
  const audio::AudioEngine* engine = ctx.res<audio::AudioEngine>();
  if (!w || !live || !project || !bands || !engine) return;
  // The time pair is delta first, then elapsed, the reverse of the order `analyse` passes.
  wave::update(*w, *live, *bands, *engine, *project, {ctx.time().delta(), ctx.time().elapsed()});
}

void autoplay_demo(ecs::SystemContext& ctx) {
  const audio::AudioEngine* e = ctx.res<audio::AudioEngine>();
  if (!e) return;
  // The demo track starts with the first effects pass (or once the pass
  // has failed: the sound does not wait for effects that will never come).
  const bool shown = fxpass::EFFECTS_READY.load() || fxpass::EFFECTS_FAILED.load();
  audio::autoplay_demo(ctx.local<audio::AutoplayDemo>(), *e, shown);
}

}  // namespace startup

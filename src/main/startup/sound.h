#pragma once
// The sound side of the application frame: the audio engine with its thread,
// the per-frame analysis into analysis::Bands, the song timeline after it
// and the start of the demo track once the picture shows.
#include <memory>

#include "audio/engine.h"
#include "ecs/app.h"

namespace startup {

// Builds the engine's shared state and starts its thread (a thread that
// cannot be created throws journal::Panic). None: PulseAudio.
audio::AudioEngine start_audio_engine(std::shared_ptr<platform::audio::Backend> backend);

// "analysis::analyse": the tap into analysis::Bands.
void analyse(ecs::SystemContext& ctx);
// "wave::update": the song timeline.
void update_wave(ecs::SystemContext& ctx);
// "audio::autoplay_demo": the demo track starts once the first frame is
// shown and the output is live.
void autoplay_demo(ecs::SystemContext& ctx);

}  // namespace startup

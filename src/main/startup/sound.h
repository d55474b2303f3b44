#pragma once
// The sound side of the application: the audio engine with its thread, the
// per-frame analysis into analysis::Bands and the song timeline after it.
namespace ecs {
class App;
}

namespace startup {

// Adds the audio engine (its source chosen from TIRLUNE_SOURCE, else the
// settings key "audio"), the analysis resources and the chain
// analysis::analyse then wave::update in Update.
void add_sound(ecs::App& app);

}  // namespace startup

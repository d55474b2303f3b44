#pragma once
// The audio engine in the application: the resource with its thread, the
// start-up choice of the first source and the start of the demo track once
// the first effects pass has run. main adds it with
//   app.add_plugin(audio::AudioPlugin{...});
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/device.h"

namespace ecs {
class App;
}

namespace audio {

struct AudioPlugin {
  // The device layer; none: PulseAudio.
  std::shared_ptr<platform::audio::Backend> backend;
  // The settings key "audio" (none when the settings file has no such key).
  std::function<std::optional<std::string>()> audio_setting;
  // The process-wide flag of the first effects pass. None: a stand-in that
  // counts as raised once one whole frame has run.
  const std::atomic<bool>* effects_ready = nullptr;
  // Raised when the engine thread ends (tests).
  std::shared_ptr<std::atomic<bool>> ended;

  // Inserts audio::AudioEngine (its thread first), the Startup system
  // "audio_setup" and the Update system "autoplay_demo".
  void build(ecs::App& app);
};

}  // namespace audio

#pragma once
// The audio engine: one resource that frame systems talk to, and one thread
// that owns the device stream of the current source, the ffmpeg decoder of
// a music file and the playback buffer it fills. Systems never block on the
// thread: they send sources on a channel and read a shared status text, the
// transport values and the live-audio flag.
//
// The thread carries out seeks and the loop of a music file, feeds the tap
// with silence while no device callback arrives, notices lost devices and a
// change of the default output, and reconnects.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "audio/clock.h"
#include "audio/engine_streams.h"
#include "audio/playback.h"
#include "audio/source.h"
#include "audio/tap.h"
#include "audio/transport.h"
#include "core/channel.h"
#include "platform/audio/device.h"

namespace audio {

// The status line, under its own mutex.
struct StatusText {
  mutable std::mutex mutex;
  std::string text;
  std::string get() const {
    std::lock_guard l(mutex);
    return text;
  }
  void set(std::string t) {
    std::lock_guard l(mutex);
    text = std::move(t);
  }
};

struct AudioEngine {
  core::Sender<Source> commands;
  Source source = Demo{};
  std::shared_ptr<Tap> tap;
  std::shared_ptr<StatusText> status;
  std::shared_ptr<Transport> transport;
  std::shared_ptr<std::atomic<bool>> live;
  // The thread's clock; set_source wakes the thread through it.
  std::shared_ptr<EngineClock> clock;
  // The device layer the thread uses, for the interface's device listings
  // (none in an engine made without a thread).
  std::shared_ptr<platform::audio::Backend> backend;

  // For a file, "Ouverture de {nom}…" at once; then the source is kept and
  // sent to the thread (selecting the same source again reopens it).
  void set_source(Source s);
  std::string status_text() const { return status->get(); }
};

struct EngineConfig {
  std::shared_ptr<platform::audio::Backend> backend;
  // How long the ffmpeg probe of a file may take before the file counts as unreadable.
  std::chrono::milliseconds probe_limit{10000};
  // The longest silence fill at once after a stall; the rest of a longer
  // gap is not filled (the analysis needs to keep time, not hours of zeros).
  std::chrono::milliseconds silence_cap{4000};
  // Raised when the thread has ended (tests and a shutdown that wants to wait).
  std::shared_ptr<std::atomic<bool>> ended;
  // The time of the thread's timers (the 20 ms wait, the reconnects, the
  // default-output check, the silence fill) and of the tap's `last_feed`;
  // none: the real clock.
  std::shared_ptr<EngineClock> clock;
};

// Creates the resource and starts audio::engine_thread (detached; it ends
// when the resource, the only sender, is dropped).
AudioEngine create_engine(EngineConfig config);

// The shared handles the thread works with.
struct EngineShared {
  core::Receiver<Source> commands;
  std::shared_ptr<Tap> tap;
  std::shared_ptr<StatusText> status;
  std::shared_ptr<Transport> transport;
  std::shared_ptr<std::atomic<bool>> live;
  std::shared_ptr<EngineClock> clock;
};
void engine_thread(EngineShared shared, EngineConfig config);

// The result of opening a source.
struct OpenedSource {
  std::unique_ptr<platform::audio::Stream> stream;
  std::string status;
  std::string device_name;
  std::optional<Decoder> decoder;
  std::uint32_t rate = 0;  // output rate of a file
};

// Why an open failed: the text, and whether the file itself is at fault or
// the device's format is refused (then reconnecting would not help: the
// status shows the error, not a missing device).
struct OpenFailure {
  std::string text;
  bool file_fault = false;
  bool refused = false;
};

// The done mark of audio::autoplay_demo.
struct AutoplayDemo {
  bool done = false;
};
// Once the first effects pass has run and `live` is raised: the demo track,
// when it is still the selected source, starts playing. Run every frame.
void autoplay_demo(AutoplayDemo& state, const AudioEngine& engine, bool effects_ready);

}  // namespace audio

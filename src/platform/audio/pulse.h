#pragma once
// The PulseAudio back end (libpulse, threaded mainloop). It also serves
// PipeWire through its PulseAudio server. The loopback of an output device
// is its sink's monitor source; the default output is followed through the
// server's subscription events, so reading it costs no round trip.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/device.h"

namespace platform::audio {

struct PulseOptions {
  std::optional<std::string> server;  // none: libpulse's default (PULSE_SERVER, client.conf, ...)
  std::chrono::milliseconds limit{3000};  // for connecting and for every request
};

// Never fails: an unreachable server shows in the results of its calls
// (each call tries to connect again), so the program runs on without sound.
std::shared_ptr<Backend> make_pulse_backend(const PulseOptions& options = {});

}  // namespace platform::audio

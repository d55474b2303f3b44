#pragma once
// MIDI inputs as the control layer needs them: the names of the inputs
// present, opening one by name with a callback that receives each message's
// bytes, and closing it (destroying the `Input`). On Linux RtMidi on ALSA,
// one RtMidiIn per open input; tests use the fake back end (fake.h).
//
//   auto b = platform::midi::system_backend();
//   if (auto names = b->list()) for (auto& n : *names) ...
//   auto in = b->open("nanoKONTROL2", [](std::span<const std::uint8_t> bytes) {...});
//   in->reset();  // closed: no callback after this returns
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace platform::midi {

// Called on the back end's own thread for every message of an open input.
using OnBytes = std::function<void(std::span<const std::uint8_t>)>;

// An open input; destroying it closes the input, and no callback runs once
// the destructor has returned.
class Input {
public:
  virtual ~Input() = default;
};

class Backend {
public:
  virtual ~Backend() = default;
  // The inputs present, in device order, by their published names; the
  // error text when the system's MIDI service cannot be reached.
  virtual core::Result<std::vector<std::string>> list() = 0;
  // Opens the first input of that published name (looked up again now, as
  // inputs come and go); the error text of the back end on failure.
  virtual core::Result<std::unique_ptr<Input>> open(std::string_view name, OnBytes on_bytes) = 0;
};

// The name an input is published under: ALSA port names end in the client
// and port numbers ("Clavier:Clavier MIDI 1 20:0"), which change when a
// device is plugged in again, so they are left out (muting by name holds).
std::string published_name(std::string_view system_name);

// RtMidi on ALSA.
std::shared_ptr<Backend> system_backend();

}  // namespace platform::midi

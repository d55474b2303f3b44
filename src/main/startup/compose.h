#pragma once
// The application composed: the framework's plug-ins, the program's own
// plug-ins, every shared resource in its fixed order and every system in its
// schedule, with their ordering constraints and run conditions.
#include <memory>
#include <string>
#include <vector>

#include "ecs/app.h"
#include "gfx/window.h"
#include "main/startup/args.h"

namespace platform::audio {
class Backend;
}
namespace platform::midi {
class Backend;
}

namespace startup {

struct ComposeOptions {
  gfx::WindowDesc window;  // title, size and scaling of the main window
  // The sound device layer; none: PulseAudio.
  std::shared_ptr<platform::audio::Backend> audio_backend;
  // The MIDI input layer; none: RtMidi on ALSA.
  std::shared_ptr<platform::midi::Backend> midi_backend;
};

// The main window's description: "kelvaro", the size given (a size from
// TIRLUNE_TAILLE holds exactly that many pixels whatever the display's scale).
gfx::WindowDesc main_window(const WindowSize& size);

// What compose did, in order (tests check it against the agreed order).
struct Composition {
  std::vector<std::string> resources;  // resource types inserted by main, in insertion order
  std::vector<std::string> plugins;    // plug-ins added, in order
};

// The steps of Update's main chain, in order: each step runs after the one
// before; names inside one step are the members of that step.
const std::vector<std::vector<std::string>>& main_chain_steps();

// Composes the application (everything but running it). A worker thread
// that cannot be created throws journal::Panic out of here.
Composition compose(ecs::App& app, const ComposeOptions& options);

}  // namespace startup

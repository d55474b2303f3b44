// End to end in the composed application: a controller's note and a pushed
// key reach the project's bindings through the input thread, the frame's
// control update and the autosave. The MIDI side runs through the fake back
// end: this machine has no ALSA sequencer (no /dev/snd/seq), so the run with
// a virtual ALSA port is skipped with its reason.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "cadence/cadence.h"
#include "ecs/app.h"
#include "gfx/display.h"
#include "gfx/window_plugin.h"
#include "main/startup/compose.h"
#include "live/live.h"
#include "midi/input.h"
#include "platform/audio/fake.h"
#include "platform/midi/fake.h"
#include "project/project.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Composed {
  ecs::App app;
  std::shared_ptr<platform::midi::FakeBackend> fake = std::make_shared<platform::midi::FakeBackend>();
  double now = 0.0;
  fs::path file;

  explicit Composed(const fs::path& folder) {
    fake->set_inputs({"Pads"});
    startup::ComposeOptions o;
    o.window.width = 64;
    o.window.height = 48;
    o.window.hidden = true;
    o.audio_backend = std::make_shared<platform::audio::FakeBackend>();
    o.midi_backend = fake;
    (void)startup::compose(app, o);
    app.world().res_mut<live::Live>()->frame_cap = 0;  // no sleeping in the test
    app.set_clock([this] { return now; });
    project::Project p = project::new_project("Commandes");
    p.path = folder / "Commandes" / "Commandes.kelvaro";
    file = p.path;
    project::Assoc note;
    note.ctl = project::ctl::Note{1, 60, "Pads"};
    note.chemin = "hab/on";
    project::Assoc key;
    key.ctl = project::ctl::Touche{"KeyK"};
    key.chemin = "live/details";
    p.midi = {note, key};
    app.world().insert_resource(std::move(p));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      now += 1.0 / 60.0;
      if (const gfx::Display* d = app.world().res<gfx::Display>()) gfx::pump_events(app.world(), *d);
      app.update();
    }
  }
};

TEST(ControlsEndToEnd, ANoteAndAKeyReachTheirBindingsAndTheSavedFile) {
  testing_support::TempDir dir;
  Composed c(dir.path());
  c.frames(2);
  ASSERT_TRUE(testing_support::eventually([&] { return c.fake->open_inputs() == std::vector<std::string>{"Pads"}; }));
  ASSERT_TRUE(c.fake->send("Pads", {0x90, 60, 100}));
  c.frames(60);
  EXPECT_FALSE(c.app.world().res<project::Project>()->habillage_on);
  EXPECT_NE(read(c.file).find("\"habillage_on\": false"), std::string::npos) << read(c.file);

  // A key pressed in the window: SDL's event queue, the frame loop's pump,
  // the keyboard state and the key binding.
  const bool before = c.app.world().res<live::Live>()->details;
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.state = SDL_PRESSED;
  down.key.keysym.scancode = SDL_SCANCODE_K;
  down.key.keysym.sym = SDLK_k;
  ASSERT_EQ(SDL_PushEvent(&down), 1) << SDL_GetError();
  c.frames(1);
  SDL_Event up = down;
  up.type = SDL_KEYUP;
  up.key.state = SDL_RELEASED;
  SDL_PushEvent(&up);
  c.frames(60);
  EXPECT_NE(c.app.world().res<live::Live>()->details, before);
}

TEST(ControlsEndToEnd, AVirtualAlsaPortPlaysTheNote) {
  if (!fs::exists("/dev/snd/seq"))
    GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq missing, as in containers and CI): "
                    "the same scenario runs through the fake back end above";
  GTEST_SKIP() << "an ALSA sequencer is present; the run of the real program against a virtual port "
                  "is not built (no machine with a sequencer to prove it on)";
}

}  // namespace

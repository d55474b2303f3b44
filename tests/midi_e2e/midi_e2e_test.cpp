// End to end in the composed application: a controller's note and a pushed
// key reach the project's bindings through the input thread, the frame's
// control update and the autosave. The MIDI side runs through the fake back
// end; the real program's run against a virtual ALSA port needs a
// sequencer (/dev/snd/seq) and is skipped with its reason without one.
#include <SDL.h>
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "cadence/cadence.h"
#include "ecs/app.h"
#include "gfx/display.h"
#include "gfx/window_plugin.h"
#include "main/startup/compose.h"
#include "live/live.h"
#include "midi/input.h"
#include "platform/audio/fake.h"
#include "platform/midi/fake.h"
#include "platform/process.h"
#include "project/project.h"
#include "project/project_io.h"
#include "support/eventually.h"
#include "support/project_folder.h"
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

// The real program against a virtual ALSA port this test opens: the note
// bound to "hab/on" turns the dressing off, and the file saved holds it.
TEST(ControlsEndToEnd, AVirtualAlsaPortPlaysTheNote) {
  if (!fs::exists("/dev/snd/seq"))
    GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq missing, as in containers and CI): "
                    "the same scenario runs through the fake back end above";
  std::unique_ptr<RtMidiOut> out;
  try {
    out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "kelvaro-essai");
    out->openVirtualPort("Pads");
  } catch (const RtMidiError& e) {
    GTEST_SKIP() << "the sequencer gives no virtual port: " << e.getMessage();
  }
  testing_support::TempDir dir;
  const fs::path root = dir / "donnees";
  project::Project p = project::new_project("Commandes");
  project::Assoc note;
  note.ctl = project::ctl::Note{1, 60, ""};
  note.chemin = "hab/on";
  p.midi = {note};
  const auto run = testing_support::prepared_data_folder(root, project::file_text(p, {}), "Commandes");

  platform::SpawnOptions o;
  o.argv = {KELVARO_EXE};
  o.argv.insert(o.argv.end(), run.args.begin(), run.args.end());
  o.env = run.env;
  o.env.emplace_back("SDL_VIDEODRIVER", "offscreen");
  o.env.emplace_back("TIRLUNE_TAILLE", "160x100");
  o.env.emplace_back("TIRLUNE_CAPTURE", (dir / "a.png").string());
  o.env.emplace_back("TIRLUNE_CAPTURE_AT", "20");
  o.pipe_stdout = false;
  o.pipe_stderr = false;
  o.stderr_file = dir / "journal.txt";
  auto kelvaro = platform::Child::spawn(o);
  ASSERT_TRUE(kelvaro.ok()) << kelvaro.error();
  // The input thread opens the port within a pass of a second.
  ASSERT_TRUE(testing_support::eventually(
      [&] {
        const std::string log = read(dir / "journal.txt");
        const auto at = log.find("entr\xc3\xa9" "e MIDI : kelvaro-essai");
        return at != std::string::npos;
      },
      std::chrono::seconds(120)))
      << read(dir / "journal.txt");
  std::vector<unsigned char> on{0x90, 60, 100}, off{0x80, 60, 0};
  out->sendMessage(&on);
  out->sendMessage(&off);
  const auto code = kelvaro->wait_for(std::chrono::minutes(3));
  ASSERT_TRUE(code.has_value()) << "the run did not end";
  EXPECT_EQ(*code, 0) << read(dir / "journal.txt");
  EXPECT_NE(read(run.file).find("\"habillage_on\": false"), std::string::npos) << read(run.file);
}

}  // namespace

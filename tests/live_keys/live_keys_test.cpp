// The Live screen's shortcuts in the composed program: key events pushed
// into SDL's queue go through the frame loop's pump, the keyboard state and
// live::keyboard to the show, the project, the recorder, playback and the
// output window; one table, one program.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "audio/engine.h"
#include "chemins/chemins.h"
#include "ecs/app.h"
#include "gfx/display.h"
#include "gfx/window_plugin.h"
#include "live/live.h"
#include "main/startup/compose.h"
#include "midi/input.h"
#include "platform/audio/fake.h"
#include "platform/midi/fake.h"
#include "project/project.h"
#include "record/record.h"
#include "support/temp_dir.h"
#include "ui/state/ui_state.h"

namespace {

namespace fs = std::filesystem;

// A missing file reads as "(none)" instead of failing, so the settings can be compared before and
// after a key even when nothing has been written yet. Binary mode keeps the bytes as they are on
// disk.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return "(none)";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A scene cheap to draw: with the record mode open, the stream's full-size
// picture is drawn every frame, which the galaxy makes seconds long on a
// software renderer.
project::SceneDef strings(const std::string& id) {
  project::SceneDef s;
  s.id = id;
  s.name = id;
  s.source = project::repr::Procedurale{"cordes"};
  return s;
}

// The whole program on fake audio and MIDI backends and a hidden window, with time under the
// test's control. It must stay where it was built, because the clock given to the app holds a
// pointer to it.
struct Composed {
  ecs::App app;
  double now = 0.0;

  explicit Composed(const fs::path& folder) {
    startup::ComposeOptions o;
    o.window.width = 64;
    o.window.height = 48;
    o.window.hidden = true;
    o.audio_backend = std::make_shared<platform::audio::FakeBackend>();
    o.midi_backend = std::make_shared<platform::midi::FakeBackend>();
    (void)startup::compose(app, o);
    // This has to follow compose, which puts the Live resource into the world; before it there
    // would be nothing to write to.
    app.world().res_mut<live::Live>()->frame_cap = 0;  // no sleeping in the test
    // The app's time is whatever now holds, so it moves only when frames() adds to it and the run
    // does not depend on the machine's speed.
    app.set_clock([this] { return now; });
    project::Project p = project::new_project("Touches");
    p.path = folder / "Touches" / "Touches.kelvaro";
    p.scenes = {strings("s1"), strings("s2")};
    // at(0) relies on a new project coming with a playlist and would throw if it had none.
    p.playlists.at(0).scenes = {"s1", "s2"};
    app.world().insert_resource(std::move(p));
  }
  ecs::World& w() { return app.world(); }
  // Reading or writing through this does not mark Live as changed, so the test can look at the
  // state and reset it without setting off systems that wait for a change.
  live::Live& live() { return w().res_mut<live::Live>().bypass_change_detection(); }
  // Each turn moves the clock by a sixtieth of a second, then pumps SDL's queue, then updates.
  // Events pushed before the call are therefore seen by the first update it runs; pumping after
  // the update would delay them by a frame.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      now += 1.0 / 60.0;
      if (const gfx::Display* d = w().res<gfx::Display>()) gfx::pump_events(w(), *d);
      app.update();
    }
  }
  // The event is zeroed first so that no modifier or repeat count is left to chance. The key
  // symbol comes from SDL's current layout, while the scancode names the physical key.
  static void push_key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a negative
    // number on error, so only 1 will do. A failed ASSERT leaves this helper, not the test that
    // called it.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void push_focus(gfx::WindowId id, bool gained) {
    const gfx::Display* d = w().res<gfx::Display>();
    ASSERT_NE(d, nullptr);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    // SDL events carry SDL's own window number, which is not the gfx::WindowId, so it is looked up
    // through the SDL window.
    e.window.windowID = SDL_GetWindowID(d->sdl_window(id));
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // The keys go down together in one frame (in order: modifiers first), are
  // looked at, then go up.
  void press(const std::vector<SDL_Scancode>& keys, const std::function<void()>& look) {
    for (SDL_Scancode k : keys) push_key(k, true);
    frames(1);
    // The look happens while the keys are still down, after exactly one update, so a check sees
    // the first frame's effect.
    look();
    // Without the release and its own frame, a key used again by the next row would still count as
    // held and would not be a new press.
    for (SDL_Scancode k : keys) push_key(k, false);
    frames(1);
  }
};

// A copy of everything the shortcuts can touch, taken at one moment. It holds values and no
// references, so a snapshot taken before a press is not altered by it.
struct Seen {
  bool manual_pick = false;
  bool automatic = false;
  float since_change = 0.0f;
  bool fx_now = false;
  std::uint8_t fx_at_switch = 0;
  bool dressing = false;
  bool modified = false;
  bool details = false;
  bool playing = false;
  record::RecState rec_state = record::RecState::Idle;
  bool record_mode = false;
  std::string settings;
  std::optional<gfx::WindowId> output;
};

TEST(LiveShortcuts, KeysPushedIntoTheComposedProgram) {
  testing_support::TempDir dir;
  Composed c(dir.path());
  // The playlist's two scenes reach the show's own list through the systems, so a few frames run
  // before that list is checked.
  c.frames(3);
  ASSERT_EQ(c.live().scenes.size(), 2u);
  const gfx::WindowId main_window = c.w().res<gfx::Display>()->main_window();

  auto seen = [&] {
    Seen s;
    const live::Live& l = *c.w().res<live::Live>();
    // Both parts are needed: a pending scene alone could come from the automatic mode, and the
    // manual flag alone names no scene.
    s.manual_pick = l.manual && l.pending.has_value();
    s.automatic = l.automatic;
    s.since_change = l.since_change;
    s.fx_now = l.fx_change_manual;
    s.fx_at_switch = l.fx_at_switch;
    s.details = l.details;
    s.output = l.output_window;
    const project::Project& p = *c.w().res<project::Project>();
    s.dressing = p.habillage_on;
    s.modified = p.modified;
    s.playing = c.w().res<audio::AudioEngine>()->transport->playing.load();
    const record::Recorder& r = *c.w().res<record::Recorder>();
    s.rec_state = r.state;
    s.record_mode = r.record_mode;
    s.settings = read(chemins::settings_file());
    return s;
  };
  // What each row starts from: no request pending, nothing asked.
  auto clear = [&] {
    live::Live& l = c.live();
    l.pending.reset();
    l.manual = false;
    l.fx_change_manual = false;
    l.fx_at_switch = 0;
    c.w().res_mut<project::Project>()->modified = false;
  };

  // The rows share one program and run in order, and several build on what the one before left:
  // the binding on R, the armed recorder, the open output window. Moving or removing a row can
  // break those after it.
  struct Row {
    const char* what;
    std::function<void()> setup;
    std::vector<SDL_Scancode> keys;
    std::function<void(const Seen& before, const Seen& after)> check;
  };
  const std::vector<Row> rows = {
      {"ArrowRight and A in one frame both act", [] {}, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_A},
       [](const Seen& b, const Seen& a) {
         EXPECT_TRUE(a.manual_pick);
         EXPECT_NE(a.automatic, b.automatic);
         EXPECT_LT(a.since_change, 0.1f);
       }},
      {"R bound to a control keeps its binding only; A still acts",
       [&] {
         project::Assoc key;
         key.ctl = project::ctl::Touche{"KeyR"};
         key.chemin = "live/details";
         // This replaces the whole list of bindings, and clear() does not undo it; the next row
         // empties the list.
         c.w().res_mut<project::Project>()->midi = {key};
       },
       {SDL_SCANCODE_R, SDL_SCANCODE_A},
       [](const Seen& b, const Seen& a) {
         EXPECT_FALSE(a.manual_pick);
         EXPECT_NE(a.automatic, b.automatic);
         EXPECT_NE(a.details, b.details) << "the binding acted";
       }},
      {"R picks a scene once unbound", [&] { c.w().res_mut<project::Project>()->midi.clear(); }, {SDL_SCANCODE_R},
       [](const Seen&, const Seen& a) { EXPECT_TRUE(a.manual_pick); }},
      {"Control with ArrowRight does nothing", [] {}, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RIGHT},
       [](const Seen&, const Seen& a) { EXPECT_FALSE(a.manual_pick); }},
      {"Digit0 with two scenes: a scene and new effects with it", [] {}, {SDL_SCANCODE_0},
       [](const Seen&, const Seen& a) {
         EXPECT_TRUE(a.manual_pick);
         EXPECT_EQ(a.fx_at_switch, 2);
         EXPECT_FALSE(a.fx_now);
       }},
      {"Digit0 with one scene: new effects only",
       [&] {
         c.w().res_mut<project::Project>()->playlists.at(0).scenes = {"s1"};
         // The shorter playlist needs frames to reach the show, and that change may itself leave a
         // request pending, hence the second clear() below. The show keeps this single scene for
         // all the rows that follow.
         c.frames(2);
         ASSERT_EQ(c.live().scenes.size(), 1u);
         clear();
       },
       {SDL_SCANCODE_0},
       [](const Seen&, const Seen& a) {
         EXPECT_FALSE(a.manual_pick);
         EXPECT_TRUE(a.fx_now);
         EXPECT_EQ(a.fx_at_switch, 0);
       }},
      {"H shows or hides the dressing and marks the project modified", [] {}, {SDL_SCANCODE_H},
       [](const Seen& b, const Seen& a) {
         EXPECT_NE(a.dressing, b.dressing);
         EXPECT_TRUE(a.modified);
       }},
      {"Space pauses or resumes playback", [] {}, {SDL_SCANCODE_SPACE},
       [](const Seen& b, const Seen& a) { EXPECT_NE(a.playing, b.playing); }},
      {"E with the record mode closed opens it and writes the options",
       [&] { ASSERT_FALSE(c.w().res<record::Recorder>()->record_mode); }, {SDL_SCANCODE_E},
       [](const Seen& b, const Seen& a) {
         EXPECT_EQ(a.rec_state, record::RecState::Armed);
         EXPECT_TRUE(a.record_mode);
         EXPECT_NE(a.settings, b.settings);
         // The options are looked for as exact text, so the spacing and the spelling of true and
         // false in the settings file matter too.
         for (const char* key : {"\"enr_mode\": true", "\"enr_au_son\": true", "\"enr_arret_silence\": true",
                                 "\"enr_analyse\": false"})
           EXPECT_NE(a.settings.find(key), std::string::npos) << key << " in " << a.settings;
       }},
      {"E with the record mode open only raises the toggle", [] {}, {SDL_SCANCODE_E},
       [](const Seen& b, const Seen& a) {
         // The recorder is still armed from the previous row. The same key now disarms it, and the
         // unchanged file shows that the options are written only on opening the mode.
         EXPECT_EQ(b.rec_state, record::RecState::Armed);
         EXPECT_EQ(a.rec_state, record::RecState::Idle) << "the toggle disarmed it";
         EXPECT_EQ(a.settings, b.settings);
       }},
      {"F opens the output window", [] {}, {SDL_SCANCODE_F},
       [](const Seen&, const Seen& a) { EXPECT_TRUE(a.output.has_value()); }},
      {"F with the output window open does nothing", [] {}, {SDL_SCANCODE_F},
       [](const Seen& b, const Seen& a) { EXPECT_EQ(a.output, b.output); }},
      {"Escape while the main window has the focus does nothing", [&] { c.push_focus(main_window, true); },
       {SDL_SCANCODE_ESCAPE}, [](const Seen& b, const Seen& a) { EXPECT_EQ(a.output, b.output); }},
      {"Escape once the main window lost the focus closes it", [&] { c.push_focus(main_window, false); },
       {SDL_SCANCODE_ESCAPE}, [](const Seen&, const Seen& a) { EXPECT_FALSE(a.output.has_value()); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The reset comes before the setup so that a setup can build on it, and the first snapshot
    // comes after both, so it holds only what the keys have yet to change.
    clear();
    row.setup();
    if (::testing::Test::HasFatalFailure()) return;
    const Seen before = seen();
    c.press(row.keys, [&] { row.check(before, seen()); });
  }

  // Nothing acts off the Live screen, while a widget or a dialog holds the
  // keyboard, or in learn mode.
  const std::vector<std::pair<const char*, std::function<void(bool)>>> blocks = {
      {"the studio shown", [&](bool on) { c.w().res_mut<ui::UiState>()->live_shown = !on; }},
      {"a text field edited", [&](bool on) { c.w().res_mut<ui::UiState>()->typing = on; }},
      {"a dialog holding the keys", [&](bool on) { c.w().res_mut<ui::UiState>()->keys_taken = on; }},
      {"learn mode", [&](bool on) { c.w().res_mut<midi::Midi>()->learn = on ? midi::Learn::Keyboard : midi::Learn::None; }},
  };
  // Each block is switched on, tested and switched off again, so one cause is tested at a time.
  // For the studio the flag is inverted: on hides the Live screen and off shows it again.
  for (const auto& [what, set] : blocks) {
    SCOPED_TRACE(what);
    clear();
    set(true);
    const Seen before = seen();
    // In the rows above, each of these keys has an effect of its own: A flips the automatic mode,
    // H the dressing, R picks a scene and F opens the window. One press therefore covers four
    // paths.
    c.press({SDL_SCANCODE_A, SDL_SCANCODE_H, SDL_SCANCODE_R, SDL_SCANCODE_F}, [&] {
      const Seen after = seen();
      EXPECT_EQ(after.automatic, before.automatic);
      EXPECT_EQ(after.dressing, before.dressing);
      EXPECT_FALSE(after.manual_pick);
      // This relies on the last row having closed the output window with Escape, since clear()
      // does not close it.
      EXPECT_FALSE(after.output.has_value());
    });
    set(false);
  }
}

}  // namespace

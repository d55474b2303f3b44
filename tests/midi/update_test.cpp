/*
 * Steps update_frame on a small made-up show and checks what MIDI messages and key presses change
 * in it. Bytes passed to send go through on_message into the channel that midi reads, key names go
 * into the key lists, and nothing takes effect before the next frame(). press and release run that
 * frame themselves; send does not, so several messages can share one frame. Bindings name their
 * target by a path such as "son/sens". Plain controllers glide to their value over several frames,
 * while encoder steps, buttons and keys act within the frame.
 */
#include "midi/update.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/analysis.h"
#include "live/live.h"
#include "model/view.h"
#include "project/config.h"
#include "project/scene_source.h"
#include "record/record.h"

namespace midi {
namespace {

// Channel 1 is what the status byte 0xB0 carries, so the default fits the messages the tests send.
project::Assoc cc(std::uint8_t num, std::string path, std::uint8_t canal = 1) {
  project::Assoc a;
  a.ctl = project::ctl::Cc{canal, num, "Ancien nom"};  // device names are ignored when matching
  a.chemin = std::move(path);
  return a;
}
project::Assoc note(std::uint8_t num, std::string path) {
  project::Assoc a;
  a.ctl = project::ctl::Note{1, num, ""};
  a.chemin = std::move(path);
  return a;
}
project::Assoc key(std::string name, std::string path) {
  project::Assoc a;
  a.ctl = project::ctl::Touche{std::move(name)};
  a.chemin = std::move(path);
  return a;
}

// The world one frame of control sees, with a channel standing for the
// input thread and frames stepped at a fixed rate.
struct UpdateRig {
  // Must stay above midi: with_channel fills it in while midi is being initialised, and members
  // are initialised in the order they are declared.
  core::Sender<MidiEvent> tx;
  Midi midi = Midi::with_channel(&tx);
  project::Project project;
  live::Live live{project::Config{}};
  analysis::Settings analysis;
  model::ModelState view;
  model::Edit edit;
  model::LoadRequest load;
  record::Recorder recorder;
  FrameKeys keys;
  UpdateInput in;
  float fps = 60.0f;
  UpdateResult last;

  // Three scenes and two playlists that differ only by id. The tests rely on the positions: s1,
  // s2, s3 are 0, 1, 2, and p2 is 1.
  UpdateRig() {
    project.name = "Essai";
    for (const char* id : {"s1", "s2", "s3"}) {
      project::SceneDef s;
      s.id = id;
      s.name = id;
      s.source = project::source_from_key_text("proc:tunnel");
      project.scenes.push_back(s);
    }
    project::PlaylistDef p;
    p.id = "p1";
    p.name = "Principale";
    project::PlaylistDef q = p;
    q.id = "p2";
    project.playlists = {p, q};
    live.scenes = {"scene:s1", "scene:s2", "scene:s3"};
    // Points into the rig itself, so a copied rig would still read the keys of the original.
    in.keys = &keys;
  }
  void send(std::vector<std::uint8_t> bytes, std::string input = "Pads") { on_message(tx, input, bytes); }
  UpdateResult frame() {
    in.dt = 1.0f / fps;
    UpdateWorld w{midi, &project, &live, &analysis, &view, &edit, &load, &recorder};
    last = update_frame(in, w);
    // A press or release lasts one frame. The modifier flag is not cleared and holds until a test
    // changes it.
    keys.pressed.clear();
    keys.released.clear();
    return last;
  }
  void press(std::string k) {
    keys.pressed.push_back(k);
    frame();
  }
  void release(std::string k) {
    keys.released.push_back(k);
    frame();
  }
};

TEST(Update, AFaderGlidesToItsValueInTheSameNumberOfSecondsAtAnyRate) {
  // 16 frames at 60 per second last 0.27 s, 9 at 30 last 0.30 s and 37 at 144 last 0.26 s. The
  // small differences come from counting whole frames.
  for (auto [fps, frames] : {std::pair{60.0f, 16}, {30.0f, 9}, {144.0f, 37}}) {
    UpdateRig r;
    r.fps = fps;
    r.project.midi = {cc(7, "son/sens")};
    r.analysis.sens = 0.0f;
    r.send({0xB0, 7, 127});
    int n = 0;
    // The exact comparison works only because the glide ends on the target itself. The limit of
    // 100 stops the loop if it never gets there.
    while (r.analysis.sens != 3.0f && n < 100) {
      r.frame();
      ++n;
      if (n == 1) {
        EXPECT_GT(r.analysis.sens, 0.0f) << "the event frame glides too";
      }
      if (n < frames) {
        EXPECT_LT(r.analysis.sens, 3.0f);
      }
    }
    EXPECT_EQ(n, frames) << fps;
    EXPECT_TRUE(r.midi.glides.empty());
    EXPECT_TRUE(r.midi.changed);
    EXPECT_TRUE(r.project.modified);
  }
}

TEST(Update, AButtonTogglesOrHolds) {
  UpdateRig r;
  r.project.midi = {note(60, "live/auto")};
  for (bool want : {true, false, true}) {
    r.send({0x90, 60, 100});
    r.frame();
    EXPECT_EQ(r.live.automatic, want);
    r.send({0x80, 60, 0});
    r.frame();
    EXPECT_EQ(r.live.automatic, want) << "a release does nothing";
  }
  // The value now follows the button. automatic is already true here, so a press that still
  // toggled would turn it off.
  r.project.midi[0].tenu = true;
  r.live.since_change = 3.0f;
  r.send({0x90, 60, 100});
  r.frame();
  EXPECT_TRUE(r.live.automatic);
  EXPECT_EQ(r.live.since_change, 0.0f) << "live/auto restarts the scene timer";
  r.send({0x90, 60, 0});  // a note on of velocity 0 is a release
  r.frame();
  EXPECT_FALSE(r.live.automatic);
}

TEST(Update, PressesStepThroughTheChoices) {
  UpdateRig r;
  r.project.midi = {key("KeyS", "live/silence")};
  std::vector<std::uint8_t> seen;
  for (int i = 0; i < 4; ++i) {
    r.press("KeyS");
    seen.push_back(r.live.silence_mode);
  }
  // Starts from 0 and wraps after the third choice.
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{1, 2, 0, 1}));
}

TEST(Update, EncodersStepBySignedValues) {
  UpdateRig r;
  r.project.midi = {cc(10, "son/sens"), cc(11, "live/fx_ordre")};
  r.project.midi[0].relatif = r.project.midi[1].relatif = true;
  r.analysis.sens = 1.5f;
  r.send({0xB0, 10, 1});
  r.frame();
  EXPECT_FLOAT_EQ(r.analysis.sens, 1.5f + 3.0f / 128.0f);
  // 127 is a step of -1, and both steps count in the same frame: from 1.5 + 3/128, two steps of
  // 3/128 down give 1.5 - 3/128.
  r.send({0xB0, 10, 127});
  r.send({0xB0, 10, 127});
  r.frame();
  EXPECT_FLOAT_EQ(r.analysis.sens, 1.5f - 3.0f / 128.0f);
  r.live.fx_order = 0;
  // With a list of choices one step moves a whole choice instead of 1/128 of the range. Unlike key
  // presses, an encoder stops at the ends and does not wrap.
  r.send({0xB0, 11, 1});
  r.frame();
  EXPECT_EQ(r.live.fx_order, 1);
  r.send({0xB0, 11, 1});
  r.frame();
  EXPECT_EQ(r.live.fx_order, 1) << "held at the top";
  r.send({0xB0, 11, 120});
  r.frame();
  EXPECT_EQ(r.live.fx_order, 0);
}

TEST(Update, BoundsOfABindingReverseAFaderAndHoldAnEncoder) {
  UpdateRig r;
  r.project.midi = {cc(7, "live/fondu")};  // 0 to 4 s
  // The bounds are fractions of the 0 to 4 s range and are crossed here: controller value 0 gives
  // 0.8 * 4 = 3.2 s, and 127 gives 0.2 * 4 = 0.8 s.
  r.project.midi[0].min = 0.8f;
  r.project.midi[0].max = 0.2f;
  r.send({0xB0, 7, 0});
  // One second of frames, enough for the glide to finish.
  for (int i = 0; i < 60; ++i) r.frame();
  EXPECT_FLOAT_EQ(r.live.fade, 3.2f);
  r.send({0xB0, 7, 127});
  for (int i = 0; i < 60; ++i) r.frame();
  EXPECT_FLOAT_EQ(r.live.fade, 0.8f);
  r.project.midi[0].relatif = true;
  // A hundred steps of 4/128 would add 3.125 s to 0.8, so the value is stopped at 3.2. Turning up
  // still raises it: for an encoder the crossed bounds are only limits and do not reverse the
  // direction.
  for (int i = 0; i < 100; ++i) r.send({0xB0, 7, 1});
  r.frame();
  EXPECT_FLOAT_EQ(r.live.fade, 3.2f);
  for (int i = 0; i < 100; ++i) r.send({0xB0, 7, 127});
  r.frame();
  EXPECT_FLOAT_EQ(r.live.fade, 0.8f);
}

TEST(Update, AControllerFiresACommandOnItsRisingEdge) {
  UpdateRig r;
  r.project.midi = {cc(20, "action/suivante")};
  std::vector<std::optional<std::size_t>> pending;
  // 63 is below the threshold and 64 crosses it; 100 is already above, so nothing fires. Dropping
  // to 10 arms the controller again for the last 64.
  for (std::uint8_t v : {63, 64, 100, 10, 64}) {
    // Cleared before each message so that a value found afterwards can only come from that
    // message.
    r.live.pending.reset();
    r.send({0xB0, 20, v});
    r.frame();
    pending.push_back(r.live.pending);
  }
  EXPECT_EQ(pending, (std::vector<std::optional<std::size_t>>{std::nullopt, 0, std::nullopt, std::nullopt, 0}))
      << "fires at the first 64 and the last";
  EXPECT_EQ(r.live.reason, std::string_view(live::reason::MANUAL));
  // A controller never seen whose first message is 64 fires too.
  r.project.midi.push_back(cc(21, "action/precedente"));
  r.live.current = 0;
  r.send({0xB0, 21, 64});
  r.frame();
  EXPECT_EQ(r.live.pending, 2u) << "wraps from the first to the last";
}

TEST(Update, KeyBindingsAndTheKeyboardFlags) {
  struct Row {
    const char* what;
    bool modifier, typing, taken;
    bool fires;
  } rows[] = {{"plain", false, false, false, true},
              {"Ctrl, Alt or Super held", true, false, false, false},
              {"a text field has the focus", false, true, false, false},
              {"a dialog claims the keys", false, false, true, false}};
  for (const Row& row : rows) {
    // A new rig for each row, so habillage_on always starts on and a binding that fires turns it
    // off.
    UpdateRig r;
    r.project.midi = {key("KeyH", "hab/on")};
    r.keys.modifier = row.modifier;
    r.in.typing = row.typing;
    r.in.keys_taken = row.taken;
    r.press("KeyH");
    EXPECT_EQ(!r.project.habillage_on, row.fires) << row.what;
  }
  EXPECT_TRUE(modifier_held({"ControlLeft"}));
  EXPECT_TRUE(modifier_held({"SuperRight", "KeyA"}));
  EXPECT_FALSE(modifier_held({"ShiftLeft", "ShiftRight", "KeyA"})) << "Shift is no modifier here";
}

TEST(Update, KeyboardLearnBindsTheNextKeyAndMovesIt) {
  UpdateRig r;
  r.midi.learn = Learn::Keyboard;
  r.midi.chosen = "live/auto";
  r.keys.modifier = true;  // modifiers do not stop learning
  // Escape is never bound, even while learning waits for a key.
  r.press("Escape");
  EXPECT_TRUE(r.project.midi.empty());
  r.press("KeyQ");
  ASSERT_EQ(r.project.midi.size(), 1u);
  EXPECT_EQ(r.project.midi[0].ctl, project::Ctl(project::ctl::Touche{"KeyQ"}));
  // Learning stays on after the first key, and the next key replaces the binding of the chosen
  // path instead of adding a second one.
  r.press("KeyW");
  ASSERT_EQ(r.project.midi.size(), 1u);
  EXPECT_EQ(r.project.midi[0].ctl, project::Ctl(project::ctl::Touche{"KeyW"}));
  EXPECT_FALSE(r.live.automatic) << "nothing applied while learning";
  // MIDI events are not learnt in keyboard mode.
  r.send({0xB0, 1, 5});
  r.frame();
  EXPECT_EQ(r.project.midi.size(), 1u);
}

TEST(Update, MidiLearnTakesAControllerFromAnotherPath) {
  UpdateRig r;
  project::Assoc old = cc(7, "son/sens");
  // Removes the device name that cc() fills in, so the old control equals the one expected at the
  // end.
  std::get<project::ctl::Cc>(old.ctl).appareil.clear();
  r.project.midi = {old, key("KeyA", "live/fondu")};
  r.midi.learn = Learn::Midi;
  r.midi.chosen = "live/fondu";
  r.send({0x80, 60, 0});  // a note release is passed over
  r.send({0xB0, 7, 99});
  r.frame();
  // Still two: the controller's binding to "son/sens" is gone and the new one is added at the end.
  // Learning in MIDI mode replaces no key binding of the same path.
  ASSERT_EQ(r.project.midi.size(), 2u);
  EXPECT_EQ(r.project.midi[0].chemin, "live/fondu") << "the key binding stays";
  EXPECT_EQ(r.project.midi[1].chemin, "live/fondu");
  EXPECT_EQ(r.project.midi[1].ctl, project::Ctl(project::ctl::Cc{1, 7, ""}));
  EXPECT_TRUE(r.project.modified);
}

TEST(Update, CommandsOfTheShow) {
  UpdateRig r;
  r.project.midi = {key("KeyF", "action/plein_ecran"), key("KeyE", "action/enregistrer"),
                    key("KeyB", "action/brut"),         key("KeyT", "style/st9/activer"),
                    key("KeyD", "hab/h1/activer"),      key("KeyP", "playlist/p2/choisir"),
                    key("KeyL", "scene/s3/lancer"),     key("KeyX", "scene/s9/lancer"),
                    key("KeyR", "action/effets")};
  r.press("KeyF");
  EXPECT_TRUE(r.last.open_output);
  // Any window id counts as an open output; the press must then not ask for another.
  r.live.output_window = gfx::WindowId{1};  // an open output window
  r.press("KeyF");
  EXPECT_FALSE(r.last.open_output) << "an open output window stays open";
  // The press also saves the recorder's settings, so these two values are expected back from the
  // stored configuration below.
  r.recorder.on_first_sound = false;
  r.recorder.keep_analysis = true;
  r.press("KeyE");
  EXPECT_TRUE(r.recorder.toggle);
  EXPECT_TRUE(r.recorder.record_mode);
  const project::Config c = project::Config::load();
  EXPECT_TRUE(c.enr_mode);
  EXPECT_EQ(c.enr_au_son, false);
  EXPECT_EQ(c.enr_arret_silence, true);
  EXPECT_EQ(c.enr_analyse, true);
  r.press("KeyT");
  // The style id is taken from the path as it is, though the rig defines no style. The order
  // matters: the next press, "action/brut", has to find a style to remove.
  EXPECT_EQ(r.project.playlists[0].style, "st9");
  r.press("KeyB");
  EXPECT_FALSE(r.project.playlists[0].style);
  r.press("KeyD");  // no such dressing: nothing
  EXPECT_FALSE(r.project.playlists[0].habillage);
  r.press("KeyL");
  EXPECT_EQ(r.live.pending, 2u);
  // Cleared so that the unknown scene s9 can be seen to request nothing.
  r.live.pending.reset();
  r.press("KeyX");
  EXPECT_FALSE(r.live.pending);
  r.press("KeyR");
  EXPECT_TRUE(r.live.fx_change_manual);
  // Given a value so that the change of playlist can be seen to clear it. It is set again below to
  // show that choosing the active playlist leaves it alone.
  r.live.current = 1;
  r.press("KeyP");
  EXPECT_EQ(r.project.active, 1u);
  EXPECT_FALSE(r.live.current);
  r.live.current = 1;
  r.press("KeyP");
  EXPECT_EQ(r.live.current, 1u) << "already active: nothing";
  // The press of KeyE stored this as true; it is put back for whatever loads the settings next.
  project::Config::update([](project::Config& c) { c.enr_mode = false; });
}

TEST(Update, ShapeChangesReloadTheirSceneOnceTheyStop) {
  UpdateRig r;
  r.project.midi = {key("KeyW", "scene/s1/look/fil")};
  // The scene is both shown and being edited, so each side must get its own reload request.
  r.view.scene_id = "s1";
  r.edit.scene_id = "s1";
  r.press("KeyW");
  // Shorter than the 0.2 s wait, so no reload is due yet when the second change comes.
  for (int i = 0; i < 6; ++i) r.frame();  // 0.1 s
  r.press("KeyW");
  int frames = 0;
  while (!r.load.request && frames < 100) {
    r.frame();
    ++frames;
  }
  EXPECT_EQ(r.load.request, "scene:s1");
  EXPECT_EQ(r.edit.request, "scene:s1");
  // 0.2 s at 60 frames per second is 12 frames, give or take one for rounding in the summed times.
  // Had the second change not restarted the wait, about 6 would have been enough.
  EXPECT_NEAR(frames, 12, 1) << "0.2 s after the second change";
}

TEST(Update, AGlideWhoseSceneWasDeletedIsDropped) {
  UpdateRig r;
  r.project.midi = {cc(7, "scene/s2/look/vitesse")};
  r.send({0xB0, 7, 127});
  r.frame();
  ASSERT_EQ(r.midi.glides.size(), 1u);
  // Removes s2 while its glide is still under way; the next frame has to drop the glide instead of
  // writing to a scene that is gone.
  r.project.scenes.erase(r.project.scenes.begin() + 1);
  r.frame();
  EXPECT_TRUE(r.midi.glides.empty());
  EXPECT_EQ(r.project.midi.size(), 1u) << "the binding stays";
}

TEST(Update, ManyEventsAndBadValuesInOneFrame) {
  UpdateRig r;
  r.project.midi = {cc(7, "son/sens"), note(1, "live/details")};
  // A bound that is not a number must not reach the setting: sens still has to be finite after the
  // glide.
  r.project.midi[0].min = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < 500; ++i) r.send({0xB0, 7, static_cast<std::uint8_t>(i % 128)});
  for (int i = 0; i < 500; ++i) r.send({0x90, 1, 1});
  r.frame();
  EXPECT_EQ(r.last.events, 1000u);
  EXPECT_EQ(r.midi.since_message, 0.0f);
  // 120 frames at 60 per second make the 2 s expected of since_message, which starts again from
  // zero in a frame that receives messages.
  for (int i = 0; i < 120; ++i) r.frame();
  EXPECT_TRUE(std::isfinite(r.analysis.sens));
  EXPECT_NEAR(r.midi.since_message, 2.0f, 0.01f);
}

}  // namespace
}  // namespace midi

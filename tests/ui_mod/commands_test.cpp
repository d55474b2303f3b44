// The menu commands through the main window's frame: ui::Action values are
// pushed into the queue as the menus would, and one frame carries them out.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gfx/events.h"
#include "chemins/chemins.h"
#include "i18n/i18n.h"
#include "live/live.h"
#include "audio/engine.h"
#include "record/record.h"
#include "midi/input.h"
#include "project/config.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "support/temp_dir.h"
#include "ui/apprentissage/window.h"
#include "ui/mod/commands.h"
#include "window.h"

namespace {

using ui::Action;
using ui_mod_testing::Window;

// The harness window with a playlist "s1", "s2", a live mode on it and a MIDI state.
struct Commands : ::testing::Test {
  Window w;
  void SetUp() override {
    std::filesystem::remove(project::Config::path());
    project::PlaylistDef pl;
    pl.id = "p1";
    pl.scenes = {"s1", "s2"};
    project().playlists = {pl};
    project().scenes[0].name = "Ville";
    live::Live l{project::Config{}};
    live::set_scenes(l, {"scene:s1", "scene:s2"});
    l.current = 0;
    world().insert_resource(std::move(l));
    world().insert_resource(midi::Midi{});
  }
  ecs::World& world() { return w.h.app().world(); }
  project::Project& project() { return *world().res_mut<project::Project>(); }
  live::Live& live() { return *world().res_mut<live::Live>(); }
  midi::Midi& midi() { return *world().res_mut<midi::Midi>(); }
  ui::UiState& state() { return w.state(); }
  void run(std::vector<Action> actions) {
    state().actions = std::move(actions);
    w.frame();
  }
  std::uint64_t close_requests() { return world().messages<gfx::WindowCloseRequested>().end_id(); }
};

TEST_F(Commands, QuitSendsOneCloseRequestAndTheOthersRunInOrder) {
  const std::uint64_t before = close_requests();
  run({Action::of(Action::ShowShortcuts), Action::of(Action::Quit), Action::of(Action::CopyScene),
       Action::of(Action::Quit), Action::of(Action::PasteScene)});
  EXPECT_EQ(close_requests() - before, 1u);
  EXPECT_TRUE(state().actions.empty());
  EXPECT_TRUE(state().shortcuts_open);
  // Copy then paste: the copy of the live scene is at the end of the playlist.
  ASSERT_EQ(project().playlists[0].scenes.size(), 3u);
  const project::SceneDef* copy = project::find_scene(project().scenes, project().playlists[0].scenes[2]);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->name.find("Ville"), std::string::npos);
  EXPECT_TRUE(project().modified);

  // The interface's own close flag makes the same single request.
  state().close_requested = true;
  run({});
  EXPECT_EQ(close_requests() - before, 2u);
  EXPECT_FALSE(state().close_requested);
}

TEST_F(Commands, AJumpThenShowStudioOpensTheSceneJumpedTo) {
  run({Action::of(Action::NextScene), Action::of(Action::ShowStudio)});
  EXPECT_EQ(live().pending, std::optional<std::size_t>(1));
  EXPECT_FALSE(state().live_shown);
  ASSERT_TRUE(w.edit().request.has_value());
  EXPECT_NE(w.edit().request->find("s2"), std::string::npos);
}

TEST_F(Commands, ClipboardAndRemovalWithoutAScene) {
  state().scene_clipboard = project().scenes[1];
  state().live_shown = false;  // the Studio with no scene open
  run({Action::of(Action::CopyScene)});
  EXPECT_FALSE(state().scene_clipboard.has_value());
  const std::size_t scenes = project().scenes.size();
  run({Action::of(Action::PasteScene)});
  EXPECT_EQ(project().scenes.size(), scenes);

  // A studio scene listed nowhere is not removed from anything.
  project::SceneDef alone;
  alone.id = "s9";
  project().scenes.push_back(alone);
  w.edit().scene_id = "s9";
  run({Action::of(Action::RemoveSceneFromPlaylist)});
  EXPECT_EQ(project().playlists[0].scenes, (std::vector<std::string>{"s1", "s2"}));

  // Without any playlist a paste makes nothing.
  state().scene_clipboard = project().scenes[0];
  project().playlists.clear();
  run({Action::of(Action::PasteScene)});
  EXPECT_EQ(project().scenes.size(), scenes + 1);
}

TEST_F(Commands, RemoveTheLiveScene) {
  live().current = 1;
  run({Action::of(Action::RemoveSceneFromPlaylist)});
  EXPECT_EQ(project().playlists[0].scenes, (std::vector<std::string>{"s1"}));
  // A live position past the playlist's end is no current scene.
  live().current = 5;
  run({Action::of(Action::RemoveSceneFromPlaylist), Action::of(Action::ShowStudio)});
  EXPECT_EQ(project().playlists[0].scenes, (std::vector<std::string>{"s1"}));
  EXPECT_TRUE(state().live_shown);
}

TEST_F(Commands, SettingsOfTheOutputAreClampedAndSaved) {
  struct Row {
    Action action;
    float definition;
    std::uint32_t cap;
    std::optional<std::uint32_t> saved_definition, saved_cap;
  };
  const Row rows[] = {
      {Action::at(Action::SetOutputDefinition, 7), 0.5f, 60, 50, std::nullopt},
      {Action::at(Action::SetOutputDefinition, 1), 0.75f, 60, 75, std::nullopt},
      {Action::at(Action::SetFrameRate, 5), 0.75f, 0, 75, 0},
      {Action::at(Action::SetFrameRate, 1), 0.75f, 30, 75, 30},
  };
  for (const Row& r : rows) {
    run({r.action});
    const project::Config c = project::Config::load();
    EXPECT_FLOAT_EQ(live().definition, r.definition);
    EXPECT_EQ(live().frame_cap, r.cap);
    EXPECT_EQ(c.definition_sortie, r.saved_definition);
    EXPECT_EQ(c.cadence, r.saved_cap);
  }
  const bool fade = live().light_fade;
  run({Action::of(Action::ToggleLightCrossfade)});
  EXPECT_EQ(live().light_fade, !fade);
  EXPECT_EQ(project::Config::load().fondu_allege, std::optional<bool>(!fade));
}

TEST_F(Commands, StatisticsAndLanguage) {
  run({Action::of(Action::ToggleStatistics)});
  EXPECT_EQ(project::Config::load().statistiques, std::optional<bool>(false));
  run({Action::of(Action::ToggleStatistics)});
  EXPECT_EQ(project::Config::load().statistiques, std::optional<bool>(true));

  run({Action::language(i18n::EN)});
  EXPECT_EQ(i18n::LANGUE.load(), i18n::EN);
  EXPECT_EQ(project::Config::load().langue, std::optional<std::string>("en"));
  run({Action::language(i18n::FR)});
  EXPECT_EQ(i18n::LANGUE.load(), i18n::FR);
  EXPECT_EQ(project::Config::load().langue, std::optional<std::string>("fr"));
}

TEST_F(Commands, GraphicsCardChoice) {
  const std::string restart = "Relancez kelvaro pour changer de carte graphique.";
  struct Row {
    std::optional<std::string> started;  // the choice the run started with
    std::optional<std::string> before;   // the setting before the command
    std::uint64_t index;
    std::optional<std::string> saved;
    bool notice;
  };
  const Row rows[] = {
      {std::nullopt, "Carte B", 0, std::nullopt, false},  // back to automatic, as started
      {"Carte B", "Carte B", 0, std::nullopt, true},      // automatic after a start on a named card
      {std::nullopt, std::nullopt, 2, "Carte B", true},
      {"Carte B", std::nullopt, 2, "Carte B", false},
      {"Carte A", "Carte A", 9, std::nullopt, true},  // an unknown index counts as automatic
  };
  for (const Row& r : rows) {
    project::Config::update([&](project::Config& c) { c.carte_graphique = r.before; });
    state().gpu = ui::UiState::GpuChoice{{"Carte A", "Carte B"}, r.started};
    state().notice.reset();
    run({Action::at(Action::SetGpu, r.index)});
    EXPECT_EQ(project::Config::load().carte_graphique, r.saved) << r.index;
    EXPECT_EQ(state().notice == restart, r.notice) << r.index;
  }
  // Before the start-up published its cards: automatic stored, no notice (the start is not known).
  state().gpu.reset();
  state().notice.reset();
  project::Config::update([](project::Config& c) { c.carte_graphique = "Carte A"; });
  run({Action::at(Action::SetGpu, 1)});
  EXPECT_EQ(project::Config::load().carte_graphique, std::nullopt);
  EXPECT_FALSE(state().notice.has_value());
}

TEST_F(Commands, LearnModes) {
  midi().chosen = "scene/suivante";
  run({Action::of(Action::LearnKeyboard)});
  EXPECT_EQ(midi().learn, midi::Learn::Keyboard);
  EXPECT_FALSE(midi().chosen.has_value());
  run({Action::of(Action::LearnKeyboard)});
  EXPECT_EQ(midi().learn, midi::Learn::None);
  run({Action::of(Action::LearnKeyboard), Action::of(Action::LearnMidi)});
  EXPECT_EQ(midi().learn, midi::Learn::Midi);

  // Ctrl+K and Ctrl+M in one frame: the MIDI key first, then the keyboard key.
  midi().learn = midi::Learn::None;
  w.h.key(SDLK_k, KMOD_CTRL);
  w.h.key(SDLK_m, KMOD_CTRL);
  w.frame();
  EXPECT_EQ(midi().learn, midi::Learn::Keyboard);

  // Delete removes the chosen control's key bindings (a MIDI one stays); Escape leaves the mode.
  project::Assoc key, note;
  key.ctl = project::ctl::Touche{"A"};
  key.chemin = "action/suivante";
  note.ctl = project::ctl::Note{1, 60, ""};
  note.chemin = "action/suivante";
  project().midi = {key, note};
  midi().chosen = "action/suivante";
  // The record the learnable widgets read: the mode, the chosen path and the badges of key bindings only.
  w.frame();
  const ui::apprentissage::LearnView* view = ui::apprentissage::published_view(w.h.ui());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->mode, midi::Learn::Keyboard);
  EXPECT_EQ(view->chosen, std::optional<std::string>("action/suivante"));
  EXPECT_EQ(*view->badges, (ui::apprentissage::Badges{{"action/suivante", "A"}}));
  w.h.key(SDLK_DELETE);
  w.frame();
  ASSERT_EQ(project().midi.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<project::ctl::Note>(project().midi[0].ctl));
  EXPECT_TRUE(project().modified);
  w.escape();
  EXPECT_EQ(midi().learn, midi::Learn::None);
  EXPECT_FALSE(midi().chosen.has_value());
}

TEST_F(Commands, ScreensAndLibraries) {
  // ShowLive on the Live screen: nothing.
  run({Action::of(Action::ShowLive)});
  EXPECT_TRUE(state().live_shown);
  EXPECT_TRUE(state().studio_request.none());

  // A library toggle in the Studio toggles and brings the Live screen back.
  w.open_studio();
  ASSERT_FALSE(state().live_shown);
  run({Action::of(Action::ToggleScenesLibrary)});
  EXPECT_TRUE(state().scenes_library_open);
  for (int i = 0; i < 3 && !state().live_shown; ++i) w.frame();
  EXPECT_TRUE(state().live_shown);

  run({Action::of(Action::OpenStylesWorkshop), Action::of(Action::ShowAbout), Action::of(Action::ShowObsHelp),
       Action::of(Action::Undo), Action::of(Action::Redo), Action::of(Action::CaptureWindow)});
  EXPECT_TRUE(state().about_open);
  EXPECT_TRUE(state().obs_help_open);
  EXPECT_TRUE(state().window_capture);  // the window's listing, kept while it is open
}

TEST_F(Commands, LiveSequencing) {
  run({Action::of(Action::ToggleAutoSequencing)});
  EXPECT_TRUE(live().automatic);
  EXPECT_EQ(live().since_change, 0.0f);
  run({Action::of(Action::PreviousScene)});
  EXPECT_EQ(live().pending, std::optional<std::size_t>(1));
  EXPECT_TRUE(live().manual);
  live().scenes = {"scene:s1"};
  live().pending.reset();
  run({Action::of(Action::RandomSceneAndStyle)});
  EXPECT_TRUE(live().fx_change_manual);
  EXPECT_FALSE(live().pending.has_value());
}

TEST_F(Commands, SaveSceneAsTemplateSaysHowItWent) {
  project().scenes[0].source = project::repr::Procedurale{"galaxie"};
  state().template_cache.emplace();
  run({Action::of(Action::SaveSceneAsTemplate)});  // the live scene "Ville"
  ASSERT_TRUE(state().notice);
  EXPECT_EQ(*state().notice, "Scène enregistrée dans la bibliothèque : Ville");
  EXPECT_FALSE(state().template_cache.has_value());  // read again by the next list shown
  state().notice_age = 3.0f;
  state().live_shown = false;
  w.edit().scene_id = "absente";
  run({Action::of(Action::SaveSceneAsTemplate)});
  ASSERT_TRUE(state().notice);
  EXPECT_EQ(state().notice->rfind("Modèle non enregistré : ", 0), 0u) << *state().notice;
  EXPECT_LT(state().notice_age, 0.5f);  // reset, then aged by the frame's notice
}

TEST_F(Commands, ToggleHabillageMarksTheProject) {
  const bool on = project().habillage_on;
  run({Action::of(Action::ToggleHabillage)});
  EXPECT_EQ(project().habillage_on, !on);
  EXPECT_TRUE(project().modified);
}

// Folder commands without the frame: the opener is recorded.
TEST_F(Commands, FoldersAndRecentProjects) {
  std::vector<std::filesystem::path> opened;
  ui::CommandTargets t{state(), project(), w.edit(), *world().res_mut<overlay::Overlay>(), &live(), &midi(),
                       nullptr, [&](const std::filesystem::path& p) { opened.push_back(p); }};
  std::filesystem::remove_all(chemins::recordings_dir());
  state().actions = {Action::of(Action::OpenRecordingsFolder), Action::of(Action::ShowProjectFolder),
                     Action::at(Action::OpenRecent, 9)};
  const std::uint64_t serial = project().serial;
  ui::run_commands(t);
  EXPECT_TRUE(std::filesystem::is_directory(chemins::recordings_dir()));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], chemins::recordings_dir());
  EXPECT_EQ(opened[1], std::filesystem::path("/tmp/Soir"));
  EXPECT_EQ(project().serial, serial);
  EXPECT_TRUE(state().actions.empty());
}

// Sound, recording and MIDI input commands over their resources, without the frame.
TEST_F(Commands, SoundRecordingAndMidiInputs) {
  audio::AudioEngine engine;
  engine.transport = std::make_shared<audio::Transport>();
  record::Recorder rec;
  rec.on_first_sound = false;
  rec.keep_analysis = true;
  midi().inputs->names = {"Pads", "Clavier"};
  ui::CommandTargets t{state(), project(), w.edit(), *world().res_mut<overlay::Overlay>(), &live(), &midi(),
                       nullptr, {}, &engine, &rec, nullptr};
  state().input_devices = {"Micro", "Ligne"};
  const std::uint64_t far = std::numeric_limits<std::uint64_t>::max();
  state().actions = {Action::at(Action::AudioSourceInput, 1), Action::at(Action::AudioSourceInput, far),
                     Action::at(Action::ToggleMidiInput, far), Action::at(Action::ToggleMidiInput, 1),
                     Action::of(Action::PlayPause), Action::of(Action::ToggleRecording),
                     Action::of(Action::FullscreenOutput)};
  ui::run_commands(t);
  EXPECT_EQ(engine.source, audio::Source(audio::Input{"Ligne"}));
  EXPECT_EQ(midi().muted->copy(), (std::vector<std::string>{"Clavier"}));
  EXPECT_TRUE(engine.transport->playing.load());
  EXPECT_TRUE(rec.toggle);
  EXPECT_TRUE(rec.record_mode);
  const project::Config c = project::Config::load();
  EXPECT_TRUE(c.enr_mode);
  EXPECT_EQ(c.enr_au_son, std::optional<bool>(false));
  EXPECT_EQ(c.enr_arret_silence, std::optional<bool>(true));
  EXPECT_EQ(c.enr_analyse, std::optional<bool>(true));
  EXPECT_EQ(c.entrees_midi_coupees, (std::vector<std::string>{"Clavier"}));

  // Record mode already on: only the request; the settings stay as they are.
  rec.toggle = false;
  std::filesystem::remove(project::Config::path());
  state().actions = {Action::of(Action::ToggleRecording), Action::of(Action::AudioSourceDemo),
                     Action::at(Action::ToggleMidiInput, 1)};
  ui::run_commands(t);
  EXPECT_TRUE(rec.toggle);
  EXPECT_FALSE(project::Config::load().enr_mode);
  EXPECT_EQ(engine.source, audio::Source(audio::Demo{}));
  EXPECT_TRUE(midi().muted->copy().empty());
}

}  // namespace

// What the main window keeps: the shown scene's object edits saved half a
// second after the last change, the panel sizes and the sound source in the
// settings once a change is let go, and the keys of the studio and of the
// Live screen that are bound to no widget.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <optional>
#include <thread>
#include <vector>
#include <string>

#include "audio/engine.h"
#include "live/live.h"
#include "project/config.h"
#include "support/temp_dir.h"
#include "ui/mod/persist.h"
#include "ui/mod/start_of_frame.h"
#include "project/palette_colours.h"
#include "ui/elements/thumbnails.h"
#include "window.h"

namespace {

using ui_mod_testing::Window;

TEST(Persist, AutosaveTimer) {
  struct Step {
    bool edited, scene, held;
    float dt;
    bool due;
    float timer_after;
  };
  // One run of frames: edits made, held, released, saved; then nothing pending.
  const Step steps[] = {
      {true, true, false, 0.3f, false, 0.3f}, {true, true, true, 0.3f, false, 0.6f},
      {true, true, true, 0.3f, false, 0.9f},  {true, true, false, 0.1f, true, 0.0f},
      {true, false, false, 0.6f, false, 0.6f}, {false, true, false, 0.1f, false, 0.0f},
  };
  float timer = 0.0f;
  for (const Step& s : steps) {
    EXPECT_EQ(ui::autosave_due(timer, s.edited, s.scene, s.held, s.dt), s.due);
    EXPECT_FLOAT_EQ(timer, s.timer_after);
  }
}

TEST(Persist, MemoWritesOnlyOnAChange) {
  std::optional<ui::SettingsMemo> memo;
  const ui::PanelSizes kept{300.0f, 320.0f, 200.0f};
  // First frame: remembered only; a panel not drawn takes the kept size.
  EXPECT_FALSE(ui::remember_sizes(memo, {std::nullopt, 330.0f, 250.0f, "demo"}, kept));
  ASSERT_TRUE(memo);
  EXPECT_EQ(*memo, (ui::SettingsMemo{300.0f, 330.0f, 250.0f, "demo"}));
  EXPECT_FALSE(ui::remember_sizes(memo, {std::nullopt, 330.0f, 250.0f, "demo"}, kept));
  EXPECT_TRUE(ui::remember_sizes(memo, {std::nullopt, 330.0f, 250.0f, "input:Micro"}, kept));
  EXPECT_FALSE(ui::remember_sizes(memo, {std::nullopt, std::nullopt, std::nullopt, "input:Micro"}, kept));
  EXPECT_TRUE(ui::remember_sizes(memo, {310.0f, std::nullopt, std::nullopt, "input:Micro"}, kept));
  EXPECT_EQ(*memo, (ui::SettingsMemo{310.0f, 330.0f, 250.0f, "input:Micro"}));
}

struct Frames : ::testing::Test {
  Window w;
  void SetUp() override { std::filesystem::remove(project::Config::path()); }
  bool settings_written() { return std::filesystem::exists(project::Config::path()); }
};

TEST_F(Frames, ADraggedPanelEdgeIsWrittenOnceAfterTheRelease) {
  w.frame();
  w.frame();
  EXPECT_FALSE(settings_written());  // the first frames write nothing
  const gui::Rect bottom = w.layout().bottom;
  ASSERT_GT(bottom.height(), 0.0f);
  w.h.move(640.0f, bottom.y0 + 1.0f);
  w.frame();
  w.h.press();
  w.frame();
  for (int i = 1; i <= 4; ++i) {
    w.h.move(640.0f, bottom.y0 + 1.0f - 15.0f * static_cast<float>(i));
    w.frame();
  }
  EXPECT_FALSE(settings_written());
  w.h.release();
  w.frame();
  ASSERT_TRUE(settings_written());
  const float height = w.layout().bottom.height();
  EXPECT_GT(height, bottom.height() + 30.0f);
  const auto kept = project::Config::load().panneaux;
  ASSERT_TRUE(kept);
  EXPECT_FLOAT_EQ((*kept)[2], height);
  // Nothing changes: nothing more is written.
  const auto stamp = std::filesystem::last_write_time(project::Config::path());
  std::filesystem::remove(project::Config::path());
  w.frame();
  w.frame();
  EXPECT_FALSE(settings_written());
  (void)stamp;
}

TEST_F(Frames, TheSoundSourceIsWrittenTheNextFrame) {
  // An engine resource without its thread: the source is what the menu set.
  audio::AudioEngine engine;
  engine.source = audio::Demo{};
  w.h.app().world().insert_resource(std::move(engine));
  w.frame();
  EXPECT_FALSE(settings_written());
  w.h.app().world().res_mut<audio::AudioEngine>()->source = audio::Input{"Micro"};
  w.frame();
  ASSERT_TRUE(settings_written());
  EXPECT_EQ(project::Config::load().audio, std::optional<std::string>("input:Micro"));
}

TEST_F(Frames, StudioKeysAndAutosave) {
  testing_support::TempDir dir;
  w.h.app().world().res_mut<project::Project>()->path = dir / "Soir.kelvaro";
  w.open_studio();
  w.frame();
  // P freezes the studio's picture, P again lets it go.
  w.h.key(SDLK_p);
  w.frame();
  EXPECT_TRUE(w.edit().paused);
  w.h.key(SDLK_p);
  w.frame();
  EXPECT_FALSE(w.edit().paused);

  // Edits made while a button is held wait for the release, then are saved 0.5 s later.
  w.edit().edited = true;
  const gui::Rect picture = w.layout().picture;
  w.h.move(picture.cx(), picture.cy());
  w.h.press();
  for (int i = 0; i < 60; ++i) w.frame();
  EXPECT_TRUE(w.edit().edited);
  w.h.release();
  w.frame();
  w.frame();
  EXPECT_FALSE(w.edit().edited);
  EXPECT_TRUE(std::filesystem::exists(dir / "Soir.kelvaro"));

  // Ctrl+S saves at once.
  w.edit().edited = true;
  std::filesystem::remove(dir / "Soir.kelvaro");
  w.h.key(SDLK_s, KMOD_CTRL);
  w.frame();
  EXPECT_FALSE(w.edit().edited);
  EXPECT_TRUE(std::filesystem::exists(dir / "Soir.kelvaro"));
}

TEST_F(Frames, CtrlCOnLiveWithAnEmptyPlaylistKeepsTheClipboard) {
  project::PlaylistDef pl;
  pl.id = "p1";
  w.h.app().world().res_mut<project::Project>()->playlists = {pl};
  project::SceneDef kept;
  kept.id = "s7";
  w.state().scene_clipboard = kept;
  w.h.key(SDLK_c, KMOD_CTRL);
  w.frame();
  ASSERT_TRUE(w.state().scene_clipboard);
  EXPECT_EQ(w.state().scene_clipboard->id, "s7");
  // A playlist with the scene: Ctrl+C takes it, Ctrl+V lists a copy.
  w.h.app().world().res_mut<project::Project>()->playlists[0].scenes = {"s2"};
  w.h.key(SDLK_c, KMOD_CTRL);
  w.frame();
  ASSERT_TRUE(w.state().scene_clipboard);
  EXPECT_EQ(w.state().scene_clipboard->id, "s2");
  w.h.key(SDLK_v, KMOD_CTRL);
  w.frame();
  EXPECT_EQ(w.h.app().world().res<project::Project>()->playlists[0].scenes.size(), 2u);
}

}  // namespace

namespace {

TEST(StartOfFrame, SettingsFavouritesOfTheProjectMoveIntoItOnce) {
  std::filesystem::remove(project::Config::path());
  project::Config c;
  c.favoris = {"fxs:nope", "prf:chaud", "scn:s2", "src:proc:galaxie"};
  project::Config::save(c);
  project::Project p;
  p.serial = 41;
  project::SceneDef s2;
  s2.id = "s2";
  p.scenes = {s2};
  ui::UiState st;
  st.favourites = {"scn:old", "src:proc:galaxie"};
  EXPECT_TRUE(ui::take_project_favourites(st, p));
  EXPECT_EQ(p.favoris, (std::vector<std::string>{"scn:s2"}));
  EXPECT_TRUE(p.modified);
  EXPECT_EQ(project::Config::load().favoris, (std::vector<std::string>{"fxs:nope", "prf:chaud", "src:proc:galaxie"}));
  EXPECT_EQ(st.favourites, (std::set<std::string>{"scn:s2", "src:proc:galaxie"}));
  // The same project again: nothing; a new serial with nothing to move: no change.
  p.modified = false;
  EXPECT_FALSE(ui::take_project_favourites(st, p));
  p.serial = 42;
  EXPECT_FALSE(ui::take_project_favourites(st, p));
  EXPECT_FALSE(p.modified);
}

TEST(StartOfFrame, ShowRunning) {
  struct Row {
    bool window, stream, file, playing, running;
  };
  const Row rows[] = {{true, false, false, false, true}, {false, true, false, false, true},
                      {false, false, true, true, true},  {false, false, true, false, false},
                      {false, false, false, true, false}};
  for (const Row& r : rows) EXPECT_EQ(ui::show_running(r.window, r.stream, r.file, r.playing), r.running);
}

}  // namespace

namespace {

// The device listing runs on a worker (joined by the starter here, so each
// frame sees it done) and while the list stays empty once a second at most.
TEST(StartOfFrame, InputDevicesAreListedOffTheFrameThreadAboutOnceASecond) {
  ui::UiState st;
  std::vector<std::thread::id> threads;
  std::optional<std::vector<std::string>> answer = std::vector<std::string>{};
  const ui::InputLister list = [&] {
    threads.push_back(std::this_thread::get_id());
    return answer;
  };
  const ui::WorkerStarter start = [](std::function<void()> body) {
    std::thread t(std::move(body));
    t.join();
    return true;
  };
  for (int i = 0; i < 180; ++i) ui::poll_input_devices(st, i / 60.0, list, start);  // 3 s of frames
  EXPECT_EQ(threads.size(), 3u);
  for (const std::thread::id& id : threads) EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_TRUE(st.first_input.empty());
  // A failed listing is tried again a second later; a list ends the listings.
  answer.reset();
  for (int i = 180; i < 240; ++i) ui::poll_input_devices(st, i / 60.0, list, start);
  answer = std::vector<std::string>{"Micro", "Ligne"};
  for (int i = 240; i < 420; ++i) ui::poll_input_devices(st, i / 60.0, list, start);
  EXPECT_EQ(threads.size(), 5u);
  EXPECT_EQ(st.input_devices, (std::vector<std::string>{"Micro", "Ligne"}));
  EXPECT_EQ(st.first_input, "Micro");
  // No thread to be had: no listing is waited for.
  ui::UiState none;
  ui::poll_input_devices(none, 0.0, list, [](std::function<void()>) { return false; });
  EXPECT_FALSE(none.input_listing);
}

}  // namespace

namespace {

// The frame takes the card loader's answers: a picture that fails leaves an
// empty entry that is not asked for again before a reload.
TEST(StartOfFrame, AFailedCardThumbnailIsAnEmptyEntryInTheFrame) {
  std::filesystem::remove(project::Config::path());
  Window w;
  testing_support::TempDir dir;
  const std::string key = (dir.path() / "absente").string();
  w.frame();
  EXPECT_FALSE(ui::elements::thumbnail_texture(w.state(), key));
  bool answered = false;
  for (int i = 0; i < 20000 && !answered; ++i) {
    w.frame();
    answered = w.state().texture_cache.count(key) == 1;
  }
  ASSERT_TRUE(answered);
  EXPECT_FALSE(w.state().texture_cache[key].has_value());
  EXPECT_FALSE(ui::elements::thumbnail_texture(w.state(), key));
  EXPECT_TRUE(w.state().card_thumbs.requested.empty());
}

}  // namespace

namespace {

TEST(StartOfFrame, PalettesArePublishedOncePerProjectShown) {
  project::Project p;
  p.serial = 91;
  p.palettes.resize(1);
  p.palettes[0].couleurs = {"#010203", "#040506", "#070809"};
  ui::UiState st;
  ui::publish_palettes(st, p);
  ASSERT_EQ(project::palette_colours().size(), 1u);
  // The same serial again publishes nothing (a list set in between stays).
  project::set_palette_colours({});
  ui::publish_palettes(st, p);
  EXPECT_NE(project::palette_colours().size(), 1u);
}

}  // namespace

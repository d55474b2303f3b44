// The application's own systems: the start-up set-up (requests, first sound
// source, cameras), dropped files, close requests with a recording and a
// show, the quit after a recording, the adapter name and the language.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/engine.h"
#include "ecs/app.h"
#include "gfx/render/camera.h"
#include "gfx/window_plugin.h"
#include "main/env_var.h"
#include "main/startup/app_systems.h"
#include "main/startup/close.h"
#include "main/startup/sequence.h"
#include "main/startup/sound.h"
#include "model/view.h"
#include "platform/audio/fake.h"
#include "platform/system.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_main::EnvVar;

// Tests start-up and shutdown choices in two ways: as tables on plain functions, and as systems
// run inside a small ecs::App. The window tests push SDL events into the queue and then call
// gfx::run_frame, which gives an empty optional while the program goes on and the exit code once
// it ends. Between frames the tests and the systems talk through world resources: a test inserts
// or edits one, runs a frame and reads the result back. Sources are compared as their setting
// text, with "nothing" standing for an empty optional.
std::string describe(const std::optional<audio::Source>& s) {
  if (!s) return "nothing";
  return audio::setting_text(*s);
}

// The environment decides first, then the saved setting, then the demo track if its file exists. A
// path from the environment is taken unchecked, while a "file:" path from the settings must exist
// or no source results.
TEST(FirstSource, Table) {
  testing_support::TempDir dir;
  const fs::path demo = dir / "demo.mp3";
  const fs::path song = dir / "song.ogg";
  // One byte is enough: the rows depend on whether the path exists, not on the content being
  // playable.
  testing_support::write_file(demo, "x");
  testing_support::write_file(song, "x");
  // This path is not written to disk, so it serves both as a file that is gone and, in the call
  // below, as a demo track that is not installed.
  const fs::path missing = dir / "absent.mp3";
  using Opt = std::optional<std::string>;
  struct Row {
    Opt env;
    Opt setting;
    bool demo_present;
    std::string want;
    // Whether the settings callback is expected to run. It must stay untouched when the
    // environment already decides, and an empty environment text does not decide.
    bool reads_settings;
  };
  // A setting that is present but not understood does not fall back to the demo: with no
  // environment text and "Demo", the capital makes it an unknown word and the result is "nothing",
  // although demo.mp3 exists. "input:" passes even without a device name.
  const Row rows[] = {
      {"system", "demo", true, "system", false},
      {"demo", "system", true, "file:demo", false},  // only "system" is special there
      {"input:Micro", std::nullopt, true, "file:input:Micro", false},
      {song.string(), std::nullopt, true, "file:" + song.string(), false},
      {missing.string(), std::nullopt, true, "file:" + missing.string(), false},  // not checked
      {"", "system", true, "system", true},  // empty: the setting decides
      {std::nullopt, std::nullopt, true, "file:" + demo.string(), true},
      {std::nullopt, std::nullopt, false, "nothing", true},
      {std::nullopt, "demo", true, "demo", true},
      {std::nullopt, "Demo", true, "nothing", true},
      {std::nullopt, "system", true, "system", true},
      {std::nullopt, "input:", true, "input:", true},
      {std::nullopt, "input:Carte son", true, "input:Carte son", true},
      {std::nullopt, "input:file:x", true, "input:file:x", true},
      {std::nullopt, "file:", true, "nothing", true},
      {std::nullopt, "file:" + song.string(), true, "file:" + song.string(), true},
      {std::nullopt, "file:" + missing.string(), true, "nothing", true},
      {std::nullopt, "file:" + dir.path().string(), true, "file:" + dir.path().string(), true},  // a folder exists
      {std::nullopt, "autre", true, "nothing", true},
  };
  for (const Row& r : rows) {
    int reads = 0;
    // The setting goes in as a callback, so counting its calls shows whether the settings were
    // consulted at all, which the returned source alone could not tell.
    const auto got = startup::first_source(
        r.env, [&] { ++reads; return r.setting; }, r.demo_present ? demo : missing);
    EXPECT_EQ(describe(got), r.want) << r.env.value_or("<unset>") << " / " << r.setting.value_or("<absent>");
    EXPECT_EQ(reads > 0, r.reads_settings) << r.env.value_or("<unset>");
  }
}

// The choice rests on the name alone; none of these paths is created. Case is ignored and the last
// extension counts, so "a.b.flac" plays and "x.mp3.zip" is ignored. A name that is just a dot and
// letters, such as ".wav", has no extension. A byte that is not valid UTF-8 inside the extension
// leads to Ignore.
TEST(DropFiles, ExtensionTable) {
  using startup::DropAction;
  struct Row {
    const char* name;
    DropAction want;
  };
  const Row rows[] = {
      {"/m/x.MP3", DropAction::Play},       {"/m/x.mp3", DropAction::Play},
      {"/m/x.Wav", DropAction::Play},       {"/m/a.b.flac", DropAction::Play},
      {"/m/x.opus", DropAction::Play},      {"/m/x.aiff", DropAction::Play},
      {"/m/x.oga", DropAction::Play},       {"/m/x.wma", DropAction::Play},
      {"/m/x.glb", DropAction::RefuseModel}, {"/m/x.GLTF", DropAction::RefuseModel},
      {"/m/.wav", DropAction::Ignore},      {"/m/dossier", DropAction::Ignore},
      {"/m/..", DropAction::Ignore},        {"/m/x.", DropAction::Ignore},
      {"/m/x.mp4", DropAction::Ignore},     {"/m/x.txt", DropAction::Ignore},
      {"/m/x.mp3.zip", DropAction::Ignore}, {"/m/x.m\xff" "p3", DropAction::Ignore},
  };
  for (const Row& r : rows) EXPECT_EQ(startup::drop_action(r.name), r.want) << r.name;
}

// A small app with a hidden window and the audio engine on a fake device layer.
struct WindowApp {
  ecs::App app;
  WindowApp() {
    gfx::WindowPlugin w;
    w.primary.width = 32;
    w.primary.height = 32;
    // Hidden keeps the window off the screen, yet it is still a window with an id, which the
    // pushed events need as their target.
    w.primary.hidden = true;
    app.add_plugin(w);
  }
  gfx::Display& display() { return app.world().res_mut<gfx::Display>().bypass_change_detection(); }
  // SDL copies the event into its queue, so the callers' local events may go out of scope; the
  // cast is there because the SDL signature takes a non-const pointer. SDL_PushEvent gives 1 when
  // queued, 0 when filtered out and a negative number on error. A failed ASSERT leaves this helper
  // only, and the test that called it goes on.
  void push(const SDL_Event& e) { ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&e)), 1); }
  // The id picks which window is asked to close, which matters once a test has an output window
  // beside the main one.
  void push_close(gfx::WindowId id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    push(e);
  }
  void push_drop(const std::string& path) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.windowID = display().main_window();
    // In SDL2 whoever receives a drop event releases the name with SDL_free, so the text must come
    // from SDL's own allocator and not from new or a std::string. The extra byte holds the closing
    // zero.
    e.drop.file = static_cast<char*>(SDL_malloc(path.size() + 1));
    std::memcpy(e.drop.file, path.c_str(), path.size() + 1);
    push(e);
  }
};

TEST(DropFiles, AMusicFileBecomesTheSourceAndAModelIsRefused) {
  // Has to exist before the frames run, since the refusal is checked through the captured log.
  testing_support::LogCapture log(spdlog::level::info);
  WindowApp w;
  w.app.world().insert_resource(startup::start_audio_engine(std::make_shared<platform::audio::FakeBackend>()));
  w.app.add_systems(ecs::Schedule::Update, ecs::system("drop_files", startup::drop_files));
  // Looks the engine up again at each call, so the text shows the source after the latest frame.
  auto source = [&] { return audio::setting_text(w.app.world().res<audio::AudioEngine>()->source); };
  const std::string before = source();
  // Two ignored drops wait in the queue for the same frame; neither may change the source.
  w.push_drop("/musique/.wav");
  w.push_drop("/musique/dossier");
  ASSERT_FALSE(gfx::run_frame(w.app));
  EXPECT_EQ(source(), before);
  w.push_drop("/musique/scène.glb");
  ASSERT_FALSE(gfx::run_frame(w.app));
  EXPECT_EQ(source(), before);
  EXPECT_EQ(log.count("dépôt refusé : /musique/scène.glb (une scène s'ajoute par la bibliothèque)"), 1u);
  w.push_drop("/musique/x.MP3");
  ASSERT_FALSE(gfx::run_frame(w.app));
  EXPECT_EQ(source(), "file:/musique/x.MP3");
  // The count covers the whole test: the one refusal is the model's, so neither the ignored names
  // nor the accepted music logged such a line.
  EXPECT_EQ(log.count_containing("dépôt refusé"), 1u);
}

// The rules apply in order. A window other than the main one closes whatever else is going on. A
// recording being captured or finished then holds the main window, even if quitting was confirmed.
// After that a running show asks, unless confirmed. An armed recorder holds nothing, since it
// gives the same answers as an idle one.
TEST(CloseRequests, DecisionTable) {
  using startup::CloseDecision;
  using RecorderState = record::RecState;
  struct Row {
    bool primary;
    RecorderState rec;
    bool show, confirmed;
    CloseDecision want;
  };
  const Row rows[] = {
      {true, RecorderState::Idle, false, false, CloseDecision::Close},
      {true, RecorderState::Armed, false, false, CloseDecision::Close},
      {true, RecorderState::Capturing, false, false, CloseDecision::HoldForRecording},
      {true, RecorderState::Finishing, true, true, CloseDecision::HoldForRecording},
      {true, RecorderState::Idle, true, false, CloseDecision::AskToQuit},
      {true, RecorderState::Armed, true, false, CloseDecision::AskToQuit},
      {true, RecorderState::Idle, true, true, CloseDecision::Close},
      {false, RecorderState::Capturing, true, false, CloseDecision::Close},
  };
  for (const Row& r : rows)
    EXPECT_EQ(startup::decide_close(r.primary, r.rec, r.show, r.confirmed), r.want)
        << r.primary << " " << int(r.rec) << " " << r.show << " " << r.confirmed;
}

struct CloseApp : WindowApp {
  CloseApp() {
    // The second system is needed because a quit put off by a recording happens in a later frame,
    // when no window event arrives to trigger it.
    app.add_systems(ecs::Schedule::Update, ecs::group(ecs::system("close_requests", startup::close_requests),
                                                      ecs::system("quit_when_recorded", startup::quit_when_recorded)));
  }
};

TEST(CloseRequests, DuringARecordingTheMainWindowStaysAndOnlyTheRecorderIsAsked) {
  CloseApp c;
  // The lambda is called on the spot, so the recorder is already capturing when the first close
  // request comes in.
  c.app.world().insert_resource([] {
    record::Recorder r;
    r.state = record::RecState::Capturing;
    return r;
  }());
  // A second window plays the output window; being hidden and 16 by 16 does not change how its
  // close request is handled.
  gfx::WindowDesc d;
  d.width = d.height = 16;
  d.hidden = true;
  auto out = c.display().open_window(d);
  ASSERT_TRUE(out.ok());
  const gfx::WindowId main = c.display().main_window();
  // Two requests in one frame, as from an impatient user: the window must survive both, and a
  // repeat must not count as a confirmation.
  c.push_close(main);
  c.push_close(main);
  ASSERT_FALSE(gfx::run_frame(c.app));
  EXPECT_TRUE(c.display().has_window(main));
  EXPECT_TRUE(c.app.world().res<record::Recorder>()->close_asked);
  // The output window closes at once, recording or not.
  c.push_close(*out);
  ASSERT_FALSE(gfx::run_frame(c.app));
  EXPECT_FALSE(c.display().has_window(*out));
  // The interface turns the request into a quit after the recording; the
  // recording is written and the recorder idle: the program ends.
  {
    // The test plays the interface's part here by hand. The braces end the mutable handle before
    // the next frame, when the systems need the recorder themselves.
    auto rec = c.app.world().res_mut<record::Recorder>();
    rec->close_asked = false;
    rec->quit_after = true;
    rec->state = record::RecState::Finishing;
  }
  // With quit_after set, Finishing must still keep the program alive, because the recording is not
  // yet complete. Only the change to Idle below lets the frame return exit code 0.
  ASSERT_FALSE(gfx::run_frame(c.app));
  c.app.world().res_mut<record::Recorder>()->state = record::RecState::Idle;
  EXPECT_EQ(gfx::run_frame(c.app), std::optional<int>(0));
}

TEST(CloseRequests, ArmedRecorderOrNothingRunningClosesAtOnce) {
  // The first pass inserts no Recorder at all, so the close system must also cope with that
  // resource being absent.
  for (const bool with_status : {false, true}) {
    CloseApp c;
    if (with_status) c.app.world().insert_resource([] {
      record::Recorder r;
      r.state = record::RecState::Armed;
      return r;
    }());
    c.push_close(c.display().main_window());
    EXPECT_EQ(gfx::run_frame(c.app), std::optional<int>(0)) << with_status;
  }
}

TEST(CloseRequests, ARunningShowAsksForConfirmationFirst) {
  CloseApp c;
  ui::UiState shown;
  shown.show_running = true;
  // Another action is already waiting, which lets the check below prove that the quit question
  // replaces it.
  shown.pending_project_action = ui::ProjectAction::new_project();
  c.app.world().insert_resource(std::move(shown));
  const gfx::WindowId main = c.display().main_window();
  c.push_close(main);
  ASSERT_FALSE(gfx::run_frame(c.app));
  EXPECT_TRUE(c.display().has_window(main));
  EXPECT_EQ(c.app.world().res<ui::UiState>()->pending_project_action, ui::ProjectAction::quit());
  // Confirmed: the new close request goes through.
  c.app.world().res_mut<ui::UiState>()->quit_confirmed = true;
  c.push_close(main);
  EXPECT_EQ(gfx::run_frame(c.app), std::optional<int>(0));
}

TEST(Setup, RequestsFromTheEnvironmentAndTheTwoCameras) {
  // The first pass runs with both request variables unset, the second with both set, so an absent
  // variable and an empty text are told apart.
  for (const bool set : {false, true}) {
    EnvVar model("TIRLUNE_MODEL", set ? "" : nullptr);  // the empty text is a request too
    EnvVar edit("TIRLUNE_EDIT", set ? "proc:galaxie" : nullptr);
    // By the source table above, "system" decides without reading the settings or looking for the
    // demo track, so the result does not depend on the machine's saved settings.
    EnvVar src("TIRLUNE_SOURCE", "system");
    ecs::App app;
    // The resources go in before update, because the Startup schedule runs setup during that call
    // and setup fills them in.
    app.world().insert_resource(gfx::ClearColour::srgb(0.035f, 0.035f, 0.04f));
    app.world().init_resource<model::LoadRequest>();
    app.world().init_resource<model::Edit>();
    app.world().insert_resource(startup::start_audio_engine(std::make_shared<platform::audio::FakeBackend>()));
    app.add_systems(ecs::Schedule::Startup, ecs::system("setup", startup::setup));
    app.update();
    const auto& req = app.world().res<model::LoadRequest>()->request;
    const auto& ereq = app.world().res<model::Edit>()->request;
    if (set) {
      EXPECT_EQ(req, std::optional<std::string>(""));
      EXPECT_EQ(ereq, std::optional<std::string>("proc:galaxie"));
    } else {
      EXPECT_FALSE(req);
      EXPECT_FALSE(ereq);
    }
    EXPECT_EQ(audio::setting_text(app.world().res<audio::AudioEngine>()->source), "system");

    // Each query asks for exactly one entity with its marker, so a missing or a doubled camera
    // makes the assertion below fail.
    auto live = app.world().single<ecs::Entity, const gfx::Camera, const ecs::Transform, ecs::With<model::MainCam>>();
    auto studio = app.world().single<ecs::Entity, const gfx::Camera, const ecs::Transform, ecs::With<model::EditCam>>();
    ASSERT_TRUE(live && studio);
    const auto& [le, lc, lt] = *live;
    const auto& [se, sc, st] = *studio;
    EXPECT_EQ(lc.order, 0);
    EXPECT_TRUE(lc.active);
    EXPECT_EQ(sc.order, -2);
    EXPECT_FALSE(sc.active);
    EXPECT_FALSE(app.world().has<gfx::RenderLayers>(le)) << "the live camera draws layer 0";
    ASSERT_TRUE(app.world().has<gfx::RenderLayers>(se));
    // Bit 3 alone, a mask of 8: the studio camera leaves out layer 0, which the live camera draws,
    // so the two scenes do not mix.
    EXPECT_EQ(app.world().get<gfx::RenderLayers>(se)->mask, 1u << 3);
    // Both cameras must carry the same picture settings, or a scene would look different in the
    // studio and live. A change to one has to be made to the other and here.
    for (const gfx::Camera* c : {&lc, &sc}) {
      EXPECT_TRUE(c->hdr);
      EXPECT_EQ(c->tonemapping, gfx::Tonemapping::Filmic);
      EXPECT_EQ(c->exposure_ev100, 9.7f);
      ASSERT_TRUE(c->bloom);
      EXPECT_EQ(c->bloom->intensity, 0.25f);
      EXPECT_EQ(c->bloom->low_frequency_boost, 0.7f);
      EXPECT_EQ(c->bloom->low_frequency_boost_curvature, 0.95f);
      EXPECT_EQ(c->bloom->high_pass_frequency, 1.0f);
      EXPECT_EQ(c->bloom->threshold, 0.0f);
      EXPECT_EQ(c->bloom->threshold_softness, 0.0f);
      EXPECT_EQ(c->bloom->composite, gfx::BloomComposite::EnergyConserving);
      EXPECT_EQ(c->bloom->max_mip_dimension, 512u);
      EXPECT_EQ(c->bloom->scale, glm::vec2(1.0f, 1.0f));
    }
    for (const ecs::Transform* t : {&lt, &st}) {
      EXPECT_EQ(t->translation, glm::vec3(0, 3, 10));
      EXPECT_EQ(t->scale, glm::vec3(1.0f));
      // The camera looks along its own negative Z. From (0, 3, 10) towards (0, 1, 0) the direction
      // is (0, -2, -10), about (0, -0.196, -0.981) once normalised. The tolerance absorbs the
      // rounding of the rotation.
      const glm::vec3 forward = t->rotation * glm::vec3(0, 0, -1);
      EXPECT_NEAR(glm::distance(forward, glm::normalize(glm::vec3(0, 1, 0) - t->translation)), 0.0f, 1e-5f);
    }
  }
}

TEST(Setup, SoundSourceNotValidTextCountsAsUnset) {
  // In UTF-8 the byte e8 opens a three-byte sequence, but a plain "m" follows it, so the text is
  // invalid.
  EnvVar src("TIRLUNE_SOURCE", "syst\xe8me");
  EXPECT_FALSE(startup::env_text("TIRLUNE_SOURCE"));
}

// The adapter name lives outside the world and can be set once per process. Any earlier test in
// the same program that published it would leave this system with no run to count.
TEST(GpuName, PublishedOnceThenTheSystemNoLongerRuns) {
  WindowApp w;
  int runs = 0;
  // The wrapper counts the real runs. The condition is checked each frame: the first run publishes
  // the name, and the two later frames skip the system.
  w.app.add_systems(ecs::Schedule::Update, ecs::system("gpu_name", [&](ecs::SystemContext& ctx) {
                                             ++runs;
                                             startup::gpu_name(ctx);
                                           }).run_if(startup::adapter_name_unset));
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(gfx::run_frame(w.app));
  ASSERT_TRUE(startup::ADAPTER_NAME());
  EXPECT_EQ(*startup::ADAPTER_NAME(), w.display().info().renderer);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(startup::publish_adapter_name("autre")) << "set once";
  EXPECT_EQ(*startup::ADAPTER_NAME(), w.display().info().renderer);
}

// Both renderer names contain "LLVM 15.0.6", so that word cannot be what marks a software
// renderer; a test on it would also drop the Radeon. An empty renderer name offers no card either.
TEST(Adapters, ASoftwareRendererOffersNoCard) {
  gfx::GlInfo soft;
  soft.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
  EXPECT_TRUE(startup::adapter_list(soft).empty());
  gfx::GlInfo hw;
  hw.renderer = "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)";
  EXPECT_EQ(startup::adapter_list(hw), std::vector<std::string>{hw.renderer});
  EXPECT_TRUE(startup::adapter_list(gfx::GlInfo{}).empty());
}

TEST(StartupLanguage, FromTheSystemLocale) {
  struct Row {
    const char* lang;
    int index;
  };
  const Row rows[] = {{"es_ES.UTF-8", 4}, {"pt_BR.UTF-8", 0}, {"de_AT.UTF-8", 2}, {"C", 0}, {"it_IT", 3}, {"fr_CA.UTF-8", 1}};
  for (const Row& r : rows) {
    const platform::Env env = [&](std::string_view name) -> std::optional<std::string> {
      if (name == "LANG") return std::string(r.lang);
      return std::nullopt;
    };
    // With the first two sources absent, the locale decides. The region is ignored, so de_AT gives
    // 2 like any German, and "C", which names no language, gives 0.
    EXPECT_EQ(startup::choose_language(std::nullopt, std::nullopt, platform::interface_language(env)), r.index) << r.lang;
  }
  // FR and fra are no codes: the next source decides.
  EXPECT_EQ(startup::choose_language("FR", std::nullopt, "es"), 4);
  EXPECT_EQ(startup::choose_language("fra", std::nullopt, "pt"), 0);
}

}  // namespace

// The capture harness's timing and failure handling, on a scripted clock
// and a stand-in for the renderer's present step; the watchdog; close
// requests on a real (hidden) window.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gfx/window_plugin.h"
#include "effects/update.h"
#include "live/live.h"
#include "model/view.h"
#include "main/startup/capture.h"
#include "project/config.h"
#include "record/record.h"
#include "main/startup/close.h"
#include "main/startup/watchdog.h"
#include "main/env_var.h"
#include "effects/slots.h"
#include "fxpass/fxpass.h"
#include "texte/texts.h"
#include "transition/cross.h"

namespace {

using testing_main::EnvVar;

// An app with the harness, a clock the test moves, and a present step that
// counts frames (once `showing`) and answers screenshot requests.
struct Harness {
  ecs::App app;
  double now = 0.0;
  bool showing = true;
  bool writes_fail = false;
  std::vector<std::string> requested;

  Harness() {
    app.set_clock([this] { return now; });
    app.world().init_resource<gfx::FrameStats>();
    // The run starts with the first frame shown (in the program: the first
    // effects pass).
    app.world().insert_resource(startup::CaptureStart{[this] { return app.world().res<gfx::FrameStats>()->presented > 0; }});
    app.world().init_resource<gfx::Screenshots>();
    app.world().messages<gfx::ScreenshotSaved>();
    app.world().insert_resource(live::Live{project::Config{}});
    app.add_systems(ecs::Schedule::Update, ecs::system("test_capture", startup::test_capture));
    app.set_render([this](ecs::World& w) {
      auto shots = w.res_mut<gfx::Screenshots>();
      for (const auto& r : shots->pending) {
        requested.push_back(r.path.string());
        w.send(gfx::ScreenshotSaved{1, r.path, writes_fail ? core::Status(core::err("disque plein")) : core::Status()});
      }
      shots->pending.clear();
      if (showing) ++w.res_mut<gfx::FrameStats>()->presented;
    });
  }
  // One frame at clock t; the exit code once the app has one.
  std::optional<int> frame_at(double t) {
    now = t;
    app.update();
    return app.exit_code();
  }
};

TEST(Capture, CapturesAfterTheTimeFromTheFirstShownFrameAndExitsTwoSecondsLater) {
  EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
  EnvVar at("TIRLUNE_CAPTURE_AT", "1");
  Harness h;
  h.showing = false;
  // Loading time does not count: nothing is shown for 10 s.
  for (double t = 0.0; t <= 10.0; t += 0.5) ASSERT_FALSE(h.frame_at(t));
  EXPECT_TRUE(h.requested.empty());
  h.showing = true;
  ASSERT_FALSE(h.frame_at(10.5));  // this frame is shown
  ASSERT_FALSE(h.frame_at(10.6));  // the run starts: T = 0
  ASSERT_FALSE(h.frame_at(11.6));  // T = 1, not above 1
  EXPECT_TRUE(h.requested.empty());
  ASSERT_FALSE(h.frame_at(11.7));
  EXPECT_EQ(h.requested, std::vector<std::string>{"/tmp/shot.png"});
  ASSERT_FALSE(h.frame_at(12.0));
  ASSERT_FALSE(h.frame_at(13.6));  // T = 3 = A + 2, not above
  EXPECT_EQ(h.frame_at(13.65), std::optional<int>(0));
  EXPECT_EQ(h.requested.size(), 1u) << "one picture per run";
}

// A scene kind's run counts the scenes' own clock: frames of a quarter
// second move it by the scenes' capped step of 0.1 s, so the capture at 1 s
// waits for ten of them (wall time would have taken it after four, with the
// scene not half-way). Frames of several seconds are bounded by a twentieth
// of wall time: the capture after twenty seconds, not ten frames.
TEST(Capture, ASceneRunCountsTheScenesCappedStepsBoundedByATwentiethOfWallTime) {
  EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
  EnvVar at("TIRLUNE_CAPTURE_AT", "1");
  EnvVar scene_time("KELVARO_TEST_TEMPS_SCENES", "1");
  struct Row {
    double frame;
    int least, most;  // frames from the start to the capture
  };
  for (const Row& r : {Row{0.25, 10, 11}, Row{4.0, 6, 6}}) {
    Harness h;
    double t = 0.0;
    ASSERT_FALSE(h.frame_at(t));  // shown
    ASSERT_FALSE(h.frame_at(t += r.frame));  // the run starts
    int frames = 0;
    while (h.requested.empty() && frames < 100) {
      ASSERT_FALSE(h.frame_at(t += r.frame));
      ++frames;
    }
    EXPECT_GE(frames, r.least) << r.frame;
    EXPECT_LE(frames, r.most) << r.frame;
  }
  // The end, two seconds later by the same clock: about twenty short frames.
  Harness h;
  double t = 0.0;
  h.frame_at(t);
  h.frame_at(t += 0.25);
  std::optional<int> code;
  int frames = 0;
  while (!code && frames < 200) {
    code = h.frame_at(t += 0.25);
    ++frames;
  }
  EXPECT_EQ(code, std::optional<int>(0));
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 31);
}

// The scene kinds' runs draw the live camera without multisampling (a
// software renderer's frame of a finely divided scene is mostly its edges'
// samples); every other run keeps the camera as the program made it.
TEST(Capture, OnlyASceneRunDrawsTheLiveCameraSingleSampled) {
  EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
  for (const bool scene_run : {true, false}) {
    EnvVar scene_time("KELVARO_TEST_TEMPS_SCENES", scene_run ? "1" : nullptr);
    Harness h;
    const ecs::Entity live = h.app.world().spawn(gfx::Camera{}, model::MainCam{});
    const ecs::Entity other = h.app.world().spawn(gfx::Camera{});
    ASSERT_FALSE(h.frame_at(0.0));
    EXPECT_EQ(h.app.world().get<gfx::Camera>(live)->msaa_samples, scene_run ? 1u : 4u) << scene_run;
    EXPECT_EQ(h.app.world().get<gfx::Camera>(other)->msaa_samples, 4u) << scene_run;
  }
}

// A text still being drawn or a picture still loading holds the capture back
// (on a busy machine they come late), but never past the settle limit.
TEST(Capture, WaitsForTextsAndPicturesOnTheirWay) {
  EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
  EnvVar at("TIRLUNE_CAPTURE_AT", "1");
  for (bool comes : {true, false}) {
    Harness h;
    h.app.world().insert_resource(texte::Texts([](core::Receiver<texte::TextJob>, std::shared_ptr<texte::Shared>) {}));
    h.app.world().init_resource<effects::FxImageSlots>();
    h.app.world().res_mut<texte::Texts>()->pending.insert("texte:KELVARO");
    h.app.world().res_mut<effects::FxImageSlots>()->loading["/tmp/logo.png"] = nullptr;
    ASSERT_FALSE(h.frame_at(0.0));
    ASSERT_FALSE(h.frame_at(0.1));  // the run starts
    for (double t = 1.5; t < 1.0 + startup::kSettleLimit; t += 1.0) ASSERT_FALSE(h.frame_at(0.1 + t));
    EXPECT_TRUE(h.requested.empty()) << "nothing taken while they are on their way";
    if (comes) {
      h.app.world().res_mut<texte::Texts>()->pending.clear();
      ASSERT_FALSE(h.frame_at(31.0));
      EXPECT_TRUE(h.requested.empty()) << "the picture still loads";
      h.app.world().res_mut<effects::FxImageSlots>()->loading.clear();
      ASSERT_FALSE(h.frame_at(31.1));  // settled once
      EXPECT_TRUE(h.requested.empty()) << "one settled frame: its upload not drawn yet";
      ASSERT_FALSE(h.frame_at(31.2));
    } else {
      ASSERT_FALSE(h.frame_at(0.1 + 1.0 + startup::kSettleLimit + 0.1));  // past the limit: taken anyway
    }
    EXPECT_EQ(h.requested, std::vector<std::string>{"/tmp/shot.png"}) << comes;
  }
}

// A scene change on its way: the picture is taken once the new scene shows
// half-way through (not while the show leaves its scene, nor while a
// cross-fade is asked and not started), and the run ends two frames after it
// is over.
TEST(Capture, AChangeIsCapturedHalfWayAndTheRunEndsAfterTheCrossFade) {
  EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
  EnvVar at("TIRLUNE_CAPTURE_AT", "1");
  Harness h;
  h.app.world().init_resource<transition::Cross>();
  auto cross = [&]() -> transition::Cross& {
    return h.app.world().res_mut<transition::Cross>().bypass_change_detection();
  };
  auto live = [&]() -> live::Live& { return h.app.world().res_mut<live::Live>().bypass_change_detection(); };
  ASSERT_FALSE(h.frame_at(0.0));
  ASSERT_FALSE(h.frame_at(0.1));  // the run starts
  live().phase = live::PHASE_LEAVE;
  for (double t = 1.5; t < 3.0; t += 0.5) ASSERT_FALSE(h.frame_at(t));
  live().phase = live::PHASE_WAIT;
  live().cross_request = true;
  for (double t = 3.0; t < 4.0; t += 0.5) ASSERT_FALSE(h.frame_at(t));
  live().cross_request = false;
  cross().root = h.app.world().spawn();
  cross().alpha = 1.0f;
  for (double t = 4.0; t < 5.0; t += 0.5) ASSERT_FALSE(h.frame_at(t));
  EXPECT_TRUE(h.requested.empty()) << "the old scene alone";
  cross().alpha = 0.5f;
  ASSERT_FALSE(h.frame_at(5.1));
  ASSERT_FALSE(h.frame_at(5.2));
  EXPECT_EQ(h.requested, std::vector<std::string>{"/tmp/shot.png"});
  for (double t = 5.5; t < 10.0; t += 0.5) ASSERT_FALSE(h.frame_at(t)) << "the change is not over";
  cross().root.reset();
  live().cross_request = true;  // a second one asked
  ASSERT_FALSE(h.frame_at(10.1));
  live().cross_request = false;
  ASSERT_FALSE(h.frame_at(10.2)) << "the change's last picture not streamed yet";
  EXPECT_EQ(h.frame_at(10.3), std::optional<int>(0));
}

// A cross-fade still moving holds the end however slowly its frames come (a
// loaded machine steps a two-second fade over many seconds); one whose new
// scene never comes, stuck, holds it only as long as a picture on its way
// holds the capture.
TEST(Capture, ACrossFadeHoldsTheEndWhileItMovesAndNoLongerThanTheSettleLimitOnceStuck) {
  EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
  EnvVar at("TIRLUNE_CAPTURE_AT", "1");
  Harness h;
  h.app.world().init_resource<transition::Cross>();
  ASSERT_FALSE(h.frame_at(0.0));
  ASSERT_FALSE(h.frame_at(0.1));  // the run starts
  ASSERT_FALSE(h.frame_at(1.2));  // captured
  ASSERT_EQ(h.requested.size(), 1u);
  auto& cross = h.app.world().res_mut<transition::Cross>().bypass_change_detection();
  cross.root = h.app.world().spawn();
  cross.alpha = 1.0f;
  double t = 3.5;
  for (int frame = 0; frame < 60; ++frame, t += 1.0) {
    ASSERT_FALSE(h.frame_at(t)) << "moving at " << t;
    cross.alpha -= 0.01f;
  }
  // Stuck from here (the opacity last moved at the frame before t).
  const double moved = t;
  ASSERT_FALSE(h.frame_at(moved));
  for (t = moved + 1.0; t < moved + startup::kSettleLimit - 0.1; t += 1.0) ASSERT_FALSE(h.frame_at(t)) << t;
  EXPECT_EQ(h.frame_at(moved + startup::kSettleLimit + 0.2), std::optional<int>(0));
}

TEST(Capture, UnreadableCaptureTimeMeansFiveSeconds) {
  for (const char* value : {"nan", "inf", "-3", "bientôt", ""}) {
    EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
    EnvVar at("TIRLUNE_CAPTURE_AT", value);
    Harness h;
    ASSERT_FALSE(h.frame_at(0.0));
    ASSERT_FALSE(h.frame_at(0.1));  // start
    ASSERT_FALSE(h.frame_at(5.0));
    EXPECT_TRUE(h.requested.empty()) << value;
    ASSERT_FALSE(h.frame_at(5.2));
    EXPECT_EQ(h.requested.size(), 1u) << value;
  }
}

TEST(Capture, APictureThatCannotBeWrittenEndsTheRunWithAFailure) {
  EnvVar capture("TIRLUNE_CAPTURE", "/absent/shot.png");
  EnvVar at("TIRLUNE_CAPTURE_AT", "0");
  Harness h;
  h.writes_fail = true;
  ASSERT_FALSE(h.frame_at(0.0));
  ASSERT_FALSE(h.frame_at(0.1));
  ASSERT_FALSE(h.frame_at(0.2));  // requested, fails in the present step
  EXPECT_EQ(h.frame_at(0.3), std::optional<int>(startup::kCaptureFailed));
}

TEST(Capture, DoesNothingWithoutTheCaptureVariable) {
  EnvVar capture("TIRLUNE_CAPTURE", nullptr);
  EnvVar at("TIRLUNE_CAPTURE_AT", "0");
  Harness h;
  for (double t = 0.0; t < 20.0; t += 1.0) ASSERT_FALSE(h.frame_at(t));
  EXPECT_TRUE(h.requested.empty());
}

TEST(Capture, EmptyCapturePathStillRunsAndFailsToWrite) {
  EnvVar capture("TIRLUNE_CAPTURE", "");
  EnvVar at("TIRLUNE_CAPTURE_AT", "0");
  Harness h;
  h.writes_fail = true;  // what writing to "" does
  for (double t = 0.0; t < 1.0; t += 0.1)
    if (h.frame_at(t)) break;
  EXPECT_EQ(h.requested, std::vector<std::string>{""});
  EXPECT_EQ(h.app.exit_code(), std::optional<int>(startup::kCaptureFailed));
}

TEST(Capture, TheEffectsRunShowsEachEffectForASecondAndCapturesIt) {
  EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
  EnvVar fx("TIRLUNE_TEST_FX", "a,b");
  EnvVar at("TIRLUNE_CAPTURE_AT", "");  // unreadable: 4 s in an effects run
  Harness h;
  h.app.world().init_resource<effects::TestFx>();
  auto forced = [&] { return h.app.world().res<effects::TestFx>()->ids; };
  ASSERT_FALSE(h.frame_at(0.0));  // shown
  ASSERT_FALSE(h.frame_at(0.1));  // T = 0
  ASSERT_FALSE(h.frame_at(4.0));
  EXPECT_FALSE(forced());
  ASSERT_FALSE(h.frame_at(4.2));
  EXPECT_EQ(forced(), std::optional<std::string>("a"));
  EXPECT_TRUE(h.requested.empty());
  for (double t : {4.4, 4.6, 4.75}) ASSERT_FALSE(h.frame_at(t));
  EXPECT_TRUE(h.requested.empty());
  ASSERT_FALSE(h.frame_at(4.8));
  EXPECT_EQ(h.requested, std::vector<std::string>{"/tmp/shot-a.png"}) << "once, 0.6 s after it is shown";
  ASSERT_FALSE(h.frame_at(5.2));
  EXPECT_EQ(forced(), std::optional<std::string>("b"));
  for (double t : {5.4, 5.6, 5.8}) ASSERT_FALSE(h.frame_at(t));
  EXPECT_EQ(h.requested, (std::vector<std::string>{"/tmp/shot-a.png", "/tmp/shot-b.png"}));
  ASSERT_FALSE(h.frame_at(6.5));  // the last picture is being saved
  ASSERT_FALSE(h.frame_at(7.0));
  EXPECT_EQ(h.frame_at(7.2), std::optional<int>(0));
  EXPECT_EQ(forced(), std::optional<std::string>("b"));
}

// The effect's time counts from when the pass has the program for its kind:
// on a loaded machine building it takes longer than the 0.6 s, and a capture
// taken meanwhile would show the picture without the effect. Slow frames
// (one every 0.4 s) still give the effect a few frames of its own.
TEST(Capture, TheEffectsRunCountsFromTheFirstFrameTheEffectIsDrawn) {
  EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
  EnvVar fx("TIRLUNE_TEST_FX", "a");
  EnvVar at("TIRLUNE_CAPTURE_AT", "1");
  Harness h;
  h.app.world().init_resource<effects::TestFx>();
  h.app.world().init_resource<fxpass::FxPassState>();
  auto left_out = [&] { ++h.app.world().res_mut<fxpass::FxPassState>()->left_while_building; };
  ASSERT_FALSE(h.frame_at(0.0));
  ASSERT_FALSE(h.frame_at(0.1));  // T = 0
  ASSERT_FALSE(h.frame_at(1.2));  // "a" forced
  for (double t = 1.4; t < 3.05; t += 0.2) {  // its program builds for two seconds
    left_out();
    ASSERT_FALSE(h.frame_at(t));
  }
  for (double t : {3.2, 3.4, 3.5}) ASSERT_FALSE(h.frame_at(t));
  EXPECT_TRUE(h.requested.empty()) << "drawn for 0.5 s only";
  ASSERT_FALSE(h.frame_at(3.65));
  EXPECT_EQ(h.requested, std::vector<std::string>{"/tmp/shot-a.png"});

  // One frame every 0.4 s: three drawn frames, not 0.6 s alone.
  EnvVar again("TIRLUNE_TEST_FX", "b");
  Harness slow;
  slow.app.world().init_resource<effects::TestFx>();
  ASSERT_FALSE(slow.frame_at(0.0));
  ASSERT_FALSE(slow.frame_at(0.1));
  ASSERT_FALSE(slow.frame_at(4.2));  // "b" forced
  ASSERT_FALSE(slow.frame_at(4.6));
  ASSERT_FALSE(slow.frame_at(5.0));
  EXPECT_TRUE(slow.requested.empty()) << "two frames drawn";
  ASSERT_FALSE(slow.frame_at(5.4));
  EXPECT_EQ(slow.requested, std::vector<std::string>{"/tmp/shot-b.png"});
}

TEST(Capture, EffectRunNamesAndPaths) {
  EXPECT_EQ(startup::effect_run_names(",inversion,,a+b"), (std::vector<std::string>{"", "inversion", "", "a+b"}));
  EXPECT_EQ(startup::effect_run_names(""), std::vector<std::string>{""});
  EXPECT_EQ(startup::effect_capture_path("/tmp/shot.png", "zoom"), std::filesystem::path("/tmp/shot-zoom.png"));
  EXPECT_EQ(startup::effect_capture_path("/tmp/shot.png", ""), std::filesystem::path("/tmp/shot-.png"));
  EXPECT_EQ(startup::effect_capture_path("/a.png/b.png", "x"), std::filesystem::path("/a-x.png/b-x.png"));
  EXPECT_EQ(startup::effect_capture_path("/tmp/shot", "x"), std::filesystem::path("/tmp/shot"));
}

// The scenes run: each scene asked for in turn once the pictures of the one
// before are written, its clock from the first frame it is shown ready, a
// picture at each time; the run ends once the last is written.
TEST(Capture, TheScenesRunShowsEachSceneInTurnAndCapturesItAtEachTime) {
  EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
  EnvVar scenes("TIRLUNE_TEST_SCENES", "proc:a;;proc:b");
  EnvVar times("KELVARO_TEST_CAPTURES", "1;0.5");
  Harness h;
  h.app.world().init_resource<model::LoadRequest>();
  model::ModelState first;
  first.source = "proc:a";  // the start's scene (TIRLUNE_MODEL), loading
  h.app.world().insert_resource(std::move(first));
  auto view = [&]() -> model::ModelState& { return h.app.world().res_mut<model::ModelState>().bypass_change_detection(); };
  auto request = [&]() -> std::optional<std::string>& {
    return h.app.world().res_mut<model::LoadRequest>().bypass_change_detection().request;
  };
  ASSERT_FALSE(h.frame_at(0.0));
  ASSERT_FALSE(h.frame_at(0.1));  // the run starts
  EXPECT_FALSE(request()) << "the first scene is the one shown";
  for (double t = 0.2; t < 2.0; t += 0.5) ASSERT_FALSE(h.frame_at(t));
  EXPECT_TRUE(h.requested.empty()) << "not ready yet";
  view().ready = true;
  ASSERT_FALSE(h.frame_at(2.0));  // its clock starts
  ASSERT_FALSE(h.frame_at(2.4));
  EXPECT_TRUE(h.requested.empty());
  ASSERT_FALSE(h.frame_at(2.6));
  EXPECT_EQ(h.requested, std::vector<std::string>{"/tmp/shot-1-1.png"}) << "0.5 s of its own";
  ASSERT_FALSE(h.frame_at(3.1));
  ASSERT_EQ(h.requested.size(), 2u);
  EXPECT_EQ(h.requested[1], "/tmp/shot-1-2.png");
  ASSERT_FALSE(h.frame_at(3.2));
  EXPECT_EQ(request(), std::optional<std::string>("proc:b")) << "its pictures written, the next one";
  // The load takes the request; the scene shows a few frames later.
  request().reset();
  view() = model::ModelState{};
  view().source = "proc:b";
  for (double t = 3.3; t < 5.0; t += 0.5) ASSERT_FALSE(h.frame_at(t));
  EXPECT_EQ(h.requested.size(), 2u);
  view().ready = true;
  ASSERT_FALSE(h.frame_at(5.0));
  ASSERT_FALSE(h.frame_at(5.3));
  ASSERT_FALSE(h.frame_at(5.6));
  ASSERT_FALSE(h.frame_at(6.1));
  EXPECT_EQ(h.requested, (std::vector<std::string>{"/tmp/shot-1-1.png", "/tmp/shot-1-2.png", "/tmp/shot-2-1.png",
                                                   "/tmp/shot-2-2.png"}));
  EXPECT_EQ(h.frame_at(6.2), std::optional<int>(0)) << "every picture written";
}

TEST(Capture, AScenesRunPictureThatCannotBeWrittenEndsTheRunWithAFailure) {
  EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
  EnvVar scenes("TIRLUNE_TEST_SCENES", "proc:a;proc:b");
  EnvVar at("TIRLUNE_CAPTURE_AT", "0.5");  // the times when KELVARO_TEST_CAPTURES is unset
  Harness h;
  h.writes_fail = true;
  h.app.world().init_resource<model::LoadRequest>();
  model::ModelState first;
  first.source = "proc:a";
  first.ready = true;
  h.app.world().insert_resource(std::move(first));
  std::optional<int> code;
  for (double t = 0.0; t < 5.0 && !code; t += 0.25) code = h.frame_at(t);
  EXPECT_EQ(code, std::optional<int>(startup::kCaptureFailed));
  EXPECT_EQ(h.requested, std::vector<std::string>{"/tmp/shot-1-1.png"});
}

TEST(Capture, ScenesRunKeysTimesAndPaths) {
  EXPECT_EQ(startup::scene_run_keys("proc:a;;proc:b;"), (std::vector<std::string>{"proc:a", "proc:b"}));
  EXPECT_EQ(startup::scene_run_keys(""), std::vector<std::string>{});
  EXPECT_EQ(startup::scene_run_times("2;0.5;1", 5.0), (std::vector<double>{0.5, 1.0, 2.0}));
  for (const char* bad : {"", "1;", "1;x", "1,5", "nan", "-1"})
    EXPECT_EQ(startup::scene_run_times(bad, 5.0), std::vector<double>{5.0}) << bad;
  EXPECT_EQ(startup::scene_run_times(nullptr, 3.0), std::vector<double>{3.0});
  EXPECT_EQ(startup::scene_capture_path("/tmp/shot.png", 2, 1), std::filesystem::path("/tmp/shot-2-1.png"));
}

// A recording run asks for its recording at 1 s; armed, it starts with the
// first sound, late on a busy machine, and the capture that stops it waits
// until it has lasted from 1 s to the capture time on the recording's own
// clock (its sound's, which slow frames or a late start do not cut short).
// Only a recording that never starts is given up, at the limit; one that
// ends by itself holds nothing.
TEST(Capture, ARecordingRunsCaptureWaitsForTheRecordingToLastItsTime) {
  EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
  EnvVar at("TIRLUNE_CAPTURE_AT", "3");
  EnvVar rec("TIRLUNE_TEST_REC", "1");
  const double limit = 3.0 + startup::kSettleLimit;
  struct Row {
    const char* name;
    std::optional<double> sound_at;  // when the recording starts capturing
    double rate;                     // its clock's seconds per wall second
    std::optional<double> ends_at;   // when it ends by itself
    double from, to;                 // the capture's frame lies in [from, to]
  };
  const Row rows[] = {
      {"sound at 5 s", 5.0, 1.0, std::nullopt, 6.95, 7.25},
      {"its clock at half the wall's", 5.0, 0.5, std::nullopt, 8.95, 9.25},
      {"sound just before the limit", limit - 0.5, 1.0, std::nullopt, limit + 1.45, limit + 1.75},
      {"ended by itself at 6 s", 5.0, 1.0, 6.0, 5.95, 6.25},
      {"no sound", std::nullopt, 1.0, std::nullopt, limit, limit + 0.25},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Harness h;
    h.app.world().init_resource<record::Recorder>();
    auto recorder = [&]() -> record::Recorder& {
      return h.app.world().res_mut<record::Recorder>().bypass_change_detection();
    };
    ASSERT_FALSE(h.frame_at(0.0));
    ASSERT_FALSE(h.frame_at(0.1));  // the run starts
    ASSERT_FALSE(h.frame_at(1.2));
    ASSERT_TRUE(recorder().toggle) << "asked for at 1 s";
    recorder().toggle = false;
    recorder().state = record::RecState::Armed;
    std::optional<double> taken;
    for (int i = 0; i < 600 && !taken; ++i) {
      const double t = 1.5 + 0.1 * i;
      if (row.ends_at && t >= *row.ends_at) {
        recorder().state = record::RecState::Idle;
      } else if (row.sound_at && t >= *row.sound_at) {
        recorder().state = record::RecState::Capturing;
        recorder().elapsed = static_cast<float>((t - *row.sound_at) * row.rate);
      }
      ASSERT_FALSE(h.frame_at(t));
      if (!h.requested.empty()) taken = t;
    }
    ASSERT_TRUE(taken);
    EXPECT_GE(*taken, row.from);
    EXPECT_LE(*taken, row.to);
    EXPECT_EQ(h.requested, std::vector<std::string>{"/tmp/shot.png"});
  }
}

TEST(Capture, WatchdogLimitIsTheGracePastTheExit) {
  // The exit 2 s after the capture; a live run ends at 14 s, or at that exit
  // when it is later.
  constexpr double g = startup::kCaptureWatchdogGrace;
  EXPECT_EQ(startup::capture_watchdog_limit(5.0), g + 7.0);
  EXPECT_EQ(startup::capture_watchdog_limit(0.0), g + 2.0);
  EXPECT_EQ(startup::capture_watchdog_limit(5.0, true), g + 14.0);
  EXPECT_EQ(startup::capture_watchdog_limit(20.0, true), g + 22.0);
}

live::Live& live_of(Harness& h) { return h.app.world().res_mut<live::Live>().bypass_change_detection(); }

TEST(Capture, TheSceneStepIsMadeOnceAfterItsTime) {
  EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
  EnvVar next("TIRLUNE_TEST_NEXT", "3");
  Harness h;
  live_of(h).scenes = {"scene:a", "scene:b", "scene:c"};
  live_of(h).current = 2;
  ASSERT_FALSE(h.frame_at(0.0));
  ASSERT_FALSE(h.frame_at(0.1));  // start
  ASSERT_FALSE(h.frame_at(3.1));
  EXPECT_FALSE(live_of(h).pending);
  ASSERT_FALSE(h.frame_at(3.2));
  EXPECT_EQ(live_of(h).pending, 0u) << "wraps to the first";
  EXPECT_STREQ(live_of(h).reason, "manuel");
  live_of(h).pending.reset();
  for (double t = 3.3; t < 4.5; t += 0.1) ASSERT_FALSE(h.frame_at(t));
  EXPECT_FALSE(live_of(h).pending) << "once, though the variable stays set";
}

TEST(Capture, ALiveRunTurnsAutomaticChangesOnAndEndsAfterFourteenSeconds) {
  EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
  EnvVar at("TIRLUNE_CAPTURE_AT", "12");
  EnvVar run("TIRLUNE_TEST_LIVE", "");
  Harness h;
  ASSERT_FALSE(h.frame_at(0.0));
  ASSERT_FALSE(h.frame_at(0.1));  // start
  ASSERT_FALSE(h.frame_at(0.6));
  EXPECT_FALSE(live_of(h).automatic) << "T = 0.5 is not above";
  ASSERT_FALSE(h.frame_at(0.7));
  EXPECT_TRUE(live_of(h).automatic);
  EXPECT_EQ(live_of(h).min_gap, 1.0f);
  EXPECT_EQ(live_of(h).max_gap, 2.0f);
  // Switched off by the performer: on again.
  live_of(h).automatic = false;
  ASSERT_FALSE(h.frame_at(1.0));
  EXPECT_TRUE(live_of(h).automatic);
  for (double t = 1.1; t <= 14.1; t += 0.1) ASSERT_FALSE(h.frame_at(t)) << t;
  EXPECT_EQ(h.requested.size(), 1u);
  EXPECT_EQ(h.frame_at(14.2), std::optional<int>(0));
}

// Given a number of changes, a live run's end also waits for the show to
// have made them (each new scene loads for seconds on a busy machine).
TEST(Capture, ALiveRunGivenChangesEndsOnceTheShowHasMadeThem) {
  EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
  EnvVar at("TIRLUNE_CAPTURE_AT", "12");
  EnvVar run("TIRLUNE_TEST_LIVE", "2");
  Harness h;
  ASSERT_FALSE(h.frame_at(0.0));
  ASSERT_FALSE(h.frame_at(0.1));  // start
  double t = 0.2;
  for (; t < 20.0; t += 0.1) ASSERT_FALSE(h.frame_at(t)) << t;
  live_of(h).changes = 1;
  for (; t < 25.0; t += 0.1) ASSERT_FALSE(h.frame_at(t)) << t;
  live_of(h).changes = 2;
  EXPECT_EQ(h.frame_at(t), std::optional<int>(0));
  EXPECT_EQ(h.requested.size(), 1u);
}

TEST(Capture, TheChangesALiveRunWaitsFor) {
  struct Row {
    const char* value;
    std::uint64_t changes;
  };
  for (const Row& r : {Row{"2", 2}, Row{"0", 0}, Row{"", 0}, Row{"2.5", 0}, Row{"-1", 0}, Row{"deux", 0},
                       Row{"100", 100}, Row{"101", 0}})
    EXPECT_EQ(startup::live_run_changes(r.value), r.changes) << r.value;
  EXPECT_EQ(startup::live_run_changes(nullptr), 0u);
}

TEST(Capture, AFixedThresholdOverridesTheDetector) {
  struct Row {
    const char* value;
    std::optional<float> want;
  };
  const Row rows[] = {{"6.5", 6.5f}, {"0.2", 1.0f}, {"40", 17.0f}, {"repère", std::nullopt}, {"", std::nullopt}};
  for (const Row& r : rows) {
    EnvVar capture("TIRLUNE_CAPTURE", "/tmp/shot.png");
    EnvVar threshold("TIRLUNE_TEST_REPERE", r.value);
    Harness h;
    ASSERT_FALSE(h.frame_at(0.0));
    ASSERT_FALSE(h.frame_at(0.1));
    const live::Live& l = live_of(h);
    if (r.want) {
      EXPECT_EQ(l.pressure, *r.want) << r.value;
      EXPECT_TRUE(l.fixed_pressure);
      EXPECT_FALSE(l.timer);
      EXPECT_EQ(l.min_gap, 4.0f);
      EXPECT_TRUE(l.automatic);
    } else {
      EXPECT_EQ(l.pressure, 4.0f) << r.value;
      EXPECT_FALSE(l.fixed_pressure);
      EXPECT_FALSE(l.automatic);
    }
  }
}

TEST(Watchdog, FiresOnceAfterItsLimit) {
  std::atomic<int> fired{0};
  {
    startup::Watchdog dog(0.05, [&] { ++fired; });
    for (int i = 0; i < 200 && fired == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(fired, 1);
  }
  EXPECT_EQ(fired, 1);
}

TEST(Watchdog, CancelledOrEndlessNeverFires) {
  std::atomic<int> fired{0};
  {
    startup::Watchdog dog(0.2, [&] { ++fired; });
    dog.cancel();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  { startup::Watchdog dog(30.0, [&] { ++fired; }); }  // destroyed long before
  { startup::Watchdog dog(std::numeric_limits<double>::infinity(), [&] { ++fired; }); }
  { startup::Watchdog dog(1e300, [&] { ++fired; }); }
  { startup::Watchdog dog(std::nan(""), [&] { ++fired; }); }
  EXPECT_EQ(fired, 0);
}

TEST(CloseRequests, ClosingTheMainWindowEndsTheApp) {
  ecs::App app;
  gfx::WindowPlugin w;
  w.primary.width = 32;
  w.primary.height = 32;
  w.primary.hidden = true;
  app.add_plugin(w);
  app.add_systems(ecs::Schedule::Update, ecs::system("close_requests", startup::close_requests));
  const gfx::WindowId main = app.world().res<gfx::Display>()->main_window();
  ASSERT_FALSE(gfx::run_frame(app));
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = main;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  EXPECT_EQ(gfx::run_frame(app), std::optional<int>(0));
}

TEST(CloseRequests, TheOutputWindowClosesAtOnceAndATerminationClosesTheMainOne) {
  ecs::App app;
  gfx::WindowPlugin w;
  w.primary.width = 32;
  w.primary.height = 32;
  w.primary.hidden = true;
  app.add_plugin(w);
  app.add_systems(ecs::Schedule::Update, ecs::system("close_requests", startup::close_requests));
  gfx::WindowDesc d;
  d.width = 16;
  d.height = 16;
  d.hidden = true;
  auto out = app.world().res_mut<gfx::Display>()->open_window(d);
  ASSERT_TRUE(out.ok()) << out.error();
  const gfx::Display& display = *app.world().res<gfx::Display>();

  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = *out;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  ASSERT_FALSE(gfx::run_frame(app)) << "the output window does not keep the program alive";
  EXPECT_FALSE(display.has_window(*out));
  EXPECT_TRUE(display.has_window(display.main_window()));
  ASSERT_FALSE(gfx::run_frame(app));

  // A termination signal arrives as a quit event: a close request of the
  // main window, which close_requests lets through.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_EQ(gfx::run_frame(app), std::optional<int>(0));
}

}  // namespace

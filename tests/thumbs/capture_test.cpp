// The capture's frame step, driven frame by frame with a stepped clock and
// a stand-in for the scene loader: when a screenshot is due, how a run walks
// the library and comes back to the live scene, the batch start, the
// one-time clean-up and the conditions that hold the timer at zero.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chemins/chemins.h"
#include "thumbs/keys.h"
#include "thumbs/paths.h"
#include "thumbs/thumbs.h"
#include "../support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using thumbs::CaptureInputs;

// The live view as the loader makes it: a load request is taken by the next
// frame (a new root, not ready), the scene is ready the frame after.
struct Show {
  thumbs::Thumbs t;
  bool batch_started = false;
  CaptureInputs in;
  std::optional<std::string> requested;
  int ready_in = -1;
  std::uint32_t roots = 0;
  bool observer_writes = true;  // the screenshot's file appears, as the observer would write it
  std::vector<std::string> loads;
  std::vector<std::string> shot_sources;

  Show() { in.viewport = thumbs::PixelRect{0, 0, 1280, 720}; }

  void show(const std::string& source) {
    in.source = source;
    in.root = ecs::Entity{roots++, 0};
    in.ready = false;
    ready_in = 1;
  }
  void frame(float dt = 0.25f) {
    if (requested) {
      show(*requested);
      requested.reset();
    } else if (ready_in > 0 && --ready_in == 0) {
      in.ready = true;
    }
    in.since_start += dt;
    in.delta = dt;
    thumbs::CaptureOrder o = thumbs::capture_step(t, batch_started, in);
    if (o.load) {
      loads.push_back(*o.load);
      requested = o.load;
    }
    if (o.shot) {
      EXPECT_EQ(o.shot->rect, *in.viewport);
      shot_sources.push_back(in.source);
      for (const std::string& k : o.shot->keys) {
        EXPECT_EQ(k, thumbs::source_thumb_key(in.source));
        if (observer_writes) testing_support::write_file(thumbs::thumb_path(k), "png");
      }
    }
  }
  void frames(int n, float dt = 0.25f) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
};

// Source keys of model files that exist nowhere, so that no thumbnail is
// there before the test makes one (the thumbnails folder is the test's own).
struct Sources {
  testing_support::TempDir dir;
  std::string model(const std::string& name) const { return (dir.path() / (name + ".glb")).string(); }
  std::string video(const std::string& name) const { return "video:" + (dir.path() / (name + ".mp4")).string(); }
};

TEST(ThumbCapture, AReadySceneIsShotAfterOneAndAHalfSecondsOnce) {
  Sources s;
  Show show;
  show.show(s.model("robot"));
  show.frame();  // ready from here: 0.25 s
  show.frames(4);
  EXPECT_TRUE(show.shot_sources.empty()) << "1.25 s shown";
  show.frame();
  EXPECT_EQ(show.shot_sources, std::vector<std::string>{s.model("robot")});
  show.frames(20);
  EXPECT_EQ(show.shot_sources.size(), 1u) << "one screenshot per scene";
  EXPECT_TRUE(show.loads.empty()) << "no run: nothing is loaded";
  EXPECT_FALSE(show.t.running());
}

TEST(ThumbCapture, ARunShowsTheMissingSourcesInLibraryOrderThenTheLiveScene) {
  Sources s;
  Show show;
  // The second source already has its thumbnail; official and live sources want none.
  testing_support::write_file(thumbs::thumb_path(thumbs::source_thumb_key(s.video("b"))), "png");
  show.in.library = {s.model("a"), s.video("b"), "proc:galaxie", s.video("c"), "camera:Webcam", s.model("d")};
  show.in.scenes = {s.model("live1"), s.model("live2")};
  show.in.current = 1;
  show.show(s.model("live2"));
  show.observer_writes = true;
  show.frames(8);  // the live scene gets its own thumbnail first
  ASSERT_EQ(show.shot_sources, std::vector<std::string>{s.model("live2")});
  thumbs::queue_missing(show.t, show.in.library, show.in.scenes, show.in.current);
  EXPECT_TRUE(show.t.running());
  show.frames(60);
  EXPECT_EQ(show.loads, (std::vector<std::string>{s.model("a"), s.video("c"), s.model("d"), s.model("live2")}));
  EXPECT_EQ(show.shot_sources,
            (std::vector<std::string>{s.model("live2"), s.model("a"), s.video("c"), s.model("d")}));
  EXPECT_FALSE(show.t.running()) << "the run ends once the live scene is back";
}

TEST(ThumbCapture, ARunWithNothingMissingStillReloadsTheLiveSceneAndAnEmptyListLoadsNothingAfter) {
  Sources s;
  {
    Show show;
    show.in.scenes = {s.model("x")};
    show.show(s.model("x"));
    show.frames(2);
    thumbs::queue_missing(show.t, {}, show.in.scenes, std::nullopt);  // no current: the first scene
    EXPECT_EQ(show.t.restore, s.model("x"));
    show.frames(20);
    EXPECT_EQ(show.loads, std::vector<std::string>{s.model("x")});
  }
  {
    Show show;
    show.show(s.model("y"));
    show.frames(2);
    thumbs::queue_missing(show.t, {s.model("q")}, {}, 4);
    EXPECT_FALSE(show.t.restore);
    show.frames(40);
    EXPECT_EQ(show.loads, std::vector<std::string>{s.model("q")});
    EXPECT_FALSE(show.t.running());
  }
}

TEST(ThumbCapture, BatchRunStartsOnTheFirstFramePastSixSecondsWhenAsked) {
  Sources s;
  Show show;
  int asked = 0;
  show.in.batch_asked = [&] {
    ++asked;
    return asked >= 2;  // unset on the first frame that looks, set after
  };
  show.in.library = {s.model("a")};
  show.show(s.model("live"));
  show.frames(23);  // 5.75 s
  EXPECT_EQ(asked, 0);
  show.frame(0.25f);  // exactly 6.0 s: not past it
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(show.t.running());
  show.frame(0.25f);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(show.t.running()) << "unset: tried again next frame";
  show.frame(0.25f);
  EXPECT_EQ(asked, 2);
  // The live scene was done long ago: the first source follows at once.
  EXPECT_EQ(show.loads, std::vector<std::string>{s.model("a")});
  show.frames(40);
  EXPECT_EQ(asked, 2) << "the batch starts once";
  EXPECT_EQ(show.loads, std::vector<std::string>{s.model("a")});
}

TEST(ThumbCapture, TheCleanUpDeletesStaleGeneratedFilesOfOfficialAndLiveSourcesOnce) {
  Sources s;
  Show show;
  const std::string official = "proc:galaxie", camera = "camera:Webcam", screen = "screen:0", mine = s.model("m");
  auto file = [](const std::string& src) { return thumbs::thumb_path(thumbs::source_thumb_key(src)); };
  for (const std::string& src : {official, camera, screen, mine}) testing_support::write_file(file(src), "png");
  show.frame();
  EXPECT_TRUE(fs::exists(file(official))) << "an empty library cleans nothing yet";
  show.in.library = {official, camera, screen, mine};
  show.frame();
  EXPECT_FALSE(fs::exists(file(official)));
  EXPECT_FALSE(fs::exists(file(camera)));
  EXPECT_FALSE(fs::exists(file(screen)));
  EXPECT_TRUE(fs::exists(file(mine)));
  testing_support::write_file(file(official), "png");
  show.frame();
  EXPECT_TRUE(fs::exists(file(official))) << "once per program start";
  fs::remove(file(official));
  fs::remove(file(mine));
}

struct Break {
  const char* what;
  void (*apply)(CaptureInputs&, bool on);
};

TEST(ThumbCapture, EachConditionThatFailsResetsTheTimer) {
  const Break breaks[] = {
      {"studio shown", [](CaptureInputs& in, bool on) { in.live_shown = !on; }},
      {"cross-fade", [](CaptureInputs& in, bool on) { in.cross_busy = on; }},
      {"fade to black", [](CaptureInputs& in, bool on) { in.fade_level = on ? 0.99f : 1.0f; }},
      {"load pending", [](CaptureInputs& in, bool on) { in.request_empty = !on; }},
      {"not ready", [](CaptureInputs& in, bool on) { in.ready = !on; }},
  };
  for (const Break& b : breaks) {
    Sources s;
    Show show;
    show.show(s.model("a"));
    show.frames(5);  // 1.25 s ready
    b.apply(show.in, true);
    show.frames(3);
    b.apply(show.in, false);
    EXPECT_EQ(show.t.shot_timer, 0.0f) << b.what;
    show.frames(5);
    EXPECT_TRUE(show.shot_sources.empty()) << b.what << ": counted again from zero";
    show.frame();
    EXPECT_EQ(show.shot_sources.size(), 1u) << b.what;
  }
}

TEST(ThumbCapture, LeavingTheLiveViewFreezesARunWhereItStands) {
  Sources s;
  Show show;
  show.in.library = {s.model("a"), s.model("b")};
  show.in.scenes = {s.model("live")};
  show.show(s.model("live"));
  show.observer_writes = true;
  show.frames(8);
  thumbs::queue_missing(show.t, show.in.library, show.in.scenes, 0);
  show.frames(4);
  ASSERT_EQ(show.loads, std::vector<std::string>{s.model("a")});
  show.in.live_shown = false;
  show.frames(40);
  EXPECT_EQ(show.loads, std::vector<std::string>{s.model("a")});
  EXPECT_EQ(show.shot_sources.size(), 1u) << "only the live scene's before the studio";
  show.in.live_shown = true;
  show.frames(30);
  EXPECT_EQ(show.loads, (std::vector<std::string>{s.model("a"), s.model("b"), s.model("live")}));
}

TEST(ThumbCapture, NoViewportOrNothingMissingSkipsTheScreenshot) {
  Sources s;
  {
    // Without a viewport the step happens without a picture; a run goes on
    // to the next source on the next frame.
    Show show;
    show.in.viewport.reset();
    show.in.library = {s.model("a"), s.model("b")};
    show.show(s.model("live"));
    thumbs::queue_missing(show.t, show.in.library, {}, std::nullopt);
    show.frames(60);
    EXPECT_TRUE(show.shot_sources.empty());
    EXPECT_EQ(show.loads, (std::vector<std::string>{s.model("a"), s.model("b")}));
  }
  {
    // A source whose thumbnail exists, or that wants none, gets no screenshot.
    Show show;
    testing_support::write_file(thumbs::thumb_path(thumbs::source_thumb_key(s.model("have"))), "png");
    for (const std::string& src : {s.model("have"), std::string("proc:galaxie"), std::string("camera:Webcam"),
                                   (chemins::content_dir() / "dl.glb").string()}) {
      show.show(src);
      show.frames(12);
    }
    EXPECT_TRUE(show.shot_sources.empty());
  }
}

}  // namespace

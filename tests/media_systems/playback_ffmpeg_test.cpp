// Video file playback on real ffmpeg: a 10 s clip at 10 pictures a second
// whose pictures carry their index as their grey level (lossless, every
// picture a key frame), played through the media update on a stepped clock.
// Forward loops follow on or wrap to the clip start; backwards play shows
// one-second stretches in reverse order; back and forth does both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ecs/app.h"
#include "gfx/assets/assets.h"
#include "media/stream.h"
#include "media/systems/playback.h"
#include "media/systems/systems.h"
#include "model/view.h"
#include "platform/process.h"
#include "project/project.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The swap lines are read once by the program: on for this whole binary.
[[maybe_unused]] const int kDebugVideo = ::setenv("TIRLUNE_DEBUG_VIDEO", "1", 1);

const fs::path& index_clip() {
  static testing_support::TempDir dir;
  static const fs::path clip = [] {
    const fs::path out = dir / "index.mkv";
    auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                               "color=c=black:s=64x36:r=10,geq=r='N':g='N':b='N'", "-t", "10", "-c:v", "ffv1", "-g",
                               "1", "-pix_fmt", "bgr0", out.string()},
                              std::chrono::seconds(60));
    EXPECT_TRUE(made && made->exit_code == 0);
    return out;
  }();
  return clip;
}

struct Player {
  ecs::App app;
  double now = 0.0;
  ecs::Entity e;
  gfx::Handle<gfx::Texture> image;

  explicit Player(const project::Clip& clip) {
    app.set_clock([this] { return now; });
    ecs::World& w = app.world();
    w.init_resource<gfx::Assets<gfx::Texture>>();
    w.init_resource<gfx::Assets<gfx::CustomMaterial>>();
    w.init_resource<model::ModelState>();
    w.init_resource<model::Edit>();
    w.init_resource<media::VideoCtl>();
    project::Project p;
    project::SceneDef scene;
    scene.id = "s1";
    scene.clip = clip;
    p.scenes.push_back(scene);
    w.insert_resource(std::move(p));
    app.add_systems(ecs::Schedule::Update, ecs::system(media::kUpdateName, media::update));
    EXPECT_TRUE(app.build().ok());
    image = w.res_mut<gfx::Assets<gfx::Texture>>()->add(media::dark_texture(16, 16));
    const std::string key = "video:" + index_clip().string();
    auto first = media::spawn_decoder(key, 0.0f, std::nullopt, false);
    EXPECT_TRUE(first);
    media::MediaStream s;
    s.decoder = std::move(*first);
    s.key = key;
    s.scene_id = "s1";
    s.image = image;
    s.target = w.spawn(ecs::Transform{});
    s.is_file = true;
    e = w.spawn(std::move(s));
    app.update();
  }
  media::MediaStream& s() { return *app.world().get_mut<media::MediaStream>(e); }
  const gfx::Texture& texture() { return *app.world().res<gfx::Assets<gfx::Texture>>()->get(image); }

  // The readers are real threads: before each frame, wait until the picture
  // this frame takes (or the swap it waits for) is there.
  void settle() {
    testing_support::eventually([&] {
      media::MediaStream& st = s();
      if (st.next_start) {
        std::lock_guard g(st.next_start->lock);
        if (!st.next_start->done) return false;
      }
      if (!st.decoder.info()) return st.decoder.ended();
      if (st.next && st.next->queued() == 0 && !st.next->ended()) return false;
      return st.decoder.queued() > 0 || st.decoder.ended();
    });
  }
  // Steps one picture a frame; the grey level of each new picture.
  std::vector<int> play(int frames) {
    std::vector<int> shown;
    std::uint64_t rev = 0;
    for (int i = 0; i < frames; ++i) {
      settle();
      now += 0.1;
      app.update();
      const auto& textures = *app.world().res<gfx::Assets<gfx::Texture>>();
      const std::uint64_t r = textures.revision(image.id());
      const std::uint8_t* px = texture().pixels.data();
      const bool dark = px[0] == 8 && px[2] == 10;  // the placeholder of a new size
      if (r != rev && !dark) {
        rev = r;
        shown.push_back(texture().pixels[0]);
      }
    }
    return shown;
  }
};

project::Clip clip(bool on, float s, float e, project::PlayMode m) {
  project::Clip c;
  c.on = on;
  c.start = s;
  c.end = e;
  c.mode = m;
  return c;
}

std::string text(const std::vector<int>& v) {
  std::string out;
  for (int i : v) out += std::to_string(i) + " ";
  return out;
}

TEST(PlaybackFfmpeg, ForwardLoopFollowsOnOrWrapsToTheStart) {
  testing_support::LogCapture log(spdlog::level::info);
  Player p(clip(true, 2.0f, 4.0f, project::PlayMode::Avant));
  const std::vector<int> shown = p.play(70);
  // 20..39 over and over: a picture every frame, none beyond the clip.
  std::vector<int> want;
  for (int pass = 0; pass < 4; ++pass)
    for (int i = 20; i < 40; ++i) want.push_back(i);
  ASSERT_GE(shown.size(), 60u) << text(shown);
  EXPECT_EQ(shown, std::vector<int>(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(shown.size())))
      << text(shown);
  // The swap line: the clip start with one decimal, the position and the time with two.
  const std::regex line(R"(vidéo : reprise à 2\.0 s \(position \d+\.\d\d s, à \d+\.\d\d s\))");
  std::size_t swaps = 0;
  for (const std::string& l : log.lines()) swaps += std::regex_match(l, line) ? 1 : 0;
  EXPECT_GE(swaps, 2u);
}

TEST(PlaybackFfmpeg, BackwardsStretchesInReverseOrder) {
  Player p(clip(true, 7.0f, 10.0f, project::PlayMode::Arriere));
  const std::vector<int> shown = p.play(75);
  // 99..90, 89..80, 79..70, then again from 99.
  std::vector<int> want;
  for (int pass = 0; pass < 3; ++pass)
    for (int i = 99; i >= 70; --i) want.push_back(i);
  ASSERT_GE(shown.size(), 60u) << text(shown);
  EXPECT_EQ(shown, std::vector<int>(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(shown.size())))
      << text(shown);
}

TEST(PlaybackFfmpeg, BackAndForth) {
  Player p(clip(true, 7.0f, 9.0f, project::PlayMode::AllerRetour));
  const std::vector<int> shown = p.play(70);
  // Up from 70 to 89, down in one-second stretches from 89 to 70, up again.
  std::vector<int> want;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 70; i <= 89; ++i) want.push_back(i);
    for (int i = 89; i >= 70; --i) want.push_back(i);
  }
  ASSERT_GE(shown.size(), 60u) << text(shown);
  EXPECT_EQ(shown, std::vector<int>(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(shown.size())))
      << text(shown);
}

TEST(PlaybackFfmpeg, DroppedWhileNextRunsReapsBoth) {
  Player p(clip(false, 0.0f, 0.0f, project::PlayMode::Avant));
  p.s().next = media::spawn_decoder(p.s().key, 0.0f, std::nullopt, false);
  ASSERT_TRUE(p.s().next);
  const int a = p.s().decoder.process->pid();
  const int b = p.s().next->process->pid();
  p.app.world().despawn(p.e);
  // Killed and reaped (no zombie answers a signal any more).
  EXPECT_TRUE(testing_support::eventually([&] { return ::kill(a, 0) != 0 && ::kill(b, 0) != 0; }));
}

}  // namespace

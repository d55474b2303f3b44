// The media update in a small app stepped on a scripted clock, with fake
// decoders whose pictures the test puts in their queues: lost live sources
// and their retries, sizes, the material, studio reports; then the playback
// rules of video files (clip, modes, seeks, swaps, pacing).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "ecs/app.h"
#include "gfx/assets/assets.h"
#include "gfx/render/components.h"
#include "media/stream.h"
#include "media/systems/playback.h"
#include "media/systems/systems.h"
#include "media/video_mat.h"
#include "model/view.h"
#include "project/project.h"
#include "stream/stream.h"
#include "support/log_capture.h"

namespace {

using media::Decoder;
using testing_support::LogCapture;

// The arguments of one request to the starter, in order of arrival. Failed starts are recorded
// too, so the tests can count attempts as well as check the start, length and direction asked for.
struct Call {
  std::string key;
  float start;
  std::optional<float> length;
  bool backwards;
};

// A decoder without process: its size known, its queue filled by the test.
Decoder fake(std::uint32_t w, std::uint32_t h, std::optional<float> fps = std::nullopt,
             std::optional<float> duration = std::nullopt) {
  Decoder d;
  // Nothing else holds this state yet, so the info is written without its mutex. Leaving fps and
  // duration empty stands for a live source, which has neither.
  d.state->info = media::StreamInfo{fps, duration, w, h};
  return d;
}

// Queues up to n pictures with every byte set to value, and stops without complaint once the queue
// is full, so callers may ask for kQueueLength to top it up. The decoder's info must be set, as it
// gives the size: 32 by 16 makes 32 * 16 * 4 = 2048 bytes.
void push(Decoder& d, std::size_t n = 1, std::uint8_t value = 1) {
  std::lock_guard lock(d.state->frames_mutex);
  for (std::size_t i = 0; i < n && d.state->frames.size() < media::kQueueLength; ++i) {
    const auto info = *d.state->info;
    d.state->frames.emplace_back(std::size_t{info.width} * info.height * 4, value);
  }
}

// Runs media::update alone in an app whose time moves only through frame(). The clock and the
// starter both capture this, so a fixture must stay where it was built. Tests steer later starts
// through fail_starts, w, h, fps and duration, and read back what was asked for in calls.
struct UpdateFixture {
  ecs::App app;
  double now = 0.0;
  double dt = 1.0 / 60.0;
  std::vector<Call> calls;
  bool fail_starts = false;
  // What the next started decoder reports.
  std::uint32_t w = 32, h = 16;
  std::optional<float> fps, duration;
  gfx::Handle<gfx::Texture> image;
  ecs::Entity quad;

  UpdateFixture() {
    app.set_clock([this] { return now; });
    ecs::World& wd = app.world();
    wd.init_resource<gfx::Assets<gfx::Texture>>();
    wd.init_resource<gfx::Assets<gfx::CustomMaterial>>();
    wd.init_resource<model::ModelState>();
    wd.init_resource<model::Edit>();
    wd.init_resource<media::VideoCtl>();
    wd.init_resource<project::Project>();
    media::DecoderStarter starter;
    starter.start = [this](std::string_view key, float start, std::optional<float> length, bool backwards,
                           std::string* error) -> std::optional<Decoder> {
      // Recorded before the failure check, so a refused start still counts as an attempt.
      calls.push_back({std::string(key), start, length, backwards});
      if (fail_starts) {
        if (error) *error = "processus : lancement impossible (ffmpeg : No such file or directory)";
        return std::nullopt;
      }
      // Size, rate and duration are read at the moment of the call: a test changes them first,
      // then lets the update start its decoder.
      Decoder d = fake(w, h, fps, duration);
      d.start = start;
      // A backwards stretch shows its end first: start 9 with length 1 gives a first time of 10
      // and a direction of -1.
      d.first_time = backwards ? start + length.value_or(0.0f) : start;
      d.direction = backwards ? -1.0f : 1.0f;
      return d;
    };
    // The fakes answer at once and in step with the frames.
    starter.next_in_background = false;
    wd.insert_resource(std::move(starter));
    app.add_systems(ecs::Schedule::Update, ecs::system(media::kUpdateName, media::update));
    EXPECT_TRUE(app.build().ok());
    image = wd.res_mut<gfx::Assets<gfx::Texture>>()->add(media::dark_texture(16, 16));
    frame();  // the first frame has no delta
  }
  ecs::World& world() { return app.world(); }
  // One frame whose step is dt.
  void frame() {
    // The clock moves before the update, so the systems see this step as their delta on this very
    // frame.
    now += dt;
    app.update();
  }
  model::ModelState& live() { return world().res_mut<model::ModelState>().bypass_change_detection(); }
  media::VideoCtl& ctl() { return world().res_mut<media::VideoCtl>().bypass_change_detection(); }
  gfx::Assets<gfx::Texture>& textures() { return world().res_mut<gfx::Assets<gfx::Texture>>().bypass_change_detection(); }
  gfx::Assets<gfx::CustomMaterial>& materials() {
    return world().res_mut<gfx::Assets<gfx::CustomMaterial>>().bypass_change_detection();
  }
  // Edits made through this reference leave no change mark, so the update has to find a new mode
  // or framing by comparing values.
  project::Project& project() { return world().res_mut<project::Project>().bypass_change_detection(); }

  // Spawns a quad and a stream that draws on it, as the update expects to find them. Whether it is
  // a file comes from the key's prefix alone, and studio adds the marker of the edited scene. quad
  // is overwritten on each call and so names the latest stream's target.
  ecs::Entity stream(const std::string& key, Decoder d, bool studio = false,
                     std::optional<std::string> scene = std::nullopt) {
    media::MediaStream s;
    s.decoder = std::move(d);
    s.key = key;
    s.scene_id = std::move(scene);
    s.image = image;
    quad = world().spawn(ecs::Transform{});
    s.target = quad;
    s.is_file = key.starts_with("video:");
    const ecs::Entity e = world().spawn(std::move(s));
    if (studio) world().insert(e, model::InEdit{});
    return e;
  }
  media::MediaStream& get(ecs::Entity e) { return *world().get_mut<media::MediaStream>(e); }
};

// Follows one live source through loss, two failed retries, a start that succeeds and its first
// picture. Each message must appear once, however many attempts lie between.
TEST(MediaUpdate, LostLiveSourceIsRetriedAndComesBack) {
  UpdateFixture f;
  LogCapture log(spdlog::level::info);
  Decoder lost = Decoder::ended_with("caméra introuvable : absente");
  const ecs::Entity e = f.stream("camera:absente", std::move(lost));
  f.frame();
  EXPECT_EQ(log.count("source vidéo : caméra introuvable : absente"), 1u);
  EXPECT_EQ(log.count("source en direct interrompue : camera:absente"), 1u);
  EXPECT_TRUE(f.live().interrupted);
  EXPECT_NE(f.live().status.find("caméra introuvable : absente"), std::string::npos);
  // Retries every 2 s of frame time, each frame counting at most 0.1 s.
  f.dt = 0.5;
  f.fail_starts = true;
  // Each 0.5 s step counts as 0.1 s, so nineteen frames make about 1.9 s and no retry is due.
  // Uncapped, the fourth frame would already have reached 2 s.
  for (int i = 0; i < 19; ++i) f.frame();
  EXPECT_EQ(f.calls.size(), 0u);
  // Two frames rather than one, to leave room for rounding in the summed steps around the 2 s
  // mark.
  f.frame();
  f.frame();
  EXPECT_EQ(f.calls.size(), 1u);
  for (int i = 0; i < 20; ++i) f.frame();
  EXPECT_EQ(f.calls.size(), 2u);
  EXPECT_EQ(log.count("source en direct interrompue : camera:absente"), 1u);
  EXPECT_TRUE(f.live().interrupted);
  // A retry that starts: its failure while retrying says nothing more.
  f.fail_starts = false;
  f.w = 64;
  f.h = 32;
  // This start succeeds, but the source still counts as interrupted until a picture arrives.
  for (int i = 0; i < 20; ++i) f.frame();
  ASSERT_EQ(f.calls.size(), 3u);
  EXPECT_EQ(f.calls.back().key, "camera:absente");
  f.live().status.clear();
  // An error on the retried decoder must leave the cleared status empty; the log still holds just
  // the line from the first loss.
  f.get(e).decoder.state->error = "encore";
  f.frame();
  EXPECT_EQ(f.live().status, "");
  EXPECT_EQ(log.count_containing("source vidéo : "), 1u);
  // Its first picture: one information line, the flag down.
  push(f.get(e).decoder);
  f.frame();
  EXPECT_FALSE(f.live().interrupted);
  EXPECT_FALSE(f.get(e).interrupted);
  EXPECT_EQ(log.count("source en direct reprise : camera:absente"), 1u);
  // The width comes from the 64 by 32 decoder started by the retry, not from the 16 by 16 texture
  // the fixture made.
  EXPECT_EQ(f.textures().get(f.image)->width, 64u);
}

TEST(MediaUpdate, SizeMaterialAndPictures) {
  UpdateFixture f;
  const ecs::Entity e = f.stream("window:w", fake(32, 16));
  f.frame();
  media::MediaStream& s = f.get(e);
  ASSERT_TRUE(s.material);
  // The material goes on the quad, its picture the stream's image.
  f.frame();
  const gfx::CustomMaterial3d* on_quad = f.world().get<gfx::CustomMaterial3d>(f.quad);
  ASSERT_TRUE(on_quad);
  EXPECT_EQ(on_quad->material.id(), s.material->id());
  media::VideoMat v = media::VideoMat::of(*f.materials().get(*s.material));
  // 32 / 16 = 2: the first component is the picture's aspect ratio.
  EXPECT_EQ(v.picture, glm::vec4(2.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(v.framing, glm::vec4(0.5f, 0.5f, 1.0f, 0.0f));
  EXPECT_EQ(v.crop, glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
  // With no stream output resource in the world, the view falls back to 16:9.
  EXPECT_NEAR(v.view.x, 16.0f / 9.0f, 1e-6f);
  EXPECT_EQ(v.image.id(), f.image.id());
  const gfx::Texture* t = f.textures().get(f.image);
  ASSERT_EQ(t->width, 32u);
  // Bytes 8 and 10 mark the dark placeholder, which is shown at the decoder's size before any
  // picture has come.
  EXPECT_EQ(t->pixels[0], 8);
  EXPECT_EQ(t->pixels[2], 10);
  // Unchanged framing: the material is not written again.
  const std::uint64_t rev = f.materials().revision(s.material->id());
  for (int i = 0; i < 3; ++i) f.frame();
  EXPECT_EQ(f.materials().revision(s.material->id()), rev);
  // The newest picture is shown; live pictures are never paced.
  push(s.decoder, 3, 7);
  f.frame();
  EXPECT_EQ(f.textures().get(f.image)->pixels[0], 7);
  // One frame empties the whole queue, where a video file would take its pictures at the file's
  // rate.
  EXPECT_EQ(s.decoder.queued(), 0u);
  // The dropped ones and the picture replaced go back to the reader, as many as it keeps.
  EXPECT_EQ(s.decoder.state->spare.size(), media::kSpareLength);
  // The buffers come back at full size, 2048 bytes, ready to hold another picture of the same
  // dimensions.
  EXPECT_EQ(s.decoder.state->spare[0].size(), 32u * 16u * 4u);
  // Back with another size: a new dark picture, the material follows, an old-size picture is dropped.
  push(s.decoder, 1, 9);
  {
    // The queued picture still has 2048 bytes while the new size needs 16 * 16 * 4 = 1024. The
    // update must compare the two and drop it, or it would fill the texture with data of the wrong
    // size.
    std::lock_guard lock(s.decoder.state->info_mutex);
    s.decoder.state->info->width = 16;
    s.decoder.state->info->height = 16;
  }
  f.frame();
  t = f.textures().get(f.image);
  EXPECT_EQ(t->width, 16u);
  EXPECT_EQ(t->pixels[0], 8);
  EXPECT_EQ(media::VideoMat::of(*f.materials().get(*s.material)).picture.x, 1.0f);
  // A framing of the scene is written once.
  project::SceneDef scene;
  scene.id = "s1";
  // A zoom of 9 is beyond the limit and reaches the material as 4. The leading true becomes the 1
  // in the last component.
  scene.cadrage = project::Cadrage{true, 0.25f, 0.75f, 9.0f};
  f.project().scenes.push_back(scene);
  s.scene_id = "s1";
  f.frame();
  EXPECT_EQ(media::VideoMat::of(*f.materials().get(*s.material)).framing, glm::vec4(0.25f, 0.75f, 4.0f, 1.0f));
  // The stream output's square format, moved and zoomed in a 2:1 view: the crop and the view follow.
  stream::Stream out;
  // A square in a 2:1 view covers half its width and all its height; zoom 0.5 halves both, giving
  // 0.25 by 0.5. Vertically 0.5 centres it, (1 - 0.5) / 2 = 0.25, and the horizontal -1 is held at
  // the left edge, 0.
  out.format = 3;
  out.view_aspect = 2.0f;
  out.crop_x = -1.0f;
  out.crop_y = 0.5f;
  out.crop_zoom = 0.5f;
  f.world().insert_resource(std::move(out));
  f.frame();
  v = media::VideoMat::of(*f.materials().get(*s.material));
  EXPECT_EQ(v.crop, glm::vec4(0.0f, 0.25f, 0.25f, 0.5f));
  EXPECT_EQ(v.view, glm::vec4(2.0f, 0.0f, 0.0f, 0.0f));
}

// A live source in the studio reports its aspect only, 40 / 20 = 2, and must leave the path as it
// was. A file also reports its duration and its path, which is the key without the prefix.
TEST(MediaUpdate, StudioReports) {
  UpdateFixture f;
  f.ctl().path = "untouched";
  f.stream("camera:c", fake(40, 20), true);
  f.frame();
  EXPECT_EQ(f.ctl().aspect, 2.0f);
  EXPECT_FALSE(f.ctl().has_video);
  EXPECT_EQ(f.ctl().path, "untouched");
  // A second fixture, so that nothing reported by the camera can be mistaken for the file's
  // report.
  UpdateFixture g;
  g.stream("video:/m/a.mp4", fake(30, 10, 25.0f, 20.0f), true);
  g.frame();
  EXPECT_TRUE(g.ctl().has_video);
  EXPECT_EQ(g.ctl().path, "/m/a.mp4");
  EXPECT_EQ(g.ctl().duration, 20.0f);
  EXPECT_EQ(g.ctl().aspect, 3.0f);
}

// ---- playback ----------------------------------------------------------

TEST(Playback, ClipResolution) {
  const float inf = std::numeric_limits<float>::infinity();
  auto clip = [](bool on, float s, float e, project::PlayMode m, float speed) {
    project::Clip c;
    c.on = on;
    c.start = s;
    c.end = e;
    c.mode = m;
    c.speed = speed;
    return c;
  };
  using M = project::PlayMode;
  // d is the file's duration, empty when unknown; the last four columns are the range, mode and
  // speed expected. The mode is a plain int so that a value outside the enum, 7, can be seen to
  // pass through unchanged.
  struct Row {
    std::optional<project::Clip> clip;
    std::optional<float> d;
    float s, e;
    int mode;
    float speed;
  };
  // A range applies only when it is on, long enough and in order; otherwise the whole file plays,
  // up to infinity if its duration is unknown. Speed is judged apart from the range: 5 is held to
  // 3, 0.1 is raised to 0.25, and NaN or infinity becomes 1.
  const Row rows[] = {
      {std::nullopt, 10.0f, 0.0f, 10.0f, 0, 1.0f},
      {clip(true, 2.0f, 2.05f, M::Avant, 1.0f), 10.0f, 0.0f, 10.0f, 0, 1.0f},  // too short: inactive
      {clip(true, 2.0f, 4.0f, M::Arriere, 1.0f), 10.0f, 2.0f, 4.0f, 1, 1.0f},
      {clip(true, 2.0f, 40.0f, M::Avant, 1.0f), 10.0f, 2.0f, 10.0f, 0, 1.0f},  // plays to the file's end
      {clip(false, 2.0f, 4.0f, M::AllerRetour, 5.0f), 10.0f, 0.0f, 10.0f, 2, 3.0f},  // mode and speed with on off
      {clip(true, 2.0f, 4.0f, M::Avant, 0.1f), 10.0f, 2.0f, 4.0f, 0, 0.25f},
      {clip(true, 2.0f, 4.0f, M::Avant, NAN), 10.0f, 2.0f, 4.0f, 0, 1.0f},
      {clip(true, 2.0f, 4.0f, M::Avant, inf), 10.0f, 2.0f, 4.0f, 0, 1.0f},
      {clip(true, 4.0f, 2.0f, M::Arriere, 1.0f), 10.0f, 0.0f, 10.0f, 1, 1.0f},  // start after end: the whole file
      {clip(true, NAN, 4.0f, M::Avant, 1.0f), 10.0f, 0.0f, 10.0f, 0, 1.0f},
      {clip(true, 2.0f, 4.0f, M::Arriere, 1.0f), std::nullopt, 2.0f, 4.0f, 1, 1.0f},
      {clip(false, 2.0f, 4.0f, M::Arriere, 1.0f), std::nullopt, 0.0f, inf, 0, 1.0f},  // unknown D: mode 0
      {clip(true, 2.0f, 4.0f, static_cast<M>(7), 1.0f), 10.0f, 2.0f, 4.0f, 7, 1.0f},
  };
  for (const Row& r : rows) {
    const media::ClipPlay c = media::resolve_clip(r.clip ? &*r.clip : nullptr, r.d);
    // Exact comparison also catches a NaN getting through, since NaN equals nothing, and it still
    // works for the infinite end.
    EXPECT_EQ(c.start, r.s);
    EXPECT_EQ(c.end, r.e);
    EXPECT_EQ(c.mode, r.mode);
    EXPECT_EQ(c.speed, r.speed);
  }
}

// A video file in scene s1 at 25 pictures a second. Its first decoder is made directly, forwards
// from 0, and not by the starter, so calls stays empty until the update itself asks for one. fps
// and duration are set first because later starts report them too.
struct FileFixture : UpdateFixture {
  ecs::Entity e;
  explicit FileFixture(std::optional<project::Clip> clip, float d = 20.0f, bool studio = false) {
    fps = 25.0f;
    duration = d;
    project::SceneDef scene;
    scene.id = "s1";
    scene.clip = clip;
    project().scenes.push_back(scene);
    Decoder first = fake(w, h, fps, duration);
    e = stream("video:/m/a.mp4", std::move(first), studio, std::string("s1"));
  }
  media::MediaStream& s() { return get(e); }
  // Keeps the queues of both decoders full, as readers would.
  void fed_frame() {
    // Topping up both queues means that a picture not taken was held back by pacing or pause, not
    // by a lack of pictures.
    push(s().decoder, media::kQueueLength);
    if (s().next) push(*s().next, media::kQueueLength);
    frame();
  }
};

project::Clip clip_of(bool on, float s, float e, project::PlayMode m, float speed = 1.0f) {
  project::Clip c;
  c.on = on;
  c.start = s;
  c.end = e;
  c.mode = m;
  c.speed = speed;
  return c;
}

// The first decoder already runs forwards from 0, so without a clip it is kept. A clip start at 2
// or backwards play needs another one: over 10 s, backwards begins with the last second, start 9
// and length 1.
TEST(Playback, FirstDecoderKeptForwardsFromZeroElseRestarted) {
  FileFixture a(std::nullopt);
  a.frame();
  EXPECT_TRUE(a.calls.empty());
  EXPECT_TRUE(a.s().clip_applied);
  FileFixture b(clip_of(true, 2.0f, 6.0f, project::PlayMode::Avant));
  b.frame();
  ASSERT_EQ(b.calls.size(), 1u);
  EXPECT_EQ(b.calls[0].start, 2.0f);
  EXPECT_FALSE(b.calls[0].backwards);
  FileFixture c(clip_of(false, 0.0f, 0.0f, project::PlayMode::Arriere), 10.0f);
  c.frame();
  // At least one, because the following stretch may be requested on the same frame as the restart.
  ASSERT_GE(c.calls.size(), 1u);
  EXPECT_EQ(c.calls[0].start, 9.0f);
  EXPECT_EQ(c.calls[0].length, 1.0f);
  EXPECT_TRUE(c.calls[0].backwards);
  // A mode change in the project restarts at once.
  c.calls.clear();
  // Forwards play begins again at 0, the start of the range, not at the position reached.
  c.project().scenes[0].clip->mode = project::PlayMode::Avant;
  c.frame();
  ASSERT_EQ(c.calls.size(), 1u);
  EXPECT_EQ(c.calls[0].start, 0.0f);
  EXPECT_FALSE(c.calls[0].backwards);
}

// At 25 pictures a second, 12 frames of 1/60 s last 0.2 s and take 5 pictures; at double speed 6
// frames do the same; 120 frames take 50. The bounds allow one either way for where the first step
// falls. The 1000 s duration keeps the end of the file, and any swap, out of the count.
TEST(Playback, Pacing) {
  struct Row {
    float speed;
    int frames;
    int low, high;
  };
  const Row rows[] = {{1.0f, 12, 4, 6}, {2.0f, 6, 4, 6}, {1.0f, 120, 49, 51}};
  for (const Row& r : rows) {
    FileFixture f(clip_of(false, 0.0f, 0.0f, project::PlayMode::Avant, r.speed), 1000.0f);
    // This frame applies the clip, which may restart the decoder, so counting begins after it.
    f.fed_frame();
    const std::uint32_t before = f.s().shown;
    for (int i = 0; i < r.frames; ++i) f.fed_frame();
    const int taken = static_cast<int>(f.s().shown - before);
    EXPECT_GE(taken, r.low) << r.speed;
    EXPECT_LE(taken, r.high) << r.speed;
  }
  // Never more than the queue holds; the clock is cut to one step when it runs dry.
  FileFixture f(std::nullopt, 1000.0f);
  f.frame();
  f.dt = 0.1;
  push(f.s().decoder, 2);
  // Each step is worth 2.5 pictures, yet only two exist. The clock must not save up the missing
  // time, or a burst would follow once the reader caught up: it stays at one picture's step, 1 /
  // 25 = 0.04.
  for (int i = 0; i < 10; ++i) f.frame();
  EXPECT_EQ(f.s().shown, 2u);
  EXPECT_NEAR(f.s().clock, 0.04f, 1e-6f);
}

TEST(Playback, Seeks) {
  struct Row {
    std::optional<project::Clip> clip;
    float seek;
    float start;
    bool backwards;
  };
  // A seek past the end stops 0.05 s short of it, 20 - 0.05 = 19.95; a negative or NaN one goes to
  // 0. In backwards play a seek to 5 needs the second that ends there, so the decoder starts at 4.
  const Row rows[] = {
      {std::nullopt, 25.0f, 19.95f, false},
      {std::nullopt, -3.0f, 0.0f, false},
      {std::nullopt, NAN, 0.0f, false},
      {std::nullopt, 7.5f, 7.5f, false},
      {clip_of(true, 2.0f, 8.0f, project::PlayMode::Arriere), 2.05f, 2.05f, false},  // at S: forwards
      {clip_of(true, 2.0f, 8.0f, project::PlayMode::Arriere), 5.0f, 4.0f, true},
  };
  for (const Row& r : rows) {
    FileFixture f(r.clip, 20.0f, true);
    f.frame();
    // Applying the clip may already have started decoders; only those caused by the seek matter
    // here.
    f.calls.clear();
    f.ctl().seek = r.seek;
    f.frame();
    // The request is used up, so it is not carried out again on the next frame.
    EXPECT_FALSE(f.ctl().seek);
    ASSERT_GE(f.calls.size(), 1u) << r.seek;  // the seek first, then maybe the next stretch
    EXPECT_NEAR(f.calls[0].start, r.start, 1e-5f) << r.seek;
    EXPECT_EQ(f.calls[0].backwards, r.backwards) << r.seek;
  }
}

TEST(Playback, StudioPauseReportsButHoldsThePicture) {
  FileFixture f(std::nullopt, 20.0f, true);
  f.frame();
  f.world().res_mut<model::Edit>()->paused = true;
  const std::uint64_t rev = f.textures().revision(f.image.id());
  // The queue is kept full while paused, so the unchanged revision can only come from the pause.
  // Duration and position go on being reported, the latter still at 0.
  for (int i = 0; i < 10; ++i) f.fed_frame();
  EXPECT_EQ(f.textures().revision(f.image.id()), rev);
  EXPECT_TRUE(f.ctl().has_video);
  EXPECT_EQ(f.ctl().duration, 20.0f);
  EXPECT_EQ(f.ctl().position, 0.0f);
  f.world().res_mut<model::Edit>()->paused = false;
  for (int i = 0; i < 10; ++i) f.fed_frame();
  EXPECT_NE(f.textures().revision(f.image.id()), rev);
  EXPECT_GT(f.ctl().position, 0.0f);
}

// The decoder for the next pass is started ahead of the end, but takes over only once it has a
// picture to show. Until then the last picture stays up, so the loop shows no gap.
TEST(Playback, ForwardLoopSwapsOnlyWithNextsPicture) {
  FileFixture f(std::nullopt, 4.0f);
  f.dt = 0.04;  // one picture a frame
  f.frame();
  // About 3 s before the end, the next stretch starts at S.
  while (f.calls.empty() && f.s().shown < 200) f.fed_frame();
  // Asked for once, at position 1: 3 s before the end of the 4 s file. The limit of 200 pictures,
  // twice the file's 100, ends the wait if no request comes.
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_EQ(f.calls[0].start, 0.0f);
  EXPECT_NEAR(media::position_of(f.s()), 1.0f, 0.1f);
  // At the end the current decoder has ended; without next's picture the last one stays.
  while (media::position_of(f.s()) < 4.0f) {
    // Only the current decoder is fed here, which leaves next without a picture when the end is
    // reached.
    push(f.s().decoder, media::kQueueLength);
    f.frame();
  }
  // No reader thread works on a fake, so its queue can be emptied without the lock.
  f.s().decoder.state->frames.clear();
  f.s().decoder.state->ended = true;
  const std::uint64_t rev = f.textures().revision(f.image.id());
  for (int i = 0; i < 3; ++i) f.frame();
  EXPECT_EQ(f.textures().revision(f.image.id()), rev);
  EXPECT_TRUE(f.s().next);
  // One picture is enough: next becomes the current decoder and its picture is shown on the same
  // frame.
  push(*f.s().next, 1);
  f.frame();
  EXPECT_FALSE(f.s().next);
  EXPECT_EQ(f.s().decoder.start, 0.0f);
  EXPECT_NE(f.textures().revision(f.image.id()), rev);
}

// Three seconds play backwards as 2 to 3, 1 to 2, 0 to 1, then 2 to 3 again. The first stretch
// comes from the restart, so the recorded swaps begin at 1.
TEST(Playback, BackwardsStretchesThenTheEndAgain) {
  FileFixture f(clip_of(false, 0.0f, 0.0f, project::PlayMode::Arriere), 3.0f);
  f.dt = 0.04;
  f.frame();  // restart: 2 -> 3 backwards
  ASSERT_EQ(f.calls.size(), 1u);
  std::vector<float> starts;
  for (int i = 0; i < 400 && starts.size() < 5; ++i) {
    // Each decoder has its own state object, so a changed address means that a swap took place
    // during the frame.
    const media::DecoderState* before = f.s().decoder.state.get();
    f.fed_frame();
    if (f.s().decoder.state.get() != before) starts.push_back(f.s().decoder.start);
  }
  ASSERT_GE(starts.size(), 4u);
  EXPECT_EQ(starts[0], 1.0f);
  EXPECT_EQ(starts[1], 0.0f);
  EXPECT_EQ(starts[2], 2.0f);  // at S: again the last second before E
  EXPECT_EQ(starts[3], 1.0f);
}

// Over 2 s: forwards from 0 to 2, then backwards stretches starting at 1 and 0, then forwards from
// 0 and back from 1. The turn at the start must not replay a backwards stretch, nor the turn at
// the end a forwards one.
TEST(Playback, BackAndForth) {
  FileFixture f(clip_of(false, 0.0f, 0.0f, project::PlayMode::AllerRetour), 2.0f);
  f.dt = 0.04;
  f.frame();  // restart: forwards from 0
  std::vector<std::pair<float, bool>> stretches;
  for (int i = 0; i < 600 && stretches.size() < 5; ++i) {
    const media::DecoderState* before = f.s().decoder.state.get();
    f.fed_frame();
    if (f.s().decoder.state.get() != before)
      stretches.emplace_back(f.s().decoder.start, f.s().decoder.direction < 0.0f);
  }
  ASSERT_GE(stretches.size(), 4u);
  EXPECT_EQ(stretches[0], std::make_pair(1.0f, true));
  EXPECT_EQ(stretches[1], std::make_pair(0.0f, true));
  EXPECT_EQ(stretches[2], std::make_pair(0.0f, false));
  EXPECT_EQ(stretches[3], std::make_pair(1.0f, true));
}

TEST(Playback, TheNextStretchStartsOnAThreadOfItsOwn) {
  FileFixture f(std::nullopt, 2.0f);
  // Shared ownership, because the starter runs on another thread and must find both values alive
  // even if the test has already ended.
  auto go = std::make_shared<std::atomic<bool>>(false);
  auto starts = std::make_shared<std::atomic<int>>(0);
  media::DecoderStarter background;
  background.start = [go, starts](std::string_view, float start, std::optional<float>, bool,
                                  std::string*) -> std::optional<Decoder> {
    // Holds the start back until the test lets it go, for about two minutes at most, so a failed
    // test cannot leave the thread waiting forever.
    for (int i = 0; i < 120000 && !go->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    starts->fetch_add(1);
    Decoder d = fake(32, 16, 25.0f, 2.0f);
    d.start = start;
    d.first_time = start;
    return d;
  };
  // Replaces the fixture's starter, which answered within the frame. The file lasts 2 s, less than
  // the 3 s lead, so the next pass is due from the first frames.
  f.world().insert_resource(std::move(background));
  // Asked once, and the frames go on while it comes.
  for (int i = 0; i < 5; ++i) f.fed_frame();
  EXPECT_FALSE(f.s().next);
  ASSERT_TRUE(f.s().next_start);
  go->store(true);
  for (int i = 0; i < 120000; ++i) {
    {
      // The lock is released before the sleep; held through it, it would keep the starting thread
      // from reporting that it is done.
      std::lock_guard g(f.s().next_start->lock);
      if (f.s().next_start->done) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The finished decoder is collected by a frame of the update, which moves it into next and drops
  // the pending start.
  f.fed_frame();
  ASSERT_TRUE(f.s().next);
  EXPECT_FALSE(f.s().next_start);
  EXPECT_EQ(f.s().next->start, 0.0f);
  // Six frames ran and a single start was made: a pending start keeps the update from asking
  // again.
  EXPECT_EQ(starts->load(), 1);
}

// A failed start is tried again on every frame, hence at least 30 calls for 30 frames, while the
// log gets one line.
TEST(Playback, NextThatCannotStartIsRetriedAndSaidOnce) {
  LogCapture log;
  FileFixture f(std::nullopt, 2.0f);
  f.fail_starts = true;
  for (int i = 0; i < 30; ++i) f.fed_frame();
  EXPECT_GE(f.calls.size(), 30u);
  EXPECT_EQ(log.count_containing("ffmpeg introuvable : "), 1u);
  f.fail_starts = false;
  f.fed_frame();
  EXPECT_TRUE(f.s().next);
  // Success lowers the flag that silences the message.
  EXPECT_FALSE(f.s().next_failed_logged);
}

}  // namespace

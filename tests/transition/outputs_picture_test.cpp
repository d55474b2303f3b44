// On the GPU, frame by frame: scene A red, scene B blue, a cross-fade with
// the output window open and the stream on. The output window and the
// stream stay A while B settles, then blend to B with the same weight, and
// afterwards every image and entity of the change is gone.
#include <gtest/gtest.h>

#include <unistd.h>

#include "analysis/analysis.h"
#include "core/result.h"
#include "gfx/display.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"
#include "live/live.h"
#include "live/output.h"
#include "live/systems/output.h"
#include "model/view.h"
#include "project/config.h"
#include "record/record.h"
#include "stream/stream.h"
#include "transition/cross.h"
#include "transition/systems/systems.h"
#include "glowing.h"

namespace {

using testing_transition::glowing;

struct Frame {
  float alpha;
  int out_r, out_b;  // the output window's centre
  int str_r, str_b;  // the stream's newest picture's centre
};

// The outputs' systems on the GPU with a scripted clock: the output window
// open at a small definition, the stream at 1280 x 720 read back for a
// recording (no share), scene A red shown by the main camera.
struct Rig {
  gfx::testing::Headless h;
  double now = 0.0;
  const double dt = 1.0 / 60.0;
  ecs::Entity a{};
  bool ok() { return h.ok(); }
  ecs::World& w() { return h.world(); }
  void set_up() {
    h.app().set_clock([this] { return now; });
    ecs::World& w = h.world();
    live::Live lv{project::Config{}};
    lv.definition = 0.25f;  // a small output image: 256 x 192
    lv.fade = 0.8f;
    w.insert_resource(std::move(lv));
    w.init_resource<live::OutputImage>();
    w.init_resource<transition::Cross>();
    w.init_resource<model::ModelState>();
    w.init_resource<model::LoadRequest>();
    w.init_resource<analysis::Settings>();
    w.init_resource<record::Recorder>();
    stream::Stream st;
    st.loaded = true;
    st.spout = false;
    st.format = 1;  // 1280 x 720, the smallest
    w.insert_resource(std::move(st));
    w.res_mut<record::Recorder>()->state = record::RecState::Capturing;  // read-backs without a share
    w.insert_resource(stream::Clock{[this] { return now; }});
    stream::add_readback_observer(h.app());
    h.app().add_systems(ecs::Schedule::Update,
                        ecs::chain(ecs::system(stream::kManage, stream::manage),
                                   ecs::system(stream::kDeliver, stream::deliver),
                                   ecs::system(transition::kBegin, transition::begin),
                                   ecs::system(live::kOutputImage, live::output_image),
                                   ecs::system(live::kSyncOutput, live::sync_output),
                                   ecs::system(transition::kRun, transition::run)));

    gfx::Camera c = gfx::testing::Headless::plain_camera();
    const ecs::Entity main = h.camera(h.image({32, 32}), {0, 0, 5}, {0, 0, 0}, c);
    w.insert(main, model::MainCam{});
    a = h.spawn_mesh(gfx::shapes::sphere(2.5f), glowing({1, 0, 0}));
    w.res_mut<model::ModelState>()->root = a;
    w.res_mut<model::ModelState>()->ready = true;
    toggle_window();
  }
  void toggle_window() {
    auto display = w().res_mut<gfx::Display>();
    live::open_output_window(w().res_mut<live::Live>().bypass_change_detection(), display.bypass_change_detection());
  }
  void step() {
    h.frame();
    now += dt;
  }
  // The change: A goes out, B (blue) comes in, ready at once.
  ecs::Entity change_to_blue() {
    w().res_mut<live::Live>()->cross_request = true;
    step();
    const ecs::Entity b = h.spawn_mesh(gfx::shapes::sphere(2.5f), glowing({0, 0, 1}));
    w().res_mut<model::ModelState>()->root = b;
    return b;
  }
  // Nothing made for the change is left.
  void expect_nothing_left() {
    const transition::Cross& cross = *w().res<transition::Cross>();
    EXPECT_FALSE(cross.busy());
    EXPECT_TRUE(cross.entities.empty());
    EXPECT_TRUE(cross.images.empty());
    EXPECT_FALSE(cross.overlay);
    EXPECT_FALSE(w().alive(a));
    EXPECT_EQ((w().query<ecs::Entity, ecs::With<transition::OutgoingCam>>().count()), 0u);
    EXPECT_EQ((w().query<ecs::Entity, ecs::With<transition::OverlaySprite>>().count()), 0u);
  }
};

TEST(CrossFadeOnEveryOutput, TheWindowAndTheStreamGoFromAThroughMixturesToB) {
  Rig rig;
  if (!rig.ok()) GTEST_SKIP() << "no display";
  rig.set_up();
  gfx::testing::Headless& h = rig.h;
  ecs::World& w = rig.w();
  auto step = [&] { rig.step(); };
  for (int i = 0; i < 4; ++i) step();
  const live::OutputImage& out = *w.res<live::OutputImage>();
  ASSERT_EQ(out.spawned.size(), 2u);
  const ecs::Entity window_cam = out.spawned[0];
  // The cameras that follow the main one see the scene the same way (plain).
  w.query<ecs::Mut<gfx::Camera>, ecs::With<live::OutputCam>>().each([&](ecs::Mut<gfx::Camera> cam) {
    cam->tonemapping = gfx::Tonemapping::None;
    cam->msaa_samples = 1;
  });
  w.query<ecs::Mut<gfx::Camera>, ecs::With<stream::StreamCam>>().each([&](ecs::Mut<gfx::Camera> cam) {
    cam->tonemapping = gfx::Tonemapping::None;
    cam->msaa_samples = 1;
  });
  // The window's picture is read only when asked (a whole-window read is slow here).
  auto sample = [&](bool window = true) {
    Frame f{w.res<transition::Cross>()->alpha, -1, -1, 0, 0};
    if (!w.res<transition::Cross>()->busy()) f.alpha = -1.0f;
    auto pic = window ? h.read(window_cam) : core::Result<gfx::Image>(core::err("non lue"));
    if (pic.ok()) {
      const std::uint8_t* p = pic->pixel(pic->width / 2, pic->height / 2);
      f.out_r = p[0];
      f.out_b = p[2];
    }
    const stream::Stream& s = *w.res<stream::Stream>();
    if (s.frame) {
      const std::uint8_t* p = s.frame->data() + (std::size_t{s.height / 2} * s.width + s.width / 2) * 4;
      f.str_r = p[0];
      f.str_b = p[2];
    }
    return f;
  };
  for (int i = 0; i < 4; ++i) step();
  Frame before = sample();
  EXPECT_GT(before.out_r, 200);
  EXPECT_GT(before.str_r, 200);

  // The change: A goes out, B comes in (ready at once).
  rig.change_to_blue();
  ASSERT_TRUE(w.res<transition::Cross>()->busy());
  std::vector<Frame> frames;
  for (int i = 0; i < 90 && w.res<transition::Cross>()->busy(); ++i) {
    step();
    frames.push_back(sample(i < 10 || i % 4 == 0));
  }
  ASSERT_FALSE(w.res<transition::Cross>()->busy());
  for (int i = 0; i < 8; ++i) step();  // read-backs in flight
  const Frame after = sample();

  int held = 0, fading = 0, window_mixed = 0, stream_mixed = 0;
  for (const Frame& f : frames) {
    if (f.alpha == 1.0f) {
      ++held;
      if (f.out_r < 0) continue;
      EXPECT_GT(f.out_r, 200) << "A while B settles";
      EXPECT_LT(f.out_b, 40);
    } else if (f.alpha > 0.0f) {
      ++fading;
      window_mixed += f.out_r > 60 && f.out_b > 60 ? 1 : 0;  // only frames whose window was read
      stream_mixed += f.str_r > 60 && f.str_b > 60 ? 1 : 0;
    }
  }
  EXPECT_NEAR(held, 7, 1);
  EXPECT_NEAR(fading, 47, 2);
  EXPECT_GE(window_mixed, 5);
  EXPECT_GT(stream_mixed, 20);
  // Red falls and blue rises through the fade, on both outputs.
  std::vector<Frame> read;
  for (const Frame& f : frames)
    if (f.out_r >= 0 && f.alpha > 0.0f && f.alpha < 1.0f) read.push_back(f);
  ASSERT_GE(read.size(), 5u);
  for (std::size_t i = 1; i < read.size(); ++i) {
    EXPECT_LE(read[i].out_r, read[i - 1].out_r + 2);
    EXPECT_GE(read[i].out_b + 2, read[i - 1].out_b);
  }
  EXPECT_GT(after.out_b, 200);
  EXPECT_LT(after.out_r, 40);
  EXPECT_GT(after.str_b, 200);
  EXPECT_LT(after.str_r, 40);

  // Nothing of the change is left; the output material shows its own picture.
  rig.expect_nothing_left();
  const gfx::CustomMaterial* m = w.res<gfx::Assets<gfx::CustomMaterial>>()->get(out.material->id());
  ASSERT_TRUE(m);
  EXPECT_EQ(live::output_mix(*m), 0.0f);
  EXPECT_EQ(m->images[1].id(), out.image->id());
}

// Outputs that change under a running fade: the window closed, the stream
// switched off or given another format, a second request in the frame of the
// first. Each ends like a plain change: nothing made for it is left.
TEST(CrossFadeOnEveryOutput, OutputsChangedMidFadeLeaveNothingBehind) {
  enum class Mid { CloseWindow, StreamOff, StreamFormat, SecondRequest };
  for (const Mid mid : {Mid::CloseWindow, Mid::StreamOff, Mid::StreamFormat, Mid::SecondRequest}) {
    SCOPED_TRACE(static_cast<int>(mid));
    Rig rig;
    if (!rig.ok()) GTEST_SKIP() << "no display";
    rig.set_up();
    ecs::World& w = rig.w();
    // Fewer frames: about 9 fading, 2 of them before the change below. Each
    // frame draws and reads back the 1280 x 720 stream (twice while fading),
    // most of this test's time.
    w.res_mut<live::Live>()->fade = 0.15f;
    for (int i = 0; i < 4; ++i) rig.step();
    const std::size_t images_before = w.res<gfx::Assets<gfx::RenderImage>>()->size();
    if (mid == Mid::SecondRequest) {
      w.res_mut<live::Live>()->cross_request = true;
      rig.step();
      // Asked again in the frame the first started, the second change takes
      // what is shown then (nothing: the first took A) and ends the first.
      w.res_mut<live::Live>()->cross_request = true;
      rig.step();
      EXPECT_FALSE(w.res<transition::Cross>()->busy());
      const ecs::Entity b = rig.h.spawn_mesh(gfx::shapes::sphere(2.5f), glowing({0, 0, 1}));
      w.res_mut<model::ModelState>()->root = b;
    } else {
      rig.change_to_blue();
      for (int i = 0; i < 10; ++i) rig.step();  // past the hold (8 frames), fading
      ASSERT_TRUE(w.res<transition::Cross>()->busy());
      ASSERT_LT(w.res<transition::Cross>()->alpha, 1.0f);
      if (mid == Mid::CloseWindow) rig.toggle_window();
      if (mid == Mid::StreamOff) w.res_mut<record::Recorder>()->state = record::RecState::Idle;
      if (mid == Mid::StreamFormat) w.res_mut<stream::Stream>()->format = 2;
    }
    for (int i = 0; i < 120 && w.res<transition::Cross>()->busy(); ++i) rig.step();
    for (int i = 0; i < 4; ++i) rig.step();
    rig.expect_nothing_left();
    // Only the outputs' own images remain (a closed window's and a switched-off
    // stream's are gone too).
    std::size_t expected = images_before;
    if (mid == Mid::CloseWindow) --expected;
    if (mid == Mid::StreamOff) --expected;
    EXPECT_EQ(w.res<gfx::Assets<gfx::RenderImage>>()->size(), expected);
    const live::OutputImage& out = *w.res<live::OutputImage>();
    if (mid == Mid::CloseWindow) {
      EXPECT_FALSE(out.image);
      EXPECT_FALSE(out.material);
    } else {
      const gfx::CustomMaterial* m = w.res<gfx::Assets<gfx::CustomMaterial>>()->get(out.material->id());
      ASSERT_TRUE(m);
      EXPECT_EQ(live::output_mix(*m), 0.0f);
      EXPECT_EQ(m->images[1].id(), out.image->id());
    }
  }
}

}  // namespace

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

namespace {

gfx::StandardMaterial glowing(glm::vec3 colour) {
  gfx::StandardMaterial m;
  m.base_colour = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  m.emissive = colour;
  m.unlit = true;
  return m;
}

struct Frame {
  float alpha;
  int out_r, out_b;  // the output window's centre
  int str_r, str_b;  // the stream's newest picture's centre
};

TEST(CrossFadeOnEveryOutput, TheWindowAndTheStreamGoFromAThroughMixturesToB) {
  gfx::testing::Headless h;
  if (!h.ok()) GTEST_SKIP() << "no display";
  double now = 0.0;
  const double dt = 1.0 / 60.0;
  h.app().set_clock([&] { return now; });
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
  w.insert_resource(stream::Clock{[&] { return now; }});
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
  const ecs::Entity a = h.spawn_mesh(gfx::shapes::sphere(2.5f), glowing({1, 0, 0}));
  w.res_mut<model::ModelState>()->root = a;
  w.res_mut<model::ModelState>()->ready = true;
  {
    auto display = w.res_mut<gfx::Display>();
    live::open_output_window(w.res_mut<live::Live>().bypass_change_detection(), display.bypass_change_detection());
  }
  auto step = [&] {
    h.frame();
    now += dt;
  };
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
  w.res_mut<live::Live>()->cross_request = true;
  step();
  ASSERT_TRUE(w.res<transition::Cross>()->busy());
  const ecs::Entity b = h.spawn_mesh(gfx::shapes::sphere(2.5f), glowing({0, 0, 1}));
  w.res_mut<model::ModelState>()->root = b;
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
  const transition::Cross& cross = *w.res<transition::Cross>();
  EXPECT_TRUE(cross.entities.empty());
  EXPECT_TRUE(cross.images.empty());
  EXPECT_FALSE(cross.overlay);
  EXPECT_FALSE(w.alive(a));
  EXPECT_EQ((w.query<ecs::Entity, ecs::With<transition::OutgoingCam>>().count()), 0u);
  EXPECT_EQ((w.query<ecs::Entity, ecs::With<transition::OverlaySprite>>().count()), 0u);
  const gfx::CustomMaterial* m = w.res<gfx::Assets<gfx::CustomMaterial>>()->get(out.material->id());
  ASSERT_TRUE(m);
  EXPECT_EQ(live::output_mix(*m), 0.0f);
  EXPECT_EQ(m->images[1].id(), out.image->id());
}

}  // namespace

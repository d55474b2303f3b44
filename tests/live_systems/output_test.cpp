// The output window on the offscreen display: opening and closing, the
// composition built, rebuilt and torn down, the cameras that follow the
// main one, and the output material's mix read back from the GPU.
#include <gtest/gtest.h>

#include "ecs/transform.h"
#include "gfx/display.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"
#include "live/live.h"
#include "live/output.h"
#include "media/systems/systems.h"
#include "live/systems/output.h"
#include "model/view.h"
#include "project/config.h"
#include "stream/stream.h"

namespace {

using gfx::testing::Headless;

TEST(OutputSize, SidesFollowTheDefinitionAndStayAtLeast16) {
  struct Row {
    double side, definition;
    std::uint32_t want;
  };
  // The products are exact in binary, so 1025 x 0.5 is a true tie at 512.5 and has to round up to
  // 513. 20 x 0.5 gives 10 and is raised to 16, as are zero and negative sides.
  for (const Row& r : {Row{1920, 0.5, 960}, Row{1080, 0.5, 540}, Row{1920, 0.75, 1440}, Row{1080, 0.75, 810},
                       Row{20, 0.5, 16}, Row{1025, 0.5, 513}, Row{0, 1.0, 16}, Row{-5, 1.0, 16}})
    EXPECT_EQ(live::output_side(r.side * r.definition), r.want) << r.side << " x " << r.definition;
}

// A headless world with one main camera and the two output systems. Without a display the
// constructor stops early and no resource exists, so a test must check h.ok() before it uses any
// other member.
struct Output {
  Headless h;
  ecs::Entity main_cam{};
  Output() {
    if (!h.ok()) return;
    ecs::World& w = h.world();
    w.insert_resource(live::Live{project::Config{}});
    w.init_resource<live::OutputImage>();
    // The chain fixes the order: the image is built first, so the camera made or retargeted by
    // sync_output can point at it within the same frame. The tests count on this when they check
    // after a single frame.
    h.app().add_systems(ecs::Schedule::Update, ecs::chain(ecs::system(live::kOutputImage, live::output_image),
                                                          ecs::system(live::kSyncOutput, live::sync_output)));
    gfx::Camera c = Headless::plain_camera();
    // The field of view, bloom and exposure get unusual values, so that finding them on another
    // camera can only mean they were copied.
    c.projection.fov_y = 0.6f;
    c.bloom = gfx::Bloom{};
    c.bloom->intensity = 0.42f;
    c.exposure_ev100 = 11.0f;
    main_cam = h.camera(h.image({32, 32}), {1, 2, 3}, {0, 0, 0}, c);
    w.insert(main_cam, model::MainCam{});
  }
  live::Live& live() { return h.world().res_mut<live::Live>().bypass_change_detection(); }
  gfx::Display& display() { return h.world().res_mut<gfx::Display>().bypass_change_detection(); }
  const live::OutputImage& out() { return *h.world().res<live::OutputImage>(); }
  std::vector<ecs::Entity> output_cams() {
    std::vector<ecs::Entity> v;
    h.world().query<ecs::Entity, ecs::With<live::OutputCam>>().each([&](ecs::Entity e) { v.push_back(e); });
    return v;
  }
  // One call serves both ways: it opens a window when live() holds none and closes the one it
  // holds otherwise.
  void toggle() { live::open_output_window(live(), display()); }
};

TEST(OutputWindow, TwoCallsOpenAndCloseItAndTheCompositionFollows) {
  Output o;
  if (!o.h.ok()) GTEST_SKIP() << "no display";
  o.toggle();
  ASSERT_TRUE(o.live().output_window);
  const gfx::WindowId id = *o.live().output_window;
  EXPECT_TRUE(o.display().has_window(id));
  // Borderless full screen: the offscreen driver's one display, 1024 x 768.
  EXPECT_EQ(o.display().drawable_size(id), (gfx::Size{1024, 768}));
  // The definition scales the window's sides: 1024 x 768 at 0.5 gives the 512 x 384 checked after
  // the frame.
  o.live().definition = 0.5f;
  o.h.frame();
  EXPECT_EQ(o.out().width, 512u);
  EXPECT_EQ(o.out().height, 384u);
  ASSERT_TRUE(o.out().image && o.out().material);
  ASSERT_EQ(o.out().spawned.size(), 2u);
  // The order in spawned matters to these checks: the camera that fills the window comes first,
  // the quad it looks at second.
  const gfx::Camera* cam2d = o.h.world().get<gfx::Camera>(o.out().spawned[0]);
  ASSERT_NE(cam2d, nullptr);
  // The camera drawing the scene into the image has order 2, checked further down, so the image is
  // filled before this one shows it in the window.
  EXPECT_EQ(cam2d->order, 10);
  EXPECT_EQ(std::get<gfx::WindowTarget>(cam2d->target).window, id);
  EXPECT_EQ(*o.h.world().get<gfx::RenderLayers>(o.out().spawned[0]), gfx::RenderLayers::layer(5));
  EXPECT_NE(o.h.world().get<media::FlatCamera>(o.out().spawned[0]), nullptr) << "the picture as it is";
  EXPECT_EQ(*o.h.world().get<gfx::RenderLayers>(o.out().spawned[1]), gfx::RenderLayers::layer(5));
  EXPECT_NE(o.h.world().get<gfx::NoFrustumCulling>(o.out().spawned[1]), nullptr);
  const gfx::CustomMaterial* m = o.h.world().res<gfx::Assets<gfx::CustomMaterial>>()->get(*o.out().material);
  ASSERT_NE(m, nullptr);
  // At a mix of 0 only the first image counts. Both slots hold the same image, so the material has
  // two valid pictures even with nothing to blend.
  EXPECT_EQ(live::output_mix(*m), 0.0f);
  ASSERT_EQ(m->images.size(), 2u);
  EXPECT_EQ(m->images[0].id(), o.out().image->id());
  EXPECT_EQ(m->images[1].id(), o.out().image->id());

  // The output camera draws the live scene into the image and follows the main camera.
  auto cams = o.output_cams();
  ASSERT_EQ(cams.size(), 1u);
  const ecs::Entity out_cam = cams[0];
  const gfx::Camera* oc = o.h.world().get<gfx::Camera>(out_cam);
  EXPECT_EQ(oc->order, 2);
  EXPECT_EQ(std::get<gfx::Handle<gfx::RenderImage>>(oc->target).id(), o.out().image->id());
  // The camera appeared in the previous frame; the copied settings are checked one frame later,
  // and the component is fetched again instead of keeping the pointer across the update.
  o.h.frame();
  oc = o.h.world().get<gfx::Camera>(out_cam);
  // The values are copied without arithmetic, so exact comparison of floats is right here.
  EXPECT_EQ(oc->projection.fov_y, 0.6f);
  EXPECT_EQ(oc->bloom->intensity, 0.42f);
  EXPECT_EQ(oc->exposure_ev100, 11.0f);
  EXPECT_EQ(o.h.world().get<ecs::Transform>(out_cam)->translation,
            o.h.world().get<ecs::Transform>(o.main_cam)->translation);

  // A definition change rebuilds everything but the output camera on the next frame.
  const auto old = o.out().spawned;
  o.live().definition = 0.75f;
  o.h.frame();
  // 1024 x 0.75 is 768 and 768 x 0.75 is 576.
  EXPECT_EQ(o.out().width, 768u);
  EXPECT_EQ(o.out().height, 576u);
  EXPECT_FALSE(o.h.world().alive(old[0]));
  EXPECT_FALSE(o.h.world().alive(old[1]));
  // The output camera is the same entity as before and only its target changes to the new image.
  EXPECT_EQ(o.output_cams(), std::vector<ecs::Entity>{out_cam});
  EXPECT_EQ(std::get<gfx::Handle<gfx::RenderImage>>(o.h.world().get<gfx::Camera>(out_cam)->target).id(),
            o.out().image->id());

  // Minimised: torn down until it shows again.
  o.display().set_minimised(id, true);
  o.h.frame();
  // Only the composition goes while the window is minimised; the window itself stays open, which
  // is why one frame after it shows again is enough to get an image back.
  EXPECT_FALSE(o.out().image);
  EXPECT_TRUE(o.out().spawned.empty());
  o.display().set_minimised(id, false);
  o.h.frame();
  EXPECT_TRUE(o.out().image);

  o.toggle();
  EXPECT_FALSE(o.live().output_window);
  // The window is gone as soon as the call returns, but the image, material and cameras are
  // cleaned up by the systems, hence the frames that follow.
  EXPECT_FALSE(o.display().has_window(id));
  o.h.frame(2);
  EXPECT_FALSE(o.out().image);
  EXPECT_FALSE(o.out().material);
  EXPECT_TRUE(o.output_cams().empty());
}

TEST(OutputWindow, ClosedFromOutsideItIsForgottenAndStreamCamerasStillFollow) {
  Output o;
  if (!o.h.ok()) GTEST_SKIP() << "no display";
  const ecs::Entity stream_cam = o.h.world().spawn(gfx::Camera{}, ecs::Transform{}, ecs::GlobalTransform{},
                                                   stream::StreamCam{});
  o.toggle();
  o.h.frame();
  ASSERT_EQ(o.output_cams().size(), 1u);
  // Closing through the display leaves Live with the id of a window that no longer exists; the
  // systems have to notice this and clear it.
  o.display().close_window(*o.live().output_window);  // the user, the system
  o.h.frame(2);
  EXPECT_FALSE(o.live().output_window);
  EXPECT_TRUE(o.output_cams().empty());
  EXPECT_FALSE(o.out().image);
  ASSERT_TRUE(o.h.world().alive(stream_cam));
  // The main camera moves after the window is gone, so the match below shows that stream cameras
  // follow it without any output window.
  o.h.world().get_mut<ecs::Transform>(o.main_cam)->translation = glm::vec3(7, 8, 9);
  o.h.frame();
  EXPECT_EQ(o.h.world().get<ecs::Transform>(stream_cam)->translation, glm::vec3(7, 8, 9));
  EXPECT_EQ(o.h.world().get<gfx::Camera>(stream_cam)->exposure_ev100, 11.0f);
}

TEST(OutputWindow, NoneOrTwoMainCamerasLeaveTheOtherCamerasAlone) {
  Output o;
  if (!o.h.ok()) GTEST_SKIP() << "no display";
  const ecs::Entity stream_cam = o.h.world().spawn(gfx::Camera{}, ecs::Transform{}, ecs::GlobalTransform{},
                                                   stream::StreamCam{});
  // The fixture already made a main camera at (1, 2, 3), so this makes two. Following either would
  // move the stream camera away from the origin, where it has to stay.
  o.h.world().spawn(gfx::Camera{}, ecs::Transform::from_translation({5, 5, 5}), model::MainCam{});
  o.h.frame();
  EXPECT_EQ(o.h.world().get<ecs::Transform>(stream_cam)->translation, glm::vec3(0.0f));
}

TEST(OutputMaterial, TheMixWeighsOverlayAgainstPicture) {
  Headless h;
  if (!h.ok()) GTEST_SKIP() << "no display";
  // Two pictures drawn by cameras clearing to red and to blue.
  auto red = h.image({16, 16});
  auto blue = h.image({16, 16});
  gfx::Camera c = Headless::plain_camera();
  // The low order has both pictures drawn before the camera that shows them, so one frame is
  // enough to see the result.
  c.order = -5;
  c.clear_colour = glm::vec4(1, 0, 0, 1);
  h.camera(red, {0, 0, 5}, {0, 0, 0}, c);
  c.clear_colour = glm::vec4(0, 0, 1, 1);
  h.camera(blue, {0, 0, 5}, {0, 0, 0}, c);
  auto shown = h.image({16, 16});
  gfx::Camera q = Headless::plain_camera();
  const ecs::Entity cam = h.camera(shown, {0, 0, 5}, {0, 0, 0}, q);
  // The quad and its camera share a layer of their own, which keeps the quad out of the two
  // pictures it displays.
  h.world().insert(cam, gfx::RenderLayers::layer(live::OUTPUT_LAYER));
  const ecs::Entity quad = h.spawn_mesh(live::output_quad(), live::output_mat(red, blue, 0.0f));
  h.world().insert(quad, gfx::RenderLayers::layer(live::OUTPUT_LAYER), gfx::NoFrustumCulling{});
  const auto material = h.world().get<gfx::CustomMaterial3d>(quad)->material;
  struct Row {
    float mix;
    int r, b;
  };
  // At 0.5 each channel holds half the light, and the sRGB encoding of linear 0.5 is about 0.735,
  // or 188 of 255. A blend of the encoded values would give 128 instead.
  for (const Row& r : {Row{0.0f, 255, 0}, Row{1.0f, 0, 255}, Row{0.5f, 188, 188}}) {
    live::set_output_mix(*h.world().res_mut<gfx::Assets<gfx::CustomMaterial>>()->get_mut(material.id()), r.mix);
    h.frame();
    auto pic = h.read(cam);
    ASSERT_TRUE(pic.ok()) << pic.error();
    // Two opposite corners and the centre: the quad has to cover the whole image, with no clear
    // colour showing at the edges.
    for (auto [x, y] : {std::pair{0u, 0u}, std::pair{8u, 8u}, std::pair{15u, 15u}}) {
      const std::uint8_t* p = pic->pixel(x, y);
      EXPECT_NEAR(p[0], r.r, 3) << r.mix;
      EXPECT_NEAR(p[2], r.b, 3) << r.mix;
      EXPECT_EQ(p[1], 0) << r.mix;
    }
  }
}

}  // namespace

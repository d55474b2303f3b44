// On the GPU: the stream camera's picture read back into `frame`, opaque,
// with what a later camera laid over the target, and culling against the
// planes a system set.
#include <gtest/gtest.h>

#include <unistd.h>

#include <glm/gtc/matrix_transform.hpp>

#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"
#include "record/record.h"
#include "stream/stream.h"

namespace {

gfx::StandardMaterial glowing(glm::vec3 colour) {
  gfx::StandardMaterial m;
  m.base_colour = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  m.emissive = colour;
  m.unlit = true;
  return m;
}

struct StreamScene {
  gfx::testing::Headless h;
  double now = 0.0;
  StreamScene() {
    if (!h.ok()) return;
    ecs::World& w = h.world();
    w.init_resource<record::Recorder>();
    stream::Stream s;
    s.loaded = true;
    s.spout = true;
    s.format = 1;
    s.sender_name = "kelvaro-test-picture-" + std::to_string(getpid());
    w.insert_resource(std::move(s));
    w.insert_resource(stream::Clock{[this] { return now; }});
    stream::add_readback_observer(h.app());
    h.app().add_systems(ecs::Schedule::Update, ecs::chain(ecs::system(stream::kManage, stream::manage),
                                                          ecs::system(stream::kDeliver, stream::deliver)));
    h.app().add_systems(ecs::Schedule::PostUpdate, ecs::system(stream::kWholeFrustum, stream::whole_frustum)
                                                       .after(ecs::steps::kTransforms)
                                                       .before(ecs::steps::kVisibility));
  }
  stream::Stream& s() { return h.world().res_mut<stream::Stream>().bypass_change_detection(); }
  // Frames until a picture was delivered (a read-back takes a few frames).
  bool delivered() {
    // Past the read-backs in flight, taken before the scene changed.
    for (int i = 0; i < 5; ++i) {
      now += 1.0 / 30.0;
      h.frame();
    }
    s().frame.reset();
    for (int i = 0; i < 30 && !s().frame; ++i) {
      now += 1.0 / 30.0;
      h.frame();
    }
    return s().frame != nullptr;
  }
  glm::ivec4 pixel(std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = s().frame->data() + (std::size_t{y} * s().width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  void look(ecs::Entity cam) {
    h.world().insert(cam, gfx::testing::looking_at({0, 0, 5}, {0, 0, 0}));
    gfx::Camera* c = &h.world().get_mut<gfx::Camera>(cam).bypass_change_detection();
    c->bloom.reset();
    c->tonemapping = gfx::Tonemapping::None;
    c->exposure_ev100 = 0.0f;
    c->msaa_samples = 1;
    c->clear_colour = glm::vec4(0.0f, 0.0f, 0.0f, 0.0f);  // transparent: alpha must still come out 255
  }
};

TEST(StreamPicture, TheStreamCameraPictureArrivesOpaqueAtTheFormatSize) {
  StreamScene sc;
  if (!sc.h.ok()) GTEST_SKIP() << "no display";
  sc.h.spawn_mesh(gfx::shapes::sphere(1.5f), glowing({1, 0, 0}));
  sc.h.frame();
  ASSERT_TRUE(sc.s().camera);
  sc.look(*sc.s().camera);
  ASSERT_TRUE(sc.delivered());
  ASSERT_EQ(sc.s().frame->size(), 1280u * 720 * 4);
  const glm::ivec4 c = sc.pixel(640, 360);
  EXPECT_GT(c.r, 200);
  EXPECT_LT(c.g + c.b, 40);
  EXPECT_EQ(c.a, 255);
  EXPECT_EQ(sc.pixel(0, 0).a, 255);
  EXPECT_EQ(sc.pixel(1279, 719).a, 255);
  EXPECT_LT(sc.pixel(0, 0).r, 30);  // background

  // A camera drawn later into the same target (a composite) is in the copy.
  gfx::Camera over = gfx::testing::Headless::plain_camera();
  over.order = 21;
  over.clear_colour.reset();
  over.target = *sc.s().target;
  over.viewport = gfx::Viewport{1, 0, 640, 720};
  const ecs::Entity top = sc.h.world().spawn(over, gfx::testing::looking_at({0, 0, 5}, {0, 0, 0}),
                                             ecs::GlobalTransform{}, gfx::RenderLayers::layer(4));
  gfx::StandardMaterial green = glowing({0, 1, 0});
  const ecs::Entity quad = sc.h.spawn_mesh(gfx::shapes::cube(20.0f), green, {0, 0, -8});
  sc.h.world().insert(quad, gfx::RenderLayers::layer(4));
  ASSERT_TRUE(sc.delivered());
  EXPECT_GT(sc.pixel(100, 100).g, 200);   // left half: the composite
  EXPECT_LT(sc.pixel(1200, 100).g, 30);   // right half: the stream camera alone
  (void)top;
}

TEST(StreamPicture, TheStreamCameraCullsAgainstTheWholeView) {
  StreamScene sc;
  if (!sc.h.ok()) GTEST_SKIP() << "no display";
  sc.h.spawn_mesh(gfx::shapes::sphere(1.5f), glowing({1, 0, 0}));
  sc.h.frame();
  const ecs::Entity cam = *sc.s().camera;
  sc.look(cam);
  sc.h.frame();
  // whole_frustum set the planes of the main view's shape on it.
  const gfx::CullFrustum* f = sc.h.world().get<gfx::CullFrustum>(cam);
  ASSERT_NE(f, nullptr);
  const gfx::Camera* c = sc.h.world().get<gfx::Camera>(cam);
  const glm::mat4 world = sc.h.world().get<ecs::GlobalTransform>(cam)->matrix;
  const auto want = gfx::frustum_planes(
      glm::perspective(c->projection.fov_y, sc.s().view_aspect, c->projection.near, c->projection.far) *
      glm::inverse(world));
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(f->planes[i][k], want[i][k], 1e-5f) << i << " " << k;
  ASSERT_TRUE(sc.delivered());
  EXPECT_GT(sc.pixel(640, 360).r, 200);
  // Planes that leave everything out: nothing is drawn by that camera.
  sc.h.world().remove<stream::WholeView>(cam);
  gfx::CullFrustum none;
  for (auto& p : none.planes) p = glm::vec4(0.0f, 0.0f, 0.0f, -1000.0f);
  sc.h.world().insert(cam, none);
  ASSERT_TRUE(sc.delivered());
  EXPECT_LT(sc.pixel(640, 360).r, 30);
}

}  // namespace

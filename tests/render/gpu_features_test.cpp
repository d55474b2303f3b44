// Skinning and morph targets on the GPU, asynchronous read-back, timer
// queries, and a camera drawing into the window under the GUI's place.
#include <gtest/gtest.h>

#include <cstring>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "gfx/image.h"
#include "gfx/render/components.h"
#include "gfx/render/diagnostics.h"
#include "gfx/render/material.h"
#include "gfx/render/readback.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"
#include "gfx/window_plugin.h"
#include "support/temp_dir.h"

namespace {

using gfx::testing::Headless;

// Unlit, so a covered pixel reads 255 whatever the lights, and an uncovered one shows the clear
// colour. Double-sided, so facing does not decide whether a quad is seen.
gfx::StandardMaterial white() {
  gfx::StandardMaterial m;
  m.unlit = true;
  m.double_sided = true;
  return m;
}

TEST(Skinning, TheJointMovesTheMesh) {
  Headless h;
  auto img = h.image({8, 8});
  auto cam = h.camera(img, {0, 0, 3});
  gfx::Mesh m = gfx::shapes::quad(10, 10);
  // All four vertices follow joint index 1 with full weight. The zeros in the other three places
  // name joint 0 but carry no weight.
  m.set(gfx::attr::kJoints, std::vector<glm::u16vec4>(4, glm::u16vec4(1, 0, 0, 0)));
  m.set(gfx::attr::kWeights, std::vector<glm::vec4>(4, glm::vec4(1, 0, 0, 0)));
  auto e = h.spawn_mesh(std::move(m), white());
  auto still = h.world().spawn(ecs::Transform{}, ecs::GlobalTransform{});
  auto joint = h.world().spawn(ecs::Transform{}, ecs::GlobalTransform{});
  gfx::SkinnedMesh skin;
  // The order matters: the vertices' index 1 picks the second entry, and inverse_bind is matched
  // to the joints by the same position.
  skin.joints = {still, joint};
  skin.inverse_bind = {glm::mat4(1.0f), glm::mat4(1.0f)};
  h.world().insert(e, skin);
  h.frame();
  // The unmoved quad must be seen first, or the black pixel after the move would prove nothing.
  ASSERT_EQ(h.read(cam)->pixel(4, 4)[0], 255);
  // The quad spans -5 to 5, so it lands at 95 to 105, far outside the view. The next frame has to
  // run before the new pose can be read.
  h.world().get_mut<ecs::Transform>(joint)->translation = glm::vec3(100, 0, 0);
  h.frame();
  EXPECT_EQ(h.read(cam)->pixel(4, 4)[0], 0);
  // The inverse bind matrix undoes the joint's move.
  h.world().get_mut<gfx::SkinnedMesh>(e)->inverse_bind[1] = glm::translate(glm::mat4(1.0f), glm::vec3(-100, 0, 0));
  h.frame();
  // Moving by -100 and then by the joint's 100 gives the identity, so the quad is back in the
  // middle.
  EXPECT_EQ(h.read(cam)->pixel(4, 4)[0], 255);
}

TEST(Morphing, WeightsMoveTheVertices) {
  Headless h;
  auto img = h.image({8, 8});
  auto cam = h.camera(img, {0, 0, 3});
  gfx::Mesh m = gfx::shapes::quad(10, 10);
  gfx::MorphTarget aside;
  // Morph positions are displacements added to the base vertices, one for each of the quad's four.
  aside.positions.assign(4, glm::vec3(100, 0, 0));
  gfx::MorphTarget still;
  // Weights are matched to targets by position. The first target has no positions at all, so full
  // weight on it must leave the mesh where it is.
  m.morph_targets = {still, aside};
  auto e = h.spawn_mesh(std::move(m), white());
  h.world().insert(e, gfx::MorphWeights{{1.0f, 0.0f}});
  h.frame();
  ASSERT_EQ(h.read(cam)->pixel(4, 4)[0], 255);
  h.world().get_mut<gfx::MorphWeights>(e)->weights = {0.0f, 1.0f};
  h.frame();
  EXPECT_EQ(h.read(cam)->pixel(4, 4)[0], 0);
  // Half way: the quad (10 wide) is 50 to the right, still out of view; a
  // small weight moves its left edge into the picture's middle.
  h.world().get_mut<gfx::MorphWeights>(e)->weights = {0.0f, 0.05f};
  h.frame();
  auto pic = h.read(cam);
  // 0.05 of 100 is 5, which takes the quad from -5..5 to 0..10. Its left edge falls between
  // columns 3 and 4 of the 8, so column 1 is black and column 7 white.
  EXPECT_EQ(pic->pixel(1, 4)[0], 0);
  EXPECT_EQ(pic->pixel(7, 4)[0], 255);
}

TEST(Readback, CopiesArriveAFewFramesLaterWithoutWaiting) {
  Headless h;
  // Width and height differ, so swapping them would show in the size check.
  auto img = h.image({6, 4});
  auto cam = h.camera(img, {0, 0, 3});
  gfx::StandardMaterial m = white();
  m.base_colour = glm::vec4(0.5f, 1.0f, 0.0f, 1.0f);
  h.spawn_mesh(gfx::shapes::quad(10, 10), m);
  // A window camera with a read-back too: its picture comes as sRGB bytes.
  gfx::Camera wc = Headless::plain_camera();
  wc.clear_colour = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
  // Placed at z = -3 and looking towards -10, this camera has the quad behind it and shows just
  // its red clear colour.
  auto window_cam = h.world().spawn(wc, gfx::testing::looking_at({0, 0, -3}, {0, 0, -10}), ecs::GlobalTransform{},
                                    gfx::Readback{});
  h.world().insert(cam, gfx::Readback{});
  std::vector<gfx::ReadbackComplete> got;
  h.world().add_observer<gfx::ReadbackComplete>(
      [&](ecs::World&, const gfx::ReadbackComplete& r) { got.push_back(r); });
  for (int i = 0; i < 6; ++i) h.frame();
  // Two cameras over six frames could give up to twelve copies. Asking for four leaves room for
  // those still under way.
  ASSERT_GE(got.size(), 4u);
  // Without these flags the loop would pass even if one camera had delivered nothing.
  bool saw_image = false, saw_window = false;
  for (const auto& r : got) {
    ASSERT_TRUE(r.rgba);
    if (r.camera == cam) {
      saw_image = true;
      ASSERT_EQ(r.size, (gfx::Size{6, 4}));
      ASSERT_EQ(r.rgba->size(), 6u * 4u * 4u);
      // Linear 0.5 is 188 as an sRGB byte, while 1.0 stays 255. The quad covers the whole picture,
      // so the first pixel will do.
      EXPECT_NEAR((*r.rgba)[0], 188, 1);
      EXPECT_EQ((*r.rgba)[1], 255);
    } else if (r.camera == window_cam) {
      saw_window = true;
      EXPECT_EQ((*r.rgba)[0], 255);
      EXPECT_EQ((*r.rgba)[1], 0);
      EXPECT_EQ((*r.rgba)[3], 255);
    }
  }
  EXPECT_TRUE(saw_image);
  EXPECT_TRUE(saw_window);
  // Stopping: no more copies.
  h.world().remove<gfx::Readback>(cam);
  h.world().remove<gfx::Readback>(window_cam);
  // These two frames let copies begun before the removal arrive. Counting starts after them, and
  // three more frames must add none.
  h.frame(2);
  const auto n = got.size();
  h.frame(3);
  EXPECT_EQ(got.size(), n);
}

TEST(Timings, EachPassIsTimedOnTheGpu) {
  Headless h;
  // Switched on before the first frame, since the test reads its timings from the frames that
  // follow.
  h.renderer().set_gpu_timings(true);
  auto img = h.image({16, 16});
  gfx::Camera c;
  // Bloom is asked for so that its pass runs and has a time to report.
  c.bloom = gfx::Bloom{};
  h.camera(img, {0, 0, 3}, {0, 0, 0}, c);
  h.spawn_mesh(gfx::shapes::sphere(1, 12, 6), gfx::StandardMaterial{});
  // Timer query results come back after the GPU has done the work, so several frames are drawn
  // before looking.
  h.frame(8);
  const auto* d = h.world().res<gfx::RenderDiagnostics>();
  ASSERT_NE(d, nullptr);
  for (const char* pass : {"opaque", "transparent", "bloom", "tonemapping", "presentation"}) {
    SCOPED_TRACE(pass);
    auto it = d->paths.find(std::string("render/") + pass + "/elapsed_gpu");
    ASSERT_NE(it, d->paths.end());
    ASSERT_FALSE(it->second.empty());
    // Durations vary from machine to machine, so the test asks just for a recorded value that is
    // not negative. The check above keeps back() off an empty series.
    EXPECT_GE(it->second.back().value, 0.0);
  }
}

TEST(Window, ACameraDrawsIntoTheWindowBeforeWhatComesAfterTheClear) {
  testing_support::TempDir dir;
  Headless h({16, 8});
  gfx::Camera c = Headless::plain_camera();
  c.target = gfx::WindowTarget{};
  h.world().spawn(c, gfx::testing::looking_at({0, 0, 3}, {0, 0, 0}), ecs::GlobalTransform{});
  h.spawn_mesh(gfx::shapes::quad(10, 10), white());
  // Something ordered after the clear (as the GUI is) draws over the left half.
  h.app().add_systems(ecs::Schedule::Render, ecs::system("essai::apres", [](ecs::World&) {
                        // glClear obeys the scissor box, which confines the blue to columns 0 to
                        // 7. The test is turned off again because GL state outlives this system
                        // and would clip later clears and drawing.
                        glEnable(GL_SCISSOR_TEST);
                        glScissor(0, 0, 8, 8);
                        glClearColor(0, 0, 1, 1);
                        glClear(GL_COLOR_BUFFER_BIT);
                        glDisable(GL_SCISSOR_TEST);
                      }).after(gfx::steps::kClearWindows));
  // Requested before the frame that is to be captured; the file is read once that frame has run.
  h.world().res_mut<gfx::Screenshots>()->request(dir / "fenetre.png");
  h.frame();
  auto img = gfx::read_image(dir / "fenetre.png");
  ASSERT_TRUE(img.ok()) << img.error();
  EXPECT_EQ(img->pixel(2, 4)[2], 255);  // what came after
  EXPECT_EQ(img->pixel(2, 4)[0], 0);
  EXPECT_EQ(img->pixel(12, 4)[0], 255);  // the camera's white quad
  EXPECT_EQ(img->pixel(12, 4)[1], 255);
}

}  // namespace

namespace {

TEST(Images, ACameraPictureIsSampledTheRightWayUpByALaterCamera) {
  Headless h;
  auto live = h.image({8, 8});
  auto out = h.image({8, 8});
  gfx::Camera first = Headless::plain_camera();
  // The live picture has to be drawn before the second camera samples it, which the two order
  // values ensure. The layers keep the green quad out of the output picture and the output quad
  // out of the live one.
  first.order = 0;
  auto live_cam = h.camera(live, {0, 0, 3}, {0, 0, 0}, first);
  h.world().insert(live_cam, gfx::RenderLayers::layer(1));
  gfx::Camera second = Headless::plain_camera();
  second.order = 1;
  auto out_cam = h.camera(out, {0, 0, 3}, {0, 0, 0}, second);
  h.world().insert(out_cam, gfx::RenderLayers::layer(2));
  // Green over the top half of the live picture only.
  gfx::StandardMaterial green = white();
  green.base_colour = glm::vec4(0, 1, 0, 1);
  // Five high and centred at 2.5, the quad covers y from 0 to 5, the upper half of the view.
  auto e = h.spawn_mesh(gfx::shapes::quad(10, 5), green, {0, 2.5f, 0});
  h.world().insert(e, gfx::RenderLayers::layer(1));
  // The output quad of the output window, through sortie.glsl.
  gfx::Mesh q;
  q.set(gfx::attr::kPosition, std::vector<glm::vec3>{{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}});
  // The two upper corners have v = 0 and the lower ones v = 1, so v runs downwards from the top of
  // the picture.
  q.set(gfx::attr::kUv0, std::vector<glm::vec2>{{1, 0}, {0, 0}, {0, 1}, {1, 1}});
  q.indices = std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3};
  gfx::CustomMaterial m;
  m.vertex_shader = m.fragment_shader = "sortie.glsl";
  m.uniforms.assign(16, 0);
  m.images = {live, live};
  m.cull = gfx::CullMode::None;
  // Positions go to shader input 0 and texture coordinates to input 1; sortie.glsl must declare
  // the same locations.
  m.layout = {{std::string(gfx::attr::kPosition), 0}, {std::string(gfx::attr::kUv0), 1}};
  auto o = h.spawn_mesh(std::move(q), m);
  h.world().insert(o, gfx::RenderLayers::layer(2));
  h.frame();
  auto pic = h.read(out_cam);
  ASSERT_TRUE(pic.ok()) << pic.error();
  // Rows 1 and 6 mirror each other in a picture of 8, so an upside-down sample would swap the two
  // results and fail both checks.
  EXPECT_EQ(pic->pixel(4, 1)[1], 255);  // top: green
  EXPECT_EQ(pic->pixel(4, 6)[1], 0);    // bottom: black
}

TEST(Window, ACameraDrawsIntoASecondWindow) {
  testing_support::TempDir dir;
  Headless h({16, 8});
  gfx::WindowDesc desc;
  // 12 by 10 differs from the main window's 16 by 8, so the width read back tells which window was
  // captured.
  desc.width = 12;
  desc.height = 10;
  desc.hidden = true;
  // Keeps the window's pixels equal to the size asked for, which the exact width check relies on.
  desc.high_dpi = false;
  auto second = h.world().res_mut<gfx::Display>()->open_window(desc);
  ASSERT_TRUE(second.ok()) << second.error();
  gfx::Camera c = Headless::plain_camera();
  c.target = gfx::WindowTarget{*second};
  c.clear_colour = glm::vec4(0, 1, 0, 1);
  h.world().spawn(c, gfx::testing::looking_at({0, 0, 3}, {0, 0, 0}), ecs::GlobalTransform{});
  // The second argument names the window to capture; the request without it takes the main one.
  // Both are made before the single frame that serves them.
  h.world().res_mut<gfx::Screenshots>()->request(dir / "second.png", *second);
  h.world().res_mut<gfx::Screenshots>()->request(dir / "main.png");
  h.frame();
  auto a = gfx::read_image(dir / "second.png");
  auto b = gfx::read_image(dir / "main.png");
  // Both files must have been read before either picture is used.
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->width, 12u);
  EXPECT_EQ(a->pixel(6, 5)[1], 255);
  EXPECT_EQ(b->pixel(6, 4)[1], 0);  // the main window keeps its clear colour
}

}  // namespace

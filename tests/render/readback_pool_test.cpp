// Read-back frames: rows top first as the camera presented them, every
// frame either handed over or reported lost (never skipped silently), and
// frame buffers given back to the pool once the requester lets go; streamed
// textures; a minimised window.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "gfx/display.h"
#include "gfx/render/material.h"
#include "gfx/render/readback.h"
#include "gfx/render/shapes.h"
#include "gfx/render/testing.h"
#include "gfx/render/tonemap.h"
#include "support/log_capture.h"
#include "materials.h"

namespace {

using gfx::testing::Headless;

using render_test::flat;

// The top half red, the bottom half blue: rows in the wrong order show.
void two_halves(Headless& h) {
  h.spawn_mesh(gfx::shapes::quad(10, 10), flat({1, 0, 0, 1}), {0, 5, -0.5f});
  h.spawn_mesh(gfx::shapes::quad(10, 10), flat({0, 0, 1, 1}), {0, -5, -0.5f});
}

TEST(ReadbackPool, FramesComeTopRowFirstLikeThePicture) {
  // An sRGB image (bytes as they are), a float image (encoded) and a window camera.
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    Headless h({6, 4});
    two_halves(h);
    ecs::Entity cam;
    if (kind < 2) {
      cam = h.camera(h.image({6, 4}, kind == 0 ? gfx::TargetFormat::Srgb8Alpha8 : gfx::TargetFormat::Rgba16f),
                     {0, 0, 3});
    } else {
      cam = h.world().spawn(Headless::plain_camera(), gfx::testing::looking_at({0, 0, 3}, {0, 0, 0}),
                            ecs::GlobalTransform{});
    }
    h.world().insert(cam, gfx::Readback{});
    std::vector<gfx::ReadbackComplete> got;
    h.world().add_observer<gfx::ReadbackComplete>([&](ecs::World&, const gfx::ReadbackComplete& r) { got.push_back(r); });
    for (int i = 0; i < 50 && got.empty(); ++i) h.frame();
    ASSERT_FALSE(got.empty());
    auto pic = h.read(cam);
    ASSERT_TRUE(pic.ok()) << pic.error();
    const gfx::ReadbackComplete& r = got.front();
    ASSERT_EQ(r.size, (gfx::Size{6, 4}));
    ASSERT_EQ(r.rgba->size(), pic->rgba.size());
    for (std::size_t i = 0; i < pic->rgba.size(); ++i) ASSERT_NEAR((*r.rgba)[i], pic->rgba[i], 1) << i;
    EXPECT_EQ((*r.rgba)[0], 255);                        // top left: red
    EXPECT_EQ((*r.rgba)[(3 * 6) * 4 + 2], 255);          // bottom left: blue
    EXPECT_EQ(r.lost, 0u);
  }
}

// A requester that keeps every frame: past Readback::max_held, each frame
// is reported lost with its number, and copies start again once it lets go.
TEST(ReadbackPool, EveryFrameIsHandedOverOrReportedLost) {
  Headless h;
  auto cam = h.camera(h.image({8, 8}), {0, 0, 3});
  gfx::Readback rb;
  rb.max_held = 2;
  h.world().insert(cam, rb);
  std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> held;
  std::vector<std::uint64_t> done, lost;
  std::uint64_t last_lost_count = 0;
  h.world().add_observer<gfx::ReadbackComplete>([&](ecs::World&, const gfx::ReadbackComplete& r) {
    held.push_back(r.rgba);
    done.push_back(r.frame);
    EXPECT_GE(r.lost, last_lost_count);
  });
  h.world().add_observer<gfx::ReadbackLost>([&](ecs::World&, const gfx::ReadbackLost& l) {
    EXPECT_EQ(l.camera, cam);
    lost.push_back(l.frame);
    EXPECT_EQ(l.lost, last_lost_count + 1);
    last_lost_count = l.lost;
  });
  const std::uint64_t first = h.renderer().stats().frames + 1;
  h.frame(20);
  const std::uint64_t last = h.renderer().stats().frames;
  EXPECT_EQ(done.size(), 2u);  // the pool's two buffers, both held
  EXPECT_GE(lost.size(), 10u);
  // Every frame up to a few before the last is accounted for exactly once.
  std::map<std::uint64_t, int> count;
  for (std::uint64_t f : done) ++count[f];
  for (std::uint64_t f : lost) ++count[f];
  for (std::uint64_t f = first; f + gfx::Readback{}.max_held < last; ++f) EXPECT_EQ(count[f], 1) << "frame " << f;
  for (const auto& [f, n] : count) EXPECT_EQ(n, 1) << "frame " << f;
  // Let go: the message copies leave two frames later, then frames arrive again.
  held.clear();
  const std::size_t before = done.size();
  for (int i = 0; i < 50 && done.size() == before; ++i) h.frame();
  EXPECT_GT(done.size(), before);
  EXPECT_EQ(last_lost_count, lost.size());
}

// New pixels every frame into one texture: the picture shows the newest,
// the GL texture keeps its storage, no GL error.
TEST(StreamedTexture, ATextureUpdatedEveryFrameShowsTheNewestPicture) {
  testing_support::LogCapture log;
  Headless h;
  auto cam = h.camera(h.image({4, 4}), {0, 0, 3});
  auto& textures = *h.world().res_mut<gfx::Assets<gfx::Texture>>();
  gfx::Handle<gfx::Texture> tex = textures.add(gfx::streamed_texture(2, 2, gfx::TextureFormat::Rgba8));
  gfx::StandardMaterial m = flat({1, 1, 1, 1});
  m.base_colour_texture.texture = tex;
  h.spawn_mesh(gfx::shapes::quad(10, 10), m);
  h.frame();
  const auto allocations = h.renderer().stats().allocations;
  const auto streamed = h.renderer().stats().streamed_uploads;
  for (int i = 1; i <= 20; ++i) {
    gfx::Texture* t = h.world().res_mut<gfx::Assets<gfx::Texture>>()->get_mut(tex);
    const std::uint8_t v = static_cast<std::uint8_t>(i * 12);
    for (std::size_t p = 0; p < t->pixels.size(); p += 4) {
      t->pixels[p] = v;
      t->pixels[p + 1] = static_cast<std::uint8_t>(255 - v);
      t->pixels[p + 2] = 0;
      t->pixels[p + 3] = 255;
    }
    h.frame();
    auto pic = h.read(cam);
    ASSERT_TRUE(pic.ok());
    // Linear bytes shown as they are (plain camera, sRGB image of linear values).
    const gfx::Image& img = *pic;
    const float r = static_cast<float>(v) / 255.0f;
    const float want = gfx::srgb_encode(r) * 255.0f;
    ASSERT_NEAR(img.pixel(2, 2)[0], want, 1.5f) << "frame " << i;
  }
  EXPECT_EQ(h.renderer().stats().streamed_uploads, streamed + 20);
  // The ring's buffers are made once; the texture is never made again.
  EXPECT_LE(h.renderer().stats().allocations, allocations + 3);
  EXPECT_EQ(log.count_containing("rendu"), 0u);
}

void push_window_event(Headless& h, std::uint8_t event) {
  const gfx::Display* d = h.world().res<gfx::Display>();
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = event;
  ev.window.windowID = SDL_GetWindowID(d->sdl_window(d->main_window()));
  SDL_PushEvent(&ev);
}

// A minimised main window: its cameras draw nothing and give their targets
// back; restored, the picture is the same as before.
TEST(MinimisedWindow, DrawsNothingFreesItsTargetsAndComesBackWithThePicture) {
  Headless h({8, 6});
  two_halves(h);
  auto cam = h.world().spawn(Headless::plain_camera(), gfx::testing::looking_at({0, 0, 3}, {0, 0, 0}),
                             ecs::GlobalTransform{});
  h.frame();
  ASSERT_TRUE(h.renderer().has_targets(cam));
  auto before = h.read(cam);
  ASSERT_TRUE(before.ok());
  push_window_event(h, SDL_WINDOWEVENT_MINIMIZED);
  h.frame();
  EXPECT_FALSE(h.renderer().has_targets(cam));
  EXPECT_EQ(h.renderer().target_count(), 0u);
  EXPECT_EQ(h.renderer().stats().cameras, 0u);
  h.frame(2);
  EXPECT_FALSE(h.renderer().has_targets(cam));
  push_window_event(h, SDL_WINDOWEVENT_RESTORED);
  h.frame();
  ASSERT_TRUE(h.renderer().has_targets(cam));
  auto after = h.read(cam);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after->rgba, before->rgba);
}

}  // namespace

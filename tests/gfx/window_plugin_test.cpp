// The window plug-in's frame loop: events become messages, the windows are
// cleared and presented, screenshots are read back and written, and the
// loop ends on AppExit or when the main window is closed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "gfx/image.h"
#include "gfx/window_plugin.h"
#include "support/temp_dir.h"

namespace {

// Runs an ecs::App with the window plug-in on a hidden 48 x 32 window and checks the traffic both
// ways. SDL events pushed onto the queue must come out as messages that a system reads, and
// requests made through the Display and Screenshots resources must take effect as frames run. The
// plug-in is added before those resources are used. Systems copy the messages into locals captured
// by reference, which the test compares after a few calls of gfx::run_frame. That call returns an
// empty optional while the program goes on and an exit code once it ends; one test uses app.run()
// for the whole loop instead.
gfx::WindowPlugin small_hidden() {
  gfx::WindowPlugin p;
  p.primary.title = "kelvaro test";
  p.primary.width = 48;
  p.primary.height = 32;
  p.primary.hidden = true;
  return p;
}

// Reads the Display resource, so call it only after the plug-in has been added.
gfx::WindowId main_window(ecs::App& app) { return app.world().res<gfx::Display>()->main_window(); }

// Queues a window event as SDL itself would; it is seen when the next frame reads the queue. A
// gfx::WindowId serves directly as the SDL window id.
void push_window_event(gfx::WindowId id, Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = id;
  e.window.event = what;
  // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a negative
  // value on error.
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST(WindowPlugin, RunsUntilAppExitAndReturnsItsCode) {
  testing_support::TempDir dir;
  const auto shot = dir / "shot.png";
  ecs::App app;
  app.world().insert_resource(gfx::ClearColour::srgb(0.035f, 0.035f, 0.04f));
  app.add_plugin(small_hidden());
  ASSERT_TRUE(app.world().res<gfx::Display>()->is_open());

  // Asks for the screenshot once, in frame 3, then ends the program when the answer arrives. The
  // exit code carries the outcome out of the loop: 7 for a saved file, 99 for a failure.
  app.add_systems(ecs::Schedule::Update, ecs::system("script", [&](ecs::SystemContext& ctx) {
                    if (ctx.time().frame() == 3) ctx.res_mut<gfx::Screenshots>()->request(shot);
                    for (const gfx::ScreenshotSaved& s : ctx.read<gfx::ScreenshotSaved>())
                      ctx.send(ecs::AppExit{s.status.ok() ? 7 : 99});
                  }));
  EXPECT_EQ(app.run(), 7);
  // The request is made in frame 3 and its answer is read after that, so at least three frames
  // were presented.
  EXPECT_GE(app.world().res<gfx::FrameStats>()->presented, 3u);

  auto img = gfx::read_image(shot);
  ASSERT_TRUE(img.ok()) << img.error();
  EXPECT_EQ(img->width, 48u);
  EXPECT_EQ(img->height, 32u);
  // The clear colour's sRGB bytes, in every pixel.
  for (std::size_t i = 0; i < img->rgba.size(); i += 4) {
    // 0.035 * 255 = 8.9 rounds to 9, and 0.04 * 255 = 10.2 rounds to 10 for blue.
    ASSERT_EQ(img->rgba[i], 9);
    ASSERT_EQ(img->rgba[i + 1], 9);
    ASSERT_EQ(img->rgba[i + 2], 10);
    ASSERT_EQ(img->rgba[i + 3], 255);
  }
}

TEST(WindowPlugin, ScreenshotFailuresComeBackAsMessages) {
  testing_support::TempDir dir;
  ecs::App app;
  app.add_plugin(small_hidden());
  std::vector<gfx::ScreenshotSaved> saved;
  app.add_systems(ecs::Schedule::Update, ecs::system("watch", [&](ecs::SystemContext& ctx) {
                    for (const gfx::ScreenshotSaved& s : ctx.read<gfx::ScreenshotSaved>())
                      saved.push_back(s);
                  }));
  // Fails when writing, because the folder does not exist.
  app.world().res_mut<gfx::Screenshots>()->request(dir / "absent" / "shot.png");
  // Fails earlier, because no window has this id.
  app.world().res_mut<gfx::Screenshots>()->request(dir / "other.png", gfx::WindowId{987654});
  // A failed screenshot must not end the program. Several frames leave time for the answers to
  // reach the system.
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(gfx::run_frame(app));
  // One answer for each request, in the order of the requests, and none seen again in later
  // frames.
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_FALSE(saved[0].status.ok());
  // A request that names no window is for the main one.
  EXPECT_EQ(saved[0].window, main_window(app));
  EXPECT_FALSE(saved[1].status.ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "other.png"));
}

TEST(WindowPlugin, CloseRequestIsAMessageAndClosingTheMainWindowEndsTheLoop) {
  ecs::App app;
  app.add_plugin(small_hidden());
  // The id is kept here because the system needs it to close the window later.
  const gfx::WindowId main = main_window(app);
  std::vector<gfx::WindowId> requests;
  bool close_now = false;
  app.add_systems(ecs::Schedule::Update, ecs::system("close", [&](ecs::SystemContext& ctx) {
                    for (const auto& r : ctx.read<gfx::WindowCloseRequested>()) requests.push_back(r.window);
                    if (close_now) ctx.res_mut<gfx::Display>()->close_window(main);
                  }));
  ASSERT_FALSE(gfx::run_frame(app));
  push_window_event(main, SDL_WINDOWEVENT_CLOSE);
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(gfx::run_frame(app)) << "a request alone closes nothing";
  // One entry after three frames: the system reads each message once.
  EXPECT_EQ(requests, std::vector<gfx::WindowId>{main});
  EXPECT_TRUE(app.world().res<gfx::Display>()->has_window(main));

  close_now = true;
  // The system closes the window during this frame and the same call already returns the code. An
  // optional holding 0 means "ended with code 0", which is not the same as an empty one.
  EXPECT_EQ(gfx::run_frame(app), std::optional<int>(0));
}

TEST(WindowPlugin, SecondWindowCloseRequestNamesIt) {
  ecs::App app;
  app.add_plugin(small_hidden());
  gfx::WindowDesc d;
  d.width = 16;
  d.height = 16;
  d.hidden = true;
  auto out = app.world().res_mut<gfx::Display>()->open_window(d);
  ASSERT_TRUE(out.ok()) << out.error();
  std::vector<gfx::WindowId> requests;
  app.add_systems(ecs::Schedule::Update, ecs::system("close", [&](ecs::SystemContext& ctx) {
                    for (const auto& r : ctx.read<gfx::WindowCloseRequested>()) {
                      requests.push_back(r.window);
                      // The plug-in only reports the request; closing the window is left to the
                      // program.
                      ctx.res_mut<gfx::Display>()->close_window(r.window);
                    }
                  }));
  push_window_event(*out, SDL_WINDOWEVENT_CLOSE);
  ASSERT_FALSE(gfx::run_frame(app)) << "closing the output window does not end the program";
  ASSERT_FALSE(gfx::run_frame(app));
  EXPECT_EQ(requests, std::vector<gfx::WindowId>{*out});
  EXPECT_FALSE(app.world().res<gfx::Display>()->has_window(*out));
  EXPECT_TRUE(app.world().res<gfx::Display>()->has_window(main_window(app)));
}

TEST(WindowPlugin, InputEventsBecomeMessages) {
  ecs::App app;
  app.add_plugin(small_hidden());
  const gfx::WindowId main = main_window(app);
  std::vector<gfx::FileDropped> drops;
  std::vector<gfx::KeyboardInput> keys;
  std::vector<gfx::TextInput> texts;
  std::vector<gfx::MouseButtonInput> buttons;
  std::size_t raw = 0;
  app.add_systems(ecs::Schedule::Update, ecs::system("watch", [&](ecs::SystemContext& ctx) {
                    for (const auto& m : ctx.read<gfx::FileDropped>()) drops.push_back(m);
                    for (const auto& m : ctx.read<gfx::KeyboardInput>()) keys.push_back(m);
                    for (const auto& m : ctx.read<gfx::TextInput>()) texts.push_back(m);
                    for (const auto& m : ctx.read<gfx::MouseButtonInput>()) buttons.push_back(m);
                    // The raw SDL event is passed on too, but a dropped file's path is a heap
                    // string that the receiver has to free. The copy therefore carries a null
                    // pointer, and the path is read from FileDropped.
                    for (const auto& m : ctx.read<gfx::PlatformEvent>()) {
                      if (m.event.type == SDL_DROPFILE) {
                        EXPECT_EQ(m.event.drop.file, nullptr);
                      }
                      ++raw;
                    }
                  }));

  SDL_Event e{};
  e.type = SDL_DROPFILE;
  e.drop.windowID = main;
  // Allocated with SDL's own allocator because the receiver of a drop event frees the string with
  // SDL_free. The accent checks that UTF-8 gets through.
  e.drop.file = SDL_strdup("/tmp/musique été.mp3");
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  // SDL_Event is a union, so it is cleared before each reuse to keep fields of the last event out
  // of the next. SDL_PushEvent has already copied the event.
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.windowID = main;
  e.key.keysym.sym = SDLK_SPACE;
  e.key.keysym.scancode = SDL_SCANCODE_SPACE;
  e.key.repeat = 1;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  e = {};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = main;
  // The text is a fixed array inside the event; SDL_strlcpy stays within it and ends it with a
  // zero.
  SDL_strlcpy(e.text.text, "é", sizeof e.text.text);
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = main;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.clicks = 2;
  e.button.x = 5;
  e.button.y = 6;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  ASSERT_FALSE(gfx::run_frame(app));
  ASSERT_FALSE(gfx::run_frame(app));

  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].path, "/tmp/musique été.mp3");
  EXPECT_EQ(drops[0].window, main);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, SDLK_SPACE);
  EXPECT_EQ(keys[0].scancode, SDL_SCANCODE_SPACE);
  EXPECT_TRUE(keys[0].pressed);
  EXPECT_TRUE(keys[0].repeat);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "é");
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].button, SDL_BUTTON_RIGHT);
  EXPECT_EQ(buttons[0].clicks, 2);
  EXPECT_EQ(buttons[0].x, 5.0f);
  // A lower bound, since SDL may queue events of its own, such as those for showing or moving a
  // window.
  EXPECT_GE(raw, 4u);
}

TEST(WindowPlugin, ResizedWindowsAreReportedAndDrawnAtTheirNewSize) {
  testing_support::TempDir dir;
  ecs::App app;
  app.world().insert_resource(gfx::ClearColour::srgb(1.0f, 0.0f, 0.0f));
  app.add_plugin(small_hidden());
  const gfx::WindowId main = main_window(app);
  std::vector<gfx::WindowResized> resized;
  app.add_systems(ecs::Schedule::Update, ecs::system("watch", [&](ecs::SystemContext& ctx) {
                    for (const auto& m : ctx.read<gfx::WindowResized>()) resized.push_back(m);
                  }));
  ASSERT_FALSE(gfx::run_frame(app));
  // Resizes through SDL directly, so the plug-in learns of it from SDL, as it would for a user's
  // resize.
  SDL_SetWindowSize(app.world().res<gfx::Display>()->sdl_window(main), 40, 20);
  ASSERT_FALSE(gfx::run_frame(app));
  ASSERT_FALSE(resized.empty());
  EXPECT_EQ(resized.back().window, main);
  // Only the last report is compared, because other size events may come before it.
  EXPECT_EQ(resized.back().size, (gfx::Size{40, 20}));

  app.world().res_mut<gfx::Screenshots>()->request(dir / "small.png");
  // A single frame is enough: the request is served and the file written before run_frame returns.
  ASSERT_FALSE(gfx::run_frame(app));
  auto img = gfx::read_image(dir / "small.png");
  ASSERT_TRUE(img.ok()) << img.error();
  EXPECT_EQ(img->width, 40u);
  EXPECT_EQ(img->height, 20u);
  // The last column of the new width must hold the clear colour too.
  EXPECT_EQ(img->pixel(39, 0)[0], 255);
}

}  // namespace

// The GUI frame inside the frame loop: drawn over the cleared main window
// before the read-back, fed with the main window's input only.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include <vector>

#include "gfx/image.h"
#include "gfx/window_plugin.h"
#include "gui/gui_plugin.h"
#include "support/temp_dir.h"

namespace {

// The pixel checks below depend on this size: (63, 39) is the last pixel of a 64 by 40 picture.
gfx::WindowPlugin small_hidden() {
  gfx::WindowPlugin p;
  p.primary.width = 64;
  p.primary.height = 40;
  p.primary.hidden = true;
  return p;
}

TEST(GuiPlugin, DrawsOverTheClearedWindowBeforeTheScreenshot) {
  testing_support::TempDir dir;
  const auto shot = dir / "gui.png";
  ecs::App app;
  app.world().insert_resource(gfx::ClearColour::srgb(0.035f, 0.035f, 0.04f));
  app.add_plugin(small_hidden());
  app.add_plugin(gui::GuiPlugin{});
  ASSERT_TRUE(app.world().res<gui::Gui>() && app.world().res<gui::Gui>()->ready());

  int gui_frames = 0;
  app.add_systems(ecs::Schedule::Update, ecs::system("paint", [&](ecs::SystemContext& ctx) {
                    ASSERT_TRUE(ctx.res<gui::Gui>()->frame_open());
                    gui_frames = ImGui::GetFrameCount();
                    // The rectangle covers x 8 to 24 and y 4 to 12. It is opaque, so a pixel
                    // inside it must read back as exactly 200, 50, 25.
                    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(8, 4), ImVec2(24, 12),
                                                                  IM_COL32(200, 50, 25, 255));
                    if (ctx.time().frame() == 2) ctx.res_mut<gfx::Screenshots>()->request(shot);
                    // The loop runs until the picture is reported saved; a failed save exits with
                    // 1, which the check on run() catches.
                    for (const auto& s : ctx.read<gfx::ScreenshotSaved>())
                      ctx.send(ecs::AppExit{s.status.ok() ? 0 : 1});
                  }));
  ASSERT_EQ(app.run(), 0);
  // Holds ImGui's count from the last update that ran; opening more than one ImGui frame per turn
  // would push it past 3.
  EXPECT_EQ(gui_frames, 3);

  auto img = gfx::read_image(shot);
  ASSERT_TRUE(img.ok()) << img.error();
  const std::uint8_t* inside = img->pixel(10, 6);
  EXPECT_EQ(inside[0], 200);
  EXPECT_EQ(inside[1], 50);
  EXPECT_EQ(inside[2], 25);
  // Points left, right and below the rectangle, and the far corner, must keep the clear colour:
  // 0.035 × 255 = 8.9 gives 9, and 0.04 × 255 = 10.2 gives 10.
  for (auto [x, y] : {std::pair{0u, 0u}, {30u, 6u}, {10u, 20u}, {63u, 39u}}) {
    const std::uint8_t* p = img->pixel(x, y);
    EXPECT_EQ(p[0], 9) << x << "," << y;
    EXPECT_EQ(p[1], 9);
    EXPECT_EQ(p[2], 10);
  }
}

TEST(GuiPlugin, TakesInputOfTheMainWindowOnly) {
  ecs::App app;
  app.add_plugin(small_hidden());
  app.add_plugin(gui::GuiPlugin{});
  gfx::Display& display = *app.world().res_mut<gfx::Display>();
  gfx::WindowDesc d;
  d.width = 16;
  d.height = 16;
  d.hidden = true;
  auto other = display.open_window(d);
  ASSERT_TRUE(other.ok()) << other.error();

  std::vector<ImWchar> typed;
  app.add_systems(ecs::Schedule::Update, ecs::system("read", [&](ecs::SystemContext&) {
                    // ImGui empties this queue when its frame ends, so the characters are gathered
                    // during the update, while the frame is open.
                    const auto& q = ImGui::GetIO().InputQueueCharacters;
                    typed.insert(typed.end(), q.begin(), q.end());
                  }));
  auto type = [](gfx::WindowId id, const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The window id is all that tells the two events apart by origin.
    e.text.windowID = id;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  };
  type(display.main_window(), "é");
  type(*other, "z");
  ASSERT_FALSE(gfx::run_frame(app));
  // A second frame would show a character that came late or was delivered twice.
  ASSERT_FALSE(gfx::run_frame(app));
  // The two UTF-8 bytes of "é" arrive as one character, and the "z" of the other window not at
  // all.
  EXPECT_EQ(typed, std::vector<ImWchar>{0x00E9});
}

TEST(GuiPlugin, WithoutAWindowItStaysOut) {
  ecs::App app;
  app.add_plugin(gui::GuiPlugin{});
  EXPECT_FALSE(app.world().has_resource<gui::Gui>());
  app.add_systems(ecs::Schedule::Update,
                  ecs::system("stop", [](ecs::SystemContext& ctx) { ctx.send(ecs::AppExit{4}); }));
  // The 4 comes from the system above, which proves that updates still run when there is no Gui
  // resource.
  EXPECT_EQ(app.run(), 4);
}

}  // namespace

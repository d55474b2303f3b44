// The GUI pass: premultiplied blending, pictures not darkened, clipping and
// windows of no size.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <cmath>

#include "gfx/image.h"
#include "gfx/readback.h"
#include "gfx/window_plugin.h"
#include "gui/gui_plugin.h"

namespace {

struct Fixture {
  ecs::App app;
  gfx::Image shot;

  explicit Fixture(int w = 48, int h = 32) {
    gfx::WindowPlugin p;
    p.primary.width = w;
    p.primary.height = h;
    p.primary.hidden = true;
    app.world().insert_resource(gfx::ClearColour::srgb(0.0f, 0.0f, 0.0f));
    app.add_plugin(p);
    app.add_plugin(gui::GuiPlugin{});
  }
  gui::Gui& gui() { return *app.world().res_mut<gui::Gui>(); }
  // One frame: `paint` fills the foreground, then the window is read back.
  template <typename F>
  void frame(F paint) {
    app.add_systems(ecs::Schedule::Update, ecs::system("paint", [paint](ecs::SystemContext&) { paint(); }));
    app.add_systems(ecs::Schedule::Render, ecs::system("grab", [this](ecs::World& w) {
                      auto img = gfx::read_window(*w.res_mut<gfx::Display>(), w.res<gfx::Display>()->main_window());
                      if (img) shot = std::move(*img);
                    }).after(gui::steps::kDraw));
    ASSERT_FALSE(gfx::run_frame(app));
  }
};

TEST(GuiPass, HalfWhiteOverBlackReadsHalfAndAPremultipliedPictureIsNotDarkened) {
  Fixture f;
  ASSERT_TRUE(f.gui().ready());
  // A premultiplied picture: orange at alpha 128 stored as (128, 77, 16, 128).
  gfx::Image pic(2, 2);
  for (std::size_t i = 0; i < 4; ++i) {
    pic.rgba[i * 4 + 0] = 128;
    pic.rgba[i * 4 + 1] = 77;
    pic.rgba[i * 4 + 2] = 16;
    pic.rgba[i * 4 + 3] = 128;
  }
  const gui::TextureRef t = f.gui().textures().put("probe", pic);
  ASSERT_TRUE(t);
  f.frame([&] {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    dl->AddRectFilled(ImVec2(0, 0), ImVec2(16, 16), gui::Colour::white(128).packed());
    dl->AddImage(t.id(), ImVec2(20, 0), ImVec2(36, 16));
    // Outside the display: clipped away, no error.
    dl->AddRectFilled(ImVec2(-100, -100), ImVec2(-50, -50), IM_COL32_WHITE);
  });
  ASSERT_TRUE(f.shot.valid());
  const std::uint8_t* half = f.shot.pixel(8, 8);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(half[c], 128, 1);
  const std::uint8_t* p = f.shot.pixel(28, 8);
  EXPECT_NEAR(p[0], 128, 1);
  EXPECT_NEAR(p[1], 77, 1);
  EXPECT_NEAR(p[2], 16, 1);
  const std::uint8_t* outside = f.shot.pixel(40, 24);
  EXPECT_EQ(outside[0], 0);
  EXPECT_EQ(glGetError(), 0u);
}

TEST(GuiPass, PremultipliedInterfaceColoursComeBackAsWritten) {
  // White veils, tints and shades as the interface writes them.
  const gui::Colour cases[] = {gui::Colour::white(12), gui::Colour(36, 22, 4, 36), gui::Colour(20, 12, 2, 20),
                               gui::Colour(0, 0, 0, 170), gui::Colour(255, 154, 31)};
  Fixture f(8 * 5, 8);
  f.frame([&] {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    for (int i = 0; i < 5; ++i) dl->AddRectFilled(ImVec2(i * 8.0f, 0), ImVec2(i * 8.0f + 8, 8), cases[i].packed());
  });
  ASSERT_TRUE(f.shot.valid());
  for (int i = 0; i < 5; ++i) {
    const std::uint8_t* p = f.shot.pixel(static_cast<std::uint32_t>(i * 8 + 4), 4);
    // Over black, the written premultiplied colour is what the window holds.
    EXPECT_NEAR(p[0], cases[i].r, 1) << i;
    EXPECT_NEAR(p[1], cases[i].g, 1) << i;
    EXPECT_NEAR(p[2], cases[i].b, 1) << i;
  }
}

TEST(GuiPass, TinyMinimisedAndScaledDisplaysDrawWithoutErrors) {
  for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 1}}) {
    Fixture f(w, h);
    // A window without area (minimised) and one of 1 x 1 point.
    f.gui().set_display_override(gui::Gui::DisplayOverride{0.0f, 0.0f, 0.0f});
    f.frame([] {
      ImGui::Begin("fenêtre");
      ImGui::Text("texte");
      ImGui::End();
    });
    EXPECT_EQ(glGetError(), 0u);
  }
  // A framebuffer scale of 2 (a HiDPI screen: 24 x 16 points on 48 x 32 pixels).
  Fixture f;
  f.gui().set_display_override(gui::Gui::DisplayOverride{24.0f, 16.0f, 2.0f});
  f.frame([] { ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(4, 4), IM_COL32_WHITE); });
  EXPECT_EQ(glGetError(), 0u);
  ASSERT_TRUE(f.shot.valid());
  EXPECT_EQ(f.shot.pixel(6, 6)[0], 255);   // 4 points are 8 pixels
  EXPECT_EQ(f.shot.pixel(10, 10)[0], 0);
}

}  // namespace

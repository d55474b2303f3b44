// Textures by name and cursors.
#include <gtest/gtest.h>

#include <cstring>

#include "gui/cursors.h"
#include "gui/testing.h"

namespace {

gfx::Image solid(std::uint32_t w, std::uint32_t h, std::uint8_t v) {
  gfx::Image img(w, h);
  std::memset(img.rgba.data(), v, img.rgba.size());
  return img;
}

TEST(Textures, RegisterUpdateInPlaceAndUnregisterTwiceHarmlessly) {
  gui::testing::Harness h({32, 32});
  ASSERT_TRUE(h.ok());
  gui::Textures& t = h.gui().textures();
  const gui::TextureRef a = t.put("vignette:scn:1", solid(4, 4, 200));
  ASSERT_TRUE(a);
  EXPECT_EQ(a.width, 4u);
  // The same size: rewritten in place, same texture.
  const gui::TextureRef b = t.put("vignette:scn:1", solid(4, 4, 100));
  EXPECT_EQ(b.gl, a.gl);
  // Another size: a new texture under the same name.
  const gui::TextureRef c = t.put("vignette:scn:1", solid(8, 2, 50));
  EXPECT_EQ(c.width, 8u);
  EXPECT_EQ(t.get("vignette:scn:1")->gl, c.gl);
  EXPECT_EQ(t.size(), 1u);
  EXPECT_TRUE(t.remove("vignette:scn:1"));
  EXPECT_FALSE(t.remove("vignette:scn:1"));
  EXPECT_FALSE(t.get("vignette:scn:1"));
  // An invalid picture registers nothing.
  EXPECT_FALSE(t.put("vide", gfx::Image{}));
  EXPECT_FALSE(t.get("vide"));
}

TEST(Cursors, PicturesAreSixteenSquareWithTheHotSpotInside) {
  for (gui::Cursor c : {gui::Cursor::OpenHand, gui::Cursor::ClosedHand, gui::Cursor::Alias}) {
    const gui::CursorPicture& p = gui::cursor_picture(c);
    for (const char* row : p.rows) {
      ASSERT_EQ(std::strlen(row), 16u);
      for (const char* ch = row; *ch; ++ch) EXPECT_TRUE(*ch == ' ' || *ch == 'X' || *ch == 'o');
    }
    EXPECT_GE(p.hot_x, 0);
    EXPECT_LT(p.hot_x, 16);
    EXPECT_GE(p.hot_y, 0);
    EXPECT_LT(p.hot_y, 16);
  }
}

TEST(Cursors, TheLastRequestOfAFrameIsShownThenTheArrowComesBack) {
  gui::testing::Harness h({32, 32});
  ASSERT_TRUE(h.ok());
  gui::Cursor shown_after = gui::Cursor::Arrow;
  h.frame([&](gui::Ui& ui) {
    ui.set_cursor_shape(gui::Cursor::ResizeHorizontal);
    ui.set_cursor_shape(gui::Cursor::ClosedHand);
  });
  // (The offscreen display may have no pointer to shape: what the frame
  // asked for is what counts.)
  shown_after = h.gui().cursors().last_frame();
  EXPECT_EQ(shown_after, gui::Cursor::ClosedHand);
  h.frame([](gui::Ui&) {});
  EXPECT_EQ(h.gui().cursors().last_frame(), gui::Cursor::Arrow);
}

}  // namespace

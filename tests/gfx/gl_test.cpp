// Windows, the shared context, offscreen targets and read-back, rendered by
// the GPU (llvmpipe under SDL_VIDEODRIVER=offscreen) and read back.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cmath>
#include <limits>

#include "core/colour.h"
#include "gfx/display.h"
#include "gfx/readback.h"
#include "gfx/render_target.h"
#include "gfx/window_plugin.h"

namespace {

// The size is passed on unchecked, so a test can ask for a window of no width and see how the
// display answers.
gfx::WindowDesc hidden(std::uint32_t w, std::uint32_t h) {
  gfx::WindowDesc d;
  d.title = "kelvaro test";
  d.width = w;
  d.height = h;
  d.hidden = true;
  return d;
}

// The window must be current first, because framebuffer 0 means the default framebuffer of
// whichever window is current. A failed assertion here returns from this helper only; the calling
// test carries on.
void clear_window(gfx::Display& d, gfx::WindowId id, float r, float g, float b) {
  ASSERT_TRUE(d.make_current(id));
  const gfx::Size s = d.drawable_size(id);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, static_cast<GLsizei>(s.width), static_cast<GLsizei>(s.height));
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Every pixel of the image is (r, g, b, a).
::testing::AssertionResult all_pixels(const gfx::Image& img, int r, int g, int b, int a = 255) {
  // Stops at the first pixel that differs and reports its place and value. An image with no pixels
  // passes, so sizes have to be checked separately.
  for (std::uint32_t y = 0; y < img.height; ++y)
    for (std::uint32_t x = 0; x < img.width; ++x) {
      const std::uint8_t* p = img.pixel(x, y);
      // The comparison is exact, with no tolerance, so callers pick colours whose rounding to
      // bytes is unambiguous.
      if (p[0] != r || p[1] != g || p[2] != b || p[3] != a)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is (" << int(p[0]) << ", " << int(p[1]) << ", "
               << int(p[2]) << ", " << int(p[3]) << ")";
    }
  return ::testing::AssertionSuccess();
}

// Each test gets its own display with a 64x48 main window. If opening it fails, the fatal
// assertion in SetUp keeps the test body from running.
class GlTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto st = display.open(hidden(64, 48));
    ASSERT_TRUE(st.ok()) << st.error();
  }
  gfx::Display display;
};

TEST_F(GlTest, MainWindowHasCoreContextAndReadsBackItsPixels) {
  EXPECT_TRUE(display.info().core_profile);
  EXPECT_TRUE(check_gl_info(display.info()).ok());
  EXPECT_EQ(display.drawable_size(display.main_window()), (gfx::Size{64, 48}));

  clear_window(display, display.main_window(), 0.2f, 0.4f, 0.6f);
  auto img = gfx::read_window(display, display.main_window());
  ASSERT_TRUE(img.ok()) << img.error();
  EXPECT_EQ(img->width, 64u);
  EXPECT_EQ(img->height, 48u);
  // The components fall on whole bytes: 0.2 * 255 = 51, 0.4 * 255 = 102, 0.6 * 255 = 153.
  EXPECT_TRUE(all_pixels(*img, 51, 102, 153));
}

TEST_F(GlTest, WindowsShareOneContext) {
  auto second = display.open_window(hidden(32, 16));
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(display.windows(), (std::vector<gfx::WindowId>{display.main_window(), *second}));

  // A texture made on the main window exists on the second one.
  ASSERT_TRUE(display.make_current(display.main_window()));
  GLuint tex = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &tex);
  glTextureStorage2D(tex, 1, GL_RGBA8, 4, 4);
  ASSERT_TRUE(display.make_current(*second));
  // glCreateTextures makes the texture object at once, where glGenTextures only reserves a name
  // until the first bind, so this check needs no binding on either window.
  EXPECT_EQ(glIsTexture(tex), GL_TRUE);
  glDeleteTextures(1, &tex);

  // Both windows are cleared before either is read, so a drawing that landed in the wrong window
  // would show as a wrong colour.
  clear_window(display, display.main_window(), 1.0f, 0.0f, 0.0f);
  clear_window(display, *second, 0.0f, 0.0f, 1.0f);
  auto a = gfx::read_window(display, display.main_window());
  auto b = gfx::read_window(display, *second);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_TRUE(all_pixels(*a, 255, 0, 0));
  EXPECT_EQ(b->width, 32u);
  EXPECT_EQ(b->height, 16u);
  EXPECT_TRUE(all_pixels(*b, 0, 0, 255));

  display.close_window(*second);
  EXPECT_FALSE(display.has_window(*second));
  EXPECT_FALSE(gfx::read_window(display, *second).ok());
  EXPECT_EQ(display.windows(), (std::vector<gfx::WindowId>{display.main_window()}));
}

TEST_F(GlTest, ClosingTheMainWindowKeepsTheContextUsable) {
  // The id is kept because the checks after closing need the old one.
  const gfx::WindowId main = display.main_window();
  display.close_window(main);
  EXPECT_FALSE(display.has_window(main));
  EXPECT_FALSE(display.make_current(main));
  EXPECT_TRUE(display.windows().empty());
  // GL objects can still be freed (the context stays current on the hidden window).
  auto t = gfx::RenderTarget::create({4, 4}, gfx::TargetFormat::Rgba8);
  EXPECT_TRUE(t.ok());
}

TEST_F(GlTest, TargetReadBackHasTheTopRowFirst) {
  auto t = gfx::RenderTarget::create({8, 4}, gfx::TargetFormat::Rgba8);
  ASSERT_TRUE(t.ok()) << t.error();
  t->bind();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // GL's y axis points up: y = 3 is the top row of the picture.
  glEnable(GL_SCISSOR_TEST);
  // The scissor also limits glClear: only x 0 to 1 on GL row 3 turn white.
  glScissor(0, 3, 2, 1);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  auto img = gfx::read_target(*t);
  ASSERT_TRUE(img.ok()) << img.error();
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 8; ++x) {
      // With 4 rows, GL row 3 becomes picture row 4 - 1 - 3 = 0.
      const bool lit = y == 0 && x < 2;
      EXPECT_EQ(img->pixel(x, y)[0], lit ? 255 : 0) << x << "," << y;
    }
}

TEST_F(GlTest, SrgbTargetEncodesLinearValues) {
  // The clear colour drawn into a target that encodes sRGB gives the same
  // bytes as the window, which holds the sRGB components unchanged.
  const auto cc = gfx::ClearColour::srgb(0.035f, 0.035f, 0.04f);
  auto t = gfx::RenderTarget::create({4, 4}, gfx::TargetFormat::Srgb8Alpha8);
  ASSERT_TRUE(t.ok()) << t.error();
  t->bind();
  // Clears are encoded only while this is enabled and the target is sRGB, hence the linear values
  // given below.
  glEnable(GL_FRAMEBUFFER_SRGB);
  const auto lin = cc.linear();
  glClearColor(lin[0], lin[1], lin[2], lin[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_FRAMEBUFFER_SRGB);
  auto img = gfx::read_target(*t);
  ASSERT_TRUE(img.ok()) << img.error();
  // Encoding undoes the conversion to linear: 0.035 * 255 = 8.9 gives 9, and 0.04 * 255 = 10.2
  // gives 10.
  EXPECT_TRUE(all_pixels(*img, 9, 9, 10));
}

TEST_F(GlTest, FloatReadBackIsUnclampedAndKeepsNaN) {
  auto t = gfx::RenderTarget::create({4, 2}, gfx::TargetFormat::Rgba16f);
  ASSERT_TRUE(t.ok()) << t.error();
  t->bind();
  glClearColor(2.5f, -1.0f, 0.5f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  auto img = gfx::read_target_float(*t);
  ASSERT_TRUE(img.ok()) << img.error();
  EXPECT_FALSE(img->has_nan());
  // 2.5, -1 and 0.5 are exact in half floats, so equality holds; a normalised format would have
  // clamped the first two.
  EXPECT_EQ(img->pixel(3, 1)[0], 2.5f);
  EXPECT_EQ(img->pixel(3, 1)[1], -1.0f);
  EXPECT_EQ(img->pixel(3, 1)[2], 0.5f);

  // One NaN texel in the bottom-left corner (GL row 0) is found in the last
  // row of the picture.
  const float nan_texel[4] = {std::nanf(""), 0.0f, 0.0f, 1.0f};
  glTextureSubImage2D(t->texture(), 0, 0, 0, 1, 1, GL_RGBA, GL_FLOAT, nan_texel);
  img = gfx::read_target_float(*t);
  ASSERT_TRUE(img.ok()) << img.error();
  EXPECT_TRUE(img->has_nan());
  EXPECT_TRUE(std::isnan(img->pixel(0, 1)[0]));
  // Row 0 is still free of NaN, which shows that the rows were flipped: of 2 rows, GL row 0 is
  // picture row 1.
  EXPECT_FALSE(std::isnan(img->pixel(0, 0)[0]));
}

TEST_F(GlTest, TargetsOfImpossibleSizesAreRefused) {
  EXPECT_FALSE(gfx::RenderTarget::create({0, 4}, gfx::TargetFormat::Rgba8).ok());
  EXPECT_FALSE(gfx::RenderTarget::create({4, 0}, gfx::TargetFormat::Rgba8).ok());
  // 1u << 20 is 1048576 texels wide, well past the usual texture size limits.
  EXPECT_FALSE(gfx::RenderTarget::create({1u << 20, 4}, gfx::TargetFormat::Rgba8).ok());
  EXPECT_FALSE(gfx::read_target(gfx::RenderTarget{}).ok());
  EXPECT_FALSE(gfx::read_pixels(0, {0, 0}).ok());
}

// A plain TEST, since the fixture would already have opened a window. A refused open must leave
// the display closed.
TEST(Display, RefusesAWindowOfNoSize) {
  gfx::Display d;
  EXPECT_FALSE(d.open(hidden(0, 10)).ok());
  EXPECT_FALSE(d.is_open());
}

}  // namespace

// The screenshot a thumbnail is made from, on the GPU: the window's picture
// of the frame reaches the requesting entity's observer once, and the
// thumbnail written from it holds that picture.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <stb_image.h>

#include "gfx/render/testing.h"
#include "gfx/window_plugin.h"
#include "thumbs/shot.h"
#include "../support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ThumbScreenshot, TheWindowPictureBecomesTheThumbnailOfEachKey) {
  gfx::testing::Headless h({160, 120});
  ASSERT_TRUE(h.ok());
  testing_support::TempDir dir;
  h.world().insert_resource(gfx::ClearColour::srgb(0.8f, 0.4f, 0.2f));
  auto saved = std::make_shared<std::atomic<std::uint64_t>>(0);
  const std::string key = (dir.path() / "vignettes" / "s1").string();
  {
    ecs::Commands cmd(h.world());
    thumbs::spawn_shot(cmd, 0, 0, 160, 120, {key}, saved);
    cmd.apply();
  }
  h.frame();
  EXPECT_EQ(saved->load(), 1u);
  EXPECT_TRUE((h.world().query<ecs::Entity, const gfx::ScreenshotCapture>().empty())) << "the request is gone";
  int w = 0, hh = 0, comp = 0;
  unsigned char* px = stbi_load((key + ".png").c_str(), &w, &hh, &comp, 3);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(hh, 180);
  EXPECT_EQ(comp, 3);
  for (int i : {0, 320 * 90 + 160, 320 * 180 - 1}) {
    EXPECT_NEAR(px[i * 3 + 0], 204, 1) << i;
    EXPECT_NEAR(px[i * 3 + 1], 102, 1) << i;
    EXPECT_NEAR(px[i * 3 + 2], 51, 1) << i;
  }
  stbi_image_free(px);
  h.frame(2);
  EXPECT_EQ(saved->load(), 1u) << "one picture per request";
}

}  // namespace

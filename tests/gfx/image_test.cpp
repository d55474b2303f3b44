// PNG encoding and decoding, row flipping: no GPU needed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gfx/image.h"
#include "support/temp_dir.h"

namespace {

gfx::Image pattern(std::uint32_t w, std::uint32_t h) {
  gfx::Image img(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = img.pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x * 37 + y);
      p[1] = static_cast<std::uint8_t>(y * 11);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      p[3] = static_cast<std::uint8_t>(255 - x * 3);  // alpha survives too
    }
  return img;
}

TEST(Image, FlipRowsReversesRowOrder) {
  for (std::uint32_t rows : {1u, 2u, 3u, 6u}) {
    gfx::Image img(2, rows);
    for (std::uint32_t y = 0; y < rows; ++y) img.pixel(0, y)[0] = static_cast<std::uint8_t>(y);
    gfx::flip_rows(img.rgba.data(), 2 * 4, rows);
    for (std::uint32_t y = 0; y < rows; ++y) EXPECT_EQ(img.pixel(0, y)[0], rows - 1 - y) << rows;
  }
}

TEST(Image, PngRoundTripKeepsEveryByte) {
  testing_support::TempDir dir;
  const gfx::Image img = pattern(37, 21);  // odd sizes: no row padding assumptions
  const auto path = dir / "shot.png";
  ASSERT_TRUE(gfx::write_png(path, img).ok());
  auto back = gfx::read_image(path);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->width, 37u);
  EXPECT_EQ(back->height, 21u);
  EXPECT_EQ(back->rgba, img.rgba);
}

TEST(Image, WriteFailuresAreReportedAndLeaveNoFile) {
  testing_support::TempDir dir;
  const auto missing = dir / "absent" / "shot.png";
  auto st = gfx::write_png(missing, pattern(4, 4));
  ASSERT_FALSE(st.ok());
  EXPECT_FALSE(st.error().empty());
  EXPECT_FALSE(std::filesystem::exists(missing));

  // A folder in the way of the file.
  std::filesystem::create_directories(dir / "taken.png");
  EXPECT_FALSE(gfx::write_png(dir / "taken.png", pattern(4, 4)).ok());

  // An image whose bytes do not match its size is refused, not written.
  gfx::Image bad(4, 4);
  bad.rgba.resize(10);
  EXPECT_FALSE(gfx::write_png(dir / "bad.png", bad).ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.png"));
  EXPECT_FALSE(gfx::write_png(dir / "empty.png", gfx::Image{}).ok());
}

TEST(Image, DecodingRefusesDamagedData) {
  EXPECT_FALSE(gfx::decode_image({}).ok());
  EXPECT_FALSE(gfx::decode_image({1, 2, 3, 4, 5}).ok());
  auto png = gfx::encode_png(pattern(8, 8));
  ASSERT_TRUE(png.ok());
  std::vector<std::uint8_t> cut(png->begin(), png->begin() + static_cast<long>(png->size() / 2));
  EXPECT_FALSE(gfx::decode_image(cut).ok());
  EXPECT_FALSE(gfx::read_image("/nonexistent/kelvaro.png").ok());
}

TEST(Image, FloatImageFindsNaN) {
  gfx::FloatImage img(3, 2);
  EXPECT_FALSE(img.has_nan());
  img.rgba[13] = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(img.has_nan());
  img.rgba[22] = std::nanf("");
  EXPECT_TRUE(img.has_nan());
}

}  // namespace

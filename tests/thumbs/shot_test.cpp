// Thumbnails from a window picture: the 16:9 crop of a viewport, the
// triangle resample against stb_image_resize's triangle filter, and the PNG
// files written under their keys (RGB, renamed into place, no backup), with
// the failures that must not stop the count of screenshots.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
#include <stb_image.h>

#include "core/rng.h"
#include "gfx/image.h"
#include "thumbs/shot.h"
#include "../support/log_capture.h"
#include "../support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using thumbs::PixelRect;

struct CropRow {
  std::uint32_t w, h;
  PixelRect viewport;
  std::optional<PixelRect> want;
};

TEST(ThumbShot, CropIsTheLargestCentred16By9InsideTheVisibleViewport) {
  const CropRow rows[] = {
      {1000, 1000, {0, 0, 1000, 1000}, PixelRect{0, 219, 1000, 562}},
      {1920, 1000, {0, 0, 1920, 1000}, PixelRect{71, 0, 1777, 1000}},
      {1920, 1080, {0, 0, 1920, 1080}, PixelRect{0, 0, 1920, 1080}},
      {320, 180, {0, 0, 320, 180}, PixelRect{0, 0, 320, 180}},
      // A viewport past the picture is clipped to it first.
      {800, 600, {400, 300, 1000, 1000}, PixelRect{400, 337, 400, 225}},
      {1600, 900, {200, 100, 4000000000u, 4000000000u}, PixelRect{200, 106, 1400, 787}},
      // Nothing visible, or too thin for one row of 16:9.
      {800, 600, {900, 0, 100, 100}, std::nullopt},
      {800, 600, {0, 700, 100, 100}, std::nullopt},
      {800, 600, {0, 0, 0, 0}, std::nullopt},
      {800, 600, {0, 0, 1, 600}, std::nullopt},
  };
  for (const CropRow& r : rows) {
    const auto got = thumbs::crop_16_9(r.w, r.h, r.viewport);
    ASSERT_EQ(got.has_value(), r.want.has_value()) << r.w << "x" << r.h << " vp " << r.viewport.width;
    if (got) {
      EXPECT_EQ(*got, *r.want) << r.w << "x" << r.h << " vp " << r.viewport.x << "," << r.viewport.y;
    }
  }
}

// Blocks of random colours over gradients: edges at every scale, so a wrong
// radius or a shifted centre shows.
gfx::Image pattern(std::uint32_t w, std::uint32_t h) {
  gfx::Image img(w, h);
  core::XorShift32 rng(7);
  std::vector<std::uint8_t> block(3 * 64 * 64);
  for (auto& b : block) b = static_cast<std::uint8_t>(rng.next() & 0xFF);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = img.pixel(x, y);
      const std::size_t b = ((y / 37) % 64) * 64 + (x / 29) % 64;
      p[0] = static_cast<std::uint8_t>((block[b * 3] + x * 255 / w) / 2);
      p[1] = static_cast<std::uint8_t>((block[b * 3 + 1] + y * 255 / h) / 2);
      p[2] = block[b * 3 + 2];
      p[3] = 255;
    }
  return img;
}

// The oracle: stb_image_resize's triangle filter with zero outside the
// rectangle, divided by the same filter over a picture of ones, which is the
// mean normalised over the taps that lie inside (the edge rule we follow;
// stb's own clamp would repeat the edge pixel instead).
std::vector<float> stb_inside_mean(const gfx::Image& src, PixelRect r, int w, int h) {
  std::vector<float> in(std::size_t{r.width} * r.height * 4), ones(std::size_t{r.width} * r.height, 1.0f);
  for (std::uint32_t y = 0; y < r.height; ++y)
    for (std::uint32_t x = 0; x < r.width * 4; ++x) in[std::size_t{y} * r.width * 4 + x] = src.pixel(r.x, r.y + y)[x];
  std::vector<float> out(std::size_t(w) * h * 4), cover(std::size_t(w) * h);
  const int rw = static_cast<int>(r.width), rh = static_cast<int>(r.height);
  EXPECT_TRUE(stbir_resize_float_generic(in.data(), rw, rh, 0, out.data(), w, h, 0, 4, STBIR_ALPHA_CHANNEL_NONE, 0,
                                         STBIR_EDGE_ZERO, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr));
  EXPECT_TRUE(stbir_resize_float_generic(ones.data(), rw, rh, 0, cover.data(), w, h, 0, 1, STBIR_ALPHA_CHANNEL_NONE,
                                         0, STBIR_EDGE_ZERO, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] /= cover[i / 4];
  return out;
}

TEST(ThumbShot, ResampleStaysWithinTwoLevelsOfStbTriangle) {
  const gfx::Image src = pattern(1920, 1080);
  const PixelRect rects[] = {{0, 0, 1920, 1080}, {71, 3, 1777, 1000}, {10, 20, 160, 90}, {5, 5, 333, 187}};
  for (const PixelRect& r : rects) {
    const gfx::Image got = thumbs::resample_triangle(src, r, 320, 180);
    const std::vector<float> want = stb_inside_mean(src, r, 320, 180);
    float worst = 0.0f;
    for (std::size_t i = 0; i < want.size(); ++i)
      worst = std::max(worst, std::fabs(static_cast<float>(got.rgba[i]) - want[i]));
    EXPECT_LE(worst, 2.0f) << r.width << "x" << r.height;
  }
}

TEST(ThumbShot, A320By180ViewportIsCopiedUnresampled) {
  const gfx::Image src = pattern(400, 300);
  const gfx::Image got = thumbs::resample_triangle(src, {30, 40, 320, 180}, 320, 180);
  for (std::uint32_t y = 0; y < 180; y += 7)
    for (std::uint32_t x = 0; x < 320; x += 5)
      for (int c = 0; c < 4; ++c) ASSERT_EQ(got.pixel(x, y)[c], src.pixel(x + 30, y + 40)[c]) << x << "," << y;
}

struct Decoded {
  int w = 0, h = 0, comp = 0;
};
Decoded png_info(const fs::path& p) {
  Decoded d;
  if (!stbi_info(p.c_str(), &d.w, &d.h, &d.comp)) return {};
  return d;
}

TEST(ThumbShot, ShootWritesRgbFilesAndCountsEvenWhenAKeyFails) {
  testing_support::TempDir dir;
  testing_support::write_file(dir / "fichier", "x");  // a file where a folder should be
  const std::string good = (dir.path() / "vignettes" / "s1").string();
  const std::string bad = (dir.path() / "fichier" / "s2").string();
  const std::string after = (dir.path() / "deep" / "er" / "s3").string();
  std::atomic<std::uint64_t> saved{0};
  testing_support::LogCapture log;
  EXPECT_TRUE(thumbs::shoot(pattern(1000, 1000), {0, 0, 1000, 1000}, {good, bad, after}, saved));
  EXPECT_EQ(saved.load(), 1u);
  for (const std::string& k : {good, after}) {
    const Decoded d = png_info(k + ".png");
    EXPECT_EQ(d.w, 320) << k;
    EXPECT_EQ(d.h, 180) << k;
    EXPECT_EQ(d.comp, 3) << k;
  }
  EXPECT_FALSE(fs::exists(bad + ".png"));
  EXPECT_EQ(log.count_containing("vignette non enregistrée : "), 1u);

  // Again over the files: replaced in place, no backup and no temporary left.
  EXPECT_TRUE(thumbs::shoot(pattern(640, 360), {0, 0, 640, 360}, {good}, saved));
  EXPECT_EQ(saved.load(), 2u);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path() / "vignettes")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"s1.png"});
}

TEST(ThumbShot, AnEmptyCropWritesNothingAndLeavesTheCount) {
  testing_support::TempDir dir;
  const std::string key = (dir.path() / "s1").string();
  std::atomic<std::uint64_t> saved{0};
  EXPECT_FALSE(thumbs::shoot(pattern(100, 100), {200, 0, 50, 50}, {key}, saved));
  EXPECT_FALSE(thumbs::shoot(gfx::Image{}, {0, 0, 50, 50}, {key}, saved));
  EXPECT_EQ(saved.load(), 0u);
  EXPECT_FALSE(fs::exists(key + ".png"));
}

}  // namespace

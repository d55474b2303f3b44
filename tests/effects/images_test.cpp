// Pictures prepared for the effect image array, their loaders and the
// upload list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "effects/images.h"
#include "support/temp_dir.h"

namespace {

// Fills the picture one RGBA texel, four bytes, at a time.
gfx::Image solid(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> c) {
  gfx::Image img(w, h);
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) std::copy(c.begin(), c.end(), img.rgba.begin() + static_cast<long>(i));
  return img;
}

// Points at one texel: the start of the level, then y rows of that level's side, then x, at four
// bytes each. x and y must be below the side, and p must outlive the pointer.
const std::uint8_t* texel(const effects::PreparedImage& p, std::uint32_t level, std::uint32_t x, std::uint32_t y) {
  const std::size_t side = effects::kImageSide >> level;
  return p.bytes.data() + effects::level_offset(level) + (std::size_t{y} * side + x) * 4;
}

bool transparent(const std::uint8_t* t) { return t[0] == 0 && t[1] == 0 && t[2] == 0 && t[3] == 0; }

TEST(PrepareSlotImage, LevelsAddUpAndTheLastIsOneTexel) {
  // Eleven levels with sides 1024, 512, ..., 1 hold (4^11 - 1) / 3 = 1398101 texels, at four bytes
  // each.
  EXPECT_EQ(effects::kPreparedBytes, 5592404u);
  EXPECT_EQ(effects::level_offset(10) + 4, effects::kPreparedBytes);  // level 10: one texel
  const auto p = effects::prepare_slot_image(solid(4, 4, {255, 0, 0, 255}), std::nullopt);
  ASSERT_EQ(p.bytes.size(), effects::kPreparedBytes);
  // A square picture fills every level, down to the last texel.
  for (std::uint32_t level : {0u, 5u, 10u}) {
    const std::uint8_t* t = texel(p, level, 0, 0);
    EXPECT_EQ(t[0], 255) << level;
    EXPECT_EQ(t[3], 255) << level;
  }
}

// Where the fitted picture lands, for wide, tall and thin pictures.
TEST(PrepareSlotImage, PicturesAreFittedCentredAndLetterboxed) {
  // fw and fh are the fitted size, x0 and y0 its top left corner. The longer side becomes 1024 and
  // the rest is split evenly: 2000 x 1000 gives 1024 x 512 with (1024 - 512) / 2 = 256 rows above.
  // An odd rest rounds down, 1023 / 2 = 511. The aspect comes from the source size, so 1 x 10000
  // keeps 0.0001 although it is drawn 1 x 1024.
  struct Case {
    std::uint32_t w, h;
    std::uint32_t fw, fh, x0, y0;
    float aspect;
  } cases[] = {
      {2000, 1000, 1024, 512, 0, 256, 2.0f},
      {600, 1200, 512, 1024, 256, 0, 0.5f},
      {1, 10000, 1, 1024, 511, 0, 0.0001f},  // round(0.1024) = 0, taken as 1
      {10000, 1, 1024, 1, 0, 511, 10000.0f},
  };
  for (const Case& c : cases) {
    const auto p = effects::prepare_slot_image(solid(c.w, c.h, {10, 200, 30, 255}), std::nullopt);
    EXPECT_FLOAT_EQ(p.aspect, c.aspect) << c.w << "x" << c.h;
    // Inside the fitted rectangle: the picture; just outside: transparent black.
    EXPECT_EQ(texel(p, 0, c.x0, c.y0)[1], 200) << c.w << "x" << c.h;
    EXPECT_EQ(texel(p, 0, c.x0 + c.fw - 1, c.y0 + c.fh - 1)[3], 255) << c.w << "x" << c.h;
    // At x0 = 0 there is no bar to check, and x0 - 1 would wrap round, being unsigned.
    if (c.x0 > 0) {
      EXPECT_TRUE(transparent(texel(p, 0, c.x0 - 1, c.y0))) << c.w << "x" << c.h;
      EXPECT_TRUE(transparent(texel(p, 0, c.x0 + c.fw, c.y0))) << c.w << "x" << c.h;
    }
    if (c.y0 > 0) {
      EXPECT_TRUE(transparent(texel(p, 0, c.x0, c.y0 - 1))) << c.w << "x" << c.h;
      EXPECT_TRUE(transparent(texel(p, 0, c.x0, c.y0 + c.fh))) << c.w << "x" << c.h;
    }
  }
  // The 2000 x 1000 bars are whole rows.
  const auto wide = effects::prepare_slot_image(solid(2000, 1000, {1, 2, 3, 255}), std::nullopt);
  // The picture fills rows 256 to 767, so 255 and 768 are the bar rows that touch it.
  for (std::uint32_t y : {0u, 255u, 768u, 1023u})
    for (std::uint32_t x : {0u, 512u, 1023u}) EXPECT_TRUE(transparent(texel(wide, 0, x, y))) << x << "," << y;
}

TEST(PrepareSlotImage, TexelsArePremultiplied) {
  // Each colour is scaled by alpha / 255: white at alpha 128 becomes 128, and alpha 0 clears the
  // colour whatever it was.
  struct Case {
    std::array<std::uint8_t, 4> in, out;
  } cases[] = {
      {{255, 255, 255, 255}, {255, 255, 255, 255}},
      {{255, 255, 255, 128}, {128, 128, 128, 128}},
      {{200, 100, 50, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // 1024 wide: placed as it is, no filter in the way.
    const auto p = effects::prepare_slot_image(solid(1024, 1024, c.in), std::nullopt);
    const std::uint8_t* t = texel(p, 0, 100, 100);
    EXPECT_EQ(std::vector<int>(t, t + 4), std::vector<int>(c.out.begin(), c.out.end()));
  }
}

// A cut-out logo: opaque white on fully transparent red. Resizing straight
// alpha would bleed the red into the edge; premultiplied first, no texel
// holds more colour than its alpha and none turns red.
TEST(PrepareSlotImage, ResizedEdgesDoNotTakeTheColourOfTransparentTexels) {
  // 300 x 300 has to be enlarged to 1024, so the filter blends texels across the edge of the white
  // square already at level 0.
  gfx::Image logo = solid(300, 300, {255, 0, 0, 0});
  for (std::uint32_t y = 100; y < 200; ++y)
    for (std::uint32_t x = 100; x < 200; ++x) {
      std::uint8_t* px = logo.pixel(x, y);
      px[0] = px[1] = px[2] = px[3] = 255;
    }
  const auto p = effects::prepare_slot_image(logo, std::nullopt);
  for (std::uint32_t level = 0; level < effects::kImageLevels; ++level) {
    const std::size_t side = effects::kImageSide >> level;
    for (std::size_t i = 0; i < side * side; ++i) {
      const std::uint8_t* t = p.bytes.data() + effects::level_offset(level) + i * 4;
      ASSERT_LE(t[0], t[3]) << "level " << level;
      // Premultiplied white has equal red and green at any alpha, so red above green can only come
      // from the hidden red. The 2 allows for rounding.
      ASSERT_LE(static_cast<int>(t[0]) - t[1], 2) << "red fringe at level " << level;
    }
  }
  // An opaque picture is unchanged by the premultiplication.
  const auto opaque = effects::prepare_slot_image(solid(1024, 1024, {90, 80, 70, 255}), std::nullopt);
  EXPECT_EQ(texel(opaque, 0, 3, 3)[0], 90);
}

TEST(PrepareSlotImage, AnEmptyPictureGivesATransparentLayer) {
  const auto p = effects::prepare_slot_image(gfx::Image{}, std::nullopt);
  // The buffer keeps its full size even for a 0 x 0 picture, so the layer is blank but complete.
  ASSERT_EQ(p.bytes.size(), effects::kPreparedBytes);
  EXPECT_TRUE(std::all_of(p.bytes.begin(), p.bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(SlotLoaders, FilesAreReadWithTheirStampOrFailWithAMessage) {
  testing_support::TempDir dir;
  auto png = gfx::encode_png(solid(8, 4, {0, 0, 255, 255}));
  ASSERT_TRUE(png.ok());
  {
    // The inner scope closes the stream, so the bytes are in the file before it is loaded.
    std::ofstream f(dir / "a.png", std::ios::binary);
    f.write(reinterpret_cast<const char*>(png->data()), static_cast<long>(png->size()));
  }
  auto ok = std::make_shared<effects::SlotLoad>();
  EXPECT_TRUE(ok->pending());
  // The loader works on the calling thread and leaves its outcome in the shared SlotLoad, so it
  // can be taken as soon as the call returns.
  effects::load_slot_file((dir / "a.png").string(), ok);
  EXPECT_FALSE(ok->pending());
  auto out = ok->take();
  ASSERT_TRUE(out);
  auto* pic = std::get_if<effects::PreparedImage>(&*out);
  ASSERT_TRUE(pic);
  EXPECT_FLOAT_EQ(pic->aspect, 2.0f);
  EXPECT_EQ(pic->stamp, effects::file_stamp(dir / "a.png"));
  EXPECT_FALSE(ok->take()) << "an outcome is taken once";

  testing_support::write_file(dir / "broken.png", "not a picture");
  auto bad = std::make_shared<effects::SlotLoad>();
  effects::load_slot_file((dir / "broken.png").string(), bad);
  auto failed = bad->take();
  ASSERT_TRUE(failed);
  // A failure is an outcome as well: the variant holds a message in place of the picture, and
  // nothing is thrown.
  ASSERT_TRUE(std::holds_alternative<std::string>(*failed));
  EXPECT_FALSE(std::get<std::string>(*failed).empty());

  // A picture made in memory has no stamp and is still loaded.
  auto mem = std::make_shared<effects::SlotLoad>();
  effects::load_slot_image(solid(3, 3, {1, 1, 1, 255}), mem);
  auto made = mem->take();
  ASSERT_TRUE(made && std::holds_alternative<effects::PreparedImage>(*made));
  EXPECT_FALSE(std::get<effects::PreparedImage>(*made).stamp);
}

TEST(LayerUploads, QueueingALayerDropsWhatWasQueuedForIt) {
  // Drops what other tests may have left in the shared list.
  effects::take_uploads();
  effects::queue_upload(2, std::vector<std::uint8_t>(4, 1));
  effects::queue_upload(5, std::vector<std::uint8_t>(4, 2));
  // The first entry for layer 2 is removed and the new one goes to the end, so the list reads 5, 2
  // and layer 2 carries the byte 3.
  effects::queue_upload(2, std::vector<std::uint8_t>(4, 3));
  auto list = effects::take_uploads();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].layer, 5u);
  EXPECT_EQ(list[1].layer, 2u);
  EXPECT_EQ(list[1].bytes[0], 3);
  EXPECT_TRUE(effects::take_uploads().empty());
}

}  // namespace

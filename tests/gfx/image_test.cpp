// PNG encoding and decoding, row flipping: no GPU needed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <sys/stat.h>

#include <fstream>

#include <webp/encode.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "gfx/image.h"
#include "support/temp_dir.h"

namespace {

// Builds small RGBA pictures in memory, encodes them as PNG, WebP or JPEG, and checks what the
// image functions make of the results, good or damaged. The picture built here gives each channel
// its own formula, so swapped rows or channels show up when bytes are compared. File tests work in
// a TempDir: the helpers further down encode and write the bytes, then gfx::read_image reads them
// back. Damaged inputs are made by cutting or patching a valid PNG, which leaves one known reason
// for the refusal. Results are asked for ok() before their value or their error text is used.
gfx::Image pattern(std::uint32_t w, std::uint32_t h) {
  gfx::Image img(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = img.pixel(x, y);
      // The cast keeps the low 8 bits: at x = 36, y = 20 the sum is 1352, stored as 72.
      p[0] = static_cast<std::uint8_t>(x * 37 + y);
      p[1] = static_cast<std::uint8_t>(y * 11);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      p[3] = static_cast<std::uint8_t>(255 - x * 3);  // alpha survives too
    }
  return img;
}

TEST(Image, FlipRowsReversesRowOrder) {
  // One row must come back unchanged, an odd count keeps its middle row in place, and an even
  // count moves every row.
  for (std::uint32_t rows : {1u, 2u, 3u, 6u}) {
    gfx::Image img(2, rows);
    for (std::uint32_t y = 0; y < rows; ++y) img.pixel(0, y)[0] = static_cast<std::uint8_t>(y);
    // The second argument is the row length in bytes: two pixels of four bytes.
    gfx::flip_rows(img.rgba.data(), 2 * 4, rows);
    // With 3 rows the tags 0, 1, 2 read back as 2, 1, 0.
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
  // Compares all 37 * 21 * 4 = 3108 bytes, alpha included.
  EXPECT_EQ(back->rgba, img.rgba);
}

TEST(Image, WriteFailuresAreReportedAndLeaveNoFile) {
  testing_support::TempDir dir;
  // The folder "absent" is not created, so the file cannot be opened for writing.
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
  // A 4 x 4 image needs 64 bytes; width and height still say 4 while the buffer holds 10.
  bad.rgba.resize(10);
  EXPECT_FALSE(gfx::write_png(dir / "bad.png", bad).ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.png"));
  EXPECT_FALSE(gfx::write_png(dir / "empty.png", gfx::Image{}).ok());
}

TEST(Image, DecodingRefusesDamagedData) {
  EXPECT_FALSE(gfx::decode_image(std::vector<std::uint8_t>{}).ok());
  EXPECT_FALSE(gfx::decode_image(std::vector<std::uint8_t>{1, 2, 3, 4, 5}).ok());
  auto png = gfx::encode_png(pattern(8, 8));
  ASSERT_TRUE(png.ok());
  // Half of a valid file still starts like a PNG, so the refusal has to come from the missing end.
  std::vector<std::uint8_t> cut(png->begin(), png->begin() + static_cast<long>(png->size() / 2));
  EXPECT_FALSE(gfx::decode_image(cut).ok());
  EXPECT_FALSE(gfx::read_image("/nonexistent/kelvaro.png").ok());
}

// A picture in each format the decoder reads, made here.
std::vector<std::uint8_t> webp_of(const gfx::Image& img) {
  // Stays null if the encoder fails and returns 0, which makes the vector below empty.
  std::uint8_t* out = nullptr;
  // The lossless encoder may change the colour under fully transparent pixels. The widths used
  // here keep pattern's alpha well above 0 (255 down to 222 for 12 columns), so an exact
  // comparison holds.
  const std::size_t n = WebPEncodeLosslessRGBA(img.rgba.data(), static_cast<int>(img.width),
                                               static_cast<int>(img.height), static_cast<int>(img.width * 4), &out);
  // The bytes are copied out first because the buffer belongs to libwebp and is released on the
  // next line.
  std::vector<std::uint8_t> bytes(out, out + n);
  WebPFree(out);
  return bytes;
}

std::vector<std::uint8_t> jpeg_of(const gfx::Image& img) {
  std::vector<std::uint8_t> bytes;
  // The encoder hands over its output in pieces, so the callback appends each one to the vector
  // passed as context. Quality 100 keeps the loss small; JPEG drops the alpha channel.
  stbi_write_jpg_to_func(
      [](void* ctx, void* data, int size) {
        auto* b = static_cast<std::vector<std::uint8_t>*>(ctx);
        b->insert(b->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &bytes, static_cast<int>(img.width), static_cast<int>(img.height), 4, img.rgba.data(), 100);
  return bytes;
}

void write_bytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& b) {
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the file
  // can be read straight afterwards.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

TEST(Image, PngJpegAndWebpFilesAreRead) {
  testing_support::TempDir dir;
  const gfx::Image img = pattern(12, 7);
  write_bytes(dir / "a.png", *gfx::encode_png(img));
  write_bytes(dir / "a.webp", webp_of(img));
  // A flat colour survives JPEG's loss closely enough to be told.
  gfx::Image flat(16, 8);
  for (std::size_t i = 0; i < flat.rgba.size(); i += 4) flat.rgba[i] = 200, flat.rgba[i + 1] = 40, flat.rgba[i + 2] = 90, flat.rgba[i + 3] = 255;
  write_bytes(dir / "a.jpg", jpeg_of(flat));
  for (const char* name : {"a.png", "a.webp"}) {
    auto back = gfx::read_image(dir / name);
    ASSERT_TRUE(back.ok()) << name << ": " << back.error();
    EXPECT_EQ(back->rgba, img.rgba) << name;  // both lossless, alpha included
  }
  auto jpg = gfx::read_image(dir / "a.jpg");
  ASSERT_TRUE(jpg.ok()) << jpg.error();
  ASSERT_EQ(jpg->width, 16u);
  EXPECT_NEAR(jpg->pixel(5, 5)[0], 200, 4);
  EXPECT_NEAR(jpg->pixel(5, 5)[1], 40, 4);
  // JPEG stores no alpha, so this 255 is filled in by the decoder.
  EXPECT_EQ(jpg->pixel(5, 5)[3], 255);
}

// Bad inputs fail at once, with a message, before anything big is made.
TEST(Image, BadFilesFailAtOnceWithAMessage) {
  testing_support::TempDir dir;
  auto png = *gfx::encode_png(pattern(8, 8));
  // A header that declares 60000 x 60000 pixels (IHDR width and height).
  auto huge = png;
  // In a PNG, 8 signature bytes, a 4-byte length and a 4-byte type come before the width at 16 and
  // the height at 20, both big-endian: 0xEA60 is 60000.
  for (int at : {16, 20}) huge[at] = 0, huge[at + 1] = 0, huge[at + 2] = 0xEA, huge[at + 3] = 0x60;
  write_bytes(dir / "huge.png", huge);
  // Just over a side, and a square over the pixel count.
  auto wide = png;
  wide[16] = 0, wide[17] = 0, wide[18] = 0x40, wide[19] = 0x01;  // 16385 wide
  write_bytes(dir / "wide.png", wide);
  auto many = png;
  // 0x2001 is 8193. Each side is under 16384, so only the product, 67125249 against a limit of
  // 67108864, can refuse it.
  for (int at : {16, 20}) many[at] = 0, many[at + 1] = 0, many[at + 2] = 0x20, many[at + 3] = 0x01;  // 8193 x 8193
  write_bytes(dir / "many.png", many);
  // The first 33 bytes hold the signature and the whole header, so the declared 8 x 8 is readable
  // and the failure comes from the data after it.
  write_bytes(dir / "cut.png", std::vector<std::uint8_t>(png.begin(), png.begin() + 40));
  write_bytes(dir / "empty.png", {});
  std::filesystem::create_directories(dir / "folder.png");
  // Opening a FIFO for reading normally waits for a writer, so the reader has to look at the file
  // type first or this test would hang.
  ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* says;
  } cases[] = {{"huge.png", "trop grande"}, {"wide.png", "trop grande"}, {"many.png", "trop grande"},
               {"cut.png", ""},             {"empty.png", "vide"},       {"folder.png", "dossier"},
               {"fifo.png", "ordinaire"},   {"absent.png", ""}};
  for (const Case& c : cases) {
    auto r = gfx::read_image(dir / c.name);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_FALSE(r.error().empty()) << c.name;
    EXPECT_NE(r.error().find(c.says), std::string::npos) << c.name << ": " << r.error();
  }
  // The largest allowed side still decodes (a 16384 x 1 picture).
  gfx::Image line(gfx::kMaxImageSide, 1);
  write_bytes(dir / "line.png", *gfx::encode_png(line));
  auto ok = gfx::read_image(dir / "line.png");
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->width, gfx::kMaxImageSide);
}

// A file over the byte cap is refused from its size alone (a sparse file).
TEST(Image, FilesOverTheByteCapAreNotRead) {
  testing_support::TempDir dir;
  const auto p = dir / "big.png";
  // Starts from a valid PNG, so its length is the only thing wrong with it.
  write_bytes(p, *gfx::encode_png(pattern(4, 4)));
  std::filesystem::resize_file(p, gfx::kMaxImageFileBytes + 1);
  auto r = gfx::read_image(p);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("trop grand"), std::string::npos) << r.error();
}

TEST(Image, FloatImageFindsNaN) {
  gfx::FloatImage img(3, 2);
  EXPECT_FALSE(img.has_nan());
  // Index 13 of the 24 floats lies in the fourth pixel; infinity is not NaN and must not count as
  // one.
  img.rgba[13] = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(img.has_nan());
  // Index 22 lies in the last pixel, so the search has to run to the end and past the infinity.
  img.rgba[22] = std::nanf("");
  EXPECT_TRUE(img.has_nan());
}

}  // namespace

namespace {

// The one size check: what a header declares, in each format, and the
// limits it is held to (those of user pictures, or a caller's own).
TEST(Image, DeclaredSizesAndTheirLimits) {
  const gfx::Image img = pattern(5, 3);
  // 5 x 3 is not a multiple of JPEG's 8-pixel blocks, so a padded size would be noticed.
  for (const auto& bytes : {*gfx::encode_png(img), webp_of(img), jpeg_of(img)}) {
    const auto size = gfx::image_size(bytes);
    ASSERT_TRUE(size.ok()) << size.error();
    EXPECT_EQ(size->width, 5u);
    EXPECT_EQ(size->height, 3u);
  }
  EXPECT_FALSE(gfx::image_size(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}).ok());
  EXPECT_FALSE(gfx::image_size(std::vector<std::uint8_t>{}).ok());
  struct Case {
    std::uint64_t w, h;
    bool ok;
  } cases[] = {{1, 1, true},          {16384, 4096, true},  {16385, 1, false}, {0, 5, false},
               {8192, 8192, true},    {8193, 8193, false},  {60000, 60000, false}};
  // 16384 x 4096 and 8192 x 8192 both make exactly 67108864 pixels and pass, so the limit itself
  // is allowed.
  for (const Case& c : cases) EXPECT_EQ(gfx::within_limits({c.w, c.h}), c.ok) << c.w << " x " << c.h;
  // Fails on the side alone: 100 is over 50, while 10000 pixels fit in 1048576.
  EXPECT_FALSE(gfx::within_limits({100, 100}, 50, 1u << 20));
  // Fails on the count alone: 10000 pixels against 9999.
  EXPECT_FALSE(gfx::within_limits({100, 100}, 1000, 9999));
}

}  // namespace

// The card loader: one request per key until it is answered (unless
// forced), pictures decoded on the worker and premultiplied, files that fail
// stored without texture, and the answers turned into textures by key.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/image.h"
#include "gfx/render/testing.h"
#include "thumbs/cards.h"
#include "thumbs/paths.h"
#include "../support/eventually.h"
#include "../support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::eventually;

// Runs a CardLoader on picture files written to a temporary folder. A key is the file's path
// without its final ".png"; request_card sends it to the worker, and the answer comes back on
// channels->results in request order. Some tests drain that channel themselves, which leaves
// `requested` as it was. The last one lets take_card_answers do it, which also updates the map and
// the textures and so needs a graphics context first.
void write_png(const fs::path& p, std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
  gfx::Image img(w, h);
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) std::copy(rgba.begin(), rgba.end(), img.rgba.begin() + i);
  auto bytes = gfx::encode_png(img);
  // A fatal assertion needs a function that returns void, and it leaves only this helper: the
  // calling test goes on.
  ASSERT_TRUE(bytes.ok());
  testing_support::write_file(p, std::string(bytes->begin(), bytes->end()));
}

// Every answer waiting once `last` has been answered (answers keep request order).
std::vector<thumbs::CardAnswer> answers_until(thumbs::CardLoader& loader, const std::string& last) {
  std::vector<thumbs::CardAnswer> got;
  EXPECT_TRUE(eventually([&] {
    for (auto& a : loader.channels->results.drain()) got.push_back(std::move(a));
    // `last` must be the key requested last. If a later answer came in the same drain, back()
    // would be that one and the wait would run out.
    return !got.empty() && got.back().key == last;
  }));
  return got;
}

// Each colour becomes c * a / 255, rounded to the nearest whole number, and alpha stays. With
// alpha 2, 191 gives 1.498 and so 1, while 64 gives 0.502 and also 1; cutting off the fraction
// would turn that 64 into 0.
TEST(ThumbCards, PremultiplyingRounds) {
  struct Row {
    std::array<std::uint8_t, 4> in, out;
  };
  const Row rows[] = {
      {{255, 128, 0, 128}, {128, 64, 0, 128}},    // 128.0, 64.25
      {{200, 1, 2, 1}, {1, 0, 0, 1}},             // 0.78, 0.004
      {{191, 64, 255, 2}, {1, 1, 2, 2}},          // 1.498, 0.502, 2
      {{77, 88, 99, 0}, {0, 0, 0, 0}},            // transparent: all zero
      {{77, 88, 99, 255}, {77, 88, 99, 255}},     // opaque: unchanged
  };
  for (const Row& r : rows) {
    gfx::Image img(1, 1);
    std::copy(r.in.begin(), r.in.end(), img.rgba.begin());
    thumbs::premultiply(img);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(img.rgba[c], r.out[c]) << "channel " << c << " of " << int(r.in[c]);
  }
}

TEST(ThumbCards, OneRequestPerKeyUntilAnsweredAndForcedOnesAskAgain) {
  testing_support::TempDir dir;
  const std::string a = (dir.path() / "a").string(), b = (dir.path() / "b").string();
  write_png(a + ".png", 4, 2, {10, 20, 30, 255});
  thumbs::CardLoader loader;
  thumbs::request_card(loader, a, false);
  thumbs::request_card(loader, a, false);  // a second card asking the same key
  thumbs::request_card(loader, b, false);
  // Draining the channel here does not clear `requested`, so b still counts as waiting when it is
  // asked for again below.
  auto got = answers_until(loader, b);
  ASSERT_EQ(got.size(), 2u) << "a once, then b";
  EXPECT_EQ(got[0].key, a);
  ASSERT_TRUE(got[0].picture);
  EXPECT_EQ(got[0].picture->width, 4u);
  EXPECT_EQ(got[0].picture->height, 2u);
  EXPECT_EQ(got[0].picture->rgba[2], 30);
  EXPECT_FALSE(got[1].picture) << "b has no file";

  // Forced, a key still waiting in `requested` is sent again.
  write_png(b + ".png", 8, 8, {255, 255, 255, 128});
  // Without the force flag this request would be dropped like the second one for a, and the new
  // file would not be read.
  thumbs::request_card(loader, b, true);
  got = answers_until(loader, b);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_TRUE(got[0].picture);
  EXPECT_EQ(got[0].picture->rgba[0], 128) << "premultiplied";
}

TEST(ThumbCards, BadFilesGiveNoPictureAndNeverStopTheWorker) {
  testing_support::TempDir dir;
  // A PNG signature and header declaring 30000 x 30000, cut after the header.
  const unsigned char huge[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30, 8, 6, 0, 0, 0, 0x8b, 0x2c, 0x5c, 0x42};
  // The explicit length keeps the zero bytes; a plain C string would end at the first one.
  testing_support::write_file(dir / "huge.png", std::string(reinterpret_cast<const char*>(huge), sizeof huge));
  testing_support::write_file(dir / "zero.png", "");
  testing_support::write_file(dir / "corrupt.png", "\x89PNG\r\n\x1a\nnot a png at all");
  testing_support::write_file(dir / "cut.jpg.png", "\xff\xd8\xff\xe0\x00\x10JFIF");
  testing_support::write_file(dir / "bad.webp.png", "RIFF\x10\x00\x00\x00WEBPVP8 ");
  fs::create_directories(dir / "folder.png");
  // The last key's name is not UTF-8: its bytes name the file all the same.
  write_png(dir / "bon\xff\xfe.png", 2, 2, {1, 2, 3, 255});
  thumbs::CardLoader loader;
  // The ending is added to the key, not swapped in: "cut.jpg" reads "cut.jpg.png". The only good
  // file comes last, so its picture proves that the worker survived all the others.
  const std::vector<std::string> keys = {"huge",   "zero",    "corrupt", "cut.jpg",
                                         "bad.webp", "folder", "missing", "bon\xff\xfe"};
  for (const std::string& k : keys) thumbs::request_card(loader, (dir.path() / k).string(), false);
  const auto got = answers_until(loader, (dir.path() / keys.back()).string());
  ASSERT_EQ(got.size(), keys.size());
  // Answers keep request order, so got[i] belongs to keys[i]; the bound leaves out the last, good
  // one.
  for (std::size_t i = 0; i + 1 < got.size(); ++i) EXPECT_FALSE(got[i].picture) << keys[i];
  EXPECT_TRUE(got.back().picture);
}

TEST(ThumbCards, AnswersBecomeTexturesByKeyAndFailuresEntriesWithout) {
  gfx::testing::Headless h;
  ASSERT_TRUE(h.ok());
  testing_support::TempDir dir;
  const std::string key = (dir.path() / "s1").string();
  thumbs::CardLoader loader;
  thumbs::TextureMap map;
  gui::Textures textures;
  thumbs::request_card(loader, key, false);
  ASSERT_TRUE(eventually([&] {
    thumbs::take_card_answers(loader, map, textures);
    // Counts the entry rather than reading map[key], which would create an empty one and look the
    // same as a failed load.
    return map.count(key) == 1;
  }));
  EXPECT_FALSE(map[key]) << "no file yet: stored without texture";
  EXPECT_TRUE(loader.requested.empty());

  write_png(key + ".png", 320, 180, {200, 100, 50, 255});
  thumbs::request_card(loader, key, true);  // the reload after a capture
  ASSERT_TRUE(eventually([&] {
    thumbs::take_card_answers(loader, map, textures);
    // The entry exists already, without texture, so the wait is for its value to be filled in.
    return map[key].has_value();
  }));
  EXPECT_EQ(map[key]->width, 320u);
  // The map and the texture store must name the same texture under this key.
  EXPECT_EQ(textures.get(key)->gl, map[key]->gl);

  fs::remove(key + ".png");
  // A forced reload that finds no file must take the old picture away, not keep showing it.
  thumbs::request_card(loader, key, true);
  ASSERT_TRUE(eventually([&] {
    thumbs::take_card_answers(loader, map, textures);
    return !map[key].has_value();
  }));
  EXPECT_FALSE(textures.get(key)) << "the replaced texture is released";
  textures.clear();
}

}  // namespace

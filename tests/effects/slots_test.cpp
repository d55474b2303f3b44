// Which picture goes into which layer of the image array: loads run at once
// (a synchronous loader) and time is the dt the test gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "effects/slots.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

void write_plain_png(const fs::path& p, std::array<std::uint8_t, 4> colour, std::uint32_t w = 4) {
  gfx::Image img(w, 4);
  for (std::size_t i = 0; i < img.rgba.size(); i += 4) std::copy(colour.begin(), colour.end(), img.rgba.begin() + static_cast<long>(i));
  auto bytes = gfx::encode_png(img);
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes->data()), static_cast<long>(bytes->size()));
}

// A file's stamp moved on by `s` seconds, so a rewrite is seen whatever the
// file system's time resolution.
void touch(const fs::path& p, int s) { fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(s)); }

struct Slots {
  effects::FxImageSlots s;
  std::size_t starts = 0;
  Slots() {
    effects::take_uploads();
    s.spawn = [this](std::string, std::function<void()> body) {
      ++starts;
      body();
    };
  }
  void frame(const std::vector<std::string>& wanted, float dt = 0.016f) { effects::assign_slots(s, nullptr, wanted, dt); }
  std::vector<std::uint32_t> uploaded() {
    std::vector<std::uint32_t> layers;
    for (auto& u : effects::take_uploads()) layers.push_back(u.layer);
    return layers;
  }
};

TEST(ImageSlots, APictureUsedThreeTimesTakesOneLayer) {
  testing_support::TempDir dir;
  write_plain_png(dir / "a.png", {255, 0, 0, 255});
  const std::string a = (dir / "a.png").string();
  Slots t;
  t.frame({a, a, a});  // loaded at once, placed in the same frame
  EXPECT_EQ(t.starts, 1u);
  EXPECT_EQ(t.s.index_of(a), 0u);
  EXPECT_EQ(t.uploaded(), std::vector<std::uint32_t>{0});
  t.frame({a, a, a});
  EXPECT_EQ(t.starts, 1u);
  EXPECT_TRUE(t.uploaded().empty());
}

// Nine pictures for eight layers: the ninth waits, prepared, until a layer
// is free in a frame where it is not drawn; the one used longest ago goes.
TEST(ImageSlots, TheNinthPictureWaitsForALayerNotUsedThisFrame) {
  testing_support::TempDir dir;
  std::vector<std::string> keys;
  for (int i = 0; i < 9; ++i) {
    write_plain_png(dir / ("p" + std::to_string(i) + ".png"), {static_cast<std::uint8_t>(i * 20), 0, 0, 255});
    keys.push_back((dir / ("p" + std::to_string(i) + ".png")).string());
  }
  Slots t;
  t.frame(keys);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(t.s.index_of(keys[static_cast<std::size_t>(i)]), static_cast<std::uint32_t>(i));
  EXPECT_FALSE(t.s.index_of(keys[8]));
  EXPECT_TRUE(t.s.holds(keys[8])) << "prepared and waiting counts as held";
  EXPECT_EQ(t.uploaded().size(), 8u);
  t.frame(keys);  // every layer drawn again: still waiting, not loaded again
  EXPECT_FALSE(t.s.index_of(keys[8]));
  EXPECT_EQ(t.starts, 9u);
  // p3 leaves the screen; the others stay, so p3's layer is the only one free.
  std::vector<std::string> without3 = keys;
  without3.erase(without3.begin() + 3);
  t.frame(without3);
  EXPECT_EQ(t.s.index_of(keys[8]), 3u);
  EXPECT_FALSE(t.s.index_of(keys[3]));
  EXPECT_EQ(t.uploaded(), std::vector<std::uint32_t>{3});
}

TEST(ImageSlots, ARewrittenFileIsLoadedAgainIntoItsLayerWithinASecond) {
  testing_support::TempDir dir;
  const fs::path p = dir / "logo.png";
  write_plain_png(p, {255, 0, 0, 255});
  const std::string k = p.string();
  Slots t;
  t.frame({k});
  ASSERT_EQ(t.s.index_of(k), 0u);
  t.uploaded();
  write_plain_png(p, {0, 255, 0, 255}, 8);  // another picture, twice as wide
  touch(p, 5);
  int frames = 0;
  while (t.uploaded().empty() && frames < 100) t.frame({k}, 0.25f), ++frames;
  EXPECT_LE(frames * 0.25f, 1.25f);
  EXPECT_EQ(t.s.index_of(k), 0u) << "the same layer";
  EXPECT_FLOAT_EQ(t.s.slots[0]->aspect, 2.0f);
  EXPECT_EQ(t.starts, 2u);
  // Unchanged since: no more loads.
  for (int i = 0; i < 10; ++i) t.frame({k}, 0.25f);
  EXPECT_EQ(t.starts, 2u);
}

TEST(ImageSlots, ABrokenFileWarnsOnceAndLoadsOnceRepairedOrIsTriedAgainOnceDeleted) {
  testing_support::TempDir dir;
  const fs::path p = dir / "broken.png";
  testing_support::write_file(p, "pas une image");
  const std::string k = p.string();
  testing_support::LogCapture log;
  Slots t;
  for (int i = 0; i < 12; ++i) t.frame({k}, 0.25f);
  auto warnings = [&] {
    std::size_t n = 0;
    for (const std::string& l : log.lines())
      if (l.rfind("image illisible (" + k + ") : ", 0) == 0) ++n;
    return n;
  };
  EXPECT_EQ(warnings(), 1u);
  EXPECT_EQ(t.starts, 1u);
  EXPECT_FALSE(t.s.index_of(k));
  // Repaired: loaded at the next check frame.
  write_plain_png(p, {1, 2, 3, 255});
  touch(p, 5);
  for (int i = 0; i < 5 && !t.s.index_of(k); ++i) t.frame({k}, 0.25f);
  EXPECT_TRUE(t.s.index_of(k));
  EXPECT_EQ(warnings(), 1u);

  // Another broken file, deleted after it failed: tried again, a new warning.
  const fs::path q = dir / "gone.png";
  testing_support::write_file(q, "");
  const std::string kq = q.string();
  t.frame({kq}, 0.25f);
  EXPECT_EQ(t.s.failed.count(kq), 1u);
  fs::remove(q);
  for (int i = 0; i < 5; ++i) t.frame({kq}, 0.25f);
  std::size_t gone = 0;
  for (const std::string& l : log.lines())
    if (l.rfind("image illisible (" + kq + ") : ", 0) == 0) ++gone;
  EXPECT_EQ(gone, 2u);
  // Still missing: nothing more.
  for (int i = 0; i < 8; ++i) t.frame({kq}, 0.25f);
  EXPECT_EQ(t.starts, 4u);
}

// Uploads pile up while the effects pass takes none: one per layer stays.
TEST(ImageSlots, TwoPlacementsForOneLayerLeaveOneUpload) {
  testing_support::TempDir dir;
  const fs::path p = dir / "a.png";
  write_plain_png(p, {9, 9, 9, 255});
  Slots t;
  t.frame({p.string()});
  write_plain_png(p, {10, 10, 10, 255});
  touch(p, 5);
  for (int i = 0; i < 6; ++i) t.frame({p.string()}, 0.25f);
  ASSERT_EQ(t.starts, 2u);
  auto list = effects::take_uploads();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].layer, 0u);
  EXPECT_EQ(list[0].bytes[(512 * 1024 + 512) * 4], 10) << "the later picture";
}

// Spellings of one path are one key; texts are never read from disk; more
// keys than layers neither stall nor lose a picture.
TEST(ImageSlots, KeysAreComparedAsPathsAndTextsAreNeverFiles) {
  testing_support::TempDir dir;
  fs::create_directories(dir / "d");
  write_plain_png(dir / "d" / "a.png", {1, 1, 1, 255});
  const std::string base = (dir / "d").string();
  Slots t;
  t.frame({base + "\\a.png", base + "//a.png", base + "/a.png"});
  EXPECT_EQ(t.starts, 1u);
  EXPECT_EQ(t.s.index_of(base + "/a.png"), 0u);
  EXPECT_EQ(t.s.index_of(base + "\\\\a.png"), 0u);
  EXPECT_TRUE(t.s.failed.empty()) << "the file was found through its other spelling";

  // A text key: no load, no stat, no warning, whatever the frame.
  testing_support::LogCapture log;
  for (int i = 0; i < 8; ++i) t.frame({"texte:0123456789abcdef"}, 0.25f);
  EXPECT_EQ(t.starts, 1u);
  EXPECT_TRUE(t.s.failed.empty());
  EXPECT_TRUE(log.lines().empty());

  // Sixteen pictures for eight layers.
  std::vector<std::string> keys;
  for (int i = 0; i < 16; ++i) {
    write_plain_png(dir / ("k" + std::to_string(i) + ".png"), {static_cast<std::uint8_t>(i), 0, 0, 255});
    keys.push_back((dir / ("k" + std::to_string(i) + ".png")).string());
  }
  t.frame(keys);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(t.s.index_of(keys[static_cast<std::size_t>(i)])) << i;
  EXPECT_EQ(t.s.ready.size(), 8u);
  // The second half alone on screen: they take the layers the first half left.
  t.frame(std::vector<std::string>(keys.begin() + 8, keys.end()));
  for (int i = 8; i < 16; ++i) EXPECT_TRUE(t.s.index_of(keys[static_cast<std::size_t>(i)])) << i;
  EXPECT_EQ(t.starts, 17u);
}

// Loader threads of their own (the program's way): the frame never waits.
TEST(ImageSlots, RealLoaderThreadsDeliverLater) {
  testing_support::TempDir dir;
  write_plain_png(dir / "a.png", {5, 6, 7, 255});
  effects::take_uploads();
  effects::FxImageSlots s;
  const std::string k = (dir / "a.png").string();
  const std::vector<std::string> wanted{k};
  EXPECT_TRUE(testing_support::eventually([&] {
    effects::assign_slots(s, nullptr, wanted, 0.016f);
    return s.index_of(k).has_value();
  }));
  effects::take_uploads();
}

}  // namespace

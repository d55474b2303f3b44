// kelvaro started for real with a library scene as its live scene: the
// tunnel's rings fill the picture and move, the rings of "orbites" and the rocks of "asteroides" show, the
// rain, lanterns, meadow and drum show (rain and drum moving), and so do the
// kinds of points, structures and shading modes; keys that name no kind
// start and end cleanly with an empty picture.
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/image.h"
#include "platform/process.h"
#include "support/scene_run.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

using testing_support::lit_pixels;

// Pixels whose colour moved by more than a little between two pictures.
std::size_t differing(const gfx::Image& a, const gfx::Image& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c]));
    if (d > 30) ++n;
  }
  return n;
}

TEST(LibraryE2e, TunnelRingsFillThePictureAndMove) {
  TempDir dir;
  auto pictures = testing_support::capture_kinds(dir, "tunnel", {"tunnel"}, {1.5, 1.75});
  ASSERT_TRUE(pictures);
  const gfx::Image& a = (*pictures)[0][0];
  const gfx::Image& b = (*pictures)[0][1];
  ASSERT_EQ(a.rgba.size(), b.rgba.size());
  const std::size_t pixels = a.rgba.size() / 4;
  EXPECT_GT(lit_pixels(a), pixels / 20);
  EXPECT_GT(lit_pixels(b), pixels / 20);
  EXPECT_GT(differing(a, b), pixels / 50);
}

// The kinds in turn, captured at 1.5 s and at 1.75 s: each shows at 1.5 s;
// those of `moving` have moved by more than one pixel in `share` between
// their two pictures.
void show_kinds(const std::vector<std::string>& moving, const std::vector<std::string>& still, std::size_t share) {
  TempDir dir;
  std::vector<std::string> kinds = moving;
  kinds.insert(kinds.end(), still.begin(), still.end());
  auto pictures = testing_support::capture_kinds(dir, "genres", kinds, {1.5, 1.75});
  ASSERT_TRUE(pictures);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const gfx::Image& first = (*pictures)[k][0];
    const std::size_t pixels = first.rgba.size() / 4;
    EXPECT_GT(lit_pixels(first), pixels / 50) << kinds[k];
    if (k < moving.size()) {
      EXPECT_GT(differing(first, (*pictures)[k][1]), pixels / share) << kinds[k];
    }
  }
}

TEST(LibraryE2e, OrbitesAndAsteroidesShow) { show_kinds({}, {"orbites", "asteroides"}, 50); }

// Rain, lanterns, meadow and drum show; the rain and the drum move between
// 1.5 s and 1.75 s.
TEST(LibraryE2e, RainLanternsMeadowAndDrumShowAndMove) {
  show_kinds({"averse", "tambour"}, {"lanternes", "prairie"}, 50);
}

// Points, shards, swarm, geode, wall and solar system show; the swarm and
// the planets move between 1.5 s and 1.75 s.
TEST(LibraryE2e, CloudsSwarmsAndStructuresShowAndMove) {
  show_kinds({"essaim", "systeme"}, {"constellation", "eclats", "geode", "mur"}, 200);
}

// The kinds drawn mostly by their shading modes (the sea, the point field,
// the black hole and the jellyfish too) show; the flight through
// the periodic surface, the landscape and the star field move between
// 1.5 s and 1.75 s.
TEST(LibraryE2e, ShadedKindsShowAndMove) {
  show_kinds({"gyroide", "relief", "hyperespace"}, {"ocean", "champ", "trou-noir", "meduse"}, 200);
}

// In silence the sea and the periodic surface still show themselves, not
// the background: their look does not wait for the music.
TEST(LibraryE2e, SilenceStillShowsTheSeaAndTheSurface) {
  TempDir dir;
  const std::string wav = (dir.path() / "silence.wav").string();
  auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "anullsrc=r=48000:cl=stereo", "-t", "5", wav},
                            std::chrono::seconds(30));
  ASSERT_TRUE(made && made->exit_code == 0);
  auto pictures = testing_support::capture_kinds(dir, "silence", {"ocean", "gyroide"}, {1.5}, wav);
  ASSERT_TRUE(pictures);
  for (std::size_t k = 0; k < 2; ++k) {
    const gfx::Image& img = (*pictures)[k][0];
    EXPECT_GT(lit_pixels(img), img.rgba.size() / 4 / 10) << k;
  }
}

// Keys that name no kind show an empty picture, even shown after one that
// does (its scene is gone with it).
TEST(LibraryE2e, KeysThatNameNoKindEndCleanlyAndShowNothing) {
  TempDir dir;
  const std::vector<std::string> models = {"proc:../tunnel", "proc:tunnel", "proc:Tunnel", "proc:"};
  auto pictures = testing_support::capture_scenes(dir, "k", models, {0.5});
  ASSERT_TRUE(pictures);
  for (std::size_t k = 0; k < models.size(); ++k) {
    if (models[k] == "proc:tunnel") {
      EXPECT_GT(lit_pixels((*pictures)[k][0]), 0u) << models[k];
    } else {
      EXPECT_EQ(lit_pixels((*pictures)[k][0]), 0u) << models[k];
    }
  }
}

}  // namespace

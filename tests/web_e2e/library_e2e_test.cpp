// kelvaro started for real with a library scene as its live scene: the
// tunnel's rings fill the picture and move, the rings of "orbites" and the rocks of "asteroides" show, the
// rain, lanterns, meadow and drum show (rain and drum moving), and so do the
// kinds of points, structures and shading modes; keys that name no kind
// start and end cleanly with an empty picture.
#include <chrono>
#include <cstdlib>
#include <future>
#include <initializer_list>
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

// `model` until its capture at `at` seconds, on the demo track or on the
// sound file `source`.
std::optional<gfx::Image> capture(const TempDir& dir, const std::string& name, const std::string& model, double at,
                                  const std::string& source = {}) {
  testing_support::EnvList extra;
  if (!source.empty()) extra.emplace_back("TIRLUNE_SOURCE", source);
  return testing_support::capture_scene(dir, name, model, at, extra);
}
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
  auto a = capture(dir, "a", "proc:tunnel", 1.5);
  auto b = capture(dir, "b", "proc:tunnel", 1.75);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->rgba.size(), b->rgba.size());
  const std::size_t pixels = a->rgba.size() / 4;
  EXPECT_GT(lit_pixels(*a), pixels / 20);
  EXPECT_GT(lit_pixels(*b), pixels / 20);
  EXPECT_GT(differing(*a, *b), pixels / 50);
}

TEST(LibraryE2e, OrbitesAndAsteroidesShow) {
  TempDir dir;
  for (const char* kind : {"orbites", "asteroides"}) {
    auto img = capture(dir, kind, std::string("proc:") + kind, 1.5);
    ASSERT_TRUE(img) << kind;
    EXPECT_GT(lit_pixels(*img), img->rgba.size() / 4 / 50) << kind;
  }
}

// Pairs of kinds run two at a time, captured at 1.5 s and at `at_b`: both
// show; a kind paired with itself has moved by more than one pixel in
// `share` between its two pictures.
struct Pair {
  const char *a, *b;
  double at_b;
};
void show_pairs(std::initializer_list<Pair> pairs, std::size_t share) {
  TempDir dir;
  for (const Pair& p : pairs) {
    auto second = std::async(std::launch::async, [&] {
      return capture(dir, std::string(p.b) + "-b", std::string("proc:") + p.b, p.at_b);
    });
    auto first = capture(dir, p.a, std::string("proc:") + p.a, 1.5);
    auto other = second.get();
    ASSERT_TRUE(first && other) << p.a << " " << p.b;
    const std::size_t pixels = first->rgba.size() / 4;
    EXPECT_GT(lit_pixels(*first), pixels / 50) << p.a;
    EXPECT_GT(lit_pixels(*other), pixels / 50) << p.b;
    if (std::string(p.a) == p.b) {
      EXPECT_GT(differing(*first, *other), pixels / share) << p.a;
    }
  }
}

// Rain, lanterns, meadow and drum show; the rain and the drum move between
// 1.5 s and 1.75 s. Two runs at a time.
TEST(LibraryE2e, RainLanternsMeadowAndDrumShowAndMove) {
  show_pairs({{"averse", "averse", 1.75}, {"tambour", "tambour", 1.75}, {"lanternes", "prairie", 1.5}}, 50);
}

// Points, shards, swarm, geode, wall and solar system show; the swarm and
// the planets move between 1.5 s and 1.75 s. Two runs at a time.
TEST(LibraryE2e, CloudsSwarmsAndStructuresShowAndMove) {
  show_pairs({{"essaim", "essaim", 1.75}, {"systeme", "systeme", 1.75}, {"constellation", "eclats", 1.5},
              {"geode", "mur", 1.5}},
             200);
}

// The kinds drawn mostly by their shading modes (the sea, the point field,
// the black hole and the jellyfish too) show; the flight through
// the periodic surface, the landscape and the star field move between
// 1.5 s and 1.75 s. Two runs at a time.
TEST(LibraryE2e, ShadedKindsShowAndMove) {
  show_pairs({{"gyroide", "gyroide", 1.75}, {"relief", "relief", 1.75}, {"ocean", "champ", 1.5},
              {"hyperespace", "hyperespace", 1.75}, {"trou-noir", "meduse", 1.5}},
             200);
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
  auto sea = std::async(std::launch::async, [&] { return capture(dir, "ocean-silence", "proc:ocean", 1.5, wav); });
  auto surface = capture(dir, "gyroide-silence", "proc:gyroide", 1.5, wav);
  auto ocean = sea.get();
  ASSERT_TRUE(ocean && surface);
  EXPECT_GT(lit_pixels(*ocean), ocean->rgba.size() / 4 / 10);
  EXPECT_GT(lit_pixels(*surface), surface->rgba.size() / 4 / 10);
}

TEST(LibraryE2e, KeysThatNameNoKindEndCleanlyAndShowNothing) {
  TempDir dir;
  int n = 0;
  for (const char* model : {"proc:../tunnel", "proc:Tunnel", "proc:"}) {
    auto img = capture(dir, "k" + std::to_string(n++), model, 0.5);
    ASSERT_TRUE(img) << model;
    EXPECT_EQ(lit_pixels(*img), 0u) << model;
  }
}

}  // namespace

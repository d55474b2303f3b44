// kelvaro started for real with a library scene as its live scene: the
// tunnel's rings fill the picture and move, the rings of "orbites" and the rocks of "asteroides" show, the
// rain, lanterns, meadow and drum show (rain and drum moving), and so do the
// kinds of points, structures and shading modes; keys that name no kind
// start and end cleanly with an empty picture.
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/image.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

// Runs kelvaro showing `model` until its capture at `at` seconds.
std::optional<gfx::Image> capture(const TempDir& dir, const std::string& name, const std::string& model, double at,
                                  const std::string& source = "") {
  platform::SpawnOptions app;
  app.argv = {KELVARO_EXE};
  const std::string shot = (dir.path() / (name + ".png")).string();
  app.env = {{"KELVARO_DONNEES", (dir.path() / ("donnees-" + name)).string()},
             {"SDL_VIDEODRIVER", "offscreen"}, {"KELVARO_TEST_IMAGE_SEULE", "1"},
             {"TIRLUNE_MODEL", model},
             {"TIRLUNE_TAILLE", "320x180"},
             {"TIRLUNE_CAPTURE", shot},
             {"TIRLUNE_CAPTURE_AT", std::to_string(at)}};
  if (!source.empty()) app.env.emplace_back("TIRLUNE_SOURCE", source);
  app.pipe_stdout = false;
  app.pipe_stderr = false;
  // A limit for a run that hangs, far above a run's time on a loaded machine.
  auto out = platform::run(app, std::chrono::seconds(240));
  if (!out) {
    ADD_FAILURE() << out.error();
    return std::nullopt;
  }
  EXPECT_EQ(out->exit_code, 0) << name;
  auto img = gfx::read_image(shot);
  if (!img) {
    ADD_FAILURE() << name << ": " << img.error();
    return std::nullopt;
  }
  return *img;
}

std::size_t lit(const gfx::Image& img) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4)
    if (img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2] > 120) ++n;
  return n;
}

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
  EXPECT_GT(lit(*a), pixels / 20);
  EXPECT_GT(lit(*b), pixels / 20);
  EXPECT_GT(differing(*a, *b), pixels / 50);
}

TEST(LibraryE2e, OrbitesAndAsteroidesShow) {
  TempDir dir;
  for (const char* kind : {"orbites", "asteroides"}) {
    auto img = capture(dir, kind, std::string("proc:") + kind, 1.5);
    ASSERT_TRUE(img) << kind;
    EXPECT_GT(lit(*img), img->rgba.size() / 4 / 50) << kind;
  }
}

// Rain, lanterns, meadow and drum show; the rain and the drum move between
// 1.5 s and 1.75 s. Two runs at a time.
TEST(LibraryE2e, RainLanternsMeadowAndDrumShowAndMove) {
  TempDir dir;
  struct Pair {
    const char *a, *b;
    double at_b;
  };
  const Pair pairs[] = {{"averse", "averse", 1.75}, {"tambour", "tambour", 1.75}, {"lanternes", "prairie", 1.5}};
  for (const Pair& p : pairs) {
    auto second = std::async(std::launch::async, [&] {
      return capture(dir, std::string(p.b) + "-b", std::string("proc:") + p.b, p.at_b);
    });
    auto first = capture(dir, p.a, std::string("proc:") + p.a, 1.5);
    auto other = second.get();
    ASSERT_TRUE(first && other) << p.a << " " << p.b;
    const std::size_t pixels = first->rgba.size() / 4;
    EXPECT_GT(lit(*first), pixels / 50) << p.a;
    EXPECT_GT(lit(*other), pixels / 50) << p.b;
    if (std::string(p.a) == p.b) {
      EXPECT_GT(differing(*first, *other), pixels / 50) << p.a;
    }
  }
}

// Points, shards, swarm, geode, wall and solar system show; the swarm and
// the planets move between 1.5 s and 1.75 s. Two runs at a time.
TEST(LibraryE2e, CloudsSwarmsAndStructuresShowAndMove) {
  TempDir dir;
  struct Pair {
    const char *a, *b;
    double at_b;
  };
  const Pair pairs[] = {{"essaim", "essaim", 1.75}, {"systeme", "systeme", 1.75}, {"constellation", "eclats", 1.5},
                        {"geode", "mur", 1.5}};
  for (const Pair& p : pairs) {
    auto second = std::async(std::launch::async, [&] {
      return capture(dir, std::string(p.b) + "-b", std::string("proc:") + p.b, p.at_b);
    });
    auto first = capture(dir, p.a, std::string("proc:") + p.a, 1.5);
    auto other = second.get();
    ASSERT_TRUE(first && other) << p.a << " " << p.b;
    const std::size_t pixels = first->rgba.size() / 4;
    EXPECT_GT(lit(*first), pixels / 50) << p.a;
    EXPECT_GT(lit(*other), pixels / 50) << p.b;
    if (std::string(p.a) == p.b) {
      EXPECT_GT(differing(*first, *other), pixels / 200) << p.a;
    }
  }
}

// The kinds drawn mostly by their shading modes (the sea, the point field,
// the black hole and the jellyfish too) show; the flight through
// the periodic surface, the landscape and the star field move between
// 1.5 s and 1.75 s. Two runs at a time.
TEST(LibraryE2e, ShadedKindsShowAndMove) {
  TempDir dir;
  struct Pair {
    const char *a, *b;
    double at_b;
  };
  const Pair pairs[] = {{"gyroide", "gyroide", 1.75}, {"relief", "relief", 1.75}, {"ocean", "champ", 1.5},
                        {"hyperespace", "hyperespace", 1.75}, {"trou-noir", "meduse", 1.5}};
  for (const Pair& p : pairs) {
    auto second = std::async(std::launch::async, [&] {
      return capture(dir, std::string(p.b) + "-b", std::string("proc:") + p.b, p.at_b);
    });
    auto first = capture(dir, p.a, std::string("proc:") + p.a, 1.5);
    auto other = second.get();
    ASSERT_TRUE(first && other) << p.a << " " << p.b;
    const std::size_t pixels = first->rgba.size() / 4;
    EXPECT_GT(lit(*first), pixels / 50) << p.a;
    EXPECT_GT(lit(*other), pixels / 50) << p.b;
    if (std::string(p.a) == p.b) {
      EXPECT_GT(differing(*first, *other), pixels / 200) << p.a;
    }
  }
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
  EXPECT_GT(lit(*ocean), ocean->rgba.size() / 4 / 10);
  EXPECT_GT(lit(*surface), surface->rgba.size() / 4 / 10);
}

TEST(LibraryE2e, KeysThatNameNoKindEndCleanlyAndShowNothing) {
  TempDir dir;
  int n = 0;
  for (const char* model : {"proc:../tunnel", "proc:Tunnel", "proc:"}) {
    auto img = capture(dir, "k" + std::to_string(n++), model, 0.5);
    ASSERT_TRUE(img) << model;
    EXPECT_EQ(lit(*img), 0u) << model;
  }
}

}  // namespace

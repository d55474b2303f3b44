// kelvaro started for real with a second-set scene as its live scene, on
// the demo track: the pictures show the scene's lines over the background
// and move; ids that are not kinds start and end cleanly with an empty
// picture.
#include <chrono>
#include <map>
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

// `model` until its capture at `at` seconds, on the demo track or on the
// sound file `source`.
std::optional<gfx::Image> capture(const TempDir& dir, const std::string& name, const std::string& model, double at,
                                  const std::string& source = {}) {
  testing_support::EnvList extra;
  if (!source.empty()) extra.emplace_back("TIRLUNE_SOURCE", source);
  return testing_support::capture_scene(dir, name, model, at, extra);
}

int distance(const gfx::Image& img, std::size_t i, const std::uint8_t* ref) {
  int d = 0;
  for (int c = 0; c < 3; ++c) d += std::abs(int(img.rgba[i + static_cast<std::size_t>(c)]) - int(ref[c]));
  return d;
}

// Pixels that stand out from the background: the picture's most frequent
// colour (a flash or a curtain may cover the corners).
std::size_t over_background(const gfx::Image& img) {
  std::map<std::uint32_t, std::size_t> counts;
  for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4)
    ++counts[(std::uint32_t{img.rgba[i]} << 16) | (std::uint32_t{img.rgba[i + 1]} << 8) | img.rgba[i + 2]];
  std::uint32_t mode = 0;
  std::size_t most = 0;
  for (const auto& [c, n] : counts)
    if (n > most) {
      most = n;
      mode = c;
    }
  const std::uint8_t bg[3] = {static_cast<std::uint8_t>(mode >> 16), static_cast<std::uint8_t>(mode >> 8),
                              static_cast<std::uint8_t>(mode)};
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < img.rgba.size(); i += 4)
    if (distance(img, i, bg) > 40) ++n;
  return n;
}

std::size_t differing(const gfx::Image& a, const gfx::Image& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
    if (distance(a, i, &b.rgba[i]) > 30) ++n;
  return n;
}

TEST(Lot2E2e, StringsAndCurvesShowAndMove) {
  TempDir dir;
  const std::vector<std::string> kinds = {"cordes", "lissajous"};
  auto shots = testing_support::capture_kinds(dir, "lignes", kinds, {1.0, 2.0});
  ASSERT_TRUE(shots);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const gfx::Image& a = (*shots)[k][0];
    const gfx::Image& b = (*shots)[k][1];
    const std::size_t pixels = a.rgba.size() / 4;
    EXPECT_GT(over_background(a), pixels / 200) << kinds[k];
    EXPECT_GT(over_background(b), pixels / 200) << kinds[k];
    if (kinds[k] == "lissajous") {
      EXPECT_GT(differing(a, b), pixels / 200);
    }
  }
}

// Each kind shows its lines (or strips) over the background at 1 s (the
// bubbles, blown from below the picture, at 9 s: they rise slowly into it
// and burst on the beats, so at 6 s a run whose sound came a
// little late showed only their first few, 54 pixels in one run against
// 250 to 1,600 in others; at 9 s twelve runs side by side showed 630 to
// 5,100, the bound being 144); the kinds are split over
// three tests so that they run side by side, the kinds of one time in one
// program start. The capture counts the scenes' own clock, so the bubbles'
// 9 s hold on a machine drawing a few frames a second as well.
struct Shot {
  const char* kind;
  double at;
};
void expect_shown(std::initializer_list<Shot> shots) {
  TempDir dir;
  std::map<double, std::vector<std::string>> by_time;
  for (const Shot& s : shots) by_time[s.at].push_back(s.kind);
  int run = 0;
  for (const auto& [at, kinds] : by_time) {
    auto pictures = testing_support::capture_kinds(dir, "vus" + std::to_string(run++), kinds, {at});
    ASSERT_TRUE(pictures);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      const gfx::Image& img = (*pictures)[k][0];
      EXPECT_GT(over_background(img), img.rgba.size() / 4 / 400) << kinds[k];
    }
  }
}

TEST(Lot2E2e, RibbonsAuroraAndBubblesShow) { expect_shown({{"rubans", 1}, {"aurore", 1}, {"bulles", 9}}); }
TEST(Lot2E2e, MandalaFeedbackRidgesAndLightningShow) {
  expect_shown({{"mandala", 1}, {"retroaction", 1}, {"cretes", 1}, {"eclairs", 1}});
}

// Each kind shows over the background at 1 s and has moved by 2 s: more
// than 1 / `share` of the pixels each time (1 / `shown` over the background).
void expect_moving(const std::vector<std::string>& kinds, std::size_t share = 200, std::size_t shown = 200) {
  TempDir dir;
  auto pictures = testing_support::capture_kinds(dir, "bougent", kinds, {1.0, 2.0});
  ASSERT_TRUE(pictures);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const gfx::Image& a = (*pictures)[k][0];
    const gfx::Image& b = (*pictures)[k][1];
    const std::size_t pixels = a.rgba.size() / 4;
    EXPECT_GT(over_background(a), pixels / shown) << kinds[k];
    EXPECT_GT(differing(a, b), pixels / share) << kinds[k];
  }
}

TEST(Lot2E2e, OscilloscopeAndGridMove) { expect_moving({"oscilloscope", "grille"}); }

TEST(Lot2E2e, TesseractAndCorridorStrokesMove) { expect_moving({"tesseract", "couloir"}); }

TEST(Lot2E2e, NeuronsPendulumsAndTentaclesShow) {
  expect_shown({{"neurones", 1}, {"pendules", 1}, {"tentacules", 1}});
}

// Ids that name no kind show an empty picture, even shown after one that
// does (its scene is gone with it).
TEST(Lot2E2e, IdsThatAreNoKindEndCleanly) {
  TempDir dir;
  const std::vector<std::string> models = {"proc:esp-", "proc:cordes", "proc:Cordes"};
  auto pictures = testing_support::capture_scenes(dir, "k", models, {0.5});
  ASSERT_TRUE(pictures);
  EXPECT_EQ(over_background((*pictures)[0][0]), 0u) << models[0];
  EXPECT_GT(over_background((*pictures)[1][0]), 0u) << models[1];
  EXPECT_EQ(over_background((*pictures)[2][0]), 0u) << models[2];
}

}  // namespace

namespace {

// The shape-batch kinds: solids over the background at 1 s, and the
// equaliser moving between 1 and 2 s. Split so they run side by side.
TEST(Lot2E2e, NestedLaserAndCrystalSolidsShow) {
  expect_shown({{"polyedres", 1}, {"lasers", 1}, {"cristaux", 1}, {"verre", 1}});
}
TEST(Lot2E2e, GlitchStreakPetalBallAndPixelSolidsShow) {
  expect_shown({{"glitch-3d", 1}, {"meteores", 3}, {"petales", 1}, {"boule", 1}, {"pixels", 1}});
}

// The stroboscope draws only what the beats start: on a machine so busy
// that the frames miss the beat envelope's peaks it may show nothing at
// all, so its run is judged on ending cleanly with a picture (its flashes
// are drawn in the in-process render, beats scripted).
TEST(Lot2E2e, EqualiserMovesAndStroboscopeRuns) {
  TempDir dir;
  auto pictures = testing_support::capture_kinds(dir, "egaliseur", {"egaliseur", "strobo"}, {1.0, 2.0});
  ASSERT_TRUE(pictures);
  const gfx::Image& a = (*pictures)[0][0];
  const gfx::Image& b = (*pictures)[0][1];
  const std::size_t pixels = a.rgba.size() / 4;
  EXPECT_GT(over_background(a), pixels / 400);
  EXPECT_GT(differing(a, b), pixels / 400);
  EXPECT_EQ((*pictures)[1][0].rgba.size(), a.rgba.size());
}

}  // namespace

namespace {

// The field, point and word kinds: none is the plain background at 1 s
// ("typo" shows its default words, "nuage" its heart), and the
// reaction-diffusion pattern moves between 1 and 2 s.
TEST(Lot2E2e, FieldsCloudAndWordsShowAndTheReactionMoves) {
  expect_shown({{"nebuleuse", 1}, {"sphere-pulsante", 1}, {"nuage", 1}, {"typo", 1}});
  expect_moving({"turing"}, 400);
}

// The kinds painted on one quad: a whole picture, not a plain one, at 1 s;
// two of the flights captured at 1 and at 2 s have moved on. Split so they
// run side by side.
void expect_painted(const std::vector<std::string>& kinds) {
  TempDir dir;
  auto pictures = testing_support::capture_kinds(dir, "peints", kinds, {1.0});
  ASSERT_TRUE(pictures);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const gfx::Image& img = (*pictures)[k][0];
    EXPECT_GT(over_background(img), img.rgba.size() / 4 / 10) << kinds[k];
  }
}
TEST(Lot2E2e, PatternQuadsPaint) { expect_painted({"kaleidoscope", "op-art", "rayons", "cellules", "lave"}); }
TEST(Lot2E2e, FlyThroughSpacesPaint) {
  expect_painted({"esp-colonnes", "esp-fractale", "esp-alveoles", "esp-ondes"});
}
TEST(Lot2E2e, MoreFlyThroughSpacesPaint) {
  expect_painted({"esp-anneaux", "esp-nebuleuse", "esp-kaleido", "esp-rubans"});
}
TEST(Lot2E2e, SpheresAndLatticeFlightsMove) { expect_moving({"esp-spheres", "esp-treillis"}, 20, 10); }

}  // namespace

namespace {

// The particle kinds show over the background at 1 s, the flow moves
// between 1 and 2 s, and the fire burns on a silent track.
TEST(Lot2E2e, ParticlesShowTheFlowMovesAndTheFireBurnsInSilence) {
  expect_shown({{"fumee", 1}, {"vortex", 1}, {"lucioles", 1}, {"fibonacci", 1}, {"pluie-code", 1}});
  expect_moving({"flux"});
  TempDir dir;
  const std::string silent = (dir.path() / "silence.wav").string();
  platform::SpawnOptions ff;
  ff.argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo",
             "-t", "10", silent};
  auto made = platform::run(ff, std::chrono::seconds(120));
  ASSERT_TRUE(made && made->exit_code == 0);
  auto img = capture(dir, "feu", "proc:feu", 1.0, silent);
  ASSERT_TRUE(img);
  EXPECT_GT(over_background(*img), img->rgba.size() / 4 / 400);
}

}  // namespace

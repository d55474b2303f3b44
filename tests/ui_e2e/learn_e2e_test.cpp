// End to end: the learn column of the real program, read back from its
// capture at 1280 x 720 on a project holding a "Space" binding on
// "live/auto" and a "KeyQ" binding on "son/sens". The column stands over
// x 384..684 below the 48-point top bar, its content inside margins of 14.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/image.h"
#include "platform/process.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"
#include "support/window_shot.h"
#include "support/pixels.h"

namespace {

using testing_support::Box;
using testing_support::count;

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::string>>;

const std::string kProject =
    R"({"version":3,"name":"Appr","playlists":[{"id":"p1","name":"Principale","scenes":[],"styles":[],"style":null}],)"
    R"("midi":[{"ctl":{"type":"Touche","nom":"Space"},"chemin":"live/auto"},)"
    R"({"ctl":{"type":"Touche","nom":"KeyQ"},"chemin":"son/sens"}]})";

using Shot = testing_support::WindowShot;

Shot learn_shot(const testing_support::TempDir& dir, const char* mode, const char* lang) {
  return testing_support::capture_window(dir / "shot.png",
                                         testing_support::prepared_data_folder(dir / "donnees", kProject, "Appr").env,
                                         {{"TIRLUNE_LANG", lang}, {"TIRLUNE_MIDI", mode}}, "0.5",
                                         std::string("apprentissage-") + mode + "-" + lang);
}



std::function<bool(const std::uint8_t*)> near(int r, int g, int b, int tol) {
  return [=](const std::uint8_t* p) {
    return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
  };
}

// A pixel of text in colour c over the card's fill (22, 22, 25), at a
// coverage of at least a half: small text never reaches its full colour.
std::function<bool(const std::uint8_t*)> text_ink(int r, int g, int b) {
  return [=](const std::uint8_t* p) {
    const double a = (p[0] - 22.0) / (r - 22.0);
    if (a < 0.5 || a > 1.01) return false;
    return std::abs(p[1] - (a * g + (1 - a) * 22.0)) <= 3.0 && std::abs(p[2] - (a * b + (1 - a) * 25.0)) <= 3.0;
  };
}

// The first card's place: its chip at the top left, the warning under it.
constexpr Box kChip{408, 154, 452, 168};
constexpr Box kWarning{408, 181, 640, 202};
// The line under the instructions.
constexpr Box kUnderInstructions{398, 140, 600, 153};
// The column's left margin, beside the instructions.
constexpr Box kMargin{387, 90, 396, 130};

TEST(LearnRuns, KeyboardModeShowsTheColumnTheChipAndTheShortcutWarning) {
  for (const char* lang : {"fr", "en"}) {
    testing_support::TempDir dir;
    const Shot s = learn_shot(dir, "clavier", lang);
    ASSERT_TRUE(s.ok) << lang << ": " << s.log;
    const gfx::Image& img = s.image;
    const int margin = (kMargin.x1 - kMargin.x0) * (kMargin.y1 - kMargin.y0);
    EXPECT_EQ(count(img, kMargin, near(18, 18, 20, 1)), margin) << lang << ": the column's fill";
    EXPECT_GT(count(img, kChip, near(92, 214, 122, 2)), 100) << lang << ": the Space chip in the keyboard colour";
    EXPECT_GT(count(img, kWarning, text_ink(255, 170, 70)), 20) << lang << ": the live-shortcut warning's ink";
    EXPECT_EQ(count(img, kUnderInstructions, near(133, 131, 140, 30)), 0) << lang << ": no MIDI hint";
  }
}

TEST(LearnRuns, MidiModeWithoutAControllerSaysSoUnderTheInstructions) {
  testing_support::TempDir dir;
  const Shot s = learn_shot(dir, "midi", "fr");
  ASSERT_TRUE(s.ok) << s.log;
  const gfx::Image& img = s.image;
  // "Aucun contrôleur MIDI branché." in hint grey, and no key chip (the bindings are keys).
  EXPECT_GT(count(img, kUnderInstructions, near(133, 131, 140, 30)), 40);
  EXPECT_EQ(count(img, kChip, near(92, 214, 122, 10)), 0);
  EXPECT_EQ(count(img, {387, 50, 680, 430}, near(92, 214, 122, 10)), 0);
}

}  // namespace

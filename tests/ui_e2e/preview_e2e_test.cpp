// End to end: the preview in the middle of the real program's window, read
// back from its capture at 1280 x 720 (panels at their default sizes: the
// free area is x 384..896 below the 48-point top bar, down to the live
// panel's top at y 432 in the Live screen, to the window's bottom in the
// Studio, where the 16:9 picture is 512 x 288 at y 240..528).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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


constexpr Box kLiveFree{384, 48, 896, 432};
constexpr Box kStudioFree{384, 48, 896, 720};
constexpr Box kStudioPicture{384, 240, 896, 528};

using Shot = testing_support::WindowShot;

Shot preview_shot(const testing_support::TempDir& dir, Env extra, const char* keep_as) {
  Env env = testing_support::prepared_data_folder(dir / "donnees").env;
  env.emplace_back("TIRLUNE_LANG", "fr");
  return testing_support::capture_window(dir / "shot.png", std::move(env), extra, "0.5",
                                         std::string("apercu-") + keep_as);
}

int brightest(const std::uint8_t* p) { return std::max({int(p[0]), int(p[1]), int(p[2])}); }

// How many pixels of the box pass the test.

bool ink(const std::uint8_t* p) { return brightest(p) > 60; }
bool black(const std::uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }
// The failure line's red (green about a quarter of red), not the accent's
// orange (green about six tenths of red), at any coverage over black.
bool red(const std::uint8_t* p) { return int(p[0]) > 90 && int(p[1]) * 10 < int(p[0]) * 4 && int(p[2]) * 10 < int(p[0]) * 4; }

// Red pixels of a box of the Live screen's free area but for the record
// corner at its top right, whose record button carries a red dot.
int red_outside_record_corner(const gfx::Image& img, Box b) {
  const Box corner{kLiveFree.x1 - 180, kLiveFree.y0, kLiveFree.x1, kLiveFree.y0 + 70};
  return count(img, b, red) - count(img, {std::max(b.x0, corner.x0), std::max(b.y0, corner.y0),
                                          std::min(b.x1, corner.x1), std::min(b.y1, corner.y1)}, red);
}

TEST(PreviewRuns, TheLiveScreenShowsTheBadgeTheReadoutAndTheEmptyPlaylistCard) {
  // The empty project's live scene is black: whatever is not black is drawn
  // by the preview.
  testing_support::TempDir dir;
  const Shot s = preview_shot(dir, {}, "live");
  ASSERT_TRUE(s.ok) << s.log;
  const gfx::Image& img = s.image;
  const Box f = kLiveFree;
  // "APERÇU": its frame and letters from 14 points inside the top-left
  // corner, nothing of it before that.
  EXPECT_GT(count(img, {f.x0 + 14, f.y0 + 14, f.x0 + 70, f.y0 + 34}, ink), 40);
  EXPECT_EQ(count(img, {f.x0 + 2, f.y0 + 2, f.x0 + 12, f.y0 + 12}, ink), 0);
  // The readout "NN FPS" ends 14 points inside the right edge, 12 above the bottom.
  EXPECT_GT(count(img, {f.x1 - 60, f.y1 - 30, f.x1 - 14, f.y1 - 12}, ink), 10);
  EXPECT_EQ(count(img, {f.x1 - 12, f.y1 - 30, f.x1 - 2, f.y1 - 2}, ink), 0);
  // The empty-playlist card at the picture's centre: its dark fill, an
  // accent edge left of the centre on the middle row, nothing far above it.
  const int cx = (f.x0 + f.x1) / 2, cy = (f.y0 + f.y1) / 2;
  EXPECT_EQ(count(img, {cx - 2, cy + 30, cx + 2, cy + 33}, black), 0) << "the card's fill";
  EXPECT_GT(count(img, {f.x0, cy - 2, cx, cy + 2}, [](const std::uint8_t* p) {
              return int(p[0]) > 150 && int(p[0]) > int(p[2]) + 80;
            }),
            0)
      << "the card's accent edge";
  EXPECT_EQ(count(img, {cx - 100, cy - 100, cx + 100, cy - 60}, ink), 0);
  // Effects ready: no red line (the record button's red dot aside).
  EXPECT_EQ(red_outside_record_corner(img, {f.x0, f.y0, f.x1, f.y1}), 0);
}

TEST(PreviewRuns, TheStudioPictureSitsBetweenBlackBarsWithTheGalaxyAtItsCentre) {
  testing_support::TempDir dir;
  const Shot s = preview_shot(dir, {{"TIRLUNE_MODE", "studio"}, {"TIRLUNE_EDIT", "proc:galaxie"}}, "studio");
  ASSERT_TRUE(s.ok) << s.log;
  const gfx::Image& img = s.image;
  const Box f = kStudioFree, p = kStudioPicture;
  // Bars above and below only (the studio's hint sits at the very bottom;
  // the view's row of pause and camera buttons, 36 high, 14 below the top,
  // stands over the upper bar).
  EXPECT_EQ(count(img, {f.x0 + 1, f.y0 + 1, f.x1 - 1, f.y0 + 13}, black), (f.x1 - f.x0 - 2) * 12);
  EXPECT_EQ(count(img, {f.x0 + 1, f.y0 + 51, f.x1 - 1, p.y0 - 1}, black), (f.x1 - f.x0 - 2) * (p.y0 - 1 - f.y0 - 51));
  EXPECT_EQ(count(img, {f.x0 + 1, p.y1 + 1, f.x1 - 1, p.y1 + 120}, black), (f.x1 - f.x0 - 2) * 119);
  // The picture fills its rectangle up to its edges (the scene's haze).
  for (const auto& [x, y] : {std::pair{p.x0 + 2, p.y0 + 2}, {p.x1 - 3, p.y0 + 2}, {p.x0 + 2, p.y1 - 3}, {p.x1 - 3, p.y1 - 3}})
    EXPECT_FALSE(black(img.pixel(x, y))) << x << "," << y;
  // The bright core: the centre of the near-white pixels is the picture's
  // centre (y 384), not the window's (y 360).
  long sx = 0, sy = 0, n = 0;
  for (int y = p.y0; y < p.y1; ++y)
    for (int x = p.x0; x < p.x1; ++x)
      if (const std::uint8_t* q = img.pixel(x, y); std::min({q[0], q[1], q[2]}) > 235) {
        sx += x;
        sy += y;
        ++n;
      }
  ASSERT_GT(n, 50);
  EXPECT_NEAR(double(sx) / double(n), 640.0, 8.0);
  EXPECT_NEAR(double(sy) / double(n), 384.0, 8.0);
  // The Studio has neither badge nor readout.
  EXPECT_EQ(count(img, {f.x0 + 14, f.y0 + 14, f.x0 + 70, f.y0 + 34}, ink), 0);
}

TEST(PreviewRuns, EffectsThatCannotBePreparedShowTheRedLineAboveThePicturesBottom) {
  testing_support::TempDir dir;
  const fs::path assets = dir / "racine" / "assets";
  fs::create_directories(assets / "shaders");
  for (const auto& e : fs::directory_iterator(KELVARO_ASSETS_DIR))
    if (e.path().filename() != "shaders") fs::create_directory_symlink(e.path(), assets / e.path().filename());
  for (const auto& e : fs::directory_iterator(fs::path(KELVARO_ASSETS_DIR) / "shaders"))
    if (e.path().filename() != "effets.glsl") fs::create_symlink(e.path(), assets / "shaders" / e.path().filename());
  {
    std::ofstream out(assets / "shaders" / "effets.glsl", std::ios::binary);
    out << "#include \"plein_ecran.glsl\"\n#ifdef KELVARO_FRAGMENT\nvoid main() { cassé; }\n#endif\n";
  }
  const Shot s = preview_shot(dir, {{"KELVARO_ASSET_ROOT", (dir / "racine").string()}}, "effets");
  ASSERT_TRUE(s.ok) << s.log;
  EXPECT_NE(s.log.find("passe des effets impossible à préparer"), std::string::npos) << s.log;
  const Box f = kLiveFree;
  // The line's middle is 70 points above the picture's bottom (y 362).
  const int line = f.y1 - 70;
  EXPECT_GT(count(s.image, {f.x0, line - 8, f.x1, line + 8}, red), 100);
  EXPECT_EQ(red_outside_record_corner(s.image, {f.x0, f.y0, f.x1, line - 10}), 0);
  EXPECT_EQ(count(s.image, {f.x0, line + 10, f.x1, f.y1}, red), 0);
}

// The share on in portrait from the settings: the stream's frame over the
// live galaxy, darker outside, outlined in orange, its size on a label box.
TEST(PreviewRuns, ThePortraitStreamFrameIsOutlinedOverADimmedLivePicture) {
  testing_support::TempDir dir;
  fs::create_directories(dir / "donnees" / "AppData" / "kelvaro");
  std::ofstream(dir / "donnees" / "AppData" / "kelvaro" / "kelvaro.json") << R"({"spout": true, "flux_format": 2})";
  const Shot s = preview_shot(dir, {{"TIRLUNE_MODEL", "proc:galaxie"}}, "cadre-portrait");
  ASSERT_TRUE(s.ok) << s.log;
  const gfx::Image& img = s.image;
  const Box f = kLiveFree;
  auto orange = [](const std::uint8_t* p) {
    return int(p[0]) > 200 && int(p[1]) > 110 && int(p[1]) < 190 && int(p[2]) < 90;
  };
  // The frame's two sides on the middle row.
  const int y = (f.y0 + f.y1) / 2;
  std::vector<int> sides;
  for (int x = f.x0; x < f.x1; ++x)
    if (orange(img.pixel(x, y)) && (sides.empty() || x > sides.back() + 4)) sides.push_back(x);
  ASSERT_EQ(sides.size(), 2u) << "the outline's left and right sides";
  const int xl = sides[0], xr = sides[1];
  // Portrait: much narrower than the free area, roughly centred.
  EXPECT_LT(xr - xl, (f.x1 - f.x0) / 2);
  EXPECT_NEAR((xl + xr) / 2, (f.x0 + f.x1) / 2, 12);
  // Just outside each side darker than just inside, on every row of the middle third.
  auto mean = [&](int x0, int x1) {
    long sum = 0, n = 0;
    for (int yy = f.y0 + (f.y1 - f.y0) / 3; yy < f.y1 - (f.y1 - f.y0) / 3; ++yy)
      for (int x = x0; x < x1; ++x, ++n) sum += brightest(img.pixel(x, yy));
    return double(sum) / double(std::max(n, 1L));
  };
  EXPECT_LT(mean(xl - 14, xl - 3), 0.7 * mean(xl + 4, xl + 15));
  EXPECT_LT(mean(xr + 4, xr + 15), 0.7 * mean(xr - 14, xr - 3));
  // The label box holds white text: "1080 × 1920", inside the frame when it
  // fills the picture's height, else above or below it.
  const int white = count(img, {xl, f.y0, xl + 110, f.y1}, [](const std::uint8_t* p) {
    return std::min({p[0], p[1], p[2]}) > 200;
  });
  EXPECT_GT(white, 15);
}

}  // namespace

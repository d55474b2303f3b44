// End to end: the clip timeline of a video scene in the real program's
// Studio, with the real frame grabber on a 2-minute test pattern made by
// ffmpeg here. The capture waits until every frame the timeline asked for
// has come; the strip's slots then show the pattern (saturated colours the
// empty strip never has), the scene's loop outlined in orange and the strip
// outside it darkened.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

// The timeline's panel: the window's bottom 255 points, 18 points of
// padding on each side (the strip's width, 1244, is the panel's inside).
constexpr int kPanelTop = 720 - 255;
constexpr int kStripX0 = 18, kStripX1 = 1280 - 18;

bool make_pattern(const fs::path& out) {
  auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc=size=320x180:rate=10", "-t", "120", "-g", "20", "-pix_fmt", "yuv420p",
                             out.string()},
                            std::chrono::minutes(2));
  return made && made->exit_code == 0;
}

std::string project_with_video(const fs::path& video) {
  return R"({"version":3,"name":"Mire","scenes":[{"id":"v1","name":"Mire","source":{"type":"video","fichier":")" +
         video.generic_string() +
         R"("},"clip":{"on":true,"start":30,"end":60,"mode":0,"speed":1}}],)"
         R"("playlists":[{"id":"p1","name":"Principale","scenes":["v1"],"styles":[],"style":null}]})";
}

testing_support::WindowShot clip_shot(const testing_support::TempDir& dir, const std::string& name, Env extra) {
  Env env = testing_support::prepared_data_folder(dir / ("donnees-" + name), project_with_video(dir / "mire.mp4"),
                                                  "Mire")
                .env;
  env.insert(env.end(), {{"TIRLUNE_LANG", "fr"}, {"TIRLUNE_MODE", "studio"}, {"TIRLUNE_EDIT", "scene:v1"}});
  return testing_support::capture_window(dir / (name + ".png"), std::move(env), extra, "1", "chronologie-" + name);
}

// Saturated: the pattern's bars, even darkened outside the loop; never the
// strip's near-grey fill, the ruler or the panel.
bool saturated(const std::uint8_t* p) {
  return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 30;
}
bool loop_orange(const std::uint8_t* p) {
  return std::abs(p[0] - 255) <= 3 && std::abs(p[1] - 154) <= 3 && std::abs(p[2] - 31) <= 3;
}


double mean_brightness(const gfx::Image& img, int x0, int y0, int x1, int y1) {
  long sum = 0, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) {
      const std::uint8_t* p = img.pixel(x, y);
      sum += std::max({p[0], p[1], p[2]});
    }
  return double(sum) / double(std::max(n, 1L));
}

// The rows of the panel where the strip's frames are: the first and one past
// the last row whose width is mostly the pattern.
std::pair<int, int> strip_rows(const gfx::Image& img) {
  int top = -1, bottom = -1;
  for (int y = kPanelTop; y < 720; ++y)
    if (count(img, {kStripX0, y, kStripX1, y + 1}, saturated) > (kStripX1 - kStripX0) / 2) {
      if (top < 0) top = y;
      bottom = y + 1;
    }
  return {top, bottom};
}

TEST(ClipTimelineRuns, TheWholeVideoShowsItsFramesTheLoopAndTheDarkenedRest) {
  testing_support::TempDir dir;
  ASSERT_TRUE(make_pattern(dir / "mire.mp4"));
  const testing_support::WindowShot s = clip_shot(dir, "video", {});
  ASSERT_TRUE(s.ok) << s.log;
  const gfx::Image& img = s.image;
  // The frames fill the strip's 141 rows, below the ruler.
  const auto [top, bottom] = strip_rows(img);
  ASSERT_GE(top, kPanelTop + 18) << "no frames in the strip";
  EXPECT_NEAR(bottom - top, 141, 3);
  // 120 s on 1244 points: four 30-second slots, each holding its frame.
  const int w = (kStripX1 - kStripX0) / 4;
  for (int i = 0; i < 4; ++i) {
    const int x0 = kStripX0 + i * w + 14, x1 = kStripX0 + (i + 1) * w - 14;
    EXPECT_GT(count(img, {x0, top, x1, bottom}, saturated), (x1 - x0) * (bottom - top) / 2) << "slot " << i;
  }
  // The loop (30 to 60 s) is the second slot: its 12-point handles in orange
  // at both ends (the playhead may cross one), the slots outside it darkened.
  const int xs = kStripX0 + w, xe = kStripX0 + 2 * w;
  EXPECT_GT(count(img, {xs - 2, top, xs + 14, bottom}, loop_orange), 8 * 130) << "start handle";
  EXPECT_GT(count(img, {xe - 14, top, xe + 2, bottom}, loop_orange), 8 * 130) << "end handle";
  EXPECT_EQ(count(img, {kStripX0, top, xs - 4, bottom}, loop_orange), 0);
  const double inside = mean_brightness(img, xs + 20, top + 4, xe - 20, bottom - 4);
  EXPECT_LT(mean_brightness(img, kStripX0 + 20, top + 4, xs - 20, bottom - 4), 0.65 * inside);
  EXPECT_LT(mean_brightness(img, xe + 20 + w, top + 4, xe + 2 * w - 20, bottom - 4), 0.65 * inside);
}

// The view preset to the loop itself: three 10-second slots, all inside the
// loop, its handles at the strip's two ends.
TEST(ClipTimelineRuns, APresetViewShowsOnlyTheLoop) {
  testing_support::TempDir dir;
  ASSERT_TRUE(make_pattern(dir / "mire.mp4"));
  const testing_support::WindowShot s = clip_shot(dir, "vue", {{"TIRLUNE_TL_VIEW", "30,60"}});
  ASSERT_TRUE(s.ok) << s.log;
  const gfx::Image& img = s.image;
  const auto [top, bottom] = strip_rows(img);
  ASSERT_GE(top, kPanelTop + 18) << "no frames in the strip";
  EXPECT_NEAR(bottom - top, 141, 3);
  EXPECT_GT(count(img, {kStripX0, top, kStripX0 + 12, bottom}, loop_orange), 8 * 130);
  EXPECT_GT(count(img, {kStripX1 - 12, top, kStripX1, bottom}, loop_orange), 8 * 130);
  // Nothing darkened: the three slots alike.
  const int w = (kStripX1 - kStripX0) / 3;
  const double first = mean_brightness(img, kStripX0 + 20, top + 4, kStripX0 + w - 20, bottom - 4);
  const double last = mean_brightness(img, kStripX0 + 2 * w + 20, top + 4, kStripX1 - 20, bottom - 4);
  EXPECT_NEAR(first, last, 0.25 * std::max(first, last));
}

}  // namespace

// End to end: the Live screen of the real program at 1280 x 720, read back
// from its capture. The panels sit at their default sizes (the top bar 48
// high, the side panels 384 wide down to the live panel, which takes the
// window's width from y 432); the probes inside them are placed from the
// live panel's own geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/image.h"
#include "platform/process.h"
#include "platform_audio/pulse_daemon.h"
#include "support/project_folder.h"
#include "support/temp_dir.h"
#include "support/window_shot.h"
#include "ui/panneau_live/panel.h"
#include "wave/track.h"

namespace {

namespace fs = std::filesystem;
namespace pl = ui::panneau_live;
using Env = std::vector<std::pair<std::string, std::string>>;

struct Box {
  int x0, y0, x1, y1;  // pixels, the end excluded
};

constexpr gui::Rect kBottom{0.0f, 432.0f, 1280.0f, 720.0f};
constexpr Box kLeft{0, 48, 384, 432};
constexpr Box kRight{896, 48, 1280, 432};

using Shot = testing_support::WindowShot;

// The run's settings file: what the test writes before the start.
void write_settings(const fs::path& donnees, const std::string& json) {
  const fs::path file = donnees / "AppData" / "kelvaro" / "kelvaro.json";
  fs::create_directories(file.parent_path());
  std::ofstream(file) << json;
}

Shot run(const fs::path& dir, const std::string& settings, Env extra, double at, const char* keep_as,
         const std::string& project = testing_support::kEmptyProject) {
  const fs::path donnees = dir / "donnees";
  Env env = testing_support::prepared_data_folder(donnees, project).env;
  write_settings(donnees, settings);
  env.emplace_back("TIRLUNE_LANG", "fr");
  return testing_support::capture_window(dir / "shot.png", std::move(env), extra, std::to_string(at),
                                         std::string("live-") + keep_as);
}

int count(const gfx::Image& img, Box b, const std::function<bool(const std::uint8_t*)>& test) {
  int n = 0;
  for (int y = std::max(b.y0, 0); y < std::min<int>(b.y1, img.height); ++y)
    for (int x = std::max(b.x0, 0); x < std::min<int>(b.x1, img.width); ++x) n += test(img.pixel(x, y)) ? 1 : 0;
  return n;
}

Box around(gui::Point p, int r) {
  return {static_cast<int>(p.x) - r, static_cast<int>(p.y) - r, static_cast<int>(p.x) + r + 1, static_cast<int>(p.y) + r + 1};
}

auto near(int r, int g, int b, int tolerance = 6) {
  return [=](const std::uint8_t* p) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
  };
}
// The accent's orange at any coverage over a dark ground: green about six tenths of red, little blue.
bool orange(const std::uint8_t* p) {
  return p[0] > 120 && p[1] * 10 > p[0] * 5 && p[1] * 10 < p[0] * 7 && p[2] * 10 < p[0] * 3;
}
// The record mark's red (255, 70, 70): green and blue about a quarter of red.
bool record_red(const std::uint8_t* p) {
  return p[0] > 150 && p[1] * 10 < p[0] * 4 && p[2] * 10 < p[0] * 4 && std::abs(p[1] - p[2]) < 20;
}
int brightest(const std::uint8_t* p) { return std::max({int(p[0]), int(p[1]), int(p[2])}); }

constexpr const char* kDemo = R"({"audio":"demo"})";

// A tone made at test time: quiet for `quiet` seconds, then loud, `seconds` long.
fs::path tone(const fs::path& dir, double seconds, double quiet) {
  const fs::path song = dir / "tone.wav";
  const std::string graph = "sine=frequency=220:duration=" + std::to_string(seconds) + ",volume='if(lt(t," +
                            std::to_string(quiet) + "),0.03,0.8)':eval=frame";
  auto made = platform::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", graph, "-ar",
                             "44100", song.string()},
                            std::chrono::minutes(1));
  EXPECT_TRUE(made && made->exit_code == 0) << (made ? made->err : made.error());
  return song;
}

TEST(LiveRuns, TheDemoSignalsHistoryBandColumnsAndSoundRows) {
  testing_support::TempDir dir;
  const Shot s = run(dir.path(), kDemo, {}, 3.0, "demo");
  ASSERT_TRUE(s.ok) << s.log;
  const gfx::Image& img = s.image;
  const pl::Geometry g = pl::geometry(kBottom, false);
  // Coloured bars in the level history H (bass red, mids orange, highs yellow: red always leads).
  const Box H{int(g.history.x0), int(g.history.y0), int(g.history.x1), int(g.history.y1)};
  EXPECT_GT(count(img, H, [](const std::uint8_t* p) { return p[0] > 150 && p[0] > p[2] + 80; }), 20);
  // The black band, and a column seam's line.
  EXPECT_GT(count(img, {int(g.band.x0) + 2, int(g.band.y0) + 2, int(g.band.x0) + 14, int(g.band.y1) - 2}, near(0, 0, 0, 1)),
            100);
  const int seam = int(g.columns[1].x0);
  EXPECT_GT(count(img, {seam - 1, int(g.columns[1].y0) + 60, seam + 1, int(g.columns[1].y1) - 10}, near(38, 38, 42, 3)), 50);
  // The sound rows of the left panel: the row icon's orange at the top left,
  // and orange in the band tracks of the lower half (under the spectrum).
  EXPECT_GT(count(img, {kLeft.x0 + 8, kLeft.y0 + 10, kLeft.x0 + 36, kLeft.y0 + 40}, orange), 10);
  EXPECT_GT(count(img, {kLeft.x0 + 100, kLeft.y0 + 220, kLeft.x1 - 40, kLeft.y0 + 320}, orange), 40);
  // The demo signal comes from no device: the dot after "Audio" stays grey.
  EXPECT_EQ(count(img, {kLeft.x0 + 70, kLeft.y0 + 14, kLeft.x0 + 110, kLeft.y0 + 34}, orange), 0);
}

TEST(LiveRuns, ASongsTransportAndWaveform) {
  // The song plays through a sound server of the test's own (its clock moves the playhead).
  if (!testing_support::pulseaudio_present()) GTEST_SKIP() << "pulseaudio n'est pas installé";
  testing_support::PulseDaemon pulse;
  ASSERT_TRUE(pulse.ok()) << pulse.log();
  testing_support::TempDir dir;
  const fs::path song = tone(dir.path(), 60.0, 20.0);
  // The capture at 8 s: the song's analysis (a second or so) is long ready,
  // the playhead in the quiet part.
  Env env = pulse.env();
  env.emplace_back("TIRLUNE_SOURCE", song.string());
  const Shot s = run(dir.path(), "{}", env, 8.0, "morceau");
  ASSERT_TRUE(s.ok) << s.log;
  const gfx::Image& img = s.image;
  const pl::Geometry g = pl::geometry(kBottom, true);
  // Inside the play disc (233, 231, 226).
  EXPECT_GT(count(img, around(g.play, 3), near(233, 231, 226, 8)), 10);
  EXPECT_GT(count(img, {int(g.band.x0) + 2, int(g.band.y0) + 2, int(g.band.x0) + 14, int(g.band.y1) - 2}, near(0, 0, 0, 1)),
            100);
  // W: the whole song, x(t) = W.x0 + t / 60 × W's width.
  const gui::Rect W = g.wave;
  auto x_of = [&](double t) { return int(W.x0 + t / 60.0 * W.width()); };
  const int top = int(W.y0), bottom = int(W.y1);
  auto inked = [](const std::uint8_t* p) { return brightest(p) > 40; };
  // Loud columns (30..50 s) taller than quiet ones (10..18 s).
  const int loud = count(img, {x_of(30), top, x_of(50), bottom}, inked);
  const int quiet = count(img, {x_of(10), top, x_of(18), bottom}, inked);
  EXPECT_GT(loud, 4 * quiet + 100) << loud << " " << quiet;
  // The playhead: one column of (233, 231, 226) across W somewhere after 5 s.
  int playhead = -1;
  for (int x = x_of(5); x < x_of(20) && playhead < 0; ++x)
    if (count(img, {x, top + 2, x + 1, bottom - 2}, near(233, 231, 226, 10)) > (bottom - top) * 2 / 3) playhead = x;
  ASSERT_GE(playhead, 0) << "no playhead";
  // Before it the columns are bright, after it at 45 %: the median over x of
  // the centre line's brightest pixel on each side (the break lines that
  // cross it are a few columns only).
  auto centre_median = [&](int x0, int x1) {
    std::vector<int> v;
    for (int x = x0; x < x1; ++x) {
      int m = 0;
      for (int y = (top + bottom) / 2 - 1; y <= (top + bottom) / 2 + 1; ++y) m = std::max(m, brightest(img.pixel(x, y)));
      v.push_back(m);
    }
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  };
  const int before = centre_median(x_of(0.5), playhead - 3), after = centre_median(playhead + 4, x_of(19));
  EXPECT_GT(before, after * 3 / 2) << before << " " << after;
}

TEST(LiveRuns, TheLiveSectionWithTheShareAndTheRecordMode) {
  testing_support::TempDir dir;
  const Shot s = run(dir.path(), R"({"audio":"demo","spout":true,"enr_mode":true})",
                     {{"KELVARO_TEST_FLUX", "kelvaro_e2e_" + std::to_string(::getpid())}}, 2.0, "section");
  ASSERT_TRUE(s.ok) << s.log;
  const gfx::Image& img = s.image;
  // The section is 14 inside the right panel; the screen card takes
  // floor((width − 8) × 0.52), the full-screen button the rest, 52 high
  // under the 26-high header row.
  const int inner = kRight.x0 + 14, width = (kRight.x1 - 14) - inner;
  const int card = int((width - 8) * 0.52f);
  const Box button{inner + card + 8 + 6, kRight.y0 + 60, kRight.x1 - 14 - 6, kRight.y0 + 90};
  EXPECT_GT(count(img, button, near(255, 154, 31, 4)), 1000);
  // The status line in the accent under the switch row.
  EXPECT_GT(count(img, {inner, kRight.y0 + 125, kRight.x1 - 14, kRight.y0 + 155}, orange), 30);
  // The record mode's bar over the picture: its record mark's red at the free area's top.
  EXPECT_GT(count(img, {384, 48, 896, 130}, record_red), 10);
}

TEST(LiveRuns, TheDotLightsWhileTheComputersSoundComesIn) {
  if (!testing_support::pulseaudio_present()) GTEST_SKIP() << "pulseaudio n'est pas installé";
  testing_support::PulseDaemon pulse;
  ASSERT_TRUE(pulse.ok()) << pulse.log();
  testing_support::TempDir dir;
  const fs::path song = tone(dir.path(), 60.0, 0.0);
  auto player = pulse.spawn_client({"paplay", "--device=nul", song.string()});
  ASSERT_TRUE(player) << player.error();
  Env env = pulse.env();
  env.emplace_back("TIRLUNE_SOURCE", "system");
  const Shot s = run(dir.path(), "{}", env, 4.0, "systeme");
  player->kill();
  ASSERT_TRUE(s.ok) << s.log;
  EXPECT_GT(count(s.image, {kLeft.x0 + 70, kLeft.y0 + 14, kLeft.x0 + 110, kLeft.y0 + 34}, orange), 10);
}

TEST(LiveRuns, TheSequencingRunningAtIntenseReactivity) {
  testing_support::TempDir dir;
  const std::string project =
      R"({"version":3,"name":"Auto","playlists":[{"id":"p1","name":"Principale","scenes":[],"styles":[],"style":null}],)"
      R"("settings":{"auto":true,"reactivite":2}})";
  const Shot s = run(dir.path(), kDemo, {}, 2.0, "enchainement", project);
  ASSERT_TRUE(s.ok) << s.log;
  const gfx::Image& img = s.image;
  // The block under the outputs, 14 inside the right panel: the start/stop
  // button across the width (red while the sequencing runs), then the three
  // reactivity tiles, 8 apart.
  const int inner = kRight.x0 + 14, right = kRight.x1 - 14;
  const Box button{inner + 40, kRight.y0 + 200, right - 10, kRight.y0 + 236};
  EXPECT_GT(count(img, button, near(255, 61, 46, 4)), 2000);
  EXPECT_EQ(count(img, button, near(255, 154, 31, 20)), 0);
  const int tile = (right - inner - 16) / 3;
  const Box normal{inner + tile + 8, kRight.y0 + 300, inner + 2 * tile + 8, kRight.y0 + 364};
  const Box intense{inner + 2 * (tile + 8), kRight.y0 + 300, right, kRight.y0 + 364};
  EXPECT_GT(count(img, intense, orange), 100);  // its wave and outline in the accent
  EXPECT_LT(count(img, normal, orange), 10);
}

TEST(LiveRuns, ASongsSceneMarkerFromAnAddedBreak) {
  if (!testing_support::pulseaudio_present()) GTEST_SKIP() << "pulseaudio n'est pas installé";
  testing_support::PulseDaemon pulse;
  ASSERT_TRUE(pulse.ok()) << pulse.log();
  testing_support::TempDir dir;
  const fs::path song = tone(dir.path(), 60.0, 40.0);
  // The song's markers under its key: a break added at 20 s carrying a scene.
  const std::string project =
      R"({"version":3,"name":"Repères","scenes":[{"id":"s1","name":"Galaxie","source":{"type":"procedurale","nom":"galaxie"}}],)"
      R"("playlists":[{"id":"p1","name":"Principale","scenes":["s1"],"styles":[],"style":null}],"reperes":{")" +
      wave::song_key(song) + R"(":{"nom":"tone.wav","ajouts":[20.0],"declencheurs":[{"t":20.0,"scene":"s1"}]}}})";
  Env env = pulse.env();
  env.emplace_back("TIRLUNE_SOURCE", song.string());
  const Shot s = run(dir.path(), "{}", env, 8.0, "reperes", project);
  ASSERT_TRUE(s.ok) << s.log;
  const gfx::Image& img = s.image;
  const pl::Geometry g = pl::geometry(kBottom, true);
  const gui::Rect W = g.wave;
  auto x_of = [&](double t) { return int(W.x0 + t / 60.0 * W.width()); };
  // The scene row (strip top + 6 to + 36), inside its edges and away from the block's picture and name.
  const int top = int(kBottom.y0) + 10, bottom = int(kBottom.y0) + 32;
  const Box right{x_of(40), top, x_of(58), bottom}, left{x_of(2), top, x_of(18), bottom};
  auto area = [](Box b) { return (b.x1 - b.x0) * (b.y1 - b.y0); };
  EXPECT_GT(count(img, right, near(40, 34, 30, 3)), area(right) * 8 / 10);
  // Left of the break: the row's background, no block.
  EXPECT_EQ(count(img, left, near(40, 34, 30, 3)), 0);
  EXPECT_GT(count(img, left, [](const std::uint8_t* p) { return brightest(p) < 32; }), area(left) * 8 / 10);
}

}  // namespace

// The start-up demo track made by scripts/make_demo_track.sh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/engine_probe.h"
#include "audio/tap.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Builds the track twice to compare the bytes, then decodes the first copy to mono 48 kHz floats,
// the tap's default rate, and measures it.
TEST(DemoTrack, DeterministicWithEveryBand) {
  const auto script = fs::path(KELVARO_TEST_SOURCE_DIR) / "scripts" / "make_demo_track.sh";
  ASSERT_TRUE(fs::exists(script));
  testing_support::TempDir dir;
  const auto a = dir / "a.mp3";
  const auto b = dir / "b.mp3";
  for (const auto& out : {a, b}) {
    auto r = platform::run({"bash", script.string(), out.string()}, 60s);
    ASSERT_TRUE(r.ok() && r->exit_code == 0) << (r.ok() ? r->err : r.error());
  }
  EXPECT_EQ(testing_support::read_file(a), testing_support::read_file(b));

  auto d = audio::probe_file(a, 10s);
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_GT(*d, 30.0);
  EXPECT_LT(*d, 60.0);

  // Through the tap's band levels: bass, mids and highs all carry sound.
  auto pcm = platform::run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", "file:" + a.string(),
                            "-f", "f32le", "-ac", "1", "-ar", "48000", "-"},
                           30s);
  ASSERT_TRUE(pcm.ok() && pcm->exit_code == 0);
  audio::Tap tap;
  // Four bytes per f32le sample; an incomplete one at the end is left out.
  const std::size_t n = pcm->out.size() / 4;
  double low = 0, mid = 0, high = 0, frames = 0;
  std::uint64_t seen = 0;
  std::vector<audio::LevelFrame> got;
  for (std::size_t i = 0; i < n; ++i) {
    float x;
    std::memcpy(&x, pcm->out.data() + i * 4, 4);
    tap.push(x);
    // Drained every 1000 frames (20 s), before the 1200-frame history drops any. A tail shorter
    // than 1000 frames is not averaged.
    if (tap.levels_count - seen >= 1000) {
      got.clear();
      tap.levels_since(seen, got);
      for (const auto& f : got) low += f.low, mid += f.mid, high += f.high, frames += 1;
    }
  }
  // Frames arrive in batches of 1000, so passing takes two batches, which means at least 40 s of
  // sound.
  ASSERT_GT(frames, 1000);
  EXPECT_GT(low / frames, 0.05);
  EXPECT_GT(mid / frames, 0.01);
  EXPECT_GT(high / frames, 0.005);
  // A clear beat: the bass onset envelope has strong peaks.
  float peak = 0.0f;
  // The ring holds the last 2048 blocks, so the peak is sought in roughly the final 20 s.
  for (float v : tap.onset_bass) peak = std::fmax(peak, v);
  EXPECT_GT(peak, 1.0f);
}

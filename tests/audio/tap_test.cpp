/*
 * Feeds synthetic samples to an audio tap one at a time and checks what its public fields hold
 * afterwards. Every push goes into a sample ring and two analysis stages: an onset value per 10 ms
 * block and band levels per 20 ms window. The counters keep growing while the histories are
 * bounded, so an absolute index is reduced modulo the ring size to find its slot. Readers hold
 * their own `seen` cursor, which the `*_since` calls move up to the current count. Expected counts
 * therefore follow directly from the number of samples pushed.
 */
#include "audio/tap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

void push_n(audio::Tap& tap, std::size_t n, float v = 0.0f) {
  for (std::size_t i = 0; i < n; ++i) tap.push(v);
}

// phase_n belongs to the caller and keeps advancing across calls, so a tone split over several
// pushes continues without a jump, which would itself register as an onset. The tap's current rate
// sets the pitch.
void push_sine(audio::Tap& tap, std::size_t n, double freq, float amp, std::uint64_t& phase_n) {
  for (std::size_t i = 0; i < n; ++i, ++phase_n) {
    tap.push(amp * static_cast<float>(std::sin(2.0 * kPi * freq * static_cast<double>(phase_n) / tap.rate)));
  }
}

TEST(Tap, BlocksAndWindowsAt48k) {
  auto tap = std::make_unique<audio::Tap>();
  // At 48 kHz a block is 480 samples, so 479 must leave the count at zero and the next sample must
  // complete it. The level window spans two blocks, hence no level until sample 960.
  push_n(*tap, 479, 0.1f);
  EXPECT_EQ(tap->onset_count, 0u);
  push_n(*tap, 1, 0.1f);
  EXPECT_EQ(tap->onset_count, 1u);
  EXPECT_EQ(tap->levels_count, 0u);
  push_n(*tap, 480, 0.1f);
  EXPECT_EQ(tap->onset_count, 2u);
  EXPECT_EQ(tap->levels_count, 1u);
  EXPECT_EQ(tap->levels.size(), 1u);
  EXPECT_EQ(tap->pushed, 960u);
  EXPECT_EQ(tap->ring_pos, 960u);
}

TEST(Tap, BlocksAndWindowsAt44k) {
  auto tap = std::make_unique<audio::Tap>();
  // Blocks scale with the rate: 44100 / 100 = 441 samples, so 882 samples make two blocks and one
  // level window.
  tap->rate = 44100;
  push_n(*tap, 882);
  EXPECT_EQ(tap->onset_count, 2u);
  EXPECT_EQ(tap->levels_count, 1u);
}

TEST(Tap, ConstantInputGivesNoOnsetOnceSettled) {
  auto tap = std::make_unique<audio::Tap>();
  push_n(*tap, 480 * 60, 0.5f);
  // The first 20 blocks (200 ms) are skipped because going from nothing to 0.5 is itself a rise,
  // and the filters need time to settle.
  for (std::uint64_t n = 20; n < tap->onset_count; ++n) {
    EXPECT_LT(tap->onset[n % audio::Tap::kOnset], 1e-3f) << n;
    EXPECT_LT(tap->onset_bass[n % audio::Tap::kOnset], 1e-3f) << n;
  }
}

TEST(Tap, StepIntoBassToneGivesOneLargeOnset) {
  auto tap = std::make_unique<audio::Tap>();
  push_n(*tap, 480 * 50);  // 0.5 s of silence
  // The silence ends exactly on a block boundary, so this count (50) is also the index of the
  // first block that holds tone.
  const std::uint64_t step = tap->onset_count;
  std::uint64_t ph = 0;
  push_sine(*tap, 480 * 30, 60.0, 0.8f, ph);
  auto at = [&](std::uint64_t n) { return tap->onset_bass[n % audio::Tap::kOnset]; };
  const float first = at(step);
  EXPECT_GT(first, 5.0f);  // from the 1e-7 floor up to a loud tone
  for (std::uint64_t n = step + 1; n < step + 4; ++n) {
    EXPECT_LT(at(n), first) << n;  // the 40 ms window fills with the tone
  }
  for (std::uint64_t n = step + 8; n < tap->onset_count; ++n) EXPECT_LT(at(n), 0.05f) << n;
  // Nothing before the step.
  for (std::uint64_t n = 5; n < step; ++n) EXPECT_EQ(at(n), 0.0f);
}

// The level stage against a double-precision model of the same filters.
TEST(Tap, BandLevelsOfSinesMatchReferenceFilter) {
  for (double freq : {60.0, 700.0, 5000.0}) {
    auto tap = std::make_unique<audio::Tap>();
    // One-pole low-pass coefficient, 1 - exp(-2π·fc/rate): about 0.0194 for 150 Hz and 0.230 for 2
    // kHz.
    const double c150 = 1.0 - std::exp(-2.0 * kPi * 150.0 / 48000.0);
    const double c2000 = 1.0 - std::exp(-2.0 * kPi * 2000.0 / 48000.0);
    double lo = 0, hi = 0, sl = 0, sm = 0, sh = 0;
    std::vector<audio::LevelFrame> ref;
    for (int i = 0; i < 48000; ++i) {
      const float x = 0.5f * static_cast<float>(std::sin(2.0 * kPi * freq * i / 48000.0));
      tap->push(x);
      lo += c150 * (x - lo);
      hi += c2000 * (x - hi);
      // The bands are differences of the two low-passes: lo, hi - lo and x - hi, which add up to x
      // again. The total is the root of the summed band powers, not the RMS of x.
      sl += lo * lo;
      sm += (hi - lo) * (hi - lo);
      sh += (x - hi) * (x - hi);
      if ((i + 1) % 960 == 0) {
        ref.push_back({static_cast<float>(std::sqrt((sl + sm + sh) / 960)), static_cast<float>(std::sqrt(sl / 960)),
                       static_cast<float>(std::sqrt(sm / 960)), static_cast<float>(std::sqrt(sh / 960))});
        // Only the sums restart with each 960-sample window. The filter states lo and hi run on,
        // as a reset would put a transient into every frame.
        sl = sm = sh = 0;
      }
    }
    // Must stop the test on a mismatch, since the loop below indexes both vectors by the same k.
    ASSERT_EQ(tap->levels.size(), ref.size());
    for (std::size_t k = 0; k < ref.size(); ++k) {
      EXPECT_NEAR(tap->levels[k].total, ref[k].total, 1e-4) << freq << " " << k;
      EXPECT_NEAR(tap->levels[k].low, ref[k].low, 1e-4) << freq << " " << k;
      EXPECT_NEAR(tap->levels[k].mid, ref[k].mid, 1e-4) << freq << " " << k;
      EXPECT_NEAR(tap->levels[k].high, ref[k].high, 1e-4) << freq << " " << k;
    }
    // The tone's energy sits in its own band.
    const audio::LevelFrame& f = tap->levels.back();
    const float band = freq < 150 ? f.low : freq < 2000 ? f.mid : f.high;
    EXPECT_GT(band, 0.5f * f.total) << freq;
  }
}

TEST(Tap, RateChangeMidBlockRestartsBlockAndWindow) {
  auto tap = std::make_unique<audio::Tap>();
  std::uint64_t ph = 0;
  // Ten whole blocks, which also close five level windows, plus 200 samples of an unfinished
  // block.
  push_sine(*tap, 480 * 10 + 200, 100.0, 0.5f, ph);
  const std::uint64_t onsets = tap->onset_count;
  const std::uint64_t levels = tap->levels_count;
  const float log_bass = tap->onset_stage.log_bass;
  const auto prev = tap->onset_stage.prev_bass;
  tap->rate = 44100;
  // One sample short of a 441-sample block. Had the 200 old samples been kept, 200 + 440 = 640
  // would already have completed one.
  push_n(*tap, 440);
  EXPECT_EQ(tap->onset_count, onsets);  // the 200 samples of the old block are dropped
  EXPECT_EQ(tap->onset_stage.log_bass, log_bass);
  EXPECT_EQ(tap->onset_stage.prev_bass, prev);  // history carries over
  push_n(*tap, 1);
  EXPECT_EQ(tap->onset_count, onsets + 1);  // a fresh 441-sample block
  // Brings the total at the new rate to 440 + 1 + 440 = 881, one short of the window.
  push_n(*tap, 882 - 441 - 1);
  EXPECT_EQ(tap->levels_count, levels);
  push_n(*tap, 1);
  EXPECT_EQ(tap->levels_count, levels + 1);  // a fresh 882-sample window
  EXPECT_EQ(tap->level_stage.window, 882u);
}

TEST(Tap, LevelHistoryIsCappedWhileCountGrows) {
  auto tap = std::make_unique<audio::Tap>();
  std::vector<audio::LevelFrame> all;
  for (int w = 0; w < 1300; ++w) {
    // The amplitude changes with each window so that neighbouring frames differ and a history
    // shifted by one would show.
    push_n(*tap, 960, 0.001f * static_cast<float>(w % 50));
    all.push_back(tap->levels.back());
  }
  EXPECT_EQ(tap->levels.size(), 1200u);
  EXPECT_EQ(tap->levels_count, 1300u);
  // With 1300 frames made and 1200 kept, the oldest 100 are gone, so slot 0 holds frame 100.
  for (std::size_t i = 0; i < 1200; ++i) EXPECT_EQ(tap->levels[i], all[100 + i]) << i;

  std::uint64_t seen = 0;
  std::vector<audio::LevelFrame> got;
  // A cursor at 0 points to frames already dropped: the reader gets the 1200 that remain, and seen
  // still jumps to 1300.
  tap->levels_since(seen, got);
  EXPECT_EQ(got.size(), 1200u);
  EXPECT_EQ(seen, 1300u);
  got.clear();
  seen = 1295;
  tap->levels_since(seen, got);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got.back(), all.back());
  got.clear();
  seen = 0;
  tap->levels_since(seen, got, 100);  // the live mode takes at most the 100 newest
  ASSERT_EQ(got.size(), 100u);
  EXPECT_EQ(got.front(), all[1200]);
}

TEST(Tap, ReaderFarBehindGetsNewest2048) {
  auto tap = std::make_unique<audio::Tap>();
  std::uint64_t ph = 0;
  // Bursts so the envelope is not constant.
  for (int b = 0; b < 50; ++b) {
    push_sine(*tap, 480 * 5, 80.0, 0.7f, ph);
    push_n(*tap, 480 * 100);
  }
  const std::uint64_t c = tap->onset_count;
  // Each burst gives 105 blocks, 5250 in all. The check also keeps the unsigned subtraction below
  // from wrapping.
  ASSERT_GT(c, 2048u + 2048u);
  std::uint64_t seen = c - 2048 - 2048;
  std::vector<float> got;
  tap->onset_since(seen, got);
  ASSERT_EQ(got.size(), 2048u);
  EXPECT_EQ(seen, c);
  // Values come oldest first. With c = 5250 the first is block 3202, in slot 3202 % 2048 = 1154.
  for (std::size_t j = 0; j < got.size(); ++j) EXPECT_EQ(got[j], tap->onset[(c - 2048 + j) % 2048]);
  got.clear();
  push_n(*tap, 480 * 10);
  // The same cursor serves both envelopes because each block writes one value to each, under the
  // same index.
  tap->onset_bass_since(seen, got);
  EXPECT_EQ(got.size(), 10u);
  EXPECT_EQ(seen, c + 10);
  got.clear();
  tap->onset_since(seen, got);
  EXPECT_TRUE(got.empty());
}

TEST(Tap, NonFiniteSamplesCountAsSilence) {
  auto tap = std::make_unique<audio::Tap>();
  std::uint64_t ph = 0;
  push_sine(*tap, 4800, 200.0, 0.5f, ph);
  tap->push(std::numeric_limits<float>::quiet_NaN());
  tap->push(std::numeric_limits<float>::infinity());
  tap->push(-std::numeric_limits<float>::infinity());
  // Finite itself, but its square, 1e60, overflows a float, so a plain finiteness test on the
  // input would not protect the energy sums.
  tap->push(1e30f);
  // Normal sound follows because the filters are recursive: a NaN that got into their state would
  // spread to every later block and window.
  push_sine(*tap, 4800, 200.0, 0.5f, ph);
  for (float v : tap->ring) EXPECT_TRUE(std::isfinite(v));
  for (float v : tap->onset) EXPECT_TRUE(std::isfinite(v));
  for (float v : tap->onset_bass) EXPECT_TRUE(std::isfinite(v));
  for (std::size_t i = 0; i < tap->levels.size(); ++i) {
    EXPECT_TRUE(std::isfinite(tap->levels[i].total));
    EXPECT_TRUE(std::isfinite(tap->levels[i].low));
  }
  EXPECT_TRUE(std::isfinite(tap->onset_stage.s1) && std::isfinite(tap->level_stage.lo));
}

TEST(Tap, CaptureIsReservedAndTaken) {
  auto tap = std::make_unique<audio::Tap>();
  // Without a started capture the frame is dropped, and no buffer is created for it.
  tap->capture_frame(0.1f, 0.2f);
  EXPECT_FALSE(tap->capture.has_value());
  tap->start_capture(1.0);
  const std::size_t room = tap->capture->capacity();
  // One second of interleaved stereo at 48 kHz is 96000 floats.
  EXPECT_GE(room, 96000u);
  tap->capture_frame(0.1f, 0.2f);
  // Silence reaches both the analysis and the capture: pushed rises by 3 and six zeros (3 stereo
  // frames) are appended. capture_frame leaves pushed alone.
  tap->push_silence(3);
  EXPECT_EQ(tap->pushed, 3u);
  const std::vector<float> got = tap->take_capture();
  EXPECT_EQ(got, (std::vector<float>{0.1f, 0.2f, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(tap->capture.has_value());
  EXPECT_TRUE(tap->capture->empty());
  EXPECT_GE(tap->capture->capacity(), room);  // the device thread keeps its room
  tap->stop_capture();
  EXPECT_FALSE(tap->capture.has_value());
}

TEST(Tap, NewestSamplesInOrder) {
  auto tap = std::make_unique<audio::Tap>();
  // Each value is its own index, and integers this small are exact in a float, so equality proves
  // both position and order, oldest first.
  for (int i = 0; i < 9000; ++i) tap->push(static_cast<float>(i));
  float out[4];
  tap->newest(4, out);
  EXPECT_EQ(out[0], 8996.0f);
  EXPECT_EQ(out[3], 8999.0f);
}

}  // namespace

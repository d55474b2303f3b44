/*
 * Feeds made-up samples and onsets to the audio analysis and checks the spectrum, bands and beats
 * that come out. Some tests call the transform, the bin ranges or the source lookup directly; the
 * others go through Rig, which pushes samples into a tap and then runs one analysis step on it.
 * The analyser, the bands and the clock carry over from one run to the next, so the order of
 * pushes and runs is part of each test. A tap's rate has to be set before samples are generated,
 * because the generators compute their phase from it. Several expected values are worked out again
 * in the test with the smoothing weights and exponents written out.
 */
#include "analysis/analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/rng.h"

namespace {

using analysis::Analyzer;
using analysis::Bands;
using analysis::Settings;

constexpr double kPi = 3.14159265358979323846;

// One analyser with its tap, bands, settings and clock. The bands must live as long as the
// analyser, since each run smooths from the values the last one left.
struct Rig {
  std::unique_ptr<audio::Tap> tap = std::make_unique<audio::Tap>();
  std::unique_ptr<Analyzer> an = std::make_unique<Analyzer>();
  Bands bands;
  Settings settings;
  std::uint64_t phase = 0;
  float t = 1.0f;

  // phase counts samples across calls, so a tone pushed in pieces joins up without a jump that
  // would spread energy over the spectrum.
  void sine(std::size_t n, double freq, float amp) {
    for (std::size_t i = 0; i < n; ++i, ++phase) {
      tap->push(amp * static_cast<float>(std::sin(2.0 * kPi * freq * static_cast<double>(phase) / tap->rate)));
    }
  }
  // A steady harmonic tone in the mid range (partials at f, 2f, 3f).
  void tone(std::size_t n, double f, float amp) {
    // The sum of three partials stays below 3 * amp, so 0.25 keeps the samples under 0.75.
    for (std::size_t i = 0; i < n; ++i, ++phase) {
      const double x = 2.0 * kPi * f * static_cast<double>(phase) / tap->rate;
      tap->push(amp * static_cast<float>(std::sin(x) + std::sin(2 * x) + std::sin(3 * x)));
    }
  }
  // The clock moves before the analysis, which therefore sees the new time. A dt of 0 analyses
  // without moving the clock, and live false takes the synthetic path instead of the tap.
  void run(float dt = 1.0f / 60.0f, bool live = true) {
    t += dt;
    analysis::analyse(*an, bands, settings, *tap, live, t, dt);
  }
  bool all_finite() const {
    for (float v : bands.spec) {
      if (!std::isfinite(v)) return false;
    }
    return std::isfinite(bands.bass) && std::isfinite(bands.mid) && std::isfinite(bands.high) &&
           std::isfinite(bands.level) && std::isfinite(bands.beat) && std::isfinite(bands.bass_raw);
  }
};

TEST(Analysis, FftMatchesNaiveDft) {
  auto an = std::make_unique<Analyzer>();
  std::vector<float> frame(analysis::kFft);
  // A fixed seed gives the same noise each time; the modulo maps it to the range -1 to 1.
  std::uint32_t s = 12345;
  for (float& x : frame) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    x = static_cast<float>(s % 20001) / 10000.0f - 1.0f;
  }
  an->transform(frame.data());
  // Each reference bin costs a sum over the full frame, so only every seventh is compared.
  for (std::size_t j = 0; j < analysis::kBins; j += 7) {
    std::complex<double> acc = 0;
    for (std::size_t i = 0; i < analysis::kFft; ++i) {
      // transform gets the raw frame and applies its window itself, so the reference has to apply
      // the same one: Blackman, with a period of 2048 rather than 2047.
      const double w = 0.42 - 0.5 * std::cos(2 * kPi * i / 2048.0) + 0.08 * std::cos(4 * kPi * i / 2048.0);
      acc += frame[i] * w * std::polar(1.0, -2 * kPi * static_cast<double>(i * j) / 2048.0);
    }
    EXPECT_NEAR(std::abs(an->fft_out[j]) / 2048.0, std::abs(acc) / 2048.0, 1e-4) << j;
    // The magnitude alone would not notice a wrong phase, so the real part is compared too.
    EXPECT_NEAR(an->fft_out[j].real() / 2048.0, acc.real() / 2048.0, 1e-4) << j;
  }
}

TEST(Analysis, BinRanges) {
  // A bin is 48000 / 2048 = 23.4375 Hz wide. The lower edge rounds down but not below 1, the upper
  // one rounds up: 150 Hz is bin 6.4, so bass ends at 7 and mid starts at 6, and neighbouring
  // bands overlap.
  const auto bass = analysis::bins_for(20, 150, 48000);
  const auto mid = analysis::bins_for(150, 2000, 48000);
  const auto high = analysis::bins_for(2000, 11000, 48000);
  EXPECT_EQ(bass.lo, 1u);
  EXPECT_EQ(bass.hi, 7u);
  EXPECT_EQ(mid.lo, 6u);
  EXPECT_EQ(mid.hi, 86u);
  EXPECT_EQ(high.lo, 85u);
  EXPECT_EQ(high.hi, 470u);
  // A rate of 0 counts as 1; ranges stay inside the spectrum.
  const auto odd = analysis::bins_for(20, 150, 0);
  // At a rate of 1, 20 Hz would be bin 20 * 2048 = 40960; the range is pulled back to the last
  // bin.
  EXPECT_EQ(odd.lo, 1023u);
  EXPECT_EQ(odd.hi, 1024u);
}

TEST(Analysis, NoSpectrumBefore2048AndEarlierHopsAsSilence) {
  Rig r;
  r.sine(1500, 1000.0, 0.5f);
  r.run();
  for (float m : r.an->mags) EXPECT_EQ(m, 0.0f);
  EXPECT_EQ(r.bands.mid, 0.0f);
  // The samples count as read although they gave no spectrum, so the next hops are measured from
  // 1500.
  EXPECT_EQ(r.an->read_pos, 1500u);
  // Stale samples in the reused buffers must not leak into unfilled hops.
  std::fill(r.an->taken.samples.begin(), r.an->taken.samples.end(), 0.9f);
  r.sine(1440, 1000.0, 0.5f);  // hops end at 1980 (not in the ring), 2460, 2940
  std::vector<float> f2(2048), f3(2048);
  for (std::size_t j = 0; j < 2048; ++j) {
    // The 2048 samples that end at the hop, found in the ring by their running number modulo 8192.
    f2[j] = r.tap->ring[(2460 - 2048 + j) % 8192];
    f3[j] = r.tap->ring[(2940 - 2048 + j) % 8192];
  }
  r.run();
  EXPECT_EQ(r.an->taken.hops, 3u);
  EXPECT_EQ(r.an->taken.filled_from, 2u);
  // A second analyser computes the reference, so r.an's own buffers and magnitudes stay as the run
  // left them.
  auto ref = std::make_unique<Analyzer>();
  std::vector<float> m2(analysis::kBins), m3(analysis::kBins);
  ref->transform(f2.data());
  for (std::size_t j = 0; j < analysis::kBins; ++j) m2[j] = std::abs(ref->fft_out[j]) / 2048.0f;
  ref->transform(f3.data());
  for (std::size_t j = 0; j < analysis::kBins; ++j) m3[j] = std::abs(ref->fft_out[j]) / 2048.0f;
  for (std::size_t j = 0; j < analysis::kBins; ++j) {
    // The first hop ends at 1980, short of a full window, and counts as one smoothing step toward
    // 0. Starting from 0, the result is about 0.2245 * m2 + 0.3402 * m3.
    const float silent = 0.65975398f * 0.0f + 0.34024602f * 0.0f;
    const float after2 = 0.65975398f * silent + 0.34024602f * m2[j];
    const float after3 = 0.65975398f * after2 + 0.34024602f * m3[j];
    EXPECT_NEAR(r.an->mags[j], after3, 1e-6f + 1e-4f * after3) << j;
  }
}

TEST(Analysis, BacklogSkipsToNewestHop) {
  Rig r;
  r.sine(4800, 440.0, 0.3f);
  r.run();
  r.sine(48000, 440.0, 0.3f);
  r.run();
  // 48000 samples are 100 hops of 480 and far more than the ring of 8192 holds, so a single hop is
  // analysed and the rest is given up.
  EXPECT_EQ(r.an->taken.hops, 1u);
  EXPECT_EQ(r.an->read_pos, r.tap->pushed);
}

TEST(Analysis, OneHopPendingIsOneSmoothingStep) {
  Rig r;
  // Ten whole hops of 480, so nothing is left over to add to the single hop pushed next.
  r.sine(4800, 1000.0, 0.3f);
  r.run();
  const float before = r.bands.mid;
  r.sine(480, 1000.0, 0.3f);
  r.run();
  EXPECT_EQ(r.an->taken.hops, 1u);
  // The exponent is the hop's length in 60 Hz frames: 10 ms * 60 = 0.6. This makes k about 0.699,
  // so one hop moves the band some 30 percent of the way to its target.
  const float k = std::pow(0.55f, 0.59999996f);
  const float target = std::fmin(std::pow(r.bands.mid_raw / r.an->peaks[1], 2.2f) * 1.2f, 1.6f);
  EXPECT_FLOAT_EQ(r.bands.mid, target * (1 - k) + before * k);
  r.run();  // nothing new: no hop, nothing moves
  EXPECT_EQ(r.an->taken.hops, 0u);
}

// The device callbacks must not wait for the FFTs: while one run analyses
// its hops, another thread keeps pushing into the tap. A run that held the
// lock through its hops would let no push in between its copy and its end.
// A run lasts a millisecond or two: on a loaded machine the pushing thread
// may not get a core during one, so the test tries many runs and keeps the
// best (a run that held the lock would never reach the mark).
TEST(Analysis, TapLockIsFreeDuringTheHops) {
  std::uint64_t best = 0;
  for (int trial = 0; trial < 200 && best < 1000; ++trial) {
    Rig r;
    r.tap->rate = 8000;  // 80-sample hops: 60 hops per run, the most there is
    // Fills the ring and runs once, so that the measured run starts with full windows and exactly
    // 4800 / 80 = 60 hops waiting.
    r.sine(8192, 300.0, 0.4f);
    r.run();
    r.sine(4800, 300.0, 0.4f);
    std::atomic<bool> inside{false}, stop{false};
    std::atomic<std::uint64_t> during{0};
    std::thread device([&] {
      while (!stop.load()) {
        // Spins without touching the tap until the measured run is about to start, so the backlog
        // is still 60 hops at that point.
        if (!inside.load()) continue;
        std::lock_guard lock(r.tap->mutex);
        r.tap->push(0.1f);
        during.fetch_add(1);
      }
    });
    inside = true;
    r.run();
    inside = false;
    stop = true;
    // The thread uses r and the counters by reference, so it has to end before they are read or
    // destroyed.
    device.join();
    EXPECT_TRUE(r.all_finite());
    // Pushes that beat the copy itself can make the run catch up instead.
    if (r.an->taken.hops == 60) best = std::max<std::uint64_t>(best, during.load());
  }
  EXPECT_GE(best, 1000u) << "pushes while a run of 60 hops was going on";
}

TEST(Analysis, SteadyMidToneDrivesMidToSensitivity) {
  for (float sens : {0.8f, 1.2f, 2.5f}) {
    Rig r;
    r.settings.sens = sens;
    for (int f = 0; f < 240; ++f) {
      // 800 samples are 1/60 s at 48000, the same time by which run moves the clock.
      r.tone(800, 400.0, 0.25f);
      r.run();
    }
    EXPECT_GT(r.bands.mid_raw, 0.08f);  // above the peak floor: the peak is the tone's own level
    // Once the peak has settled on the tone, raw / peak is close to 1 and the band reads the
    // sensitivity itself, capped at 1.6: a setting of 2.5 gives 1.6.
    EXPECT_NEAR(r.bands.mid, std::fmin(sens, 1.6f), 0.03f) << sens;
    EXPECT_TRUE(r.all_finite());
    EXPECT_GT(r.bands.level, 0.5f);
  }
}

TEST(Analysis, BeatsNeedQuarterSecondApart) {
  struct Case {
    float gap;
    std::uint32_t beats;
  };
  for (Case c : {Case{0.1f, 1}, Case{0.3f, 2}}) {
    Rig r;
    // Writes an onset straight into the tap's ring of 2048, so that no audio is needed to cause a
    // beat.
    auto spike = [&] {
      r.tap->onset_bass[r.tap->onset_count % 2048] = 5.0f;
      ++r.tap->onset_count;
    };
    r.run(0.0f);
    spike();
    r.run(0.0f);
    // All runs here use dt 0, so this gap is the only time between the two spikes.
    r.t += c.gap;
    spike();
    r.run(0.0f);
    EXPECT_EQ(r.bands.beats, c.beats) << c.gap;
    EXPECT_EQ(r.bands.beat, 1.0f);  // no decay with dt 0
  }
}

TEST(Analysis, AtMostOneBeatPerRun) {
  Rig r;
  r.run();
  for (int i = 0; i < 5; ++i) {
    // Gives 5, 0, 5, 0, 5: three separate spikes waiting for one run.
    r.tap->onset_bass[r.tap->onset_count % 2048] = i % 2 ? 0.0f : 5.0f;
    ++r.tap->onset_count;
  }
  r.run();
  EXPECT_EQ(r.bands.beats, 1u);
  // The beat is set to 1 and then decays within the same run, by 0.88 for one 60 Hz frame.
  EXPECT_FLOAT_EQ(r.bands.beat, std::pow(0.88f, 1.0f));
}

TEST(Analysis, SmoothingZeroAndOne) {
  {
    Rig r;
    r.settings.smooth = 1.0f;
    for (int f = 0; f < 30; ++f) {
      r.sine(800, 300.0, 0.5f);
      r.run();
    }
    // With smoothing 1 the old value keeps all the weight, so the band stays at its initial 0
    // while the raw value moves.
    EXPECT_EQ(r.bands.mid, 0.0f);
    EXPECT_EQ(r.bands.level, 0.0f);
    EXPECT_GT(r.bands.mid_raw, 0.0f);
  }
  {
    Rig r;
    r.settings.smooth = 0.0f;
    for (int f = 0; f < 30; ++f) {
      r.sine(800, 300.0, 0.5f);
      r.run();
      // The first two runs have only 800 and 1600 samples, less than a full window of 2048.
      if (r.an->taken.filled_from == 0) continue;
      EXPECT_EQ(r.bands.mid, std::fmin(std::pow(r.bands.mid_raw / r.an->peaks[1], 2.2f) * 1.2f, 1.6f));
    }
  }
}

TEST(Analysis, SyntheticBeatsEveryHalfSecond) {
  for (float fps : {30.0f, 60.0f, 144.0f}) {
    Rig r;
    r.t = 0.0f;
    std::vector<float> times;
    const float dt = 1.0f / fps;
    for (int f = 0; f < static_cast<int>(10 * fps); ++f) {
      const std::uint32_t before = r.bands.beats;
      r.run(dt, false);
      // Beats of the first 1.5 s are left out; at one every half second, some 17 remain, above the
      // 15 asked for.
      if (r.bands.beats != before && r.t > 1.5f) times.push_back(r.t);
      ASSERT_TRUE(r.all_finite());
    }
    ASSERT_GE(times.size(), 15u) << fps;
    for (std::size_t i = 1; i < times.size(); ++i) {
      // A beat shows up in the first run after it is due, so an interval can be off by up to one
      // frame.
      EXPECT_NEAR(times[i] - times[i - 1], 0.5f, dt + 1e-3f) << fps << " " << i;
    }
    // The synthetic path reads nothing from the tap.
    EXPECT_EQ(r.an->read_pos, 0u);
  }
}

TEST(Analysis, SilenceAfterMusicFallsAndPeaksDecay) {
  Rig r;
  for (int f = 0; f < 120; ++f) {
    r.sine(800, 120.0, 0.6f);
    r.run();
  }
  // loud_mid holds the bass band, taken while the 120 Hz tone is still playing.
  const float loud_mid = r.bands.bass;
  for (int f = 0; f < 60 * 12; ++f) {
    r.sine(0, 0, 0);
    // Silence has to be pushed as samples: without new ones there would be no hop, and the
    // spectrum would not fall.
    for (int i = 0; i < 800; ++i) r.tap->push(0.0f);
    r.run();
  }
  EXPECT_LT(r.bands.bass_raw, 0.05f);
  EXPECT_LT(r.bands.level, 0.01f);
  EXPECT_LT(r.an->peaks[0], 0.5f * std::fmax(loud_mid, 0.2f));
  // The peak decays during silence but has a floor of 0.08, which keeps the division by it from
  // blowing up faint noise.
  EXPECT_GE(r.an->peaks[0], 0.08f);
}

TEST(Analysis, NonFiniteInputNeverReachesBands) {
  Rig r;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (int f = 0; f < 60; ++f) {
    r.sine(400, 500.0, 0.5f);
    r.tap->push(nan);
    r.tap->push(inf);
    r.tap->push(-inf);
    r.sine(400, 500.0, 0.5f);
    r.run();
    ASSERT_TRUE(r.all_finite()) << f;
  }
  // Settings that are not numbers stay out of the bands too.
  r.settings.sens = nan;
  // Both paths are run with these settings, the tap's and the synthetic one.
  r.settings.smooth = inf;
  for (int f = 0; f < 10; ++f) {
    r.sine(800, 500.0, 0.5f);
    r.run();
    r.run(1.0f / 60.0f, false);
    ASSERT_TRUE(r.all_finite()) << f;
  }
  // run adds dt to t, so the Rig's clock is NaN from here on; that is why the loop below calls
  // analyse with a time of its own.
  r.run(nan);
  r.run(inf);
  EXPECT_TRUE(r.all_finite());
  // A clock that is not a number on the synthetic path.
  for (float t : {nan, inf, -inf}) {
    analysis::analyse(*r.an, r.bands, r.settings, *r.tap, false, t, 1.0f / 60.0f);
    EXPECT_TRUE(r.all_finite()) << t;
  }
}

TEST(Analysis, LowAndHighRates) {
  for (std::uint32_t rate : {8000u, 192000u}) {
    Rig r;
    r.tap->rate = rate;
    for (int f = 0; f < 120; ++f) {
      r.tone(rate / 60, 400.0, 0.25f);
      r.run();
    }
    EXPECT_TRUE(r.all_finite()) << rate;
    EXPECT_GT(r.bands.mid, 0.0f) << rate;
    // The partials at 400, 800 and 1200 Hz all lie in the mid range, so mid must stand well above
    // high at either rate.
    EXPECT_GT(r.bands.mid_raw, 2 * r.bands.high_raw) << rate;
    EXPECT_GT(r.bands.level, 0.5f) << rate;
    // What stays unread is less than one hop, rate / 100 samples: 80 at 8000 and 1920 at 192000.
    EXPECT_LT(r.tap->pushed - r.an->read_pos, rate / 100) << rate;
  }
  Rig zero;
  zero.tap->rate = 0;
  zero.run();
  // Pushed by hand, because sine and tone divide by the rate.
  zero.tap->push(0.5f);
  zero.run();
  EXPECT_TRUE(zero.all_finite());
}

TEST(Analysis, ReactionSources) {
  Bands b;
  // Each value tells its index, so a result of 0.63 means that the lookup ended at entry 63.
  for (std::size_t i = 0; i < 64; ++i) b.spec[i] = static_cast<float>(i) / 100.0f;
  b.bass = 0.1f;
  b.mid = 0.2f;
  b.high = 0.3f;
  b.beat = 0.4f;
  b.level = 0.5f;
  struct Case {
    const char* src;
    float want;
  };
  // An index past the end is held to 63, up to the largest 64-bit number; one more no longer fits
  // and gives 0. A single plus and leading zeros are accepted, while a space, a minus, trailing
  // text or a capital letter gives 0.
  for (Case c : {Case{"bass", 0.1f}, Case{"mid", 0.2f}, Case{"high", 0.3f}, Case{"beat", 0.4f}, Case{"level", 0.5f},
                 Case{"spec:5", 0.05f}, Case{"spec:+7", 0.07f}, Case{"spec:64", 0.63f},
                 Case{"spec:1000", 0.63f}, Case{"spec:0012", 0.12f}, Case{"spec:18446744073709551615", 0.63f},
                 Case{"spec:18446744073709551616", 0.0f}, Case{"spec:99999999999999999999", 0.0f},
                 Case{"spec:", 0.0f}, Case{"spec:+", 0.0f}, Case{"spec:++5", 0.0f}, Case{"spec: 5", 0.0f},
                 Case{"spec:-1", 0.0f}, Case{"spec:1x", 0.0f}, Case{"Bass", 0.0f}, Case{"", 0.0f}}) {
    EXPECT_EQ(analysis::source_value(b, c.src), c.want) << c.src;
    EXPECT_EQ(b.source_value(c.src), c.want) << c.src;
  }
}

}  // namespace

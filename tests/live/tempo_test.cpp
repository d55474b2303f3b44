// The tempo tracker and the beat grid, fed click trains through a fake tap's
// onset ring (100 values a second), 0.1 s per run.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "audio/tap.h"
#include "live/detector.h"
#include "live/live.h"
#include "project/config.h"

namespace {

// A click every 6000 / bpm values, the first `offset` values in.
struct Clicks {
  float bpm;
  float offset = 0.0f;
  float at(std::uint64_t n) const {
    const float period = 6000.0f / bpm;
    const float k = std::round((static_cast<float>(n) - offset) / period);
    return std::fabs(static_cast<float>(n) - offset - k * period) < 0.5f ? 1.0f : 0.0f;
  }
};

struct ClickFeed {
  live::Live live{project::Config{}};
  audio::Tap tap;
  live::Ears ears;
  ClickFeed() {
    ears.live_audio = true;
    ears.tap = &tap;
    ears.dt = 0.1f;
  }
  void push(float v) {
    tap.onset[tap.onset_count % audio::Tap::kOnset] = v;
    tap.onset_count += 1;
  }
  // `seconds` of clicks in runs of 0.1 s; returns the estimates made.
  int play(const Clicks& c, float seconds) {
    int estimates = 0;
    const int runs = static_cast<int>(std::lround(seconds * 10.0f));
    for (int r = 0; r < runs; ++r) {
      for (int i = 0; i < 10; ++i) push(c.at(tap.onset_count));
      const float clock = live.tempo_clock;
      live::track_tempo(live, ears);
      if (live.tempo_clock < clock) ++estimates;
    }
    return estimates;
  }
};

TEST(Tempo, NoEstimateBeforeTwelveSeconds) {
  ClickFeed f;
  EXPECT_EQ(f.play({128.0f}, 11.9f), 0);
  EXPECT_FALSE(f.live.tempo);
  EXPECT_TRUE(f.live.bpm_estimates.empty());
  EXPECT_EQ(f.play({128.0f}, 0.3f), 1);
  EXPECT_EQ(f.live.bpm_estimates.size(), 1u);
}

TEST(Tempo, ClickTrainsGiveTheirTempoAndASureOneAfterFourEstimates) {
  for (float bpm : {128.0f, 100.0f, 150.0f, 120.0f, 75.0f}) {
    ClickFeed f;
    f.play({bpm}, 12.05f);
    int estimates = static_cast<int>(f.live.bpm_estimates.size());
    ASSERT_EQ(estimates, 1) << bpm;
    while (f.live.bpm_estimates.size() < 3) f.play({bpm}, 0.1f);
    EXPECT_FALSE(f.live.tempo_sure) << bpm << ": three estimates are not enough";
    ASSERT_TRUE(f.live.tempo) << bpm;
    while (f.live.bpm_estimates.size() < 4) f.play({bpm}, 0.1f);
    EXPECT_TRUE(f.live.tempo_sure) << bpm;
    f.live.bpm_estimates.each([&](float e) { EXPECT_NEAR(e, bpm, bpm * 0.015f) << bpm; });
    EXPECT_NEAR(*f.live.tempo, bpm, bpm * 0.015f);
  }
}

TEST(Tempo, EstimatesFoldOntoTheOctaveOfTheTempo) {
  struct Row {
    float bpm;
    std::optional<float> ref;
    float want;
  };
  const Row rows[] = {{64.0f, 128.0f, 128.0f}, {256.0f, 128.0f, 128.0f}, {130.0f, 128.0f, 130.0f},
                      {100.0f, 128.0f, 100.0f}, {64.0f, std::nullopt, 64.0f}, {245.0f, 128.0f, 122.5f}};
  for (const Row& r : rows) EXPECT_FLOAT_EQ(live::fold_octave(r.bpm, r.ref), r.want) << r.bpm;
  // Through the tracker: clicks at 140 while the tempo is 70 are taken as 70.
  ClickFeed f;
  f.live.tempo = 70.0f;
  f.play({140.0f}, 12.05f);
  ASSERT_EQ(f.live.bpm_estimates.size(), 1u);
  EXPECT_NEAR(f.live.bpm_estimates.back(), 70.0f, 1.0f);
  // Without a tempo the newest estimate is the reference.
  ClickFeed g;
  g.live.bpm_estimates.push_back(75.0f);
  g.play({150.0f}, 12.05f);
  EXPECT_NEAR(g.live.bpm_estimates.back(), 75.0f, 1.0f);
}

TEST(Tempo, ElevenWeakEstimatesInARowForgetTheTempo) {
  ClickFeed f;
  f.live.tempo = 120.0f;
  for (int i = 0; i < 3; ++i) f.live.bpm_estimates.push_back(120.0f);
  for (std::size_t i = 0; i < live::ONSETS_KEPT; ++i) f.live.onsets.push_back(0.0f);  // no peak anywhere
  for (std::uint32_t weak = 1; weak <= 11; ++weak) {
    live::estimate_tempo(f.live, false);
    EXPECT_EQ(f.live.tempo_weak, weak);
    if (weak <= 10) {
      EXPECT_TRUE(f.live.tempo) << weak;
      EXPECT_EQ(f.live.bpm_estimates.size(), 3u) << weak;
    }
  }
  EXPECT_FALSE(f.live.tempo);
  EXPECT_TRUE(f.live.bpm_estimates.empty());
  EXPECT_FALSE(f.live.tempo_sure);
}

TEST(Tempo, ATenPercentChangeIsTakenAtTheFourthEstimateOff) {
  // From 109.1 (a beat every 55 values) to 120 (every 50): 10 % faster.
  ClickFeed f;
  const float slower = 6000.0f / 55.0f;
  f.live.tempo = slower;
  for (int i = 0; i < 6; ++i) f.live.bpm_estimates.push_back(slower);
  const float faster = 120.0f;
  const Clicks clicks{faster};
  for (std::uint64_t n = 0; n < live::ONSETS_KEPT; ++n) f.live.onsets.push_back(clicks.at(n));
  std::vector<std::uint32_t> off;
  for (int i = 0; i < 6; ++i) {
    live::estimate_tempo(f.live, false);
    off.push_back(f.live.tempo_off);
    if (i < 5) {
      EXPECT_FLOAT_EQ(*f.live.tempo, slower) << "estimate " << i + 1;
    }
  }
  // The median leaves the old tempo with the third new estimate; at the fourth one off it is taken.
  EXPECT_EQ(off, (std::vector<std::uint32_t>{0, 0, 1, 2, 3, 0}));
  EXPECT_NEAR(*f.live.tempo, faster, 1.5f);
}

TEST(Tempo, EstimatesThatDisagreeAreNotSure) {
  ClickFeed f;
  f.play({128.0f}, 12.05f);
  f.play({128.0f}, 3.0f);
  ASSERT_TRUE(f.live.tempo_sure);
  // Estimates that disagree by more than 3 %.
  f.live.bpm_estimates.clear();
  for (float e : {128.0f, 128.0f, 128.0f, 140.0f}) f.live.bpm_estimates.push_back(e);
  f.play({128.0f}, 1.0f);
  EXPECT_FALSE(f.live.tempo_sure);
}

TEST(Tempo, TheOnsetReaderKeepsUpWithJumpsAndRestartedCounters) {
  ClickFeed f;
  // A reader that fell far behind takes what the ring still holds, and keeps 1200.
  for (int i = 0; i < 5000; ++i) f.push(1.0f);
  live::track_tempo(f.live, f.ears);
  EXPECT_EQ(f.live.onset_seen, 5000u);
  EXPECT_EQ(f.live.onsets.size(), 1200u);
  // A counter that went backwards (a new engine) gives nothing, then what is new.
  f.tap.onset_count = 10;
  live::track_tempo(f.live, f.ears);
  EXPECT_EQ(f.live.onset_seen, 10u);
  f.push(0.25f);
  live::track_tempo(f.live, f.ears);
  EXPECT_EQ(f.live.onset_seen, 11u);
  EXPECT_EQ(f.live.onsets.back(), 0.25f);
}

TEST(Tempo, TheFallbackOnsetsAreRisesOfTheBandMeansAHundredASecond) {
  live::Live live{project::Config{}};
  live::Ears ears;
  ears.dt = 1.0f / 60.0f;
  ears.bass_raw = 0.5f;
  ears.mid_raw = 0.5f;
  live::track_tempo(live, ears);  // from 0: 0.5 + 0.5 x 0.5
  ASSERT_FALSE(live.onsets.empty());
  EXPECT_FLOAT_EQ(live.onsets.back(), 0.75f);
  ears.bass_raw = 0.25f;  // a fall counts as nothing
  ears.mid_raw = 0.75f;
  live::track_tempo(live, ears);
  EXPECT_FLOAT_EQ(live.onsets.back(), 0.125f);
  for (int i = 0; i < 58; ++i) live::track_tempo(live, ears);
  EXPECT_NEAR(static_cast<float>(live.onsets.size()), 100.0f, 1.0f);
  EXPECT_EQ(live.prev_bands, (std::array<float, 2>{0.25f, 0.75f}));
}

TEST(BeatGrid, SearchesOneBeatOfOffsetsAndFindsTheClick) {
  struct Row {
    float bpm;
    float since_beat;  // seconds since the last click
  };
  const Row rows[] = {{60.0f, 0.73f}, {60.0f, 0.99f}, {60.0f, 0.0f}, {200.0f, 0.29f}, {200.0f, 0.12f}, {128.0f, 0.3f}};
  for (const Row& r : rows) {
    live::Live live{project::Config{}};
    live.tempo = r.bpm;
    // Clicks counted back from the newest value: j = since_beat x 100 + k x period.
    const float period = 6000.0f / r.bpm;
    std::vector<float> back(400, 0.0f);
    for (float j = r.since_beat * 100.0f; j < 400.0f; j += period) back[static_cast<std::size_t>(std::lround(j))] = 1.0f;
    for (std::size_t i = 0; i < 400; ++i) live.onsets.push_back(back[399 - i]);
    const live::BeatGrid g = live::beat_phase(live);
    ASSERT_TRUE(g.found) << r.bpm;
    EXPECT_NEAR(g.period, 60.0f / r.bpm, 1e-5f);
    EXPECT_NEAR(g.phase, r.since_beat, 0.0101f) << r.bpm << " " << r.since_beat;
  }
}

TEST(BeatGrid, NeedsATempoAndFourSecondsOfOnsets) {
  live::Live live{project::Config{}};
  for (int i = 0; i < 399; ++i) live.onsets.push_back(0.0f);
  live.tempo = 120.0f;
  EXPECT_FALSE(live::beat_phase(live).found);
  live.onsets.push_back(1.0f);
  EXPECT_TRUE(live::beat_phase(live).found);
  live.tempo.reset();
  EXPECT_FALSE(live::beat_phase(live).found);
}

TEST(BeatGrid, OneBeatIsCountedPerClick) {
  ClickFeed f;
  f.ears.dt = 0.01f;
  f.live.tempo = 120.0f;
  const Clicks c{120.0f, 7.0f};
  int clicks = 0;
  for (int i = 0; i < 1000; ++i) {
    const float v = c.at(f.tap.onset_count);
    f.push(v);
    live::track_tempo(f.live, f.ears);
    f.live.tempo = 120.0f;  // held, whatever the estimates say
    live::count_beats(f.live);
    if (i >= 400 && v > 0.0f) ++clicks;
  }
  // Counting starts once 400 values are held.
  EXPECT_NEAR(static_cast<float>(f.live.beats), static_cast<float>(clicks), 1.0f);
  EXPECT_GE(clicks, 11);
}

}  // namespace

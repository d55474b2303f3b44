// The music event detector, fed 20 ms records through a fake analysis tap
// (or the band means of the per-frame analysis), one record per run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "audio/tap.h"
#include "core/rng.h"
#include "live/detector.h"
#include "live/live.h"
#include "project/config.h"

namespace {

// Turns decibels into the linear value a tap record carries: -20 dB gives 0.1 and 0 dB gives 1.
float energy_of(float db) { return std::pow(10.0f, db / 20.0f); }

struct Seen {
  live::Detection what;
  // Taken after the counter is raised, so the first record counts as 1.
  std::size_t record;  // index of the record that made it
};

// A show state and a fake tap: each call of `play` pushes records of the
// given levels one at a time and runs the detector after each.
struct Feed {
  live::Live live{project::Config{}};
  audio::Tap tap;
  live::Ears ears;
  std::size_t records = 0;
  std::vector<Seen> seen;

  // The tap pointer aims at this object's own member, so a Feed must not be copied or moved: the
  // copy would go on reading the first one's tap.
  Feed() {
    ears.live_audio = true;
    ears.tap = &tap;
    ears.dt = 0.02f;
  }
  // The count has to rise with each added frame, because the detector compares it with the count
  // it saw last to find what is new.
  void push(float bass_db, float mid_db, float high_db) {
    audio::LevelFrame f;
    f.low = energy_of(bass_db);
    f.mid = energy_of(mid_db);
    f.high = energy_of(high_db);
    tap.levels.push_back(f);
    tap.levels_count += 1;
  }
  // `seconds` of records; `each` sees the state after every record.
  template <typename F>
  void play(float seconds, float bass, float mid, float high, F each) {
    // Rounded, not cut: 0.02 has no exact float, and a quotient just under a whole number would
    // lose a record.
    const int n = static_cast<int>(std::lround(seconds / 0.02f));
    for (int i = 0; i < n; ++i) {
      push(bass, mid, high);
      live::detect(live, ears);
      ++records;
      // Takes the event out at once, as a consumer would. Left in place, it could be noted again
      // after the next record.
      if (live.event) {
        seen.push_back({*live.event, records});
        live.event.reset();
      }
      // Runs last, so the callback already finds this record's detection in seen.
      each();
    }
  }
  void play(float seconds, float bass, float mid, float high) {
    play(seconds, bass, mid, high, [] {});
  }
};

// The steady level the tests start from; steps and holes are given relative to it.
constexpr float BASS = -20.0f, MID = -25.0f, HIGH = -30.0f;

// Empty for a detection that is not a Cross, such as a Peak, and an empty optional equals no kind.
std::optional<live::CrossKind> kind_of(const live::Detection& d) {
  if (const live::Cross* c = std::get_if<live::Cross>(&d)) return c->kind;
  return std::nullopt;
}

TEST(Detector, AStepGivesOneCrossOfItsKindAndNoSecondUntilTheGaugesFall) {
  struct Row {
    const char* name;
    float bass, mid;
    live::CrossKind want;
  };
  const Row rows[] = {
      {"bass +12 dB: the last 0.3 s is 12 dB above", BASS + 12.0f, MID, live::CrossKind::Drop},
      {"bass +7 dB: under the 8 dB of a drop", BASS + 7.0f, MID, live::CrossKind::Variation},
      {"mid +12 dB: not the bass column", BASS, MID + 12.0f, live::CrossKind::Variation},
      {"bass -12 dB", BASS - 12.0f, MID, live::CrossKind::Break},
  };
  for (const Row& r : rows) {
    Feed f;
    // 450 records, more than the 350 that the longest window in the reactivity table needs, so the
    // detector is already judging when the step comes.
    f.play(9.0f, BASS, MID, HIGH);
    ASSERT_TRUE(f.seen.empty()) << r.name;
    bool rearmed = false;
    f.play(10.0f, r.bass, r.mid, HIGH, [&] {
      const float p = f.live.pressure;
      // Looks only at the first record after the detection where the detector is armed again,
      // since the gauges may rise later.
      if (!f.seen.empty() && f.live.armed && !rearmed) {
        rearmed = true;
        // Armed again only with both gauges under 0.6 of their thresholds.
        EXPECT_LT(f.live.gauge, 0.6f * p) << r.name;
        // With the pressure at 4, the limits are 0.6 * 4 = 2.4 for the slow gauge and 0.6 * 10 = 6
        // for the fast one, whose threshold does not go below 10.
        EXPECT_LT(f.live.gauge_fast, 0.6f * std::fmax(2.0f * p, 10.0f)) << r.name;
      }
    });
    ASSERT_EQ(f.seen.size(), 1u) << r.name;
    EXPECT_EQ(kind_of(f.seen[0].what), r.want) << r.name;
    EXPECT_EQ(live::pass_of(f.seen[0].what), 1u) << r.name;
    EXPECT_TRUE(rearmed) << r.name;
    EXPECT_EQ(f.live.pressure, 4.0f) << "the detector alone never moves the threshold";
  }
}

// In these tests rise_state is 1 during a break, 2 during the rise that may follow it, and 0
// otherwise.
TEST(Detector, ABassHoleOfFiveSecondsIsABreakAndItsEndADrop) {
  Feed f;
  f.play(9.0f, BASS, MID, HIGH);
  std::optional<std::size_t> break_began;
  const std::size_t hole = f.records;
  f.play(5.0f, BASS - 10.0f, MID, HIGH, [&] {
    // Keeps the first record in the break state, counted from the start of the hole.
    if (f.live.rise_state == 1 && !break_began) break_began = f.records - hole;
  });
  ASSERT_TRUE(break_began);
  // 0.5 s for the last half second to fall, then 1 s of quiet.
  EXPECT_NEAR(static_cast<float>(*break_began) * 0.02f, 1.5f, 0.15f);
  // Detections made during the hole itself are left out, so only those after the bass returns are
  // counted.
  const std::size_t before_return = f.seen.size();
  const std::size_t back = f.records;
  f.play(1.0f, BASS, MID, HIGH);
  ASSERT_EQ(f.seen.size(), before_return + 1);
  EXPECT_EQ(kind_of(f.seen.back().what), live::CrossKind::Drop);
  // 25 records of 0.02 s make the half second.
  EXPECT_LE(f.seen.back().record - back, 25u) << "within half a second of the bass coming back";
  EXPECT_EQ(f.live.rise_state, 0u);
}

// The counterpart of the five-second hole: here the break has lasted only about 0.3 s when the
// bass returns, which resets the state without a drop. Other kinds of detection may still occur.
TEST(Detector, AShortBassHoleEndsWithoutADrop) {
  Feed f;
  f.play(9.0f, BASS, MID, HIGH);
  f.play(1.8f, BASS - 10.0f, MID, HIGH);  // the break begins at about 1.5 s
  ASSERT_EQ(f.live.rise_state, 1u);
  const std::size_t before = f.seen.size();
  f.play(0.4f, BASS, MID, HIGH);
  EXPECT_EQ(f.live.rise_state, 0u);
  for (std::size_t i = before; i < f.seen.size(); ++i)
    EXPECT_NE(kind_of(f.seen[i].what), live::CrossKind::Drop);
}

TEST(Detector, ARiseThatNeverDropsIsABuildSixteenSecondsOn) {
  Feed f;
  f.play(9.0f, BASS, MID, HIGH);
  f.play(3.0f, BASS - 10.0f, MID, HIGH);
  ASSERT_EQ(f.live.rise_state, 1u);
  const std::size_t before = f.seen.size();
  std::optional<std::size_t> rise_began, back_to_zero;
  // Bass stays down while mid and high climb by 6 dB, which turns the break into a rise. Twenty
  // seconds leave room for the sixteen-second limit to pass.
  f.play(20.0f, BASS - 10.0f, MID + 6.0f, HIGH + 6.0f, [&] {
    if (f.live.rise_state == 2 && !rise_began) rise_began = f.records;
    // A zero counts only once the rise has begun, so this marks its end and not an earlier idle
    // state.
    if (rise_began && f.live.rise_state == 0 && !back_to_zero) back_to_zero = f.records;
  });
  ASSERT_TRUE(rise_began);
  ASSERT_TRUE(back_to_zero);
  std::vector<live::CrossKind> kinds;
  for (std::size_t i = before; i < f.seen.size(); ++i)
    if (auto k = kind_of(f.seen[i].what)) kinds.push_back(*k);
  ASSERT_EQ(kinds, std::vector<live::CrossKind>{live::CrossKind::Build})
      << "a climb during a rise fires no gauge detection";
  // The tolerance of 0.05 s allows two records either way around 800.
  EXPECT_NEAR(static_cast<float>(f.seen.back().record - *rise_began) * 0.02f, 16.0f, 0.05f);
  EXPECT_EQ(f.seen.back().record, *back_to_zero);
}

TEST(Detector, SoundAfterTwoSecondsOfSilenceIsAReturn) {
  Feed f;
  f.play(9.0f, BASS, MID, HIGH);
  // -100 dB lies below the detector's floor of -70 dB, so these records count as full silence.
  f.play(2.0f, -100.0f, -100.0f, -100.0f);
  EXPECT_TRUE(f.live.silent);
  EXPECT_TRUE(f.live.after_silence);
  EXPECT_EQ(f.live.gauge_fast, 0.0f);
  const std::size_t before = f.seen.size();
  f.play(2.0f, BASS, MID, HIGH);
  ASSERT_GT(f.seen.size(), before);
  // Checks the first detection after the sound comes back; later ones are left open.
  EXPECT_EQ(kind_of(f.seen[before].what), live::CrossKind::Return);
  EXPECT_FALSE(f.live.silent);
  EXPECT_FALSE(f.live.after_silence);
}

// A window of 300 entries needs 350 records: 349 give no sample, and the next one gives the first.
// The loud jumps make sure that silence comes from waiting, not from a dull signal.
TEST(Detector, NothingIsJudgedBeforeTheWindowAndOneSecondAreHeld) {
  for (std::uint8_t reactivity : {0, 1, 2}) {
    Feed f;
    // Set by hand, since the window does not follow from a reactivity that the state was never
    // given.
    f.live.window = live::level_of(reactivity).window;
    const std::size_t need = live::window_entries(f.live.window) + 50;
    // A signal that jumps by 30 dB every half second.
    for (std::size_t i = 0; i + 1 < need; ++i) f.play(0.02f, ((i / 25) % 2) ? BASS + 30.0f : BASS, MID, HIGH);
    EXPECT_TRUE(f.seen.empty()) << static_cast<int>(reactivity);
    EXPECT_EQ(f.live.samples, 0u) << static_cast<int>(reactivity);
    EXPECT_LT(live::readiness(f.live), 1.0f);
    f.play(0.02f, BASS, MID, HIGH);
    EXPECT_EQ(f.live.samples, 1u) << static_cast<int>(reactivity);
    EXPECT_EQ(live::readiness(f.live), 1.0f);
  }
}

TEST(Detector, WindowEntriesFollowTheReactivityTable) {
  EXPECT_EQ(live::window_entries(live::level_of(0).window), 300u);
  EXPECT_EQ(live::window_entries(live::level_of(1).window), 150u);
  EXPECT_EQ(live::window_entries(live::level_of(2).window), 75u);
  // The result stays within 50 to 400 entries, and a window that is not a number takes the lower
  // end.
  EXPECT_EQ(live::window_entries(0.1f), 50u);
  EXPECT_EQ(live::window_entries(100.0f), 400u);
  EXPECT_EQ(live::window_entries(std::nanf("")), 50u);
  // Compares addresses: a level past the end of the table gives the last entry itself.
  EXPECT_EQ(&live::level_of(9), &live::level_of(2));
}

// The 900 older records are skipped for good, because tap_seen moves to the full count. That is
// why the second call adds nothing.
TEST(Detector, ABurstTakesTheNewestHundredRecords) {
  Feed f;
  for (int i = 0; i < 1000; ++i) f.push(BASS, MID, HIGH);
  live::detect(f.live, f.ears);
  EXPECT_EQ(f.live.levels.size(), 100u);
  EXPECT_EQ(f.live.tap_seen, 1000u);
  live::detect(f.live, f.ears);
  EXPECT_EQ(f.live.levels.size(), 100u);
  // A tap whose count went backwards (a new engine) gives nothing, then what is new.
  f.tap.levels_count = 3;
  live::detect(f.live, f.ears);
  EXPECT_EQ(f.live.levels.size(), 100u);
  // After a step backwards the detector only takes over the new count, so the next push is a
  // difference of 4 - 3 = 1 record.
  EXPECT_EQ(f.live.tap_seen, 3u);
  f.push(BASS, MID, HIGH);
  live::detect(f.live, f.ears);
  EXPECT_EQ(f.live.levels.size(), 101u);
}

// With no tap set, levels come from the raw band means, and frame time is shared out in steps of
// 0.02 s. A frame at 30 fps makes one or two records, while at 144 fps some frames make none.
TEST(Detector, TheFallbackSamplesFiftyRecordsASecondAtAnyFrameRate) {
  for (float fps : {30.0f, 60.0f, 144.0f}) {
    live::Live live{project::Config{}};
    live::Ears ears;
    ears.dt = 1.0f / fps;
    ears.bass_raw = 0.5f;  // 40 x 0.5 - 50 = -30 dB
    ears.mid_raw = 0.25f;
    ears.high_raw = 0.0f;
    const int frames = static_cast<int>(std::lround(4.0f * fps));
    for (int i = 0; i < frames; ++i) live::detect(live, ears);
    // 4 s at 50 records a second is 200; the time left over at the end and rounding may move that
    // by one.
    EXPECT_NEAR(static_cast<float>(live.levels.size()), 200.0f, 1.0f) << fps;
    EXPECT_NEAR(live.levels.back()[0], -30.0f, 1e-3f);
    EXPECT_NEAR(live.levels.back()[1], -40.0f, 1e-3f);
    EXPECT_NEAR(live.levels.back()[2], -50.0f, 1e-3f);
  }
  // A long frame counts as 0.1 s.
  live::Live live{project::Config{}};
  live::Ears ears;
  ears.dt = 0.5f;
  live::detect(live, ears);
  // Without the cap, half a second would have added 25 records instead of five.
  EXPECT_EQ(live.levels.size(), 5u);
}

TEST(Detector, SilentAndBrokenEnergiesAreMinusSeventyDecibels) {
  live::Live live{project::Config{}};
  // Zero and negative values have no finite logarithm, a NaN stays one, and 1e-30 would be -600
  // dB. All of them must end at the floor, so that no broken value enters the history.
  for (float e : {0.0f, -1.0f, std::nanf(""), 1e-30f}) {
    live::analyse_record(live, e, e, e, live.pressure, live::Ears{});
    EXPECT_EQ(live.levels.back(), (live::Levels{-70.0f, -70.0f, -70.0f})) << e;
  }
  // The fallback's band means broken the same way.
  live::Ears ears;
  ears.dt = 0.02f;
  ears.bass_raw = std::nanf("");
  live::detect(live, ears);
  EXPECT_EQ(live.levels.back()[0], -70.0f);
}

TEST(Detector, TheBassMedianIsTheMiddleEntryOfTheWholeHistory) {
  live::Live live{project::Config{}};
  // The slow reference: sorts a copy and takes index size / 2, the upper of the two middle entries
  // when the count is even. It needs at least one entry, so the empty history below is compared
  // with 0 directly.
  const auto brute = [&] {
    std::vector<float> v;
    live.levels.each([&](const live::Levels& l) { v.push_back(l[0]); });
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  core::XorShift32 rng(5);
  // Repeating patterns, runs of equal values, silence and very loud records.
  for (int i = 0; i < 2000; ++i) {
    float e = energy_of(-40.0f + 30.0f * rng.next_f32());
    if (i % 7 == 0) e = energy_of(-20.0f);
    if (i % 100 < 10) e = 0.0f;
    // Has to come after the silence line, because 900 falls in a silent stretch and would be set
    // back to zero.
    if (i == 900) e = 1e30f;
    live::analyse_record(live, e, 0.1f, 0.1f, 4.0f, live::Ears{});
    ASSERT_EQ(live::bass_median(live), brute()) << i;
  }
  // A history written around the detector is still read right.
  live.levels.push_back({5.0f, 0.0f, 0.0f});
  live.levels.push_back({6.0f, 0.0f, 0.0f});
  // Entries pushed straight into levels must count too, so the median may not rely only on what
  // analyse_record has seen.
  EXPECT_EQ(live::bass_median(live), brute());
  live::analyse_record(live, 0.5f, 0.1f, 0.1f, 4.0f, live::Ears{});
  EXPECT_EQ(live::bass_median(live), brute());
  live.levels.clear();
  EXPECT_EQ(live::bass_median(live), 0.0f);
  live::analyse_record(live, 0.5f, 0.1f, 0.1f, 4.0f, live::Ears{});
  EXPECT_EQ(live::bass_median(live), brute());
}

// 200 entries may stay, while 201 empty the whole list instead of dropping the oldest. No record
// is pushed here, so the trimming has to happen even when there is nothing to analyse.
TEST(Detector, TheListOfIgnoredDetectionsIsKeptToItsRoomWhateverTheIntake) {
  for (bool live_audio : {true, false}) {
    Feed f;
    f.ears.live_audio = live_audio;
    f.live.ignored.assign(201, {live::reason::VARIATION, live::reason::TOO_SOON});
    live::detect(f.live, f.ears);
    EXPECT_TRUE(f.live.ignored.empty()) << live_audio;
    f.live.ignored.assign(200, {live::reason::VARIATION, live::reason::TOO_SOON});
    live::detect(f.live, f.ears);
    EXPECT_EQ(f.live.ignored.size(), 200u) << live_audio;
  }
}

TEST(Detector, AWaitingDetectionExpiresAfterSixTenthsOfASecond) {
  live::Live live{project::Config{}};
  live.event = live::Cross{live::CrossKind::Drop, 3};
  for (int i = 0; i < 59; ++i) live::age_event(live, 0.01f);
  EXPECT_TRUE(live.event) << "0.59 s is still in time";
  // Brings the age to 0.61 s. Stopping at exactly 0.60 would leave the result to rounding in the
  // summed steps.
  live::age_event(live, 0.02f);
  EXPECT_FALSE(live.event);
  ASSERT_EQ(live.ignored.size(), 1u);
  EXPECT_STREQ(live.ignored[0].first, "drop");
  EXPECT_STREQ(live.ignored[0].second, "transition en cours");
  live.event = live::Peak{4};
  // One step longer than the whole limit is enough to expire an event.
  live::age_event(live, 0.7f);
  EXPECT_FALSE(live.event);
  EXPECT_EQ(live.ignored.size(), 1u) << "a peak goes without a record";
}

TEST(Detector, ACrossWhileEffectsFollowEventsAsksForNewEffectsAfterTheirGap) {
  for (float since_fx : {2.0f, 9.0f}) {
    Feed f;
    f.live.fx_auto = 2;
    f.live.since_fx = since_fx;
    f.play(9.0f, BASS, MID, HIGH);
    f.play(2.0f, BASS + 12.0f, MID, HIGH);
    ASSERT_EQ(f.seen.size(), 1u);
    // The expectation is worked out from fx_gap and so follows a changed gap, but both outcomes
    // are tested only while the gap lies between the two start values.
    EXPECT_EQ(f.live.fx_change, since_fx >= f.live.fx_gap) << since_fx;
  }
}

// --- The threshold and the scene length.

TEST(Pressure, FixedPressureStaysAndAdaptedPressureStaysInItsRange) {
  struct Row {
    const char* name;
    bool fixed;
    float start, since_change, energy;
    // The accepted range after one second of adapting; equal bounds ask for an exact result.
    float low, high;
  };
  const Row rows[] = {
      {"fixed", true, 4.0f, 100.0f, 50.0f, 4.0f, 4.0f},
      {"an old scene lowers it", false, 4.0f, 60.0f, 0.0f, 1.0f, 3.99f},
      {"a young scene keeps it", false, 4.0f, 1.0f, 0.0f, 4.0f, 4.0f},
      {"the floor from loud gauges", false, 2.0f, 100.0f, 8.0f, 12.0f, 12.0f},
      {"never above 17", false, 4.0f, 0.0f, 40.0f, 17.0f, 17.0f},
      {"never under 1", false, 0.1f, 100.0f, 0.0f, 1.0f, 1.0f},
      {"a broken value", false, std::nanf(""), 0.0f, 0.0f, 1.0f, 1.0f},
  };
  for (const Row& r : rows) {
    live::Live live{project::Config{}};
    live.automatic = true;
    live.fixed_pressure = r.fixed;
    live.pressure = r.start;
    live.since_change = r.since_change;
    // Enough history for the detector to count as ready, without which the pressure would not
    // move.
    for (int i = 0; i < 200; ++i) live.levels.push_back({BASS, MID, HIGH});
    for (int i = 0; i < 20; ++i) live.energy.push_back(r.energy);
    // Sixty steps of 1/60 s, so a slow drift has one second to show.
    for (int i = 0; i < 60; ++i) live::adapt_pressure(live, 1.0f / 60.0f);
    if (r.fixed) {
      EXPECT_EQ(live.pressure, r.start) << r.name;
    } else {
      EXPECT_GE(live.pressure, r.low) << r.name;
      EXPECT_LE(live.pressure, r.high) << r.name;
    }
  }
}

// Each case breaks one condition: too little history, automatic mode off, or ruptures set. The old
// scene would lower the pressure if adapting ran.
TEST(Pressure, NotAdaptedBeforeTheDetectorIsReadyNorWithoutAutoNorWhileFollowingTheSong) {
  for (int c = 0; c < 3; ++c) {
    live::Live live{project::Config{}};
    live.automatic = c != 1;
    if (c == 2) live.ruptures = 4u;
    const int held = c == 0 ? 100 : 200;
    for (int i = 0; i < held; ++i) live.levels.push_back({BASS, MID, HIGH});
    live.since_change = 100.0f;
    live::adapt_pressure(live, 0.1f);
    EXPECT_EQ(live.pressure, 4.0f) << c;
  }
}

TEST(SceneLength, FollowsBarsOfASureTempoOrTheLevelsLength) {
  live::Live live{project::Config{}};
  // No tempo: the level's length without tempo, reached slowly.
  live.reactivity = 2;
  // A minute is twenty times the 3 s time constant, so what is left of the distance is far below
  // the tolerance.
  for (int i = 0; i < 60 * 60; ++i) live::update_scene_length(live, 1.0f / 60.0f);
  EXPECT_NEAR(live.scene_length, 12.0f, 0.01f);
  // A sure tempo of 120: 4 bars of 4 beats, 8 s.
  live.tempo = 120.0f;
  live.tempo_sure = true;
  for (int i = 0; i < 60 * 60; ++i) live::update_scene_length(live, 1.0f / 60.0f);
  EXPECT_NEAR(live.scene_length, 8.0f, 0.01f);
  // A tempo that is not sure changes nothing.
  live.tempo = 60.0f;
  live.tempo_sure = false;
  live::update_scene_length(live, 0.1f);
  // One step covers about 3.3 % of the way, so a pull towards 12 s would already move the length
  // by 0.13 and fail here.
  EXPECT_NEAR(live.scene_length, 8.0f, 0.01f);
  // One step: 1 - e^(-dtc/3) of the way.
  live = live::Live{project::Config{}};
  live::update_scene_length(live, 0.1f);
  EXPECT_NEAR(live.scene_length, 25.0f, 1e-6f);
  live.reactivity = 0;
  live::update_scene_length(live, 0.1f);
  // Level 0 aims at 40 s, which is 15 above the start, so a step of 0.1 s adds about 0.49.
  EXPECT_NEAR(live.scene_length, 25.0f + (1.0f - std::exp(-0.1f / 3.0f)) * 15.0f, 1e-4f);
}

}  // namespace

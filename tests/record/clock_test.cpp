// The sound clock of a running capture: pictures due, generated silence,
// rate conversion, measures, scene changes and events not followed.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "rig.h"

namespace {

using rec_test::Rig;

// The picture at time 0 counts too: one second at 30 a second makes pictures 0 to 30 due, so 31
// and not 30.
TEST(CaptureClock, OneSecondAt30FramesPerSecondMakes31PicturesDue) {
  Rig r;
  r.capturing();
  r.in.live_sound = true;
  r.feed_silence_frames(48000);
  r.frame();
  EXPECT_EQ(r.rec.sound_frames, 48000u);
  EXPECT_FLOAT_EQ(r.rec.elapsed, 1.0f);
  EXPECT_EQ(r.rec.frames_sent, 31u);
  ASSERT_EQ(r.rec.frames->entries.size(), 1u);
  // An entry pairs a picture with how many times it is to be shown. The 31 pictures due in this
  // single update share one entry instead of filling the queue.
  EXPECT_EQ(r.rec.frames->entries.front().second, 31u);
  // The encoder gets interleaved stereo: 48000 frames times 2 channels.
  EXPECT_EQ(r.received().size(), 96000u);
}

TEST(CaptureClock, WithoutSoundTheRealTimeIsFilledWithSilenceAndZeroLevels) {
  Rig r;
  r.capturing();
  r.in.live_sound = false;
  r.feed({0.5f, 0.5f});  // taken from the tap and dropped
  for (int i = 0; i < 10; ++i) {
    // 0.25 is exact in binary, so ten steps add up to 2.5 s without rounding: 2.5 * 48000 = 120000
    // sound frames. The frames fed above must not be added to that.
    r.in.real_dt = 0.25;
    r.in.dt = 0.25f;
    record::update(r.rec, r.live, r.in);
  }
  EXPECT_EQ(r.rec.sound_frames, 120000u);
  // 120000 frames for 125 level records is one record per 960 frames, or 20 ms. Silence has to
  // produce them at this pace too, or the levels would drift from the video.
  EXPECT_EQ(r.rec.levels.size(), 125u);
  for (const auto& l : r.rec.levels) EXPECT_EQ(l, audio::LevelFrame{});
  const auto got = r.received();
  EXPECT_EQ(got.size(), 240000u);
  EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](float x) { return x == 0.0f; }));
}

TEST(CaptureClock, SoundTheCallbacksHadNoRoomForIsMadeUpBySilenceAfterTheKeptSound) {
  Rig r;
  r.capturing();
  {
    std::lock_guard l(r.tap.mutex);
    // 0.01 s at 48 kHz is 480 frames. Of the 1000 frames fed next, 480 are kept and the other 520
    // still count as time passed, so they come out as silence and sound and picture stay in step.
    r.tap.start_capture(0.01);  // room for 480 frames: a stalled frame loop
  }
  r.in.live_sound = true;
  r.feed(std::vector<float>(2 * 1000, 0.25f));  // 1000 frames, 520 without room
  r.frame();
  EXPECT_EQ(r.rec.sound_frames, 1000u);
  const auto got = r.received();
  ASSERT_EQ(got.size(), 2000u);
  // 960 values are the 480 kept stereo frames. The silence goes behind them, so the kept sound is
  // not moved.
  EXPECT_TRUE(std::all_of(got.begin(), got.begin() + 960, [](float x) { return x == 0.25f; }));
  EXPECT_TRUE(std::all_of(got.begin() + 960, got.end(), [](float x) { return x == 0.0f; }));
  // Made up for once: the next frame takes only what came since.
  r.feed(std::vector<float>(2 * 10, 0.5f));
  r.frame();
  // 1000 + 10. Had the 520 lost frames been made up for a second time, this would be 1530.
  EXPECT_EQ(r.rec.sound_frames, 1010u);
  // received() hands over what came since the previous call, so the 2000 values read above are not
  // seen again here.
  EXPECT_EQ(r.received(), std::vector<float>(20, 0.5f));
}

// A measure takes 0.1 s off the clock and a single update takes at most one. From 0.25 s, 0.15 s
// is left although a second measure would fit. The next update takes that one without any new time
// and leaves 0.05 s, too little for a third.
TEST(CaptureClock, AQuarterSecondFrameTakesOneMeasureAndKeepsTheRest) {
  Rig r;
  r.capturing();
  r.live.gauge = 7.5f;
  r.live.pressure = 4.0f;
  r.live.rise_state = 2;
  r.live.tempo = 124.0f;
  r.live.tempo_sure = true;
  r.frame(0.25f);
  ASSERT_EQ(r.rec.journal.mesures.size(), 1u);
  // Compared with a tolerance because 0.1 has no exact float value.
  EXPECT_NEAR(r.rec.measure_clock, 0.15f, 1e-6f);
  const record::Frame& f = r.rec.journal.mesures[0];
  EXPECT_EQ(f.jauge, 7.5f);
  EXPECT_EQ(f.repere, 4.0f);
  EXPECT_EQ(f.moment, 2);
  EXPECT_EQ(f.bpm, std::optional<float>(124.0f));
  EXPECT_TRUE(f.tempo_fiable);
  r.live.silent = true;
  r.frame(0.0f);
  r.frame(0.0f);
  EXPECT_EQ(r.rec.journal.mesures.size(), 2u);  // 0.15 left: one more at once, then none
  // rise_state is still 2 here, yet the moment reads 3: silence wins over the state of the rise.
  EXPECT_EQ(r.rec.journal.mesures[1].moment, 3);
}

TEST(CaptureClock, ALaggingEncoderRepeatsTheLastQueuedPictureAndCountsTheSkips) {
  Rig r;
  r.capturing();
  r.in.live_sound = true;
  for (int i = 0; i < 4; ++i) {
    // 48000 / 30 = 1600 sound frames for one picture.
    r.feed_silence_frames(1600);  // one picture due each
    r.frame();
  }
  ASSERT_EQ(r.rec.frames->entries.size(), 4u);
  // Taken from the queue rather than assumed, since the check below is about how much the count
  // grows.
  const std::uint32_t before = r.rec.frames->entries.back().second;
  r.in.frame = r.picture(0x99);
  r.feed_silence_frames(8000);  // five more due
  r.frame();
  // Four entries are the limit. Past it the 8000 / 1600 = 5 pictures due are added to the repeat
  // count of the last entry, so the video keeps its length while the encoder lags.
  EXPECT_EQ(r.rec.frames->entries.size(), 4u);
  EXPECT_EQ(r.rec.frames->entries.back().second, before + 5);
  EXPECT_EQ(r.rec.frames_skipped, 5u);
  // The new picture is dropped, not swapped in: the last entry still holds the old one, so its
  // first byte is not 0x99.
  EXPECT_NE((*r.rec.frames->entries.back().first)[0], 0x99);
}

TEST(CaptureClock, PicturesDueBeforeTheFirstDeliveredOneComeAsItsRepeats) {
  Rig r;
  r.capturing();
  r.in.live_sound = true;
  r.in.frame.reset();
  // 4800 frames are 0.1 s, so pictures 0, 1, 2 and 3 are due. With no picture to send they stay
  // owed and frames_sent stays 0.
  r.feed_silence_frames(4800);
  r.frame();
  EXPECT_EQ(r.rec.frames_sent, 0u);
  r.in.frame = r.picture(1);
  // No new sound comes with this update, yet the four owed pictures go out as one entry repeated
  // four times. Without this the video would start 0.1 s late against its sound.
  r.frame();
  EXPECT_EQ(r.rec.frames_sent, 4u);
  EXPECT_EQ(r.rec.frames->entries.front().second, 4u);
}

TEST(CaptureClock, SceneChangesAreNamedFromTheProjectOnlyForProjectScenes) {
  Rig r;
  project::SceneDef a;
  a.id = "s1";
  a.name = "Aurore";
  r.project.scenes.push_back(a);
  r.live.scenes = {"scene:s1", "video:/x/clip.mp4", "scene:nope", "scene"};
  r.capturing();
  struct Row {
    std::optional<std::size_t> current;
    const char* want;
  };
  // In order: a scene of the project, a video, an id the project lacks, a key without the colon
  // and id, and no current scene. The last four still make an entry, with an empty name.
  const Row rows[] = {{0, "Aurore"}, {1, ""}, {2, ""}, {3, ""}, {std::nullopt, ""}};
  for (const Row& row : rows) {
    r.live.current = row.current;
    r.live.reason = "drop";
    // The counter goes up by one per row and must add one journal entry per row, even where name
    // and reason repeat.
    ++r.live.changes;
    r.frame();
    ASSERT_FALSE(r.rec.journal.changements.empty());
    EXPECT_EQ(r.rec.journal.changements.back().scene, row.want);
    EXPECT_EQ(r.rec.journal.changements.back().raison, "drop");
  }
  EXPECT_EQ(r.rec.journal.changements.size(), 5u);
}

TEST(CaptureClock, SettingsChangesAreNotedWhenTheTextChangesAtAMeasure) {
  Rig r;
  r.capturing();
  // The starting entry against which the later texts are compared.
  r.rec.journal.reglages = {{0.0f, record::describe_settings(r.live, false)}};
  r.live.random = !r.live.random;
  r.live.random = !r.live.random;  // changed and back within 0.1 s
  // This update brings the first measure. The two flips before it cancel out, so the text is the
  // same and nothing is noted.
  r.frame(0.1f);
  EXPECT_EQ(r.rec.journal.reglages.size(), 1u);
  r.live.random = !r.live.random;
  r.frame(0.1f);
  r.live.random = !r.live.random;
  r.frame(0.1f);
  ASSERT_EQ(r.rec.journal.reglages.size(), 3u);
  // The third text equals the first and is noted all the same: a text is compared with the latest
  // entry, not with the whole list.
  EXPECT_EQ(r.rec.journal.reglages[2].second, r.rec.journal.reglages[0].second);
}

// Converting a 44.1 kHz sine cut into uneven blocks gives exactly what one
// conversion of the whole signal gives (no gap, no repeated sample at a
// join), and the result is the 48 kHz sine within the interpolation error.
TEST(CaptureClock, ADeviceAt44100IsStretchedTo48000WithoutGapOrRepeatAtJoins) {
  const std::size_t total = 44100;
  std::vector<float> sine(2 * total);
  const double f = 440.0;
  for (std::size_t i = 0; i < total; ++i) {
    const auto v = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * f * static_cast<double>(i) / 44100.0));
    sine[2 * i] = v;
    // The right channel is the left one negated, so swapped or mixed channels would show in the
    // last loop.
    sine[2 * i + 1] = -v;
  }
  // A new rig per call, so no leftover sample or position passes from one conversion to the next.
  auto convert = [&](const std::vector<std::size_t>& blocks) {
    Rig r;
    r.capturing(48000);
    r.in.live_sound = true;
    {
      std::lock_guard l(r.tap.mutex);
      // The tap runs at 44100 while the capture wants 48000, so one output frame advances 44100 /
      // 48000 = 0.91875 input frames.
      r.tap.rate = 44100;
    }
    std::size_t at = 0;
    for (std::size_t n : blocks) {
      r.feed(std::vector<float>(sine.begin() + static_cast<std::ptrdiff_t>(2 * at),
                                sine.begin() + static_cast<std::ptrdiff_t>(2 * (at + n))));
      at += n;
      // Updating after each block puts a join between two conversions. The fractional position and
      // the last input frame must be carried across it.
      r.frame();
    }
    return r.received();
  };
  // The fixed seed gives the same cuts on every run. Blocks are 1 to 1500 frames long, and the min
  // keeps the last one from running past the end.
  std::mt19937 rng(7);
  std::vector<std::size_t> uneven;
  for (std::size_t left = total; left > 0;) {
    const std::size_t n = std::min<std::size_t>(left, 1 + rng() % 1500);
    uneven.push_back(n);
    left -= n;
  }
  const auto whole = convert({total});
  const auto pieces = convert(uneven);
  ASSERT_EQ(pieces.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_NEAR(pieces[i], whole[i], 1e-6f) << i;
  // Positions 0, 0.91875, ... up to the last input frame 44099: 47999 output frames.
  EXPECT_EQ(whole.size() / 2, 47999u);
  double worst = 0.0;
  for (std::size_t k = 0; k < whole.size() / 2; ++k) {
    const double want = 0.5 * std::sin(2.0 * std::numbers::pi * f * static_cast<double>(k) / 48000.0);
    // Being one output frame off would change the sine by up to 0.5 * 2 pi * 440 / 48000, about
    // 0.029. That is far above the 0.002 allowed, so a slipped position fails here.
    worst = std::max(worst, std::fabs(whole[2 * k] - want));
    ASSERT_EQ(whole[2 * k + 1], -whole[2 * k]);
  }
  EXPECT_LT(worst, 2e-3);
}

TEST(CaptureClock, EventsNotFollowedAreTakenWithTheFrameTimeAndTheListEmptied) {
  Rig r;
  r.capturing();
  r.in.live_sound = true;
  r.feed_silence_frames(24000);
  r.live.ignored = {{"drop", "écart minimum"}, {"break", "transition en cours"}};
  r.frame();
  ASSERT_EQ(r.rec.journal.non_suivies.size(), 2u);
  // 24000 frames at 48 kHz give the time 0.5.
  EXPECT_EQ(r.rec.journal.non_suivies[0], (record::Ignored{0.5f, "drop", "écart minimum"}));
  EXPECT_EQ(r.rec.journal.non_suivies[1].rupture, "break");
  // The update takes the events out of the live state, so a later one cannot note them again.
  EXPECT_TRUE(r.live.ignored.empty());
}

TEST(CaptureClock, LevelRecordsOfTheTapAreCollectedOnce) {
  Rig r;
  {
    std::lock_guard l(r.tap.mutex);
    r.tap.levels.push_back({9, 9, 9, 9});
    ++r.tap.levels_count;
  }
  r.capturing();
  // levels_count is a running total and levels_seen is how far the recorder has read. Starting at
  // 1 leaves out the record pushed before the capture.
  r.rec.levels_seen = 1;
  for (int i = 0; i < 3; ++i) {
    std::lock_guard l(r.tap.mutex);
    r.tap.levels.push_back({float(i), 0, 0, 0});
    ++r.tap.levels_count;
  }
  r.in.live_sound = true;
  r.frame();
  r.frame();
  // Four records in the tap, one already seen: three are taken by the first update and none by the
  // second.
  ASSERT_EQ(r.rec.levels.size(), 3u);
  EXPECT_EQ(r.rec.levels[2].total, 2.0f);
}

}  // namespace

// The frame-rate limiter on a fake clock: the sleeps it asks for and the
// grid its deadlines make.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "cadence/cadence.h"
#include "live/live.h"
#include "record/record.h"
#include "stream/stream.h"
#include "ecs/app.h"
#include "main/env_var.h"

namespace {

using namespace std::chrono_literals;
using cadence::Inputs;
using cadence::Instant;

// A clock the test moves: sleeping moves it to the deadline.
struct FakeClock {
  // The starting value has no meaning; the tests compare differences between instants.
  Instant t{std::chrono::seconds(1000)};
  // Holds the deadlines asked for, not durations, so its size is the number of sleep calls.
  std::vector<Instant> sleeps;
  // Both functions keep a pointer to this object, so it must stay in place and outlive each Clock
  // made from it.
  cadence::Clock clock() {
    return {[this] { return t; },
            [this](Instant d) {
              sleeps.push_back(d);
              // A deadline already past is recorded but cannot turn the clock back.
              if (d > t) t = d;
            }};
  }
};

// Runs frames of the given work time; the instants at which each frame ends.
std::vector<Instant> run_frames(cadence::Limiter& lim, FakeClock& fc, const Inputs& in,
                                std::chrono::nanoseconds work, int frames) {
  std::vector<Instant> ends;
  const cadence::Clock c = fc.clock();
  for (int i = 0; i < frames; ++i) {
    // Work comes before the limiter, as in a real frame, so each recorded end includes both the
    // work and any sleep.
    fc.t += work;
    lim.limit(in, c);
    ends.push_back(fc.t);
  }
  return ends;
}

TEST(Cadence, PeriodIsRoundedToTheNearestNanosecond) {
  // A second divided by 60 is 16,666,666.67 ns and rounds up; by 30 it is 33,333,333.33 ns and
  // rounds down.
  EXPECT_EQ(cadence::period(60), 16'666'667ns);
  EXPECT_EQ(cadence::period(30), 33'333'333ns);
  EXPECT_EQ(cadence::period(10), 100ms);
  EXPECT_EQ(cadence::period(1), 1s);
  EXPECT_EQ(cadence::period(144), 6'944'444ns);
}

TEST(Cadence, RateTable) {
  struct Row {
    const char* what;
    Inputs in;
    std::optional<std::uint32_t> rate;
  };
  auto in = [](bool out, bool rec, bool stream, bool mini, std::uint32_t cap, std::uint32_t sfps) {
    Inputs i;
    i.output_open = out;
    i.recorder_busy = rec;
    i.stream_on = stream;
    i.minimised = mini;
    i.cap = cap;
    i.stream_fps = sfps;
    return i;
  };
  // The minimised rate of 10 applies only when nothing is being output, streamed or recorded.
  // Recording takes the larger of cap and stream rate: cap 30 with stream 60 gives 60, even
  // minimised. A cap of 0 stays unlimited in both situations, except for the plain minimised
  // window.
  const Row rows[] = {
      {"cap 60", in(false, false, false, false, 60, 30), 60},
      {"cap 30", in(false, false, false, false, 30, 30), 30},
      {"cap 0: no limit", in(false, false, false, false, 0, 30), std::nullopt},
      {"minimised, even with cap 0", in(false, false, false, true, 0, 30), 10},
      {"minimised, cap 60", in(false, false, false, true, 60, 30), 10},
      {"minimised with the output window open", in(true, false, false, true, 60, 30), 60},
      {"minimised with the stream on", in(false, false, true, true, 60, 30), 60},
      {"minimised while recording", in(false, true, false, true, 30, 60), 60},
      {"minimised, output open, cap 0", in(true, false, false, true, 0, 30), std::nullopt},
      {"recording: cap 30, stream 60", in(false, true, false, false, 30, 60), 60},
      {"recording: cap 60, stream 30", in(false, true, false, false, 60, 30), 60},
      {"recording: cap 0 stays off", in(false, true, false, false, 0, 60), std::nullopt},
      {"stream on, not recording: the cap", in(false, false, true, false, 30, 60), 30},
  };
  for (const Row& r : rows) EXPECT_EQ(cadence::rate(r.in), r.rate) << r.what;
}

TEST(Cadence, ShortFramesEndOnASteadyGrid) {
  cadence::Limiter lim;
  FakeClock fc;
  Inputs in;  // cap 60
  const auto ends = run_frames(lim, fc, in, 5ms, 20);
  // The first frame starts the grid without sleeping; every later one ends
  // exactly one period after the one before.
  ASSERT_EQ(fc.sleeps.size(), 19u);
  // With 5 ms of work, about 11.67 ms of each period is slept. Deadlines advance from the previous
  // deadline, so the work time does not add up as drift.
  for (std::size_t i = 2; i < ends.size(); ++i) EXPECT_EQ(ends[i] - ends[i - 1], 16'666'667ns) << i;
}

TEST(Cadence, FramesThatOverrunNeverSleepAndRestartTheGrid) {
  cadence::Limiter lim;
  FakeClock fc;
  Inputs in;
  // 20 ms is longer than the 16.67 ms period, so each deadline has passed by the time the frame
  // ends.
  run_frames(lim, fc, in, 20ms, 10);
  EXPECT_TRUE(fc.sleeps.empty());
  EXPECT_EQ(*lim.deadline, fc.t + 16'666'667ns) << "the deadline starts again from the frame's end";
  // One long frame in a run of short ones: no burst of short frames after it.
  FakeClock fc2;
  cadence::Limiter lim2;
  run_frames(lim2, fc2, in, 5ms, 5);
  const Instant before = fc2.t;
  // The pending deadline lies 16.67 ms after `before`, so this frame ends 33.33 ms late. Keeping
  // the old grid would let the next frames rush to catch up; instead the next one ends 66.67 ms
  // after `before`.
  fc2.t += 50ms;
  lim2.limit(in, fc2.clock());
  EXPECT_EQ(fc2.t, before + 50ms) << "no sleep after the long frame";
  const auto ends = run_frames(lim2, fc2, in, 1ms, 3);
  EXPECT_EQ(ends[0] - (before + 50ms), 16'666'667ns);
  EXPECT_EQ(ends[1] - ends[0], 16'666'667ns);
}

TEST(Cadence, NoCapKeepsNoDeadline) {
  cadence::Limiter lim;
  FakeClock fc;
  Inputs in;
  run_frames(lim, fc, in, 1ms, 3);
  ASSERT_TRUE(lim.deadline);
  in.cap = 0;
  const std::size_t slept = fc.sleeps.size();
  run_frames(lim, fc, in, 1ms, 5);
  // The deadline must be dropped and not just ignored, or a stale one would still be there when
  // the cap returns.
  EXPECT_FALSE(lim.deadline);
  EXPECT_EQ(fc.sleeps.size(), slept);
  // Back to a cap: a new grid from the next frame's end, without a sleep.
  in.cap = 60;
  run_frames(lim, fc, in, 1ms, 1);
  EXPECT_EQ(fc.sleeps.size(), slept);
  EXPECT_EQ(*lim.deadline, fc.t + 16'666'667ns);
}

TEST(Cadence, AMeasurementRunLeavesTheLimiterOff) {
  cadence::Limiter lim;
  FakeClock fc;
  Inputs in;
  in.measuring = true;
  // Minimised alone would ask for 10 frames per second, so this also shows that measuring wins
  // over it.
  in.minimised = true;
  run_frames(lim, fc, in, 1ms, 10);
  EXPECT_TRUE(fc.sleeps.empty());
  EXPECT_FALSE(lim.deadline) << "never set while measuring from the start";
  // A deadline set before is neither read nor changed.
  in.measuring = false;
  run_frames(lim, fc, in, 1ms, 1);
  const auto held = lim.deadline;
  in.measuring = true;
  run_frames(lim, fc, in, 1ms, 3);
  EXPECT_EQ(lim.deadline, held);
}

TEST(Cadence, LeavingTheMinimisedRateHonoursThePendingDeadlineOnce) {
  cadence::Limiter lim;
  FakeClock fc;
  Inputs in;
  in.minimised = true;
  run_frames(lim, fc, in, 1ms, 3);
  const auto ends_min = fc.t;
  in.minimised = false;
  // The last minimised frame left a deadline 100 ms ahead. The first frame here works 1 ms and
  // sleeps the other 99, and only then does the 60 per second period set the next deadline.
  const auto ends = run_frames(lim, fc, in, 1ms, 3);
  EXPECT_EQ(ends[0] - ends_min, 100ms) << "the deadline already set (100 ms away) is slept to";
  EXPECT_EQ(ends[1] - ends[0], 16'666'667ns);
  EXPECT_EQ(ends[2] - ends[1], 16'666'667ns);
}

TEST(Cadence, MinimisedRunsAtTenFramesPerSecond) {
  cadence::Limiter lim;
  FakeClock fc;
  Inputs in;
  in.minimised = true;
  // Even with no cap, the minimised rate sets deadlines.
  in.cap = 0;
  const auto ends = run_frames(lim, fc, in, 1ms, 4);
  EXPECT_EQ(ends[2] - ends[1], 100ms);
  EXPECT_EQ(ends[3] - ends[2], 100ms);
}

TEST(Cadence, TheSystemReadsTheCapAndTheMeasurementVariableEachFrame) {
  // Null leaves the variable unset. Being set is what counts: the empty text and "abc" switch the
  // limiter off just as "10" does.
  for (const char* mesure : {static_cast<const char*>(nullptr), "", "abc", "10"}) {
    testing_main::EnvVar env("TIRLUNE_MESURE", mesure);
    // Declared before the app, and so destroyed after it, because the clock stored in the world
    // points back to it.
    FakeClock fc;
    ecs::App app;
    app.world().insert_resource(fc.clock());
    live::Live live;
    live.frame_cap = 30;
    app.world().insert_resource(std::move(live));
    app.add_systems(ecs::Schedule::Last, ecs::system(cadence::kLimitName, cadence::limit));
    for (int i = 0; i < 4; ++i) {
      fc.t += 1ms;
      app.update();
    }
    if (mesure) {
      EXPECT_TRUE(fc.sleeps.empty()) << "TIRLUNE_MESURE=" << mesure;
    } else {
      // Four frames give three sleeps, since the first only starts the grid. The interval of
      // 33,333,333 ns shows that the show's cap of 30 was used and not the default 60.
      ASSERT_EQ(fc.sleeps.size(), 3u);
      EXPECT_EQ(fc.sleeps[2] - fc.sleeps[1], 33'333'333ns);
    }
  }
}

TEST(Cadence, TheRateFollowsTheShowTheStreamAndTheRecorder) {
  ecs::App app;
  EXPECT_EQ(cadence::inputs_of(app.world()).cap, 60u);  // nothing held: the defaults
  live::Live live;
  live.frame_cap = 0;
  app.world().insert_resource(std::move(live));
  stream::Stream st;
  // The spout flag alone is enough for the stream to count as on.
  st.spout = true;
  st.fps = 60;
  app.world().insert_resource(std::move(st));
  // Armed already counts as busy for the frame rate, although it does not hold back a window
  // close.
  app.world().insert_resource(record::Recorder{record::RecState::Armed, false});
  cadence::Inputs in = cadence::inputs_of(app.world());
  EXPECT_EQ(in.cap, 0u);
  EXPECT_TRUE(in.stream_on);
  EXPECT_EQ(in.stream_fps, 60u);
  EXPECT_TRUE(in.recorder_busy);
  EXPECT_FALSE(in.output_open);  // no display, no window
  // Recording raises a lower cap to the stream's rate.
  in.cap = 30;
  // The larger of cap 30 and stream rate 60 is taken.
  EXPECT_EQ(cadence::rate(in), 60u);
  app.world().res_mut<record::Recorder>()->state = record::RecState::Idle;
  EXPECT_FALSE(cadence::inputs_of(app.world()).recorder_busy);
}

}  // namespace

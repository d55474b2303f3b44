/*
 * Checks the small core helpers at their edges: number conversion, colour, random numbers, time
 * stamps, and the two ways of passing values between threads. The numeric tests compare with fixed
 * values or a round trip. The threaded ones join their workers before reading what these wrote, so
 * the results do not depend on scheduling.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <regex>
#include <thread>

#include "core/channel.h"
#include "core/colour.h"
#include "core/num.h"
#include "core/rng.h"
#include "core/time_stamp.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(SatCast, SaturatesAndNaNGivesZero) {
  // The expected values are 64-bit so that one row can hold both the top of uint16_t and the
  // bottom of int32_t.
  struct Row { float in; int64_t i16; int64_t u16; int64_t i32; };
  const Row rows[] = {
      {0.0f, 0, 0, 0},
      {-0.0f, 0, 0, 0},
      {1.9f, 1, 1, 1},
      {-1.9f, -1, 0, -1},
      {40000.0f, 32767, 40000, 40000},
      {-40000.0f, -32768, 0, -40000},
      {70000.0f, 32767, 65535, 70000},
      {3e9f, 32767, 65535, 2147483647},
      {-3e9f, -32768, 0, -2147483647 - 1},
      {kInf, 32767, 65535, 2147483647},
      {-kInf, -32768, 0, -2147483647 - 1},
      {kNaN, 0, 0, 0},
  };
  // In-range values are cut towards zero, so -1.9 gives -1 when signed and 0 when unsigned;
  // out-of-range ones stop at the nearest limit.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(core::sat_cast<int16_t>(r.in), r.i16);
    EXPECT_EQ(core::sat_cast<uint16_t>(r.in), r.u16);
    EXPECT_EQ(core::sat_cast<int32_t>(r.in), r.i32);
  }
  // The largest 64-bit values are not representable in float: must not overflow.
  EXPECT_EQ(core::sat_cast<int64_t>(9.3e18f), std::numeric_limits<int64_t>::max());
  // 1.9e19 lies just above 2^64, about 1.845e19, where a plain cast would be undefined.
  EXPECT_EQ(core::sat_cast<uint64_t>(1.9e19f), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(core::sat_cast<uint64_t>(1e300), std::numeric_limits<uint64_t>::max());
  // Halves go away from zero: 2.5 gives 3, not the even neighbour 2.
  EXPECT_EQ(core::sat_round<int>(2.5f), 3);
  EXPECT_EQ(core::sat_round<int>(-2.5f), -3);
}

TEST(MinMax, NonNaNOperandWins) {
  // NaN is tried on both sides, since a plain comparison would give an answer that depends on the
  // argument order.
  EXPECT_EQ(core::max_f(kNaN, 2.0f), 2.0f);
  EXPECT_EQ(core::max_f(2.0f, kNaN), 2.0f);
  EXPECT_EQ(core::min_f(kNaN, -1.0f), -1.0f);
  EXPECT_EQ(core::clamp01(kNaN), 0.0f);
  EXPECT_EQ(core::clamp01(7.0f), 1.0f);
  EXPECT_EQ(core::finite_or(kInf, 0.5f), 0.5f);
}

TEST(Colour, SrgbRoundTripAndKnownPoints) {
  EXPECT_FLOAT_EQ(core::srgb_to_linear(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(core::srgb_to_linear(1.0f), 1.0f);
  EXPECT_NEAR(core::srgb_to_linear(0.5f), 0.2140411f, 1e-6);
  for (int i = 0; i <= 255; ++i) {
    float c = static_cast<float>(i) / 255.0f;
    // Covers all 256 levels of an 8-bit channel; the tolerance is far below one level, about
    // 0.0039.
    EXPECT_NEAR(core::linear_to_srgb(core::srgb_to_linear(c)), c, 2e-6f) << i;
  }
}

TEST(XorShift32, KnownSequenceAndZeroSeed) {
  core::XorShift32 r(1);
  // From 1, the shifts 13, 17 and 5 give 8193, 8193 again, then 8193 ^ 262176 = 270369.
  EXPECT_EQ(r.next(), 270369u);
  EXPECT_EQ(r.next(), 67634689u);
  // Zero is a fixed point of xorshift: used as the state, it would yield 0 for ever.
  core::XorShift32 z(0);
  EXPECT_NE(z.next(), 0u);
  core::XorShift32 f(12345);
  for (int i = 0; i < 10000; ++i) {
    float v = f.next_f32();
    ASSERT_GE(v, 0.0f);
    // 1 itself is excluded, which rounding a large 32-bit integer to float could otherwise
    // produce.
    ASSERT_LT(v, 1.0f);
  }
}

TEST(TimeStamp, LayoutSortsInTimeOrder) {
  const std::string s = core::local_time_stamp();
  EXPECT_TRUE(std::regex_match(s, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2})"))) << s;
  // Text order equals time order because the fields run from year to second with fixed widths.
  EXPECT_LT(core::time_stamp(1000000000), core::time_stamp(1000000001));
}

TEST(Channel, DrainsInOrderAcrossThreadsAndCloses) {
  auto [tx, rx] = core::make_channel<int>();
  std::thread a([s = tx] { for (int i = 0; i < 1000; ++i) s.send(i); });
  std::thread b([s = tx] { for (int i = 1000; i < 2000; ++i) s.send(i); });
  a.join();
  b.join();
  EXPECT_FALSE(rx.closed());  // tx still alive
  auto all = rx.drain();
  ASSERT_EQ(all.size(), 2000u);
  // Each sender's items must stay in order, but the two may interleave freely. Each start value is
  // one below that sender's first item.
  int last_a = -1, last_b = 999;
  for (int v : all) {
    if (v < 1000) { EXPECT_GT(v, last_a); last_a = v; }
    else { EXPECT_GT(v, last_b); last_b = v; }
  }
  { auto gone = std::move(tx); }
  EXPECT_TRUE(rx.closed());
}

TEST(Channel, SendFailsOnceReceiverIsGone) {
  auto [tx, rx] = core::make_channel<int>();
  EXPECT_TRUE(tx.send(1));
  { auto dropped = std::move(rx); }
  // The failed send is how a sender learns that nobody will read its items.
  EXPECT_FALSE(tx.send(2));
  EXPECT_FALSE(tx.receiver_alive());
}

TEST(Channel, RecvWaitsForAnItemAndEndsWithTheLastSender) {
  auto [tx, rx] = core::make_channel<int>();
  std::optional<int> first, second, after;
  std::thread worker([&, r = std::move(rx)]() mutable {
    first = r.recv();
    second = r.recv();
    after = r.recv();  // every sender gone: nothing, without waiting for ever
  });
  tx.send(7);
  // The copy is a sender in its own right, so the channel stays open until both are gone.
  auto copy = tx;
  copy.send(8);
  { auto gone = std::move(tx); }
  { auto gone = std::move(copy); }
  // The optionals are written by the worker without a lock; joining first makes reading them below
  // well defined.
  worker.join();
  EXPECT_EQ(first, 7);
  EXPECT_EQ(second, 8);
  EXPECT_FALSE(after);
}

TEST(ResultSlot, TakeOnce) {
  core::ResultSlot<std::string> slot;
  EXPECT_FALSE(slot.take());
  std::thread w([&] { slot.put("fait"); });
  w.join();
  EXPECT_TRUE(slot.ready());
  EXPECT_EQ(slot.take().value_or(""), "fait");
  // Taking empties the slot, so one result is never handled twice.
  EXPECT_FALSE(slot.take());
}

}  // namespace

// The randomiser: the generator's seed and steps, each kind of parameter
// over many draws, and random chains over many draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "effects/table.h"
#include "ui/hasard/hasard.h"

namespace {

namespace hz = ui::hasard;

// The clock counts in units of 100 ns, as the 10000000 added for one second shows; this is its
// value at the start of 1970.
constexpr std::int64_t k1970 = 116444736000000000;
std::int64_t one_second_after_1970() { return k1970 + 10000000; }
std::int64_t before_1970() { return k1970 - 1; }

TEST(Generator, SeedsFromTheClockThenSteps) {
  // 10000000 ticks are 1000000000 ns, and the extra 1 keeps the seed off 0 at 1970 itself. Earlier
  // times, a clock of 0 included, take one fixed seed.
  EXPECT_EQ(hz::seed_from(k1970 + 10000000), 1000000001u);
  EXPECT_EQ(hz::seed_from(k1970), 1u);
  EXPECT_EQ(hz::seed_from(before_1970()), 0x9e3779b97f4a7c15ull);
  EXPECT_EQ(hz::seed_from(0), 0x9e3779b97f4a7c15ull);

  hz::set_state(1);
  // The shifts take 1 to 0x2001, 0x2041, then 0x40822041. That is below 2^40, and the draw uses
  // only the bits from 40 up, so it is exactly 0.
  EXPECT_EQ(hz::draw(), 0.0f);
  EXPECT_EQ(hz::state(), 0x40822041u);

  // A first draw seeds from the (injected) clock before its step.
  hz::set_clock(&one_second_after_1970);
  // State 0 means unseeded, so it must be set again before each clock is tried; any other state
  // would just be stepped.
  hz::set_state(0);
  hz::draw();
  std::uint64_t s = 1000000001u;
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  EXPECT_EQ(hz::state(), s);
  hz::set_clock(&before_1970);
  hz::set_state(0);
  const float u = hz::draw();
  s = 0x9e3779b97f4a7c15ull;
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  EXPECT_EQ(hz::state(), s);
  // The top 24 bits fit a float exactly, so the largest draw is 1 - 2^-24 and rounding can't reach
  // 1.
  EXPECT_EQ(u, static_cast<float>(s >> 40) * 0x1p-24f);
  hz::set_clock(nullptr);
  // The real clock seeds too: some state other than 0.
  hz::set_state(0);
  hz::draw();
  EXPECT_NE(hz::state(), 0u);
}

TEST(Generator, DrawsFromManyThreadsNeverRepeatAState) {
  hz::set_state(12345);
  // The four vectors exist before any thread starts, so the captured references stay valid, and
  // each thread writes only to its own.
  std::vector<std::vector<std::uint64_t>> seen(4);
  std::vector<std::thread> threads;
  for (auto& v : seen)
    threads.emplace_back([&v] {
      for (int i = 0; i < 2000; ++i) {
        const float u = hz::draw();
        // The negated test also catches NaN, which fails both comparisons.
        if (!(u >= 0.0f && u < 1.0f)) v.push_back(0);
      }
    });
  for (auto& t : threads) t.join();
  for (auto& v : seen) EXPECT_TRUE(v.empty());
  // 8000 steps from 12345, whatever the interleaving.
  std::uint64_t s = 12345;
  for (int i = 0; i < 8000; ++i) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
  }
  // Each draw must read and write the state as one step: if two threads stepped from the same
  // value, the end state would fall short of 4 * 2000 steps.
  EXPECT_EQ(hz::state(), s);
}

TEST(Parameters, EachKindOverManyDraws) {
  hz::set_state(0x1234567u);
  // No choices, 0 decimals, range 0 to 10, default 10. Draws stay within 3 of the default, 0.3 of
  // the range, and are cut at the maximum, which leaves 7 to 10.
  const hz::ParamDesc whole{{}, 0, 0.0f, 10.0f, 10.0f, false};
  std::set<float> values;
  for (int i = 0; i < 10000; ++i) {
    const float v = hz::random_param(whole);
    ASSERT_GE(v, 7.0f);
    ASSERT_LE(v, 10.0f);
    ASSERT_EQ(v, std::round(v));
    values.insert(v);
  }
  EXPECT_EQ(values, (std::set<float>{7, 8, 9, 10}));

  static constexpr std::array<std::string_view, 4> four = {"a", "b", "c", "d"};
  const hz::ParamDesc choice{four, 0, 0.0f, 3.0f, 0.0f, false};
  std::set<float> picks;
  for (int i = 0; i < 10000; ++i) picks.insert(hz::random_param(choice));
  EXPECT_EQ(picks, (std::set<float>{0, 1, 2, 3}));

  const hz::ParamDesc colour{{}, 0, 0.0f, 16777215.0f, 0.0f, true};
  int lo = 255, hi = 0;
  for (int i = 0; i < 10000; ++i) {
    // A packed colour is at most 16777215, below 2^24, so the float holds it without loss.
    const auto c = static_cast<std::uint32_t>(hz::random_param(colour));
    for (std::uint32_t ch : {c >> 16, (c >> 8) & 255u, c & 255u}) {
      lo = std::min(lo, static_cast<int>(ch));
      hi = std::max(hi, static_cast<int>(ch));
    }
  }
  // The channels run from 0.06 to 0.6 of 255, that is 15.3 to 153, the low and high levels of
  // saturation 0.9 and value 0.6.
  EXPECT_EQ(lo, 15);
  EXPECT_EQ(hi, 153);
}

TEST(Parameters, RoundingAndBadDescriptionsStayFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    hz::ParamDesc p;
    float lo, hi;
  };
  // The last two numbers of each row bound the result: 0.5 give or take 0.3 with 12 decimals, the
  // swapped range for a minimum above the maximum, and 1e30 either way for infinite limits.
  const Case cases[] = {
      {"no choice, min = max, 0 decimals", {{}, 0, 2.0f, 2.0f, 2.0f, false}, 2.0f, 2.0f},
      {"12 decimals", {{}, 12, 0.0f, 1.0f, 0.5f, false}, 0.2f, 0.8f},
      {"NaN default", {{}, 2, 0.0f, 1.0f, nan, false}, 0.0f, 1.0f},
      {"min above max", {{}, 2, 5.0f, 1.0f, 3.0f, false}, 1.0f, 5.0f},
      {"all infinite", {{}, 0, -inf, inf, nan, false}, -1e30f, 1e30f},
  };
  hz::set_state(99);
  for (const Case& c : cases)
    for (int i = 0; i < 1000; ++i) {
      const float v = hz::random_param(c.p);
      ASSERT_TRUE(std::isfinite(v)) << c.what;
      ASSERT_GE(v, c.lo) << c.what;
      ASSERT_LE(v, c.hi) << c.what;
    }
  // Halves away from zero.
  EXPECT_EQ(std::round(7.5f), 8.0f);
  // Rounding halves to even would give -2 here.
  EXPECT_EQ(std::round(-2.5f), -3.0f);
}

TEST(Colours, SectorFormula) {
  struct Case {
    float hue, r, g, b;
  };
  // With saturation 0.9 and value 0.6 the high channel is 0.6 and the low one 0.6 * 0.1 = 0.06.
  // Hue 30 is halfway through the first sector, so green is 0.06 + 0.54 / 2 = 0.33.
  const Case cases[] = {{0, 0.6f, 0.06f, 0.06f}, {60, 0.6f, 0.6f, 0.06f}, {120, 0.06f, 0.6f, 0.06f},
                        {180, 0.06f, 0.6f, 0.6f}, {240, 0.06f, 0.06f, 0.6f}, {300, 0.6f, 0.06f, 0.6f},
                        {30, 0.6f, 0.33f, 0.06f}};
  for (const Case& c : cases) {
    float r = 0, g = 0, b = 0;
    hz::hsv_to_rgb(c.hue, 0.9f, 0.6f, r, g, b);
    EXPECT_NEAR(r, c.r, 1e-5f) << c.hue;
    EXPECT_NEAR(g, c.g, 1e-5f) << c.hue;
    EXPECT_NEAR(b, c.b, 1e-5f) << c.hue;
  }
}

TEST(Chains, ManyDrawsKeepTheRules) {
  // The count is exact, so a change to the set of candidates has to be matched here.
  ASSERT_EQ(hz::candidates().size(), 113u);
  for (const effects::EffectKind* k : hz::candidates())
    for (std::string_view banned : {"noir", "image", "inversion", "exposition"}) ASSERT_NE(k->id, banned);
  hz::set_state(0xC0FFEEu);
  std::array<int, 4> sizes{};
  for (int n = 0; n < 100000; ++n) {
    const std::vector<project::EffectDef> chain = hz::random_effects();
    // Both size checks must stop the test before the size indexes the four counters, whose slot 0
    // stays unused.
    ASSERT_GE(chain.size(), 1u);
    ASSERT_LE(chain.size(), 3u);
    ++sizes[chain.size()];
    int heavy = 0;
    std::set<std::string> kinds;
    for (const project::EffectDef& fx : chain) {
      kinds.insert(fx.kind);
      heavy += effects::is_heavy(fx.kind);
      const effects::EffectKind* k = effects::find_effect(fx.kind);
      ASSERT_TRUE(k);
      ASSERT_EQ(fx.params.size(), k->params.size()) << fx.kind;
      for (const effects::ParamDef& p : k->params) {
        // A missing name makes at() throw; together with the equal counts this proves that the
        // chain has exactly the table's parameters.
        const float v = fx.params.at(std::string(p.name));
        ASSERT_TRUE(std::isfinite(v));
        // Colours, choices and reversed ranges are only checked to be finite.
        if (!p.colour && p.choices.empty() && p.min <= p.max) {
          ASSERT_GE(v, p.min) << fx.kind << " " << p.name;
          ASSERT_LE(v, p.max) << fx.kind << " " << p.name;
        }
      }
    }
    ASSERT_EQ(kinds.size(), chain.size()) << "never one kind twice";
    ASSERT_LE(heavy, 1);
  }
  // Lengths 1 to 3 are equally likely, about 33333 each; the standard deviation is near 149, so
  // 1500 is a wide margin.
  for (int s = 1; s <= 3; ++s) EXPECT_NEAR(sizes[s], 100000 / 3, 1500) << s;
}

}  // namespace

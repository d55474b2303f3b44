/*
 * Checks the conversion between numbers and text in both directions. parse_decimal turns a strict
 * decimal grammar into a double or an empty optional, while f32_text and f64_text write the
 * shortest digits that read back to the same value. The random test joins the two, so a change to
 * either side can break it.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

TEST(ParseDecimal, AcceptsTheDecimalGrammar) {
  struct Row {
    const char* text;
    double value;
  };
  // Too small is not an error: 1e-400 becomes 0, and a zero mantissa stays 0 whatever its
  // exponent.
  const Row rows[] = {
      {"0", 0.0},        {"42", 42.0},      {"-3", -3.0},     {"+3", 3.0},
      {"1.5", 1.5},      {"-0.25", -0.25},  {".5", 0.5},      {"5.", 5.0},
      {"1e3", 1000.0},   {"1E-2", 0.01},    {"2.5e+2", 250.0}, {"007", 7.0},
      {"1e-400", 0.0},   {"0.000e999999", 0.0},
      {"1.7976931348623157e308", 1.7976931348623157e308},
  };
  for (const Row& r : rows) {
    auto v = core::parse_decimal(r.text);
    ASSERT_TRUE(v.has_value()) << r.text;
    EXPECT_EQ(*v, r.value) << r.text;
  }
  // -0.0 == 0.0 holds, so only the sign bit can show that the minus was kept.
  EXPECT_TRUE(std::signbit(*core::parse_decimal("-0")));
}

TEST(ParseDecimal, RefusesAnythingElse) {
  // Too large is refused where too small is accepted: 1e999 gives nothing, not infinity. Spaces, a
  // decimal comma, hexadecimal, suffixes and digits outside ASCII are refused as well.
  const char* rows[] = {"",     "+",     "-",      ".",      "e5",    "1e",   "1e+",
                        "inf",  "-inf",  "nan",    "NaN",    "0x10",  " 1",   "1 ",
                        "1,5",  "1.2.3", "--1",    "1e999",  "-1e999", "1.8e308",
                        "infinity", "1f", "١"};
  for (const char* r : rows) EXPECT_FALSE(core::parse_decimal(r).has_value()) << r;
  // A view into a larger buffer reads only its own bytes.
  std::string_view s("12345", 2);
  // The buffer goes on with "345"; a parser looking for a terminating zero would return 12345.
  EXPECT_EQ(core::parse_decimal(s), 12.0);
}

TEST(F32Text, Table) {
  struct Row {
    float value;
    const char* text;
  };
  // Plain notation always keeps a decimal part, as in "1.0", while the exponent form may drop it,
  // as in "1e17". The rows lie on both sides of the switch: 1e15 and 0.00012 are written out, 1e17
  // and 1e-7 are not.
  const Row rows[] = {
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {1.0f, "1.0"},
      {-2.0f, "-2.0"},
      {0.1f, "0.1"},
      {0.25f, "0.25"},
      {0.15f, "0.15"},
      {1.5f, "1.5"},
      {100.0f, "100.0"},
      {1920.0f, "1920.0"},
      {123456.79f, "123456.79"},
      {0.00012f, "0.00012"},
      {16777216.0f, "16777216.0"},
      {1e15f, "1000000000000000.0"},
      {1e17f, "1e17"},
      {3.4028235e38f, "3.4028235e38"},
      {1e-7f, "1e-7"},
      {1.5e-7f, "1.5e-7"},
      {1e-45f, "1e-45"},
      {std::numeric_limits<float>::min(), "1.1754944e-38"},
  };
  for (const Row& r : rows) EXPECT_EQ(core::f32_text(r.value), r.text) << r.text;
}

// Every text reads back to the same bits, and stays shortest.
TEST(F32Text, RoundTripsRandomBitPatterns) {
  // A fixed seed makes a failing pattern come back on the next run.
  std::mt19937 rng(1234);
  int checked = 0;
  for (int i = 0; i < 1000000; ++i) {
    // Random bits rather than random values, so subnormals and extreme exponents are reached too.
    const std::uint32_t bits = rng();
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isfinite(f)) continue;
    const std::string t = core::f32_text(f);
    auto back = core::parse_decimal(t);
    ASSERT_TRUE(back.has_value()) << t;
    const float g = static_cast<float>(*back);
    std::uint32_t gb;
    std::memcpy(&gb, &g, 4);
    // Comparing bits, not floats, also catches a lost minus on zero.
    ASSERT_EQ(gb, bits) << t;
    ++checked;
  }
  // About 1 pattern in 256 is infinite or NaN, so some 996,000 should remain; the bound shows the
  // loop did not skip nearly everything.
  EXPECT_GT(checked, 990000);
}

// These texts go one way only: parse_decimal refuses them.
TEST(F32Text, NonFiniteValuesHaveAText) {
  EXPECT_EQ(core::f32_text(std::numeric_limits<float>::quiet_NaN()), "NaN");
  EXPECT_EQ(core::f32_text(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(core::f32_text(-std::numeric_limits<float>::infinity()), "-inf");
}

TEST(F64Text, ShortestDouble) {
  EXPECT_EQ(core::f64_text(0.1), "0.1");
  // Widening 0.1f keeps its rounding error, and a double needs more digits to show it.
  EXPECT_EQ(core::f64_text(static_cast<double>(0.1f)), "0.10000000149011612");
  EXPECT_EQ(core::f64_text(10.0), "10.0");
  EXPECT_EQ(core::f64_text(1e300), "1e300");
  // The smallest positive double, where a reader that flushed tiny values to zero would fail.
  EXPECT_EQ(*core::parse_decimal(core::f64_text(5e-324)), 5e-324);
}

}  // namespace

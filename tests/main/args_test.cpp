// Window size and capture time read from the environment's text.
#include <gtest/gtest.h>

#include <cmath>

#include "main/startup/args.h"

namespace {

using startup::WindowSize;

// Checks how text from the environment becomes a window size, an unsigned 32-bit number or a
// capture time. The strict parsers refuse bad text as a whole and do not clamp it, while
// window_size and capture_time turn a refusal, a null pointer or invalid UTF-8 into a default.
TEST(Args, WindowSizeTable) {
  struct Case {
    const char* text;
    // The flag in an accepted size is true; the 1600 by 900 fallback carries false, so a caller
    // can tell a requested size from the default.
    std::optional<WindowSize> want;
  };
  const Case cases[] = {
      {"1280x720", WindowSize{1280, 720, true}},
      {" 1280 x 720 ", WindowSize{1280, 720, true}},
      {"+1280x720", WindowSize{1280, 720, true}},
      {"1280x+720", WindowSize{1280, 720, true}},
      {"\t1280\u3000x\u00a0720\n", WindowSize{1280, 720, true}},  // Unicode white space trimmed
      {"0001280x0720", WindowSize{1280, 720, true}},
      {"1x1", WindowSize{1, 1, true}},
      {"16384x16384", WindowSize{16384, 16384, true}},
      {"1280X720", std::nullopt},  // capital X
      {"1280x", std::nullopt},
      {"x720", std::nullopt},
      {"x", std::nullopt},
      {"", std::nullopt},
      {"1280", std::nullopt},
      {"-1x5", std::nullopt},
      {"+x5", std::nullopt},  // a sign alone
      {"++5x5", std::nullopt},
      {"4294967296x5", std::nullopt},  // above 32 bits
      {"5x4294967295", std::nullopt},  // fits 32 bits, far too large for a window
      {"0x0", std::nullopt},
      {"0x720", std::nullopt},
      {"1280x0", std::nullopt},
      {"16385x10", std::nullopt},
      {"10x16385", std::nullopt},
      {"1280x720x3", std::nullopt},  // the height part is "720x3"
      {"12 80x720", std::nullopt},
      {"1280.0x720", std::nullopt},
      {"0x10x10", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(startup::parse_window_size(c.text), c.want) << '"' << c.text << '"';
}

TEST(Args, WindowSizeFromTheEnvironmentFallsBackTo1600x900) {
  // The inner parentheses keep the macro from taking the commas between the braces as argument
  // separators.
  EXPECT_EQ(startup::window_size(nullptr), (WindowSize{1600, 900, false}));
  EXPECT_EQ(startup::window_size("16385x10"), (WindowSize{1600, 900, false}));
  EXPECT_EQ(startup::window_size("1280x720\xff"), (WindowSize{1600, 900, false}));  // not valid text
  EXPECT_EQ(startup::window_size("800x600"), (WindowSize{800, 600, true}));
}

TEST(Args, UnsignedNumbers) {
  EXPECT_EQ(startup::parse_u32("0"), 0u);
  EXPECT_EQ(startup::parse_u32("+7"), 7u);
  EXPECT_EQ(startup::parse_u32("4294967295"), 4294967295u);
  // Overflow is judged by value, not by length: leading zeros may run past ten digits.
  EXPECT_EQ(startup::parse_u32("00000000000000000004294967295"), 4294967295u);
  // 4294967296 is 2 to the power 32, one too many. Spaces are refused here, so the size parser has
  // to trim its parts first.
  for (const char* bad : {"", "+", "-0", "4294967296", "99999999999999999999", " 1", "1 ", "0x10", "1e3"})
    EXPECT_EQ(startup::parse_u32(bad), std::nullopt) << bad;
}

TEST(Args, CaptureTimeTable) {
  struct Case {
    const char* text;
    double want;
  };
  // "1e999" is well formed but too large for a double, so it gets the default like "inf". Unlike
  // the window size, a leading space is not trimmed.
  const Case cases[] = {
      {"1", 1.0},      {"0.5", 0.5},   {"2.5e1", 25.0}, {"+3", 3.0},     {"0", 0.0},
      {"-0", 0.0},     {".25", 0.25},  {"nan", 5.0},    {"NaN", 5.0},    {"inf", 5.0},
      {"-inf", 5.0},   {"-1", 5.0},    {"-0.5", 5.0},   {"abc", 5.0},    {"", 5.0},
      {" 3", 5.0},     {"3s", 5.0},    {"1e999", 5.0},  {"0x10", 5.0},   {"1,5", 5.0},
  };
  for (const Case& c : cases) EXPECT_EQ(startup::capture_time(c.text), c.want) << '"' << c.text << '"';
  EXPECT_EQ(startup::capture_time(nullptr), 5.0);
  EXPECT_EQ(startup::capture_time("2\xff"), 5.0);
  // The second argument replaces the default of 5 seconds.
  EXPECT_EQ(startup::capture_time("abc", 4.0), 4.0);
  // Needed because -0.0 compares equal to 0.0, so the table cannot see a leftover sign.
  EXPECT_FALSE(std::signbit(startup::capture_time("-0")));
}

}  // namespace

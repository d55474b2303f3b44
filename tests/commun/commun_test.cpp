#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/commun.h"
#include "ui_commun/ui_commun.h"

namespace {

struct StampCase {
  const char* text;
  std::int64_t want;
};

constexpr std::int64_t MARCH_1_2024 = 1709251200;  // 2024-03-01T00:00:00Z

TEST(ParseTimestamp, ReadsRfc3339Forms) {
  const StampCase cases[] = {
      {"2024-03-01T00:00:00Z", MARCH_1_2024},
      {"2024-03-01T01:00:00+01:00", MARCH_1_2024},
      {"2024-02-29T23:00:00-01:00", MARCH_1_2024},
      {"2024-03-01T00:00:00.123456Z", MARCH_1_2024},
      {"2024-03-01T00:00:00.5+00:00", MARCH_1_2024},
      {"2024-03-01T00:00:00", MARCH_1_2024},       // no zone: UTC
      {"2024-03-01T00:00:00junk", MARCH_1_2024},   // anything else after the seconds: UTC
      {"2024/03/01 00:00:00", MARCH_1_2024},       // separators are not checked
      {"1970-01-01T00:00:00Z", 0},
      {"2000-01-01T00:00:00Z", 946684800},
      {"2024-12-31T23:59:59Z", 1735689599},
      {"2024-02-30T00:00:00Z", MARCH_1_2024},          // day carries over (29 days in February 2024)
      {"2024-03-00T00:00:00Z", MARCH_1_2024 - 86400},
      {"2023-13-01T00:00:00Z", 1704067200},            // month 13 is January of the next year
  };
  for (const auto& c : cases) EXPECT_EQ(commun::parse_timestamp(c.text), c.want) << c.text;
}

TEST(ParseTimestamp, RefusesMalformedAndEarlyTexts) {
  const char* cases[] = {
      "1969-12-31T23:59:59Z",          // before 1970
      "2024-03-01",                    // too short
      "",                              //
      "2024-03-01T00:00:0",            // 18 bytes
      "2O24-03-01T00:00:00Z",          // letter in the year
      "2024-+3-01T00:00:00Z",          // sign in a field
      "2024-03-01T00:00:00+1",         // offset cut short
      "2024-03-01T00:00:00+01:",       // minutes missing
      "2024-03-01T00:00:00+aa:00",     // offset not a number
      "2024-03-01T00:00:\xc3\xa9Z",    // field inside a multi-byte character
  };
  for (const char* c : cases) EXPECT_EQ(commun::parse_timestamp(c), -1) << c;
}

TEST(ParseHexColour, ReadsAndFallsBackToBlack) {
  struct Case {
    const char* text;
    commun::Rgb8 want;
  };
  const Case cases[] = {
      {"#ff4d2e", {255, 77, 46}},
      {"ff4d2e", {255, 77, 46}},
      {"##ff4d2e", {255, 77, 46}},
      {"#FF4D2E", {255, 77, 46}},
      {"#abc", {0x00, 0x0a, 0xbc}},        // not expanded
      {"#80ff4d2e", {255, 77, 46}},        // top byte ignored
      {"#00000000ff4d2e", {255, 77, 46}},  // leading zeros fit in 32 bits
      {"#gg0000", {0, 0, 0}},
      {"", {0, 0, 0}},
      {"#", {0, 0, 0}},
      {"#1ff4d2e00", {0, 0, 0}},           // above 32 bits
      {"#+ff", {0, 0, 0xff}},              // one sign, as a number may have
      {"#++ff", {0, 0, 0}},
      {"#+", {0, 0, 0}},
      {"#ff 4d2e", {0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(commun::parse_hex_colour(c.text), c.want) << c.text;
}

TEST(ObsHelp, OnlyTheExactValueOpensIt) {
  struct Case {
    const char* value;
    bool before, after;
  };
  const Case cases[] = {
      {"obs", false, true}, {"OBS", false, false}, {"obs ", false, false}, {"", false, false},
      {nullptr, false, false}, {nullptr, true, true},  // an open help stays open
      {"autre", true, true},
  };
  for (const auto& c : cases) {
    bool flag = c.before;
    ui::obs_help_forced(flag, c.value);
    EXPECT_EQ(flag, c.after) << (c.value ? c.value : "(none)");
  }
}

TEST(CachedImage, TwoStepLookupMatchesPathsByComponents) {
  ui::ImageCache cache;
  EXPECT_FALSE(ui::cached_image(cache, 1));
  cache.slots[1] = "C:\\a\\b.png";
  EXPECT_FALSE(ui::cached_image(cache, 1)) << "empty second map";
  cache.values["C:/a/b.png"] = 2.5f;
  cache.values["/srv/img/c.png"] = 4.0f;
  cache.slots[2] = "/srv//img/./c.png";
  cache.slots[3] = "/srv/img/d.png";
  cache.slots[4] = "srv/img/c.png";  // relative is another path
  EXPECT_EQ(ui::cached_image(cache, 1), 2.5f);
  EXPECT_EQ(ui::cached_image(cache, 2), 4.0f);
  EXPECT_FALSE(ui::cached_image(cache, 3));
  EXPECT_FALSE(ui::cached_image(cache, 4));
  EXPECT_FALSE(ui::cached_image(cache, 99));
}

TEST(CachedImage, SamePathTable) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"C:/a/b.png", "C:\\a\\b.png", true}, {"a/b/", "a/b", true},   {"a/./b", "a/b", true},
      {"a/b", "a/c", false},                {"/a", "a", false},      {"a/b", "a/b/c", false},
      {"A/b", "a/b", false},  // case counts (Linux)
  };
  for (const auto& c : cases) EXPECT_EQ(ui::same_path(c.a, c.b), c.same) << c.a << " | " << c.b;
}

}  // namespace

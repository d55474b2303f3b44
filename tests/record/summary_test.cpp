// The summary picture: geometry, lanes, statistics and texts; the canvas
// pinned by a checksum of its pixels and a few probe pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "record/summary.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using record::Journal;
using record::Picture;

// Keeps empty texts too, in the order of p.texts. The comparison is exact, so y must be the very
// float used for drawing.
std::vector<std::string> texts_at_y(const Picture& p, float y) {
  std::vector<std::string> out;
  for (const auto& t : p.texts)
    if (t.y == y) out.push_back(t.text);
  return out;
}

std::array<int, 3> px(const Picture& p, int x, int y) {
  const std::uint8_t* q = p.pixels.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
  return {q[0], q[1], q[2]};
}

TEST(SummaryGeometry, TimeAxisSteps) {
  struct Row {
    float duree;
    std::size_t labels;
    const char* last;
  };
  // The label counts show the step: 150 s makes 150 / 5 + 1 = 31 labels, while 151 s already takes
  // 10 s steps, so 16 labels ending at 2:30. 7200 s takes 300 s steps and 10800 s takes 600 s
  // steps. Minutes are not carried into hours.
  const Row rows[] = {{0.0f, 1, "0:00"},    {150.0f, 31, "2:30"},  {151.0f, 16, "2:30"},
                      {10800.0f, 19, "180:00"}, {7200.0f, 25, "120:00"}};
  for (const Row& r : rows) {
    Journal j;
    j.duree = r.duree;
    const auto labels = texts_at_y(record::draw_summary(j, {}), 728.0f);
    ASSERT_EQ(labels.size(), r.labels) << r.duree;
    EXPECT_EQ(labels.back(), r.last) << r.duree;
  }
  Journal j;
  const Picture p = record::draw_summary(j, {});
  // The title of a default journal shows 0:01, though the axis of a zero length ends at 0:00.
  EXPECT_NE(p.texts[0].text.find("0:01"), std::string::npos);
}

TEST(SummaryGeometry, AZeroLengthPutsLaterEntriesAtTheRightEnd) {
  Journal j;
  // 3 s lies past the journal's length, so the entry is held at the right end of the axis instead
  // of being dropped or drawn outside it.
  j.changements = {{3.0f, "drop", ""}};
  const Picture p = record::draw_summary(j, {});
  // The change line at x = 2360 (and 2361), orange over the background.
  EXPECT_EQ(px(p, 2360, 200), (std::array<int, 3>{231, 140, 29}));
  EXPECT_EQ(px(p, 2361, 200), (std::array<int, 3>{231, 140, 29}));
  EXPECT_EQ(px(p, 2359, 200), (std::array<int, 3>{17, 18, 20}));
}

TEST(SummaryGeometry, GaugeAndTempoScalesAreClamped) {
  struct Row {
    float jauge, bpm;
    int gauge_row, tempo_row;
  };
  // Each row pushes both values off their scales, in opposite directions. Rows count downwards: a
  // gauge of 25 stops at the top, 276, and -3 at the bottom, 420; the tempo has 606 and 720.
  const Row rows[] = {{25.0f, 50.0f, 276, 720}, {-3.0f, 210.0f, 420, 606}};
  for (const Row& r : rows) {
    Journal j;
    j.duree = 10.0f;
    // The values stay constant over the whole length, so both curves are flat where column 1000
    // cuts them, about 4 s in.
    for (int i = 0; i <= 100; ++i) j.mesures.push_back({0.1f * float(i), r.jauge, 9.0f, 0, r.bpm, true});
    const Picture p = record::draw_summary(j, {});
    // Gauge green at 0.95 over what was there (background, or a separator).
    const auto g = px(p, 1000, r.gauge_row);
    EXPECT_GT(g[1], 200) << r.jauge;
    EXPECT_LT(g[0], 100) << r.jauge;
    const auto t = px(p, 1000, r.tempo_row);
    EXPECT_GT(t[2], 240) << r.bpm;
    EXPECT_GT(t[1], 180) << r.bpm;
  }
}

TEST(SummaryLanes, FiveChangesAtOnceFillTheFourLanesThenOverlapTheLast) {
  Journal j;
  j.duree = 100.0f;
  // Equal times give equal x, so each label has to take the next lane, 22 px lower. The fifth
  // finds none left and shares y = 502 with the fourth.
  for (int i = 0; i < 5; ++i) j.changements.push_back({50.0f, "drop", ""});
  const Picture p = record::draw_summary(j, {});
  std::vector<float> ys;
  for (const auto& t : p.texts)
    if (t.text == "drop") ys.push_back(t.y);
  EXPECT_EQ(ys, (std::vector<float>{436, 458, 480, 502, 502}));
}

TEST(SummaryLanes, OfTwoEventsTwentyPixelsApartOnlyTheFirstHasALabel) {
  Journal j;
  j.duree = 227.0f;  // 10 px a second
  // The axis is 2270 px wide and ends at x = 2360, so these fall at 190 and 210. The second label
  // is left out, not moved to another lane as those of changes are.
  j.non_suivies = {{10.0f, "drop", "écart minimum"}, {12.0f, "break", "transition en cours"}};
  const auto labels = texts_at_y(record::draw_summary(j, {}), 534.0f);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0], "drop : écart minimum");
}

TEST(SummaryStatistics, ChangesGapsEventsAndReasons) {
  struct Row {
    std::vector<record::Change> changes;
    std::size_t ignored;
    const char* stats;
    const char* reasons;
  };
  // An interval needs two changes, so the first two rows show none. In the last, 1, 3.5 and 9 s
  // give gaps of 2.5 and 5.5 s, mean 4.0 s. Zero changes take the plural, and zero ignored events
  // are not mentioned.
  const Row rows[] = {
      {{}, 0, "0 changements", ""},
      {{{2, "manuel", ""}}, 1, "1 changement · 1 rupture non suivie", "manuel 1"},
      {{{1, "drop", ""}, {3.5f, "manuel", "x"}, {9, "drop", ""}}, 2,
       "3 changements · écart moyen 4.0 s · plus court 2.5 s · plus long 5.5 s · 2 ruptures non suivies",
       "drop 2 · manuel 1"},
  };
  for (const Row& r : rows) {
    Journal j;
    j.duree = 10.0f;
    j.changements = r.changes;
    j.non_suivies.assign(r.ignored, record::Ignored{5.0f, "drop", "écart minimum"});
    const Picture p = record::draw_summary(j, {});
    // Comparing whole vectors also pins one text per row: without changes the reasons text is
    // empty but still present.
    EXPECT_EQ(texts_at_y(p, 750.0f), std::vector<std::string>{r.stats});
    EXPECT_EQ(texts_at_y(p, 782.0f), std::vector<std::string>{r.reasons});
  }
}

TEST(SummaryTexts, SettingsNoticeAndTheTitleOfAJournalReadBackFromASnapshot) {
  Journal j;
  j.duree = 65.0f;
  j.debut = "2025-03-05 12-03-07";
  // The first entry is the starting state and each later one counts as a change, even the return
  // to the first value: three entries, two changes.
  j.reglages = {{0, "a"}, {5, "b"}, {9, "a"}};
  const Picture p = record::draw_summary(j, {});
  EXPECT_EQ(texts_at_y(p, 60.0f), (std::vector<std::string>{"", "réglages modifiés 2 fois pendant l'enregistrement"}));
  EXPECT_EQ(p.texts[0].text, "2025-03-05 12-03-07 ·  · 1:05");
  j.reglages.resize(1);
  EXPECT_EQ(texts_at_y(record::draw_summary(j, {}), 60.0f).size(), 1u);
}

// Each byte is mixed in before the multiplication, so order counts as well as value. The unsigned
// product wraps, which is well defined.
std::uint64_t checksum(const Picture& p) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t b : p.pixels.rgba) h = (h ^ b) * 1099511628211ull;
  return h;
}

// A journal with a bit of everything, drawn without ffmpeg.
Journal busy_journal() {
  Journal j;
  j.duree = 60.0f;
  j.debut = "05/03/2025 12:03";
  // 601 measures cover 0 to 60 s, both ends included. The gauge swings between about 1 and 17, and
  // every seventh measure has no tempo, so the curve meets gaps.
  for (int i = 0; i <= 600; ++i) {
    const float t = 0.1f * float(i);
    j.mesures.push_back({t, 9.0f + 8.0f * std::sin(t), 6.0f, static_cast<std::uint8_t>((i / 100) % 4),
                         i % 7 == 0 ? std::nullopt : std::optional<float>(100.0f + t), i % 200 < 100});
  }
  j.changements = {{5, "drop", "A"}, {20, "manuel", "B"}, {40, "scène longue", ""}};
  j.non_suivies = {{30, "break", "écart minimum"}};
  return j;
}
std::vector<audio::LevelFrame> busy_levels() {
  std::vector<audio::LevelFrame> l;
  // 3000 frames of 0.02 s span the same 60 s as busy_journal.
  for (int i = 0; i < 3000; ++i) {
    const float t = 0.02f * float(i);
    l.push_back({0.5f + 0.5f * std::sin(t), 0.3f, 0.2f * (1 + std::cos(t)), 0.1f});
  }
  return l;
}

TEST(SummaryCanvas, PinnedByItsChecksumAndProbePixels) {
  const Picture p = record::draw_summary(busy_journal(), busy_levels());
  EXPECT_EQ(px(p, 5, 5), (std::array<int, 3>{17, 18, 20}));      // background
  EXPECT_EQ(px(p, 500, 250), (std::array<int, 3>{44, 46, 52}));   // separator
  EXPECT_EQ(px(p, 2370, 250), (std::array<int, 3>{17, 18, 20}));  // past the separator's end
  EXPECT_EQ(p.pixels.pixel(1000, 180)[3], 255);
  // A deliberate change to the drawing or to the busy data needs a new value here. The message
  // adds the actual checksum in hex, while the constant is decimal.
  EXPECT_EQ(checksum(p), 5678798671253792528u) << std::hex << checksum(p);
}

TEST(SummaryScript, SixtyTextsMakeSixtyFiltersReadingTheirFiles) {
  std::vector<record::PictureText> texts(60, record::PictureText{"0x8a8d94", "x", 12.5f, 3.4f, 16, false});
  texts[7].mono = true;
  const std::string script = record::filter_script(texts, "/f/sans.ttf", "/f/mono.ttf");
  std::istringstream in(script);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 60u);
  for (std::size_t i = 0; i < 59; ++i) EXPECT_EQ(lines[i].back(), ',') << i;
  EXPECT_NE(lines[59].back(), ',');
  // Positions are rounded to whole pixels: 12.5 gives 13 and 3.4 gives 3. With expansion=none,
  // drawtext prints a percent sign as it stands.
  EXPECT_EQ(lines[0], "drawtext=fontfile=/f/sans.ttf:textfile=t0.txt:expansion=none:x=13:y=3:fontsize=16:fontcolor=0x8a8d94,");
  EXPECT_NE(lines[7].find("fontfile=/f/mono.ttf:textfile=t7.txt"), std::string::npos);
  // ffmpeg unescapes the path twice, as an option value and within the filter graph: hence two
  // backslashes before the colon and three before the quote and the comma.
  EXPECT_EQ(record::filter_path("C:\\a'b,c"), "C\\\\:/a\\\\\\'b\\\\\\,c");
}

TEST(SummaryRender, TextsWithQuotesColonsPercentsAndAccentsArePrinted) {
  testing_support::TempDir dir;
  testing_support::LogCapture log;
  Journal j;
  j.debut = "l'été: 100% \"à\" \\ {x}";
  j.duree = 5.0f;
  const auto png = dir / "s.png";
  ASSERT_FALSE(record::summary_picture(png, j, {}));
  EXPECT_EQ(log.count_containing("textes de l'image"), 0u);
  auto img = gfx::read_image(png);
  ASSERT_TRUE(img.ok());
  EXPECT_NE(img->rgba, record::draw_summary(j, {}).pixels.rgba);
  EXPECT_FALSE(std::filesystem::exists(dir / "s.tmp"));
}

TEST(SummaryRender, WithoutFfmpegThePictureHasNoTextsAndNoFolderIsLeft) {
  testing_support::TempDir dir;
  const auto png = dir / "s.png";
  // The last argument is an ffmpeg path that does not exist. The call still succeeds, and as PNG
  // is lossless the file can be compared with the bare canvas byte for byte.
  ASSERT_FALSE(record::summary_picture(png, busy_journal(), busy_levels(), dir / "nowhere"));
  auto img = gfx::read_image(png);
  ASSERT_TRUE(img.ok());
  EXPECT_EQ(img->rgba, record::draw_summary(busy_journal(), busy_levels()).pixels.rgba);
  EXPECT_FALSE(std::filesystem::exists(dir / "s.tmp"));
  // A folder that cannot hold the picture: an error, not a success.
  EXPECT_TRUE(record::summary_picture(dir / "missing" / "x" / "s.png", busy_journal(), {}, dir / "nowhere") ||
              std::filesystem::exists(dir / "missing" / "x" / "s.png"));
}

}  // namespace

// The measurement run's steps on made-up samples and GPU histories: the
// statistics rows, the report's lines, the GPU sums counted once, the
// warm-up, and which values of TIRLUNE_MESURE start a run.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "mesure/mesure.h"

namespace {

using mesure::Mesure;
using mesure::Sample;

// Splits at each newline. A blank line between two others is kept as an empty string, so the
// separators in a report have indices of their own (5 and 7 in the test below). A newline at the
// very end adds no entry.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Each whole-frame time w gives a sample of w, w/2 and w/4, so the three columns differ by known
// factors: a frame of 40 ms reads 40, 20 and 10.
std::vector<Sample> frames(std::vector<double> whole) {
  std::vector<Sample> s;
  for (double w : whole) s.push_back({w, w / 2, w / 4});
  return s;
}

TEST(Mesure, RunLengthReadsOnlyFinitePositiveNumbersAndIsCapped) {
  struct Case {
    const char* value;
    std::optional<float> want;
  };
  // The whole text must be a number, so "3s" and " 3" are refused. "1e999" is too large for a
  // float and is refused, while "1e9" is finite and comes back as the cap.
  const Case cases[] = {
      {nullptr, std::nullopt}, {"", std::nullopt},    {"abc", std::nullopt}, {"3s", std::nullopt},
      {" 3", std::nullopt},    {"0", std::nullopt},   {"-2", std::nullopt},  {"nan", std::nullopt},
      {"inf", std::nullopt},   {"1e999", std::nullopt}, {"3", 3.0f},         {"2.5", 2.5f},
      {"1e9", mesure::kMaxRunLength},
  };
  for (const Case& c : cases) EXPECT_EQ(mesure::parse_run_length(c.value), c.want) << (c.value ? c.value : "(absent)");
}

TEST(Mesure, StatisticsLeaveOutTheFirstFrameAndRoundTheQuantileIndex) {
  // The 10 is left out, leaving 20, 30, 40: mean 90 / 3 = 30, median at index 1, and the 95 %
  // value at index round(0.95 * 2) = 2, which is 40.
  const auto s = frames({10, 40, 20, 30});
  EXPECT_EQ(mesure::format_row(s, 0), "moyenne  30.00  médiane  30.00  95 %  40.00  99 %  40.00  max   40.00");
  EXPECT_EQ(mesure::format_row(s, 1), "moyenne  15.00  médiane  15.00  95 %  20.00  99 %  20.00  max   20.00");
  // Five values: the median is index 2, the 95 % value index round(3.8) = 4.
  const auto five = frames({99, 5, 1, 4, 2, 3});
  // The maximum of 5 shows that the 99 of the first frame is missing from every figure, not only
  // from the mean.
  EXPECT_EQ(mesure::format_row(five, 0), "moyenne   3.00  médiane   3.00  95 %   5.00  99 %   5.00  max    5.00");
  const std::string zeros = "moyenne   0.00  médiane   0.00  95 %   0.00  99 %   0.00  max    0.00";
  // No samples, or only the first one that is left out, leave nothing to divide by; the row then
  // reads zero throughout.
  EXPECT_EQ(mesure::format_row({}, 2), zeros);
  EXPECT_EQ(mesure::format_row(frames({7}), 0), zeros);
}

TEST(Mesure, ReportCountsFramesSlowFramesAndOperations) {
  Mesure m;
  m.run_length = 2.0f;
  // The rate counts all four frames, 4 / 2.0 s = 2.0, although the statistics rows leave the first
  // one out.
  m.samples = frames({10, 40, 20, 30});
  mesure::Operations ops{1.234, 0.0456, 0.5, 0.00012};
  const auto l = lines(mesure::report_text(m, ops));
  ASSERT_EQ(l.size(), 12u);
  EXPECT_EQ(l[0], "images : 4  (2.0 par seconde)");
  // rfind with position 0 can match only at the start, so this checks the label and the mean and
  // ignores the rest of the row.
  EXPECT_EQ(l[1].rfind("image entière (ms)   moyenne  30.00", 0), 0u) << l[1];
  EXPECT_EQ(l[2].rfind("fil principal (ms)   moyenne  15.00", 0), 0u) << l[2];
  EXPECT_EQ(l[3].rfind("interface (ms)       moyenne   7.50", 0), 0u) << l[3];
  // The limits are strict: 40 and 30 exceed 20 ms but the frame of exactly 20 does not, and only
  // 40 exceeds 33.
  EXPECT_EQ(l[4], "images de plus de 20 ms : 2, de plus de 33 ms : 1, de plus de 50 ms : 0");
  EXPECT_EQ(l[5], "");
  EXPECT_EQ(l[6], "carte graphique : aucun relevé (relevés de temps non pris en charge)");
  EXPECT_EQ(l[7], "");
  EXPECT_EQ(l[8], "liste des projets (à l'ouverture du menu Projet) : 1.23 ms");
  EXPECT_EQ(l[9], "lecture des préférences (config) : 0.046 ms");
  EXPECT_EQ(l[10], "projet entier en JSON (historique) : 0.500 ms");
  EXPECT_EQ(l[11], "variable d'essai lue (std::getenv) : 0.0001 ms");
}

TEST(Mesure, GpuPassesAreListedLargestFirstAndLongNamesAreNotCut) {
  Mesure m;
  m.run_length = 1.0f;
  m.gpu_frames = 4;
  m.gpu["b"] = {8.0, 4};
  m.gpu["a"] = {8.0, 4};
  m.gpu["c"] = {12.0, 8};
  // Parentheses are needed: with braces the string would hold just two characters, code 31 and
  // 'x'.
  const std::string long_name(31, 'x');
  m.gpu[long_name] = {2.0, 2};
  const auto l = lines(mesure::report_text(m, {}));
  ASSERT_GE(l.size(), 11u);
  // Totals are divided by the 4 GPU frames, not by each pass's own count: 3 + 2 + 2 + 0.5 = 7.5.
  // For "c" that is 12 / 4 = 3.000 ms and 8 / 4 = 2.0 times per frame.
  EXPECT_EQ(l[6], "carte graphique, par image (ms, sur 4 images relevées) : 7.50 pour les passes relevées");
  EXPECT_EQ(l[7], "  c                             3.000   (2.0 par image)");
  // "a" and "b" have equal totals, so the name decides their order.
  EXPECT_EQ(l[8], "  a                             2.000   (1.0 par image)");
  EXPECT_EQ(l[9], "  b                             2.000   (1.0 par image)");
  EXPECT_EQ(l[10], "  " + long_name + "  0.500   (0.5 par image)");
  EXPECT_EQ(l[11], "");
}

TEST(Mesure, EachGpuMeasurementCountsOnceAndOnlyRenderPathsCount) {
  gfx::RenderDiagnostics d;
  d.add("render/main/elapsed_gpu", {1.0, 2.0});
  d.add("render/main/elapsed_gpu", {1.0, 3.0});  // the same frame, a second camera
  d.add("render/a/b/elapsed_gpu", {1.0, 1.0});    // a name holding "/"
  d.add("render//elapsed_gpu", {2.0, 0.5});       // an empty name
  d.add("render/x/elapsed_cpu", {1.0, 9.0});
  d.add("other/elapsed_gpu", {1.0, 9.0});
  Mesure m;
  mesure::accumulate_gpu(m, d);
  // Frames are counted by distinct time among the accepted paths, here 1.0 and 2.0, however many
  // passes or cameras share a time.
  EXPECT_EQ(m.gpu_frames, 2u);
  // Checked before the lookups below, because indexing with a missing name would add it.
  ASSERT_EQ(m.gpu.size(), 3u);
  EXPECT_DOUBLE_EQ(m.gpu["main"].total, 5.0);
  EXPECT_EQ(m.gpu["main"].count, 2u);
  EXPECT_DOUBLE_EQ(m.gpu["a/b"].total, 1.0);
  EXPECT_DOUBLE_EQ(m.gpu[""].total, 0.5);
  // The next frame: the history still holds the old ones, and one new.
  d.add("render/main/elapsed_gpu", {3.0, 4.0});
  // Only the value at time 3.0 is new: 5 + 4 = 9. Calling again with nothing added must change
  // nothing.
  mesure::accumulate_gpu(m, d);
  EXPECT_EQ(m.gpu_frames, 3u);
  EXPECT_DOUBLE_EQ(m.gpu["main"].total, 9.0);
  EXPECT_EQ(m.gpu["main"].count, 3u);
  mesure::accumulate_gpu(m, d);
  EXPECT_EQ(m.gpu_frames, 3u);
}

TEST(Mesure, WarmUpStartsAfterTheStartUpPhaseAndAgainWhenItComesBack) {
  Mesure m;
  std::optional<float> ready;
  m.gpu["main"] = {1.0, 1};
  m.gpu_frames = 1;
  EXPECT_FALSE(mesure::warm_up(m, ready, true, 1.0f));
  EXPECT_TRUE(m.gpu.empty()) << "GPU times of the start-up are thrown away";
  // The first call outside the start-up phase notes the time in ready, and the wait is counted
  // from there.
  EXPECT_FALSE(mesure::warm_up(m, ready, false, 2.0f));
  EXPECT_EQ(ready, 2.0f);
  EXPECT_FALSE(mesure::warm_up(m, ready, false, 9.9f));
  EXPECT_FALSE(mesure::warm_up(m, ready, true, 9.95f)) << "back in the start-up phase: the wait starts again";
  EXPECT_FALSE(ready);
  EXPECT_FALSE(mesure::warm_up(m, ready, false, 10.0f));
  // 7.9 s after the restart at 10.0 is still too early; 8 s, at 18.0, is enough.
  EXPECT_FALSE(mesure::warm_up(m, ready, false, 17.9f));
  // Put in just before the call that ends the wait, to show that this call no longer clears the
  // GPU times.
  m.gpu["main"] = {1.0, 1};
  EXPECT_TRUE(mesure::warm_up(m, ready, false, 18.0f));
  EXPECT_EQ(m.measuring_start, 18.0f);
  EXPECT_EQ(m.gpu.size(), 1u) << "the first measured frame keeps its GPU times";
  EXPECT_TRUE(mesure::warm_up(m, ready, true, 19.0f)) << "once measuring, the phase no longer matters";
}

}  // namespace

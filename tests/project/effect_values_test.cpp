// Parameter values of an effect once a frame: defaults, chosen values and
// what the sound reactions add, with their smoothing, threshold and gain.
#include "project/effect_values.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using namespace project;

namespace {

// The members the analysis bands give.
struct Bands {
  std::array<float, 64> spec{};
  float bass = 0.0f, mid = 0.0f, high = 0.0f, beat = 0.0f, level = 0.0f;
};

const ParamDefault kind[] = {{"taille", 1.0f}, {"opacite", 0.5f}, {"angle", 0.0f}};

EffectDef with_reaction(FxReact r) {
  EffectDef fx{"image"};
  fx.react.push_back(std::move(r));
  return fx;
}

TEST(EffectValues, ParametersTakeTheirValueOrTheDefault) {
  EffectDef fx{"image"};
  fx.params = {{"opacite", 0.25f}, {"ailleurs", 9.0f}};
  std::vector<float> state;
  const EffectValues v = effect_values(fx, kind, state, Bands{}, 1.0f, 1.0f / 60);
  EXPECT_EQ(v, (EffectValues{1.0f, 0.25f, 0.0f, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(state.empty());
}

TEST(EffectValues, ReactionTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* what;
    FxReact react;
    float before;  // followed value at the start of the frame
    float bass;    // source level
    float gain;
    float dt;
    float after;  // followed value expected
    float added;  // expected change of "taille"
  };
  const Row rows[] = {
      // Rises are followed with 0.4 times the smoothing, falls with all of it.
      {"rise", {"bass", "taille", 1.0f, 0.5f, 0.0f}, 0.0f, 1.0f, 1.0f, 0.05f, 1 - std::pow(0.2f, 3.0f), 1 - std::pow(0.2f, 3.0f)},
      {"fall", {"bass", "taille", 1.0f, 0.5f, 0.0f}, 1.0f, 0.0f, 1.0f, 0.05f, std::pow(0.5f, 3.0f), std::pow(0.5f, 3.0f)},
      {"no smoothing", {"bass", "taille", 1.0f, 0.0f, 0.0f}, 0.3f, 0.8f, 1.0f, 0.01f, 0.8f, 0.8f},
      {"smoothing above 0.97", {"bass", "taille", 1.0f, 5.0f, 0.0f}, 1.0f, 0.0f, 1.0f, 1.0f / 60, 0.97f, 0.97f},
      {"negative smoothing", {"bass", "taille", 1.0f, -1.0f, 0.0f}, 1.0f, 0.25f, 1.0f, 0.02f, 0.25f, 0.25f},
      {"NaN smoothing", {"bass", "taille", 1.0f, nan, 0.0f}, 1.0f, 0.25f, 1.0f, 0.02f, 0.25f, 0.25f},
      // The step is clamped to 0.1 s: one long frame moves as six frames of 1/60 s.
      {"long frame", {"bass", "taille", 1.0f, 0.5f, 0.0f}, 1.0f, 0.0f, 1.0f, 2.0f, std::pow(0.5f, 6.0f), std::pow(0.5f, 6.0f)},
      {"negative frame", {"bass", "taille", 1.0f, 0.5f, 0.0f}, 0.5f, 1.0f, 1.0f, -1.0f, 0.5f, 0.5f},
      {"NaN frame", {"bass", "taille", 1.0f, 0.5f, 0.0f}, 0.5f, 1.0f, 1.0f, nan, 0.5f, 0.5f},
      // Threshold: the part below it is ignored and the rest stretched to 0..1.
      {"floor", {"bass", "taille", 1.0f, 0.0f, 0.5f}, 0.0f, 0.75f, 1.0f, 0.05f, 0.75f, 0.5f},
      {"below the floor", {"bass", "taille", 1.0f, 0.0f, 0.5f}, 0.0f, 0.25f, 1.0f, 0.05f, 0.25f, 0.0f},
      {"floor near 1", {"bass", "taille", 1.0f, 0.0f, 0.99f}, 0.0f, 1.0f, 1.0f, 0.05f, 1.0f, (1.0f - 0.99f) / 0.05f},
      {"negative floor ignored", {"bass", "taille", 1.0f, 0.0f, -0.5f}, 0.0f, 0.75f, 1.0f, 0.05f, 0.75f, 0.75f},
      // Amount and gain multiply the contribution.
      {"amount and gain", {"bass", "taille", 0.5f, 0.0f, 0.0f}, 0.0f, 0.8f, 3.0f, 0.05f, 0.8f, 0.8f * 0.5f * 3.0f},
      {"negative amount", {"bass", "taille", -2.0f, 0.0f, 0.0f}, 0.0f, 0.5f, 1.0f, 0.05f, 0.5f, -1.0f},
      // A parameter the kind does not have: the state follows, nothing changes.
      {"unknown parameter", {"bass", "Taille", 1.0f, 0.0f, 0.0f}, 0.0f, 0.5f, 1.0f, 0.05f, 0.5f, 0.0f},
      // A source word that names nothing reads 0.
      {"unknown source", {"Bass", "taille", 1.0f, 0.0f, 0.0f}, 0.5f, 0.9f, 1.0f, 0.05f, 0.0f, 0.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Bands b;
    b.bass = r.bass;
    std::vector<float> state{r.before};
    const EffectValues v = effect_values(with_reaction(r.react), kind, state, b, r.gain, r.dt);
    ASSERT_EQ(state.size(), 1u);
    EXPECT_NEAR(state[0], r.after, 1e-6);
    EXPECT_NEAR(v[0], 1.0f + r.added, 1e-6);
    EXPECT_EQ(v[1], 0.5f);
    EXPECT_EQ(v[2], 0.0f);
  }
}

TEST(EffectValues, SourcesStateAndSeveralReactions) {
  Bands b;
  b.mid = 0.5f;
  b.high = 0.25f;
  b.beat = 1.0f;
  b.level = 0.75f;
  b.spec[12] = 0.125f;
  b.spec[63] = 0.0625f;
  EffectDef fx{"image"};
  fx.react = {{"mid", "opacite", 1.0f, 0.0f, 0.0f},     {"high", "opacite", 1.0f, 0.0f, 0.0f},
              {"beat", "angle", 1.0f, 0.0f, 0.0f},      {"level", "angle", 2.0f, 0.0f, 0.0f},
              {"spec:+12", "taille", 1.0f, 0.0f, 0.0f}, {"spec:99", "taille", 1.0f, 0.0f, 0.0f}};
  // The state grows with zeros to one value per reaction; held values stay.
  std::vector<float> state{0.5f};
  const EffectValues v = effect_values(fx, kind, state, b, 1.0f, 0.05f);
  ASSERT_EQ(state.size(), 6u);
  EXPECT_EQ(state[0], 0.5f);
  EXPECT_EQ(v[0], 1.0f + 0.125f + 0.0625f);
  EXPECT_EQ(v[1], 0.5f + 0.5f + 0.25f);
  EXPECT_EQ(v[2], 1.0f + 1.5f);
  // Smoothing keeps its memory from frame to frame.
  EffectDef slow = with_reaction({"bass", "taille", 1.0f, 0.5f, 0.0f});
  std::vector<float> s;
  b.bass = 1.0f;
  float last = 0.0f;
  for (int frame = 0; frame < 10; ++frame) {
    effect_values(slow, kind, s, b, 1.0f, 1.0f / 60);
    EXPECT_GT(s[0], last);
    last = s[0];
  }
  EXPECT_GT(last, 0.99f);
  EXPECT_LE(last, 1.0f);
  // A reaction removed: its followed value goes with it, the others stay.
  slow.react.clear();
  effect_values(slow, kind, s, b, 1.0f, 1.0f / 60);
  EXPECT_TRUE(s.empty());
  std::vector<float> longer{0.25f, 0.5f, 0.75f};
  b.bass = 0.25f;
  effect_values(with_reaction({"bass", "taille", 1.0f, 0.0f, 0.0f}), kind, longer, b, 1.0f, 0.05f);
  EXPECT_EQ(longer, std::vector<float>{0.25f});
  // A non-finite level does not stick: the followed value restarts at 0.
  b.bass = std::numeric_limits<float>::infinity();
  std::vector<float> stuck{0.5f};
  effect_values(with_reaction({"bass", "taille", 1.0f, 0.5f, 0.0f}), kind, stuck, b, 1.0f, 0.05f);
  EXPECT_EQ(stuck, std::vector<float>{0.0f});
}

TEST(EffectValues, OnlyTheFirstEightParametersCount) {
  const ParamDefault nine[] = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5},
                               {"f", 6}, {"g", 7}, {"h", 8}, {"i", 9}};
  EffectDef fx{"large"};
  fx.params = {{"i", 90.0f}, {"h", 80.0f}};
  fx.react = {{"beat", "i", 1.0f, 0.0f, 0.0f}, {"beat", "h", 1.0f, 0.0f, 0.0f}};
  Bands b;
  b.beat = 1.0f;
  std::vector<float> state;
  const EffectValues v = effect_values(fx, nine, state, b, 1.0f, 0.05f);
  EXPECT_EQ(v, (EffectValues{1, 2, 3, 4, 5, 6, 7, 81.0f}));
  // A kind without parameters: nothing to change, nothing fails.
  EXPECT_EQ(effect_values(fx, std::span<const ParamDefault>{}, state, b, 1.0f, 0.05f), EffectValues{});
}

}  // namespace

#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace gltf_test {
namespace {

using gltf::Curve;
using gltf::Interpolation;
using gltf::Property;

struct SampleCase {
  const char* name;
  Curve curve;
  float t;
  std::vector<float> want;
};

Curve curve(Property p, Interpolation i, std::size_t width, std::vector<float> times, std::vector<float> values) {
  Curve c;
  c.property = p;
  c.interpolation = i;
  c.width = width;
  c.times = std::move(times);
  c.values = std::move(values);
  return c;
}

const float kHalf = std::sqrt(0.5f);

std::vector<SampleCase> sample_cases() {
  const Curve lin = curve(Property::Translation, Interpolation::Linear, 3, {1, 3}, {0, 0, 0, 2, 4, 6});
  const Curve step = curve(Property::Translation, Interpolation::Step, 3, {1, 3}, {0, 0, 0, 2, 4, 6});
  // Cubic: value 1 → 3 with zero tangents, and with out-tangent 2 at the start.
  const Curve cub = curve(Property::Scale, Interpolation::CubicSpline, 1, {0, 2}, {0, 1, 0, 0, 3, 0});
  const Curve cub_t = curve(Property::Scale, Interpolation::CubicSpline, 1, {0, 1}, {0, 0, 2, 0, 0, 0});
  // The same out-tangent over a key interval of 2 seconds: tangents are per
  // second, so they count twice as much as over 1 second.
  const Curve cub_t2 = curve(Property::Scale, Interpolation::CubicSpline, 1, {0, 2}, {0, 0, 2, 0, 0, 0});
  // A cubic rotation from no turn to a quarter turn about z: the blend of
  // the two keys is not unit length until normalised.
  const Curve rot_cub = curve(Property::Rotation, Interpolation::CubicSpline, 4, {0, 1},
                              {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kHalf, kHalf, 0, 0, 0, 0});
  const Curve rot = curve(Property::Rotation, Interpolation::Linear, 4, {0, 1}, {0, 0, 0, 1, 0, 0, 1, 0});
  // The same half turn given with opposite signs still takes the short way.
  const Curve rot_neg = curve(Property::Rotation, Interpolation::Linear, 4, {0, 1}, {0, 0, 0, 1, 0, 0, -kHalf, -kHalf});
  // Key times out of order (made by hand, not by an import): sampling stays
  // within the keys.
  const Curve unordered = curve(Property::Translation, Interpolation::Linear, 3, {0, std::nanf("")}, {0, 0, 0, 2, 4, 6});
  const Curve weights = curve(Property::MorphWeights, Interpolation::Linear, 2, {0, 1}, {0, 1, 1, 0});
  return {
      {"LinearMiddle", lin, 2.0f, {1, 2, 3}},
      {"LinearBeforeFirstKey", lin, 0.0f, {0, 0, 0}},
      {"LinearAfterLastKey", lin, 9.0f, {2, 4, 6}},
      {"LinearAtNaN", lin, std::nanf(""), {0, 0, 0}},
      {"StepHoldsTheEarlierKey", step, 2.9f, {0, 0, 0}},
      {"StepAtTheLastKey", step, 3.0f, {2, 4, 6}},
      {"CubicZeroTangentsMiddle", cub, 1.0f, {2}},
      {"CubicZeroTangentsQuarter", cub, 0.5f, {1.0f + 2.0f * (3 * 0.0625f - 2 * 0.015625f)}},
      {"CubicOutTangentScaledByTheInterval", cub_t, 0.5f, {2.0f * (0.125f - 0.5f + 0.5f)}},
      {"CubicTangentScaledByALongerInterval", cub_t2, 1.0f, {2.0f * 2.0f * (0.125f - 0.5f + 0.5f)}},
      {"CubicRotationComesOutNormalised", rot_cub, 0.5f,
       {0, 0, std::sin(0.125f * 3.14159265f), std::cos(0.125f * 3.14159265f)}},
      {"RotationHalfWay", rot, 0.5f, {0, 0, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f)}},
      {"RotationShortWay", rot_neg, 0.5f, {0, 0, std::sin(0.125f * 3.14159265f), std::cos(0.125f * 3.14159265f)}},
      {"UnorderedTimesStayWithinTheKeys", unordered, 0.5f, {0, 0, 0}},
      {"WeightsLinear", weights, 0.25f, {0.25f, 0.75f}},
  };
}

class Sampling : public ::testing::TestWithParam<SampleCase> {};

TEST_P(Sampling, GivesTheExpectedValue) {
  const SampleCase& c = GetParam();
  std::vector<float> out(c.curve.width);
  c.curve.sample(c.t, out.data());
  ASSERT_EQ(out.size(), c.want.size());
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.want[i], 1e-5f) << c.name << " [" << i << "]";
}

INSTANTIATE_TEST_SUITE_P(Curves, Sampling, ::testing::ValuesIn(sample_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The animated fixture, with both clips in a graph on the player.
struct Played {
  Harness h;
  ecs::Entity root, socle, toupie;
  std::vector<gltf::AnimationNodeIndex> nodes;

  Played() {
    animated().write_glb(h.dir / "a.glb");
    root = h.spawn("a.glb");
    socle = h.find(root, "Socle");
    toupie = h.find(root, "Toupie");
    const gltf::Gltf* file = h.store<gltf::Gltf>().get(h.file);
    auto [graph, n] = gltf::AnimationGraph::from_clips(file->animations);
    nodes = n;
    auto& graphs = h.world().res_mut<gfx::Assets<gltf::AnimationGraph>>().bypass_change_detection();
    h.world().insert(socle, gltf::AnimationGraphHandle{graphs.add(std::move(graph))});
  }
  gltf::AnimationPlayer& player() { return h.world().get_mut<gltf::AnimationPlayer>(socle).bypass_change_detection(); }
  const ecs::Transform& t() { return *h.world().get<ecs::Transform>(toupie); }
};

// Sampled curves are compared a little more loosely than imported values.
void expect_near(glm::vec3 got, glm::vec3 want) { gltf_test::expect_vec(got, want, 1e-4f); }

TEST(Player, PlaysTranslationStepRotationAndCubicScale) {
  Played p;
  ASSERT_TRUE(p.h.world().has<gltf::AnimationPlayer>(p.socle));
  EXPECT_EQ(p.h.world().get<gltf::AnimationTarget>(p.toupie)->player, p.socle);
  EXPECT_FALSE(p.h.world().has<gltf::AnimationTarget>(p.socle));
  p.player().play(p.nodes[0]);
  p.h.frame(0.5);
  expect_near(p.t().translation, {0.5f, 0, 0});
  expect_near(p.t().rotation * glm::vec3(1, 0, 0), {1, 0, 0});  // STEP: still the first key
  p.h.frame(0.5);
  expect_near(p.t().translation, {1, 0, 0});
  expect_near(p.t().rotation * glm::vec3(1, 0, 0), {-1, 0, 0});  // half a turn about y
  expect_near(p.t().scale, {2, 2, 2});
}

TEST(Player, TwoClipsOnOnePropertyGiveTheirWeightedAverage) {
  Played p;
  p.player().play(p.nodes[0]).set_weight(1.0f);
  p.player().play(p.nodes[1]).set_weight(3.0f);
  p.h.world().get_mut<ecs::Transform>(p.toupie)->scale = glm::vec3(7.0f);
  p.h.frame(0.5);
  // Glisse: (0.5, 0, 0), weight 1; Saut: (0, 4, 0), weight 3.
  expect_near(p.t().translation, {0.125f, 3.0f, 0});
  // Scale is animated by Glisse alone: its own value, not averaged with 7.
  EXPECT_NEAR(p.t().scale.x, 1.0f + 2.0f * (3 * 0.0625f - 2 * 0.015625f), 1e-4f);
}

TEST(Player, PropertiesNoPlayingClipAnimatesAreLeftAlone) {
  Played p;
  p.player().play(p.nodes[1]);  // "Saut": translation only
  p.h.world().get_mut<ecs::Transform>(p.toupie)->scale = glm::vec3(5.0f);
  p.h.frame(0.25);
  expect_near(p.t().translation, {0, 4, 0});
  expect_near(p.t().scale, {5, 5, 5});
}

TEST(Player, SpeedZeroFreezesWithoutStopping) {
  Played p;
  p.player().play(p.nodes[0]).repeat();
  p.h.frame(0.5);
  p.player().animation_mut(p.nodes[0])->set_speed(0.0f);
  p.h.frame(0.5);
  p.h.frame(0.5);
  EXPECT_TRUE(p.player().is_playing_animation(p.nodes[0]));
  EXPECT_FLOAT_EQ(p.player().animation(p.nodes[0])->seek_time(), 0.5f);
  expect_near(p.t().translation, {0.5f, 0, 0});
  p.player().animation_mut(p.nodes[0])->set_speed(2.0f);
  p.h.frame(0.25);
  expect_near(p.t().translation, {1.0f, 0, 0});  // continued from where it stood
}

TEST(Player, RepeatWrapsAndNoRepeatStopsAtTheEnd) {
  Played p;
  p.player().play(p.nodes[0]).repeat();
  p.player().play(p.nodes[1]).set_weight(0.0f);  // a zero weight adds nothing
  p.h.frame(2.5);
  EXPECT_NEAR(p.player().animation(p.nodes[0])->seek_time(), 0.5f, 1e-5f);
  EXPECT_EQ(p.player().animation(p.nodes[0])->completions(), 1u);
  expect_near(p.t().translation, {0.5f, 0, 0});

  Played q;
  q.player().play(q.nodes[0]);
  q.h.frame(2.5);
  EXPECT_TRUE(q.player().animation(q.nodes[0])->is_finished());
  EXPECT_FLOAT_EQ(q.player().animation(q.nodes[0])->seek_time(), 2.0f);
  expect_near(q.t().translation, {2.0f, 0, 0});
}

TEST(Player, NegativeSpeedPlaysBackwardsAndPauseHolds) {
  Played p;
  p.player().play(p.nodes[0]).repeat().set_speed(-1.0f);
  p.h.frame(0.5);
  EXPECT_NEAR(p.player().animation(p.nodes[0])->seek_time(), 1.5f, 1e-5f);
  p.player().pause_all();
  p.h.frame(0.5);
  EXPECT_NEAR(p.player().animation(p.nodes[0])->seek_time(), 1.5f, 1e-5f);
  expect_near(p.t().translation, {1.5f, 0, 0});
}

TEST(Player, GraphWeightsMultiplyDownTheTree) {
  gltf::AnimationGraph g;
  const auto blend = g.add_blend(0.5f, g.root());
  const auto clip = g.add_clip(gfx::Handle<gltf::AnimationClip>{}, 0.25f, blend);
  EXPECT_FLOAT_EQ(g.effective_weight(clip), 0.125f);
  EXPECT_FLOAT_EQ(g.effective_weight(g.root()), 1.0f);
}

}  // namespace
}  // namespace gltf_test

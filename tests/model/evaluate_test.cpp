/*
 * Checks the arithmetic that turns sound levels into movement, visibility, morph weights, colours,
 * light strength and animation speed. The Evaluate tests parse a short reaction text into a
 * Reactive and call evaluate_node once per simulated frame. The smoothed state and the spin angle
 * live in the reactions and carry over between calls, while the transform is an in-out value that
 * must be reset to the rest pose before a frame. Colour results go on through colour_mix to
 * material_colours.
 */
#include "model/evaluate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/reactions.h"

namespace {

using model::evaluate_node;
using model::FrameGain;
using model::Reactive;

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Reactive reactive(std::string_view text) {
  Reactive r;
  r.reactions = model::parse_reactions(text);
  return r;
}

// Runs frames with the bands fixed and returns the last transform.
ecs::Transform settle(Reactive& r, const analysis::Bands& b, const FrameGain& g, int frames = 600,
                      ecs::Transform base = {}) {
  ecs::Transform t = base;
  for (int i = 0; i < frames; ++i) {
    // Each frame starts again from base because evaluate_node adds to the transform it is given.
    // Without the reset, "mid posx 2" would gain 2 units a frame instead of ending at 2.
    t = base;
    evaluate_node(r, b, g, t, nullptr);
  }
  return t;
}

TEST(Smoothing, Steps) {
  struct Row {
    float state, x, smooth, dt, expected;
  };
  const Row rows[] = {
      {0.0f, 1.0f, 0.5f, kFrame, 0.8f},   // a rise: k becomes 0.2
      {1.0f, 0.0f, 0.5f, kFrame, 0.5f},   // a fall
      {0.3f, 1.0f, 0.5f, 0.0f, 0.3f},     // dt 0: no move
      {0.3f, 1.0f, 0.0f, kFrame, 1.0f},   // k 0: jumps
      {0.3f, 1.0f, 0.0f, 0.0f, 0.3f},     // k 0 and dt 0: 0^0 = 1, no move
      {1.0f, 0.0f, 5.0f, kFrame, 0.97f},  // smoothing limited to 0.97
      {1.0f, 0.0f, -1.0f, kFrame, 0.0f},  // and to 0
      {1.0f, 0.0f, 0.5f, 1.0f, 0.5f * 0.5f * 0.5f * 0.5f * 0.5f * 0.5f},  // dt limited to 0.1 s
      {1.0f, 0.0f, 0.5f, -1.0f, 1.0f},    // negative dt counts as 0
      // Not finite: a NaN smoothing counts as 0.5, a bad state or value as 0.
      {1.0f, 0.0f, kNaN, kFrame, 0.5f},
      {kNaN, 0.0f, 0.5f, kFrame, 0.0f},
      {kInf, 0.0f, 0.5f, kFrame, 0.0f},
      {0.0f, kNaN, 0.5f, kFrame, 0.0f},
  };
  for (const Row& r : rows)
    EXPECT_NEAR(model::smooth_step(r.state, r.x, r.smooth, r.dt), r.expected, 1e-6f)
        << r.state << " " << r.x << " " << r.smooth << " " << r.dt;
}

TEST(Smoothing, Threshold) {
  EXPECT_NEAR(model::after_threshold(0.8f, 0.6f), 0.5f, 1e-6f);
  EXPECT_EQ(model::after_threshold(0.5f, 0.6f), 0.0f);
  // The divisor has a floor of 0.05, so a threshold close to 1 gives 0.01 / 0.05 = 0.2 where 0.01
  // / 0.01 would give 1.
  EXPECT_NEAR(model::after_threshold(1.0f, 0.99f), 0.01f / 0.05f, 1e-5f);
  EXPECT_EQ(model::after_threshold(0.5f, 0.0f), 0.5f);
  EXPECT_EQ(model::after_threshold(0.5f, -0.5f), 0.5f);
}

// Scales are 1 + level × amount: bass at 0.5 gives 1.5, and amount -4 gives 1 - 2 = -1, which is
// raised to 0.001. Moves are level × amount. The scale axes swap like the position axes but
// without the sign, so user y scales scene z.
TEST(Evaluate, Targets) {
  analysis::Bands b;
  b.bass = 0.5f;
  b.mid = 1.0f;
  FrameGain g;
  g.dt = kFrame;
  struct Row {
    const char* text;
    glm::vec3 translation;
    glm::vec3 scale;
  };
  const Row rows[] = {
      {"bass scale", {0, 0, 0}, {1.5f, 1.5f, 1.5f}},
      {"bass scale -4", {0, 0, 0}, {0.001f, 0.001f, 0.001f}},  // never negative
      {"mid posy 1", {0, 0, -1}, {1, 1, 1}},                   // user y is scene -z
      {"mid posz 1", {0, 1, 0}, {1, 1, 1}},                    // user z is scene y
      {"mid posx 2", {2, 0, 0}, {1, 1, 1}},
      {"mid scalex 1", {0, 0, 0}, {2, 1, 1}},
      {"mid scaley 1", {0, 0, 0}, {1, 1, 2}},
      {"mid scalez 1", {0, 0, 0}, {1, 2, 1}},
      {"mid posz 1 0.5 0.6", {0, 0, 0}, {1, 1, 1}},            // threshold: (1-0.6)/0.4 = 1
      {"mid posz nan", {0, 1, 0}, {1, 1, 1}},                  // a NaN amount acts as 1
      {"mid posz inf", {0, 1, 0}, {1, 1, 1}},
      {"mid posz 1 nan", {0, 1, 0}, {1, 1, 1}},
      {"mid posz 1 0.5 nan", {0, 1, 0}, {1, 1, 1}},
  };
  for (const Row& row : rows) {
    Reactive r = reactive(row.text);
    const ecs::Transform t = settle(r, b, g);
    // The threshold row gets its expected move here, one unit up scene y, since a full band still
    // gives 1 after rescaling. The std::string is needed because == on two char pointers compares
    // addresses, not letters.
    const glm::vec3 expected_t = std::string(row.text) == "mid posz 1 0.5 0.6" ? glm::vec3(0, 1, 0) : row.translation;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(t.translation[i], expected_t[i], 1e-4f) << row.text;
      EXPECT_NEAR(t.scale[i], row.scale[i], 1e-4f) << row.text;
    }
  }
}

TEST(Evaluate, GainsAndRotations) {
  analysis::Bands b;
  b.high = 1.0f;
  FrameGain g;
  g.dt = kFrame;
  g.amp = 2.0f;
  g.gain = 0.5f;
  Reactive r = reactive("high posz 3");
  EXPECT_NEAR(settle(r, b, g).translation.y, 3.0f, 1e-4f);

  g.amp = 1.0f;
  g.gain = 1.0f;
  r = reactive("high rotz 1.5707964");
  const ecs::Transform t = settle(r, b, g);
  const glm::vec3 x = t.rotation * glm::vec3(1, 0, 0);  // a quarter turn about scene y
  EXPECT_NEAR(x.z, -1.0f, 1e-4f);

  // Spin: half a turn a second about scene y; the angle wraps at 2000π.
  r = reactive("high spinz 3.1416 0");
  // Smoothing 0 puts the state at 1 from the first frame, so 60 steps of 3.1416 / 60 add up to
  // 3.1416. Resetting s does not lose the turn, because the angle is kept in the reaction.
  ecs::Transform s;
  for (int i = 0; i < 60; ++i) {
    s = {};
    evaluate_node(r, b, g, s, nullptr);
  }
  EXPECT_NEAR(r.reactions[0].angle, 3.1416f, 1e-3f);
  r.reactions[0].angle = model::kSpinWrap - 0.01f;
  s = {};
  evaluate_node(r, b, g, s, nullptr);
  EXPECT_NEAR(r.reactions[0].angle, 3.1416f / 60.0f - 0.01f, 1e-3f);  // wrapped
  r.reactions[0].angle = -(model::kSpinWrap - 0.01f);  // the remainder keeps the sign
  r.reactions[0].amount = -3.1416f;
  s = {};
  evaluate_node(r, b, g, s, nullptr);
  EXPECT_LT(r.reactions[0].angle, 0.0f);
  EXPECT_GT(r.reactions[0].angle, -0.1f);
  r.reactions[0].angle = kNaN;  // a damaged angle starts again at 0
  s = {};
  evaluate_node(r, b, g, s, nullptr);
  EXPECT_TRUE(std::isfinite(s.rotation.w));
}

// The first frame takes the state from 0 to 0.8 and the angle to 1/60. With dt at 0 neither moves,
// although bass drops to 0, and the frozen offset is still added to a new rest pose.
TEST(Evaluate, PausedViewFreezesButApplies) {
  analysis::Bands b;
  b.bass = 1.0f;
  FrameGain g;
  g.dt = kFrame;
  Reactive r = reactive("bass posz 1; bass spinz 1 0");
  ecs::Transform t;
  evaluate_node(r, b, g, t, nullptr);
  const float state = r.reactions[0].state;
  const float angle = r.reactions[1].angle;
  g.dt = 0.0f;
  b.bass = 0.0f;
  for (int i = 0; i < 5; ++i) {
    t = {};
    evaluate_node(r, b, g, t, nullptr);
  }
  EXPECT_EQ(r.reactions[0].state, state);
  EXPECT_EQ(r.reactions[1].angle, angle);
  EXPECT_NEAR(t.translation.y, state, 1e-6f);
}

TEST(Evaluate, ShowMorphAnimColourSums) {
  analysis::Bands b;
  b.bass = 0.5f;
  b.mid = 1.0f;
  FrameGain g;
  g.dt = kFrame;
  {
    Reactive r = reactive("bass show 0.3");
    model::NodeFrame f;
    for (int i = 0; i < 300; ++i) {
      ecs::Transform t;
      f = evaluate_node(r, b, g, t, nullptr);
    }
    EXPECT_TRUE(f.show_seen);
    EXPECT_TRUE(f.shown);
    b.bass = 0.3f;
    for (int i = 0; i < 600; ++i) {
      ecs::Transform t;
      f = evaluate_node(r, b, g, t, nullptr);
    }
    EXPECT_FALSE(f.shown);  // at the threshold counts as silence
    r = reactive("bass show 0.9; mid show 0.5");
    ecs::Transform t;
    for (int i = 0; i < 300; ++i) f = evaluate_node(r, b, g, t, nullptr);
    EXPECT_TRUE(f.shown);  // either one above its threshold
  }
  {
    // Sourire maps to index 1, so that weight becomes 0.2 + 0.5 × 1 = 0.7. Absent has no index and
    // Loin points at 5 in a list of two weights, so both are passed over.
    Reactive r = reactive("mid morph:Sourire 0.5 0; mid morph:Absent; mid morph:Loin");
    r.morph_index = {{"Sourire", 1}, {"Loin", 5}};
    std::vector<float> w = {0.1f, 0.2f};
    ecs::Transform t;
    evaluate_node(r, b, g, t, &w);
    EXPECT_EQ(w[0], 0.1f);
    EXPECT_NEAR(w[1], 0.7f, 1e-6f);
    evaluate_node(r, b, g, t, nullptr);  // no weights: ignored
  }
  {
    Reactive r = reactive("mid anim 1 0; mid anim 0.5 0");
    ecs::Transform t;
    EXPECT_NEAR(evaluate_node(r, b, g, t, nullptr).anim, 1.5f, 1e-6f);
  }
  {
    Reactive r = reactive("mid color 1 0 #f00; mid color 1 0 #00f");
    // With fresh cleared, material_touched can come from the colour reactions alone, not from the
    // single touch of a new node.
    r.fresh = false;
    ecs::Transform t;
    const model::NodeFrame f = evaluate_node(r, b, g, t, nullptr);
    EXPECT_TRUE(f.material_touched);
    EXPECT_TRUE(f.has_colour);
    EXPECT_FALSE(f.light_touched);
    const model::ColourMix m = model::colour_mix(f, g.accent);
    EXPECT_EQ(m.mix, glm::vec4(1, 0, 1, 1));
    EXPECT_EQ(m.amount, 1.0f);
    model::MatBase base = model::mat_base(glm::vec4(0.2f, 0.4f, 0.6f, 1.0f), glm::vec4(0.0f));
    EXPECT_EQ(model::material_colours(base, 0.0f, m).base_colour, m.mix);
  }
  {
    // With no hex colour in the text the accent is used. Amount 0.5 blends halfway, half the
    // accent plus half the base, whose alpha of 1 leaves 0.5 in the last channel.
    Reactive r = reactive("mid color 0.5 0");
    ecs::Transform t;
    const model::ColourMix m = model::colour_mix(evaluate_node(r, b, g, t, nullptr), g.accent);
    EXPECT_EQ(m.mix, g.accent);
    EXPECT_EQ(m.amount, 0.5f);
    const model::MatBase base = model::mat_base(glm::vec4(0, 0, 0, 1), glm::vec4(0.0f));
    EXPECT_EQ(model::material_colours(base, 0.0f, m).base_colour, g.accent * 0.5f + glm::vec4(0, 0, 0, 0.5f));
  }
  {
    // A fresh node touches its materials and lights once.
    Reactive r = reactive("mid posz");
    // A move touches neither materials nor lights by itself, so the flags of the first call come
    // from fresh, which that call clears.
    ecs::Transform t;
    model::NodeFrame f = evaluate_node(r, b, g, t, nullptr);
    EXPECT_TRUE(f.material_touched && f.light_touched);
    EXPECT_FALSE(r.fresh);
    f = evaluate_node(r, b, g, t, nullptr);
    EXPECT_FALSE(f.material_touched || f.light_touched);
  }
}

TEST(Materials, BasesAndEmission) {
  // With no emissive colour a material counts as dark, and its glow is the base colour divided by
  // its largest channel: (0.5, 0.25, 0.1) / 0.5 = (1, 0.5, 0.2). A glowing one divides its
  // emissive colour in the same way.
  const model::MatBase dark = model::mat_base(glm::vec4(0.5f, 0.25f, 0.1f, 1.0f), glm::vec4(0.0f));
  EXPECT_TRUE(dark.dark);
  EXPECT_EQ(dark.glow, glm::vec4(1.0f, 0.5f, 0.2f, 1.0f));
  const model::MatBase bright = model::mat_base(glm::vec4(1.0f), glm::vec4(2.0f, 1.0f, 0.0f, 1.0f));
  EXPECT_FALSE(bright.dark);
  EXPECT_EQ(bright.glow, glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));

  model::ColourMix none;  // no colour reaction
  none.amount = 0.0f;
  // Dark: glow × 4 × emission; glowing: emissive × (1 + emission).
  EXPECT_EQ(model::material_colours(dark, 0.5f, none).emissive, dark.glow * 2.0f);
  EXPECT_EQ(model::material_colours(bright, 0.5f, none).emissive, bright.emissive * 1.5f);
  EXPECT_EQ(model::material_colours(bright, 0.0f, none).base_colour, bright.base_colour);
  EXPECT_EQ(model::material_colours(bright, kNaN, none).emissive, bright.emissive);
}

// Light strength is base × (1 + sum) × lamp factor with a floor of 0: 100 × 2 × 0.5 = 100, and a
// sum of -3 gives 0 rather than -200.
TEST(Lights, StrengthAndSpeed) {
  EXPECT_EQ(model::light_strength(-1.0f, 100.0f, 1.0f), 0.0f);
  EXPECT_EQ(model::light_strength(-3.0f, 100.0f, 1.0f), 0.0f);
  EXPECT_EQ(model::light_strength(1.0f, 100.0f, 0.5f), 100.0f);
  EXPECT_EQ(model::light_strength(0.0f, 100.0f, 2.0f), 200.0f);
  EXPECT_EQ(model::light_strength(kInf, 100.0f, 1.0f), 0.0f);
  EXPECT_EQ(model::animation_speed_of(true, 3.0f), 0.0f);
  // A running clip plays at 1 + sum, also with a floor of 0, so a sum of -2 stops it instead of
  // playing it backwards.
  EXPECT_EQ(model::animation_speed_of(false, 0.5f), 1.5f);
  EXPECT_EQ(model::animation_speed_of(false, -2.0f), 0.0f);
  EXPECT_EQ(model::animation_speed_of(false, kNaN), 0.0f);
}

// Infinite and NaN levels, an infinite gain and a huge amount are combined so that overflow and
// NaN products can arise at several steps. The stored states are checked too, because they feed
// the next frame.
TEST(Evaluate, NoNonFiniteTransform) {
  analysis::Bands b;
  b.bass = kInf;
  b.mid = kNaN;
  FrameGain g;
  g.dt = kFrame;
  g.gain = kInf;
  Reactive r = reactive("bass posz 1e38; mid scale; bass rotx; bass spinz; mid posx inf 0 nan");
  const ecs::Transform base = ecs::Transform::from_translation({1, 2, 3});
  ecs::Transform t = settle(r, b, g, 10, base);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::isfinite(t.translation[i]));
    EXPECT_TRUE(std::isfinite(t.scale[i]));
  }
  EXPECT_TRUE(std::isfinite(t.rotation.w));
  for (const auto& x : r.reactions) EXPECT_TRUE(std::isfinite(x.state));
}

}  // namespace

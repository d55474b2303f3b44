/*
 * Computes what sound does to a node in one frame, without touching the world. Each reaction
 * smooths its source value, and most then apply a threshold and gains before moving the transform
 * or morph weights or adding to a sum. The colour, light and animation functions turn those sums
 * into final values, starting from resting values so that nothing builds up between frames. What
 * lasts from frame to frame is kept in the Reactive: the smoothed states, the spin angles and the
 * fresh flag.
 */
#include "model/evaluate.h"

#include <cmath>

#include "core/finite.h"
#include "model/reactions.h"

namespace model {

namespace {

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

using core::finite;

// A quaternion holds half the angle. The axis must have unit length, or the result is not a pure
// rotation.
glm::quat about_axis(const glm::vec3& axis, float angle) {
  const float s = std::sin(angle / 2.0f);
  return glm::quat(std::cos(angle / 2.0f), axis.x * s, axis.y * s, axis.z * s);
}

// Axis letter of the user's axes (z up) on the scene's axes (y up).
struct Axis {
  int scale_component;  // index into the scale
  int move_component;   // index into the translation
  float move_sign;
  glm::vec3 rotation_axis;
};
std::optional<Axis> axis_of(char letter) {
  switch (letter) {
    case 'x': return Axis{0, 0, 1.0f, {1.0f, 0.0f, 0.0f}};
    // The user's y points along the scene's −z, so moves change sign and turns use the negated
    // axis. Scale has no direction and needs only the component.
    case 'y': return Axis{2, 2, -1.0f, {0.0f, 0.0f, -1.0f}};
    case 'z': return Axis{1, 1, 1.0f, {0.0f, 1.0f, 0.0f}};
    default: return std::nullopt;
  }
}

}  // namespace

float smooth_step(float state, float x, float smooth, float dt) {
  if (!std::isfinite(state)) state = 0.0f;
  if (!std::isfinite(x)) x = 0.0f;
  float k = std::fmin(std::fmax(finite_or(smooth, 0.5f), 0.0f), 0.97f);
  // A smaller k keeps less of the old state, so rises are followed faster than falls.
  if (x > state) k *= 0.4f;
  const float p = std::fmin(std::fmax(finite_or(dt, 0.0f), 0.0f), 0.1f) * 60.0f;
  // With smooth 0.5 and one sixtieth of a second, a rise from 0 to 1 has k = 0.2 and reaches 0.8,
  // while a fall from 1 to 0 has k = 0.5 and reaches 0.5. The power makes two half steps equal one
  // whole step for a steady x. When dt is 0 the factor is 0 and the state holds.
  const float next = state + (x - state) * (1.0f - std::pow(k, p));
  return std::isfinite(next) ? next : 0.0f;
}

float after_threshold(float v, float threshold) {
  if (!(threshold > 0.0f)) return v;
  // The range above the threshold is stretched back towards 0..1: v = 0.6 with threshold 0.2 gives
  // 0.4 / 0.8 = 0.5. The 0.05 floor limits the stretch near a threshold of 1.
  const float out = (v - threshold) / std::fmax(1.0f - threshold, 0.05f);
  return out < 0.0f ? 0.0f : out;
}

NodeFrame evaluate_node(Reactive& reactive, const analysis::Bands& bands, const FrameGain& g,
                        ecs::Transform& transform, std::vector<float>* weights) {
  NodeFrame f;
  const ecs::Transform start = transform;
  // The flag is used up here. On that first run materials and lights count as touched even without
  // a reaction for them, so they are written from their resting values.
  const bool fresh = reactive.fresh;
  reactive.fresh = false;
  f.material_touched = fresh;
  f.light_touched = fresh;
  const float dt = std::fmin(std::fmax(finite_or(g.dt, 0.0f), 0.0f), 0.1f);
  const float amp = finite_or(g.amp, 0.0f);
  const float gain = finite_or(g.gain, 0.0f);
  for (Reaction& r : reactive.reactions) {
    // Numbers that are not finite keep their place in the text but act as
    // their defaults.
    const float amount = finite_or(r.amount, 1.0f);
    const float threshold = finite_or(r.threshold, 0.0f);
    const float x = bands.source_value(r.source);
    r.state = smooth_step(r.state, x, r.smooth, dt);
    if (!std::isfinite(r.angle)) r.angle = 0.0f;
    // Visibility compares the smoothed state itself with the threshold, without amount or gains.
    // One "show" reaction above its threshold is enough to show the node.
    if (r.target == "show") {
      if (r.state > threshold) f.shown = true;
      f.show_seen = true;
      continue;
    }
    float v = after_threshold(r.state, threshold);
    v = v * amount * amp * gain;
    if (!std::isfinite(v)) v = 0.0f;
    const std::string& target = r.target;
    const char letter = target.empty() ? '\0' : target.back();
    // Matches the prefix plus exactly one character, so "scalex" passes for "scale" while plain
    // "scale" falls through to the uniform case.
    const auto starts = [&](std::string_view p) { return target.size() == p.size() + 1 && target.compare(0, p.size(), p) == 0; };
    if (starts("pos")) {
      if (auto a = axis_of(letter)) transform.translation[a->move_component] += a->move_sign * v;
    } else if (starts("scale")) {
      if (auto a = axis_of(letter)) transform.scale[a->scale_component] *= std::fmax(1.0f + v, 0.001f);
    } else if (target == "scale") {
      const float s = std::fmax(1.0f + v, 0.001f);
      transform.scale *= s;
    } else if (starts("rot")) {
      // Multiplying on the right turns the node about its own, already rotated axes, so the order
      // of the reactions matters.
      if (auto a = axis_of(letter)) transform.rotation = transform.rotation * about_axis(a->rotation_axis, v);
    } else if (starts("spin")) {
      if (auto a = axis_of(letter)) {
        // Here v is a speed in radians per second: 2 over 0.1 s adds 0.2. The wrap is a whole
        // number of turns, so it causes no visible jump.
        r.angle = std::fmod(r.angle + dt * v, kSpinWrap);
        if (!std::isfinite(r.angle)) r.angle = 0.0f;
        transform.rotation = transform.rotation * about_axis(a->rotation_axis, r.angle);
      }
    } else if (target == "color") {
      const glm::vec4 c = r.colour ? normalised_colour(*r.colour) : g.accent;
      f.colour_weight += v;
      // A negative value lowers the colour weight but adds nothing to the colour sums, which
      // therefore do not lose light to it.
      const float w = std::fmax(v, 0.0f);
      f.colour_sums += glm::vec3(c.r * w, c.g * w, c.b * w);
      f.material_touched = true;
      f.has_colour = true;
    } else if (target == "emissive") {
      f.emission += v;
      f.material_touched = true;
      f.has_colour = true;
    } else if (target == "light") {
      f.light += v;
      f.light_touched = true;
    } else if (target == "anim") {
      f.anim += v;
    } else if (target.compare(0, 6, "morph:") == 0) {
      if (weights) {
        const auto it = reactive.morph_index.find(target.substr(6));
        if (it != reactive.morph_index.end() && it->second < weights->size()) (*weights)[it->second] += v;
      }
    }
  }
  // Only the transform is rolled back. The sums, states and morph weights keep this run's results.
  if (!finite(transform.translation) || !finite(transform.scale) || !finite(transform.rotation)) transform = start;
  return f;
}

ColourMix colour_mix(const NodeFrame& f, const glm::vec4& accent) {
  ColourMix out;
  // Dividing by the largest channel keeps the hue at full brightness: sums (0.2, 0.4, 0) give
  // (0.5, 1, 0).
  const float m = std::fmax(std::fmax(f.colour_sums.r, f.colour_sums.g), f.colour_sums.b);
  if (m > 0.0001f) out.mix = glm::vec4(f.colour_sums.r / m, f.colour_sums.g / m, f.colour_sums.b / m, 1.0f);
  else out.mix = accent;
  out.amount = std::fmin(std::fmax(finite_or(f.colour_weight, 0.0f), 0.0f), 1.0f);
  return out;
}

MaterialColours material_colours(const MatBase& b, float emission, const ColourMix& mix) {
  if (!std::isfinite(emission)) emission = 0.0f;
  // Scaling a nearly black emission would show nothing, so dark materials light up from their glow
  // colour, and stay unlit at emission 0. The others start from their own emission and are scaled
  // by it.
  const glm::vec4 e = b.dark ? b.glow * (4.0f * emission) : b.emissive * (emission + 1.0f);
  const float c = mix.amount;
  MaterialColours out;
  out.base_colour = b.base_colour * (1.0f - c) + mix.mix * c;
  const float m = std::fmax(std::fmax(e.r, e.g), e.b);
  // The mixed colour is given the brightness of the emission's strongest channel, so the hue
  // shifts without the glow dying away.
  out.emissive = mix.mix * (c * m) + e * (1.0f - c);
  return out;
}

MatBase mat_base(const glm::vec4& base, const glm::vec4& emissive) {
  MatBase out;
  out.emissive = emissive;
  out.base_colour = base;
  // A material with no emission takes its glow hue from its base colour. The floor below avoids
  // dividing by zero for black.
  const glm::vec4 g = (emissive.r > 0.0f || emissive.g > 0.0f || emissive.b > 0.0f) ? emissive : base;
  const float m = std::fmax(std::fmax(std::fmax(g.r, g.g), g.b), 0.0001f);
  out.glow = glm::vec4(g.r / m, g.g / m, g.b / m, 1.0f);
  out.dark = std::fmax(std::fmax(emissive.r, emissive.g), emissive.b) < 0.05f;
  return out;
}

float light_strength(float boost, float intensity, float lamp) {
  const float s = std::fmax(boost + 1.0f, 0.0f) * (intensity * lamp);
  return std::isfinite(s) ? s : 0.0f;
}

float animation_speed_of(bool paused, float anim_boost) {
  if (paused) return 0.0f;
  const float s = std::fmax(anim_boost + 1.0f, 0.0f);
  // An infinite boost plays at normal speed. NaN does not get this far, as fmax has already turned
  // it into 0.
  return std::isfinite(s) ? s : 1.0f;
}

}  // namespace model

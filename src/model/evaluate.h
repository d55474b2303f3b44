#pragma once
// Evaluation of a node's reactions for one frame, apart from the world: the
// smoothing of each source value, thresholds and gains, and what the targets
// do to the transform and morph weights, plus the sums the material and
// light passes use. The systems feed it the bands and write its results.
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "analysis/analysis.h"
#include "ecs/transform.h"
#include "model/view.h"

namespace model {

// Angle at which spin targets wrap: 2000π as an f32 (a thousand turns).
inline constexpr float kSpinWrap = 6283.1855f;

// One smoothing step: state += (x - state) × (1 - k^p), k = smooth limited
// to 0..0.97 (× 0.4 on a rise), p = dt counted in sixtieths of a second
// (dt limited to 0..0.1 s). A smoothing that is not a number counts as 0.5;
// a state or value that is not finite gives 0.
float smooth_step(float state, float x, float smooth, float dt);

// The reaction's value after its threshold: (v - t) / max(1 - t, 0.05),
// never negative, when t > 0; v itself otherwise.
float after_threshold(float v, float threshold);

// What one frame of a node's reactions asks of the rest of the scene.
struct NodeFrame {
  float colour_weight = 0.0f;
  glm::vec3 colour_sums{0.0f};
  float emission = 0.0f;
  float light = 0.0f;
  bool shown = false;
  bool show_seen = false;
  bool material_touched = false;
  bool light_touched = false;
  bool has_colour = false;  // a "color" or "emissive" reaction
  float anim = 0.0f;        // sum of the "anim" values
};

// Per-view numbers of a frame.
struct FrameGain {
  float dt = 0.0f;    // 0 while the view is paused, else the step limited to 0.1 s
  float amp = 1.0f;   // project reaction amplitude
  float gain = 1.0f;  // the view's intensity
  glm::vec4 accent{1.0f, 0.0742f, 0.0273f, 1.0f};
};

// Runs every reaction of `reactive` (updating state, angle and fresh),
// applies the transform and morph targets to `transform` and `weights`
// (which hold the base values on entry) and returns the sums. A transform
// that would not be finite is left at its base values.
NodeFrame evaluate_node(Reactive& reactive, const analysis::Bands& bands, const FrameGain& gain,
                        ecs::Transform& transform, std::vector<float>* weights);

// The mixed colour of a frame: the colour sums over their largest channel
// when that is above 0.0001, else the accent; and the colour amount, the
// colour weight limited to 0..1.
struct ColourMix {
  glm::vec4 mix{1.0f};
  float amount = 0.0f;
};
ColourMix colour_mix(const NodeFrame& frame, const glm::vec4& accent);

// A material's base and emissive colours for a frame.
struct MaterialColours {
  glm::vec4 base_colour{1.0f};
  glm::vec4 emissive{0.0f};
};
MaterialColours material_colours(const MatBase& base, float emission, const ColourMix& mix);

// MatBase of a material with these colours (linear RGBA).
MatBase mat_base(const glm::vec4& base_colour_linear, const glm::vec4& emissive_linear);

// A light's strength: max(boost + 1, 0) × (intensity × lamp), 0 when not finite.
float light_strength(float boost, float intensity, float lamp);

// Speed of a view's clips: 0 while paused, else max(anim_boost + 1, 0).
float animation_speed_of(bool paused, float anim_boost);

}  // namespace model

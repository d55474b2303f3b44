/*
 * Plays keyframe animation: curves give a value at a time, players keep one clock per graph node,
 * and two systems turn these into transforms and morph weights. advance_animations moves the
 * clocks, finding clip lengths through the player's graph. animate_targets then reads the clocks,
 * samples the curves filed under each target's id and blends them by weight. The two systems meet
 * in the player's map of ActiveAnimation entries, so in the opposite order targets would show the
 * previous frame's times. A graph or clip that cannot be found is skipped and contributes nothing.
 */
#include "gfx/gltf/animation.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "ecs/app.h"
#include "gfx/assets/assets.h"
#include "gfx/render/components.h"

namespace gltf {

namespace {

// glm's constructor takes w first while curve data is laid out x y z w, so v[3] goes in front;
// store_quat restores the data's order.
glm::quat as_quat(const float* v) { return glm::quat(v[3], v[0], v[1], v[2]); }
void store_quat(const glm::quat& q, float* out) {
  out[0] = q.x;
  out[1] = q.y;
  out[2] = q.z;
  out[3] = q.w;
}

glm::quat normalised(glm::quat q) {
  const float len = glm::length(q);
  // The negated test also catches a NaN length, so zero, NaN and infinite quaternions become the
  // identity instead of being divided.
  if (!(len > 1e-12f) || !std::isfinite(len)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  return q / len;
}

// Spherical interpolation along the shorter arc.
glm::quat slerp_short(glm::quat a, glm::quat b, float u) {
  // q and -q are the same rotation; a negative dot product means the pair lies on the longer arc,
  // so one of them is flipped.
  if (glm::dot(a, b) < 0.0f) b = -b;
  return normalised(glm::slerp(a, b, u));
}

bool finite_all(const float* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace

// --- Curve ---------------------------------------------------------------------

void Curve::sample(float t, float* out) const {
  const std::size_t n = times.size();
  const std::size_t w = width;
  const bool cubic = interpolation == Interpolation::CubicSpline;
  // A cubic key is in-tangent, value, out-tangent: with width 3 it takes 9 floats and its value
  // starts at float 3.
  const std::size_t per_key = cubic ? 3 * w : w;
  // Missing or short data yields the property's neutral value (zeros, the identity rotation or a
  // scale of 1) rather than a read past the end.
  if (n == 0 || values.size() < n * per_key) {
    std::fill(out, out + w, 0.0f);
    if (property == Property::Rotation && w == 4) out[3] = 1.0f;
    if (property == Property::Scale) std::fill(out, out + w, 1.0f);
    return;
  }
  auto value = [&](std::size_t k) { return values.data() + k * per_key + (cubic ? w : 0); };
  std::size_t k = 0;
  float u = 0.0f;
  if (!(t > times[0])) {  // NaN counts as the start
    std::copy(value(0), value(0) + w, out);
  } else if (t >= times[n - 1]) {
    std::copy(value(n - 1), value(n - 1) + w, out);
  } else {
    // Key times that are not in order (a hand-made curve) must not lead the
    // search past the last key.
    k = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    // upper_bound finds the first key later than t and the final -1 steps back to the key before
    // it. Keys 0, 1, 2 with t = 1.5 give 2, so k = 1 and u = 0.5. There are at least two keys
    // here, because the tests above settle any t for a single key.
    k = std::min(std::max<std::size_t>(k, 1), n - 1) - 1;
    const float t0 = times[k], t1 = times[k + 1];
    const float dt = t1 - t0;
    // Two keys may share one time; the earlier one is then used instead of dividing by zero.
    u = dt > 0.0f ? (t - t0) / dt : 0.0f;
    const float* a = value(k);
    const float* b = value(k + 1);
    switch (interpolation) {
      case Interpolation::Step: std::copy(a, a + w, out); break;
      case Interpolation::Linear:
        if (property == Property::Rotation && w == 4) {
          store_quat(slerp_short(normalised(as_quat(a)), normalised(as_quat(b)), u), out);
        } else {
          for (std::size_t c = 0; c < w; ++c) out[c] = a[c] + (b[c] - a[c]) * u;
        }
        break;
      case Interpolation::CubicSpline: {
        const float* out_tangent = values.data() + k * per_key + 2 * w;
        const float* in_tangent = values.data() + (k + 1) * per_key;
        const float u2 = u * u, u3 = u2 * u;
        // Cubic Hermite weights. At u = 0 only h00 is 1 and at u = 1 only h01 is, so the curve
        // passes through its keys. The tangents are per second, hence the factor dt.
        const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
        for (std::size_t c = 0; c < w; ++c)
          out[c] = h00 * a[c] + h10 * dt * out_tangent[c] + h01 * b[c] + h11 * dt * in_tangent[c];
        break;
      }
    }
  }
  // Covers keys copied as they are and the cubic sum, which is worked out per component and need
  // not have length 1.
  if (property == Property::Rotation && w == 4) store_quat(normalised(as_quat(out)), out);
}

void AnimationClip::add_curve(AnimationTargetId target, Curve curve) {
  // Must come before the move below, which empties the curve.
  duration = std::fmax(duration, curve.end());
  curves[target].push_back(std::move(curve));
}

// --- AnimationGraph --------------------------------------------------------------

AnimationNodeIndex AnimationGraph::add_clip(gfx::Handle<AnimationClip> clip, float weight,
                                            AnimationNodeIndex parent) {
  nodes.push_back(Node{std::move(clip), weight, parent});
  return static_cast<AnimationNodeIndex>(nodes.size() - 1);
}

AnimationNodeIndex AnimationGraph::add_blend(float weight, AnimationNodeIndex parent) {
  nodes.push_back(Node{std::nullopt, weight, parent});
  return static_cast<AnimationNodeIndex>(nodes.size() - 1);
}

float AnimationGraph::effective_weight(AnimationNodeIndex node) const {
  float w = 1.0f;
  // Ends the walk if parents form a loop. An index outside the list multiplies nothing and returns
  // 1.
  std::size_t guard = 0;
  for (std::optional<AnimationNodeIndex> i = node; i && *i < nodes.size() && guard <= nodes.size();
       i = nodes[*i].parent, ++guard)
    w *= nodes[*i].weight;
  return w;
}

std::pair<AnimationGraph, std::vector<AnimationNodeIndex>> AnimationGraph::from_clips(
    const std::vector<gfx::Handle<AnimationClip>>& clips, float weight) {
  AnimationGraph g;
  std::vector<AnimationNodeIndex> out;
  for (const auto& c : clips) out.push_back(g.add_clip(c, weight, g.root()));
  return {std::move(g), std::move(out)};
}

// --- ActiveAnimation ---------------------------------------------------------------

ActiveAnimation& ActiveAnimation::set_weight(float w) {
  weight_ = std::isfinite(w) ? w : 0.0f;
  return *this;
}
ActiveAnimation& ActiveAnimation::set_speed(float s) {
  speed_ = std::isfinite(s) ? s : 0.0f;
  return *this;
}
ActiveAnimation& ActiveAnimation::set_repeat(RepeatMode mode, std::uint32_t count) {
  repeat_ = mode;
  repeat_count_ = count;
  // A finished animation moves again once it repeats forever; other modes leave it finished until
  // seek_to or replay.
  if (mode == RepeatMode::Forever) finished_ = false;
  return *this;
}
ActiveAnimation& ActiveAnimation::seek_to(float t) {
  seek_time_ = std::isfinite(t) ? t : 0.0f;
  finished_ = false;
  return *this;
}
// Weight, speed, repeat mode and pause are kept, unlike AnimationPlayer::start, which resets them
// to their defaults.
ActiveAnimation& ActiveAnimation::replay() {
  seek_time_ = 0.0f;
  elapsed_ = 0.0f;
  completions_ = 0;
  finished_ = false;
  return *this;
}

void ActiveAnimation::advance(float delta, float duration) {
  if (paused_ || finished_) return;
  const float step = delta * speed_;
  if (!std::isfinite(step)) return;
  // Grows in both directions of play, even for a clip without length.
  elapsed_ += std::fabs(step);
  seek_time_ += step;
  if (!(duration > 0.0f)) {
    seek_time_ = 0.0f;
    return;
  }
  // Landing exactly on an end is still inside the clip; a turn is counted by the step that goes
  // beyond it.
  if (seek_time_ >= 0.0f && seek_time_ <= duration) return;
  // Past an end: count the turns made.
  const float turns = std::floor(seek_time_ / duration);
  // For a length of 1, time 2.5 gives 2 turns, and -0.25 floors to -1, counted as 1. The cap keeps
  // the conversion within the integer's range.
  const std::uint32_t made = turns > 0 ? static_cast<std::uint32_t>(std::fmin(turns, 1e6f))
                                       : static_cast<std::uint32_t>(std::fmin(-turns, 1e6f));
  // Read before the switch rewrites seek_time_, because it decides at which end the animation
  // stops.
  const bool forward = seek_time_ > duration;
  switch (repeat_) {
    case RepeatMode::Forever:
      completions_ += made;
      seek_time_ = std::fmod(seek_time_, duration);
      // fmod keeps the sign: -0.25 over a length of 1 stays -0.25 and becomes 0.75 here.
      if (seek_time_ < 0.0f) seek_time_ += duration;
      break;
    case RepeatMode::Count:
      completions_ += made;
      // With a count of 2, the first two turns wrap and the third one finishes, so the clip is
      // played three times.
      if (completions_ > repeat_count_) {
        finished_ = true;
        seek_time_ = forward ? duration : 0.0f;
      } else {
        seek_time_ = std::fmod(seek_time_, duration);
        if (seek_time_ < 0.0f) seek_time_ += duration;
      }
      break;
    case RepeatMode::Never:
      completions_ += 1;
      finished_ = true;
      seek_time_ = forward ? duration : 0.0f;
      break;
  }
}

// --- AnimationPlayer ---------------------------------------------------------------

ActiveAnimation& AnimationPlayer::play(AnimationNodeIndex node) { return active_[node]; }

ActiveAnimation& AnimationPlayer::start(AnimationNodeIndex node) {
  ActiveAnimation& a = active_[node];
  a = ActiveAnimation{};
  return a;
}

const ActiveAnimation* AnimationPlayer::animation(AnimationNodeIndex node) const {
  auto it = active_.find(node);
  return it == active_.end() ? nullptr : &it->second;
}
ActiveAnimation* AnimationPlayer::animation_mut(AnimationNodeIndex node) {
  auto it = active_.find(node);
  return it == active_.end() ? nullptr : &it->second;
}
bool AnimationPlayer::all_finished() const {
  // True for a player with no entries, as all_of is on an empty range; the same goes for
  // all_paused.
  return std::all_of(active_.begin(), active_.end(), [](const auto& a) { return a.second.is_finished(); });
}
bool AnimationPlayer::all_paused() const {
  return std::all_of(active_.begin(), active_.end(), [](const auto& a) { return a.second.is_paused(); });
}
void AnimationPlayer::pause_all() {
  for (auto& [i, a] : active_) a.pause();
}
void AnimationPlayer::resume_all() {
  for (auto& [i, a] : active_) a.resume();
}
void AnimationPlayer::adjust_speeds(float factor) {
  for (auto& [i, a] : active_) a.set_speed(a.speed() * factor);
}

// --- systems -------------------------------------------------------------------------

void advance_animations(ecs::SystemContext& ctx) {
  const float dt = ctx.time().delta();
  const auto* graphs = ctx.res<gfx::Assets<AnimationGraph>>();
  const auto* clips = ctx.res<gfx::Assets<AnimationClip>>();
  if (!graphs || !clips) return;
  ctx.query<ecs::Mut<AnimationPlayer>, const AnimationGraphHandle>().each(
      [&](ecs::Mut<AnimationPlayer> player, const AnimationGraphHandle& gh) {
        const AnimationGraph* graph = graphs->get(gh.graph);
        if (!graph || player.read().playing_animations().empty()) return;
        for (auto& [index, active] : player->playing_animations_mut()) {
          // Stays 0 for a blend node or a clip that is not found, which makes advance hold the
          // time at 0.
          float duration = 0.0f;
          if (index < graph->nodes.size() && graph->nodes[index].clip)
            if (const AnimationClip* clip = clips->get(*graph->nodes[index].clip)) duration = clip->duration;
          active.advance(dt, duration);
        }
      });
}

void animate_targets(ecs::SystemContext& ctx) {
  const auto* graphs = ctx.res<gfx::Assets<AnimationGraph>>();
  const auto* clips = ctx.res<gfx::Assets<AnimationClip>>();
  if (!graphs || !clips) return;
  ecs::World& world = ctx.world();

  struct Blend {
    float total = 0.0f;
  };
  std::vector<float> sample;
  std::vector<float> weights_acc;
  ctx.query<const AnimationTarget, ecs::Mut<ecs::Transform>, ecs::Opt<ecs::Mut<gfx::MorphWeights>>>().each(
      [&](const AnimationTarget& target, ecs::Mut<ecs::Transform> transform, ecs::Mut<gfx::MorphWeights> morph) {
        const AnimationPlayer* player = world.get<AnimationPlayer>(target.player);
        const AnimationGraphHandle* gh = world.get<AnimationGraphHandle>(target.player);
        if (!player || !gh || player->playing_animations().empty()) return;
        const AnimationGraph* graph = graphs->get(gh->graph);
        if (!graph) return;
        glm::vec3 t(0.0f), s(1.0f);
        glm::quat r(1.0f, 0.0f, 0.0f, 0.0f);
        Blend bt, br, bs, bw;
        weights_acc.clear();
        for (const auto& [index, active] : player->playing_animations()) {
          if (index >= graph->nodes.size() || !graph->nodes[index].clip) continue;
          const AnimationClip* clip = clips->get(*graph->nodes[index].clip);
          if (!clip) continue;
          const std::vector<Curve>* curves = clip->curves_for(target.id);
          if (!curves) continue;
          const float w = active.weight() * graph->effective_weight(index);
          // Also skips a NaN weight, and guarantees that the totals used as divisors below are
          // positive.
          if (!(w > 0.0f)) continue;
          for (const Curve& c : *curves) {
            sample.resize(c.width);
            c.sample(active.seek_time(), sample.data());
            // Tested before the weight is added, so a skipped curve does not dilute the others.
            if (!finite_all(sample.data(), c.width)) continue;
            switch (c.property) {
              case Property::Translation:
              case Property::Scale: {
                Blend& b = c.property == Property::Translation ? bt : bs;
                glm::vec3& v = c.property == Property::Translation ? t : s;
                const glm::vec3 x(sample[0], sample[1], sample[2]);
                b.total += w;
                // Running weighted mean: value 0 with weight 1, then 4 with weight 3, gives 0 + 4
                // × 3/4 = 3. The first contribution is taken as it is.
                v = b.total == w ? x : v + (x - v) * (w / b.total);
                break;
              }
              case Property::Rotation: {
                const glm::quat q = as_quat(sample.data());
                br.total += w;
                // With three or more rotations the result depends on their order; the player's map
                // is sorted by node index, which keeps it the same from frame to frame.
                r = br.total == w ? q : slerp_short(r, q, w / br.total);
                break;
              }
              case Property::MorphWeights: {
                bw.total += w;
                if (weights_acc.size() < c.width) weights_acc.resize(c.width, 0.0f);
                const float f = w / bw.total;
                for (std::size_t i = 0; i < c.width; ++i)
                  weights_acc[i] = bw.total == w ? sample[i] : weights_acc[i] + (sample[i] - weights_acc[i]) * f;
                break;
              }
            }
          }
        }
        // The mutable Transform is dereferenced only when there is something to write.
        if (bt.total > 0.0f || br.total > 0.0f || bs.total > 0.0f) {
          ecs::Transform& tr = *transform;
          if (bt.total > 0.0f) tr.translation = t;
          if (br.total > 0.0f) tr.rotation = r;
          if (bs.total > 0.0f) tr.scale = s;
        }
        if (bw.total > 0.0f && morph) {
          std::vector<float>& out = morph->weights;
          // The list grows when needed but never shrinks; weights past the blended ones keep their
          // values.
          if (out.size() < weights_acc.size()) out.resize(weights_acc.size(), 0.0f);
          std::copy(weights_acc.begin(), weights_acc.end(), out.begin());
        }
      });
}

}  // namespace gltf

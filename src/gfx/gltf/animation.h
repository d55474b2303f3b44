#pragma once
// Animation clips, animation graphs and the animation player.
//
// A clip (asset AnimationClip) holds curves per target: translation,
// rotation, scale or morph weights of one node, sampled LINEAR, STEP or
// CUBICSPLINE. A graph (asset AnimationGraph) lists the clips a player may
// play, each a node with a weight under the graph's root (node 0). A player
// (component AnimationPlayer, with an AnimationGraphHandle on the same
// entity) plays graph nodes: each playing node has its own time, speed,
// weight and repeat mode.
//
//   auto [graph, nodes] = gltf::AnimationGraph::from_clips(gltf_asset.animations);
//   world.insert(player_entity, gltf::AnimationGraphHandle{graphs.add(std::move(graph))});
//   player.play(nodes[0]).repeat();           // start (kept running if already playing)
//   player.animation_mut(nodes[0])->set_speed(0.0f);   // frozen in place, still playing
//
// Each frame in PostUpdate ("gltf::animation", before the transform
// propagation): gltf::advance_animations moves every playing node's time by
// delta × speed (repeat wraps it, otherwise it stops at the end), then
// gltf::animate_targets sets every AnimationTarget entity's animated
// properties: where several playing clips animate one property the result
// is their weighted average (rotations blended on the sphere); properties
// no playing clip animates are left as they are. Order systems that change
// animated nodes after it with .after(gltf::kAnimationSet).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ecs/entity.h"
#include "gfx/assets/assets.h"

namespace ecs {
class SystemContext;
class World;
}  // namespace ecs

namespace gltf {

inline constexpr const char* kAnimationSet = "gltf::animation";
inline constexpr const char* kAdvanceStep = "gltf::advance_animations";
inline constexpr const char* kAnimateStep = "gltf::animate_targets";

// Names what a curve animates, independent of entities: for glTF content,
// the node's index in its file.
struct AnimationTargetId {
  std::uint64_t value = 0;
  static AnimationTargetId from_node(std::size_t node) { return {std::uint64_t{node}}; }
  friend bool operator==(const AnimationTargetId&, const AnimationTargetId&) = default;
};

}  // namespace gltf

template <>
struct std::hash<gltf::AnimationTargetId> {
  std::size_t operator()(const gltf::AnimationTargetId& t) const noexcept {
    return std::hash<std::uint64_t>{}(t.value);
  }
};

namespace gltf {

enum class Interpolation : std::uint8_t { Linear, Step, CubicSpline };
enum class Property : std::uint8_t { Translation, Rotation, Scale, MorphWeights };

struct Curve {
  Property property = Property::Translation;
  Interpolation interpolation = Interpolation::Linear;
  std::size_t width = 3;      // floats per value: 3 (T, S), 4 (R as x y z w), targets (weights)
  std::vector<float> times;   // seconds, ascending
  // times.size() × width floats; CUBICSPLINE: times.size() × 3 × width
  // (in-tangent, value, out-tangent for each key).
  std::vector<float> values;

  float end() const { return times.empty() ? 0.0f : times.back(); }
  // The value at time t into out (width floats). Before the first key: the
  // first value; after the last: the last. Rotations come out normalised.
  void sample(float t, float* out) const;
};

// An animation clip (asset).
struct AnimationClip {
  std::string name;
  std::unordered_map<AnimationTargetId, std::vector<Curve>> curves;
  float duration = 0.0f;  // the latest key time of any curve

  void add_curve(AnimationTargetId target, Curve curve);
  const std::vector<Curve>* curves_for(AnimationTargetId target) const {
    auto it = curves.find(target);
    return it == curves.end() ? nullptr : &it->second;
  }
};

using AnimationNodeIndex = std::uint32_t;

// Which clips a player may play, as a tree of weighted nodes (asset).
struct AnimationGraph {
  struct Node {
    std::optional<gfx::Handle<AnimationClip>> clip;  // none: a blend node
    float weight = 1.0f;
    std::optional<AnimationNodeIndex> parent;
  };
  std::vector<Node> nodes{Node{}};  // node 0: the root

  AnimationNodeIndex root() const { return 0; }
  AnimationNodeIndex add_clip(gfx::Handle<AnimationClip> clip, float weight,
                              AnimationNodeIndex parent);
  AnimationNodeIndex add_blend(float weight, AnimationNodeIndex parent);
  // The product of the weights from node up to the root.
  float effective_weight(AnimationNodeIndex node) const;
  // One clip node per clip under the root, each weight `weight`, in order.
  static std::pair<AnimationGraph, std::vector<AnimationNodeIndex>> from_clips(
      const std::vector<gfx::Handle<AnimationClip>>& clips, float weight = 1.0f);
};

// The graph a player plays (component, beside AnimationPlayer).
struct AnimationGraphHandle {
  gfx::Handle<AnimationGraph> graph;
};

enum class RepeatMode : std::uint8_t { Never, Count, Forever };

// One playing graph node of a player.
class ActiveAnimation {
public:
  float weight() const { return weight_; }
  ActiveAnimation& set_weight(float w);
  float speed() const { return speed_; }
  // 0 freezes the clip where it is (it stays playing); negative plays backwards.
  ActiveAnimation& set_speed(float s);
  RepeatMode repeat_mode() const { return repeat_; }
  ActiveAnimation& repeat() { return set_repeat(RepeatMode::Forever); }
  // Never: once; Count: once and then `count` times more; Forever.
  ActiveAnimation& set_repeat(RepeatMode mode, std::uint32_t count = 0);
  // The clip time sampled (within [0, duration] once advanced).
  float seek_time() const { return seek_time_; }
  ActiveAnimation& seek_to(float t);
  // Time played in total (speed included).
  float elapsed() const { return elapsed_; }
  std::uint32_t completions() const { return completions_; }
  bool is_paused() const { return paused_; }
  ActiveAnimation& pause() { paused_ = true; return *this; }
  ActiveAnimation& resume() { paused_ = false; return *this; }
  // Reached the end without repeat (or after its repeat count).
  bool is_finished() const { return finished_; }
  ActiveAnimation& replay();

  // Moves the time by delta × speed over a clip of that duration.
  void advance(float delta, float duration);

private:
  float weight_ = 1.0f;
  float speed_ = 1.0f;
  RepeatMode repeat_ = RepeatMode::Never;
  std::uint32_t repeat_count_ = 0;
  float seek_time_ = 0.0f;
  float elapsed_ = 0.0f;
  std::uint32_t completions_ = 0;
  bool paused_ = false;
  bool finished_ = false;
};

// Plays nodes of its entity's AnimationGraphHandle (component).
class AnimationPlayer {
public:
  // Starts the node (from time 0) unless it is playing already; returns it.
  ActiveAnimation& play(AnimationNodeIndex node);
  // Starts it again from time 0 whatever it did.
  ActiveAnimation& start(AnimationNodeIndex node);
  void stop(AnimationNodeIndex node) { active_.erase(node); }
  void stop_all() { active_.clear(); }
  bool is_playing_animation(AnimationNodeIndex node) const { return active_.count(node) != 0; }
  const ActiveAnimation* animation(AnimationNodeIndex node) const;
  ActiveAnimation* animation_mut(AnimationNodeIndex node);
  const std::map<AnimationNodeIndex, ActiveAnimation>& playing_animations() const { return active_; }
  std::map<AnimationNodeIndex, ActiveAnimation>& playing_animations_mut() { return active_; }
  bool all_finished() const;
  bool all_paused() const;
  void pause_all();
  void resume_all();
  void adjust_speeds(float factor);

private:
  std::map<AnimationNodeIndex, ActiveAnimation> active_;
};

// On an animated entity: which curves apply to it, and whose player plays them.
struct AnimationTarget {
  AnimationTargetId id;
  ecs::Entity player;
};

// The two steps (PostUpdate, chained in kAnimationSet).
void advance_animations(ecs::SystemContext& ctx);
void animate_targets(ecs::SystemContext& ctx);

}  // namespace gltf

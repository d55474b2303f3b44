#pragma once
// Transforms, visibility and component propagation down the hierarchy. The
// App runs the three propagation steps in PostUpdate as named systems
// (ecs::steps); the functions are public for tests and custom loops.
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "ecs/world.h"

namespace ecs {

// Local placement relative to the parent (or the world for a root).
struct Transform {
  glm::vec3 translation{0.0f};
  glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  glm::vec3 scale{1.0f};

  static Transform from_translation(glm::vec3 t) {
    Transform out;
    out.translation = t;
    return out;
  }
  static Transform from_rotation(glm::quat r) {
    Transform out;
    out.rotation = r;
    return out;
  }
  static Transform from_scale(glm::vec3 s) {
    Transform out;
    out.scale = s;
    return out;
  }
  // translate * rotate * scale
  glm::mat4 matrix() const;
  friend bool operator==(const Transform&, const Transform&) = default;
};

// World-space placement, written by the transform propagation.
struct GlobalTransform {
  glm::mat4 matrix{1.0f};

  glm::vec3 translation() const { return glm::vec3(matrix[3]); }
  // Point from local space to world space.
  glm::vec3 transform_point(glm::vec3 p) const { return glm::vec3(matrix * glm::vec4(p, 1.0f)); }
  friend bool operator==(const GlobalTransform&, const GlobalTransform&) = default;
};

enum class Visibility : std::uint8_t { Inherited, Visible, Hidden };

// Written by the visibility propagation for every entity with Visibility
// and every descendant of one: Hidden hides the entity and its subtree,
// Visible shows it, Inherited follows the parent (a root counts as
// visible). An entity without Visibility takes its parent's state. An
// entity with no InheritedVisible has no Visibility above it: draw it.
struct InheritedVisible {
  bool visible = true;
  friend bool operator==(const InheritedVisible&, const InheritedVisible&) = default;
};

// Put on a root: the root and every descendant (also those added later)
// get a copy of value, until a descendant with its own Propagate<T> takes
// over for its subtree. When an entity leaves the subtree (or the
// Propagate<T> is removed), the T it was given is removed again.
template <typename T>
struct Propagate {
  T value;
};

// Marks a T that was given by propagation (internal bookkeeping).
template <typename T>
struct Propagated {
  std::uint64_t pass = 0;
};

void propagate_transforms(World& world);
void propagate_visibility(World& world);

namespace detail {
template <typename T>
struct PropagateState {
  std::uint64_t pass = 0;
};

template <typename T>
void give_propagated(World& world, Entity e, const T& value, std::uint64_t pass) {
  if constexpr (std::equality_comparable<T>) {
    world.set_if_changed<T>(e, value);
  } else if constexpr (std::is_empty_v<T>) {
    if (!world.has<T>(e)) world.insert(e, T(value));
  } else {
    world.insert(e, T(value));
  }
  if (auto m = world.get_mut<Propagated<T>>(e))
    m.bypass_change_detection().pass = pass;
  else
    world.insert(e, Propagated<T>{pass});
}
}  // namespace detail

template <typename T>
void propagate(World& world) {
  const std::uint64_t pass = ++world.init_resource<detail::PropagateState<T>>().pass;
  std::vector<Entity> sources;
  world.query<Entity, With<Propagate<T>>>().each([&](Entity e) { sources.push_back(e); });
  std::vector<Entity> stack;
  for (const Entity src : sources) {
    const T value = world.get<Propagate<T>>(src)->value;
    detail::give_propagated(world, src, value, pass);
    stack.clear();
    for (Entity c : world.children_of(src)) stack.push_back(c);
    while (!stack.empty()) {
      const Entity e = stack.back();
      stack.pop_back();
      if (world.has<Propagate<T>>(e)) continue;  // its own source
      detail::give_propagated(world, e, value, pass);
      for (Entity c : world.children_of(e)) stack.push_back(c);
    }
  }
  std::vector<Entity> stale;
  world.query<Entity, const Propagated<T>>().each([&](Entity e, const Propagated<T>& p) {
    if (p.pass != pass) stale.push_back(e);
  });
  for (const Entity e : stale) {
    world.remove<T>(e);
    world.remove<Propagated<T>>(e);
  }
}

}  // namespace ecs

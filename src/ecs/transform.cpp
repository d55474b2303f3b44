/*
 * Turns local placement and visibility into world-space results by walking the hierarchy from its
 * roots with an explicit stack instead of recursion. Both walks first collect their roots through
 * queries and only then write, so no component is inserted while a query iterates. A held result
 * is compared before it is replaced, so change ticks move only for entities whose result differs.
 */
#include "ecs/transform.h"

#include <utility>


namespace ecs {

glm::mat4 Transform::matrix() const {
  // translate * rotate * scale, composed directly: the rotation's columns
  // scaled, the translation as the last column.
  glm::mat4 m = glm::mat4_cast(rotation);
  // Scaling a column stretches the matching local axis before it is rotated: with scale (2, 1, 1)
  // only m[0] doubles, so local point (1, 0, 0) lands two units along the rotated x axis, plus the
  // translation.
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = glm::vec4(translation, 1.0f);
  return m;
}

namespace {

// Entities without a parent that start a hierarchy walk.
std::vector<Entity> hierarchy_roots(World& world) {
  std::vector<Entity> roots;
  world.query<Entity, const Transform, Without<Parent>>().each(
      [&](Entity e, const Transform&) { roots.push_back(e); });
  // A parent without a Transform must start a walk too, or the children below it would never be
  // reached. Without<Transform> keeps the two queries disjoint, so no root is walked twice.
  world.query<Entity, With<Children>, Without<Parent>, Without<Transform>>().each(
      [&](Entity e) { roots.push_back(e); });
  return roots;
}

}  // namespace

void propagate_transforms(World& world) {
  Store<Transform>* transforms = world.find_store<Transform>();
  if (!transforms || transforms->size() == 0) return;
  // This may create the store and grow the world's list, yet transforms stays valid because each
  // store is its own heap object.
  Store<GlobalTransform>& globals = world.store<GlobalTransform>();
  const Store<Children>* children = world.find_store<Children>();
  const Tick tick = world.change_tick();

  // Parents' world matrices by index, so a child on the stack carries an
  // index rather than a copy of the matrix.
  std::vector<glm::mat4> parents;
  std::vector<std::pair<Entity, std::uint32_t>> stack;
  for (const Entity root : hierarchy_roots(world)) {
    // Entry 0 is the identity that stands in for the root's parent; assign also drops the matrices
    // of the previous tree.
    parents.assign(1, glm::mat4(1.0f));
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
      const auto [e, parent] = stack.back();
      stack.pop_back();
      // A copy, since the push_back below may reallocate parents. An entity without a Transform
      // hands this matrix on to its children unchanged.
      glm::mat4 global = parents[parent];
      if (const auto tp = transforms->find(e); tp != StoreBase::npos) {
        global = global * transforms->values()[tp].matrix();
        const auto gp = globals.find(e);
        if (gp == StoreBase::npos) {
          globals.put(e, GlobalTransform{global}, tick);
        } else if (!(globals.values()[gp].matrix == global)) {
          globals.values()[gp].matrix = global;
          // The value array is written directly, so the tick has to be stamped by hand for change
          // checks to notice.
          globals.changed_ticks()[gp] = tick;
        }
      }
      if (!children) continue;
      const auto cp = children->find(e);
      if (cp == StoreBase::npos) continue;
      const auto& list = children->values()[cp].entities;
      if (list.empty()) continue;
      // Taken before the push, so it names the slot about to be filled: with only the identity
      // held, size is 1 and the root's matrix lands at index 1. All siblings share that entry.
      const auto index = static_cast<std::uint32_t>(parents.size());
      parents.push_back(global);
      // Pushed in reverse so that the first child is popped first.
      for (auto it = list.rbegin(); it != list.rend(); ++it) stack.emplace_back(*it, index);
    }
  }
}

void propagate_visibility(World& world) {
  const Store<Visibility>* visibility = world.find_store<Visibility>();
  if (!visibility || visibility->size() == 0) return;
  std::vector<Entity> roots;
  world.query<Entity, With<Visibility>, Without<Parent>>().each(
      [&](Entity e) { roots.push_back(e); });
  world.query<Entity, With<Children>, Without<Parent>, Without<Visibility>>().each(
      [&](Entity e) { roots.push_back(e); });
  struct Step {
    Entity e;
    bool parent_visible;
    bool under_visibility;  // some ancestor has Visibility
  };
  std::vector<Step> stack;
  for (const Entity root : roots) {
    stack.push_back({root, true, false});
    while (!stack.empty()) {
      const Step step = stack.back();
      stack.pop_back();
      bool visible = step.parent_visible;
      bool under = step.under_visibility;
      if (const Visibility* v = world.get<Visibility>(step.e)) {
        // An explicit Visible wins over a hidden parent: below Hidden, a Visible child gives true
        // while an Inherited child gives false.
        visible =
            *v == Visibility::Visible || (*v == Visibility::Inherited && step.parent_visible);
        under = true;
        world.set_if_changed(step.e, InheritedVisible{visible});
      } else if (under) {
        world.set_if_changed(step.e, InheritedVisible{visible});
      }
      // The span points into the Children component, so it is read after the writes above and the
      // loop only pushes to the stack.
      const auto children = world.children_of(step.e);
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.push_back({*it, visible, under});
    }
  }
}

}  // namespace ecs

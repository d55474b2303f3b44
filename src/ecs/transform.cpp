#include "ecs/transform.h"

#include <utility>

#include <glm/gtc/matrix_transform.hpp>

namespace ecs {

glm::mat4 Transform::matrix() const {
  const glm::mat4 t = glm::translate(glm::mat4(1.0f), translation);
  const glm::mat4 r = glm::mat4_cast(rotation);
  const glm::mat4 s = glm::scale(glm::mat4(1.0f), scale);
  return t * r * s;
}

namespace {

// Entities without a parent that start a hierarchy walk.
std::vector<Entity> hierarchy_roots(World& world) {
  std::vector<Entity> roots;
  world.query<Entity, const Transform, Without<Parent>>().each(
      [&](Entity e, const Transform&) { roots.push_back(e); });
  world.query<Entity, With<Children>, Without<Parent>, Without<Transform>>().each(
      [&](Entity e) { roots.push_back(e); });
  return roots;
}

}  // namespace

void propagate_transforms(World& world) {
  std::vector<std::pair<Entity, glm::mat4>> stack;
  for (const Entity root : hierarchy_roots(world)) {
    stack.emplace_back(root, glm::mat4(1.0f));
    while (!stack.empty()) {
      auto [e, parent] = stack.back();
      stack.pop_back();
      glm::mat4 global = parent;
      if (const Transform* t = world.get<Transform>(e)) {
        global = parent * t->matrix();
        world.set_if_changed(e, GlobalTransform{global});
      }
      const auto children = world.children_of(e);
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.emplace_back(*it, global);
    }
  }
}

void propagate_visibility(World& world) {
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
        visible =
            *v == Visibility::Visible || (*v == Visibility::Inherited && step.parent_visible);
        under = true;
        world.set_if_changed(step.e, InheritedVisible{visible});
      } else if (under) {
        world.set_if_changed(step.e, InheritedVisible{visible});
      }
      const auto children = world.children_of(step.e);
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.push_back({*it, visible, under});
    }
  }
}

}  // namespace ecs

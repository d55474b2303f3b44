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
  std::vector<std::pair<Entity, bool>> stack;
  for (const Entity root : roots) {
    stack.emplace_back(root, true);
    while (!stack.empty()) {
      auto [e, parent_visible] = stack.back();
      stack.pop_back();
      bool visible = parent_visible;
      if (const Visibility* v = world.get<Visibility>(e)) {
        visible = *v == Visibility::Visible || (*v == Visibility::Inherited && parent_visible);
        world.set_if_changed(e, InheritedVisible{visible});
      }
      const auto children = world.children_of(e);
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.emplace_back(*it, visible);
    }
  }
}

}  // namespace ecs

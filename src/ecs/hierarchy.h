#pragma once
// Parent/child links between entities. Both sides are kept by the world
// (World::add_child, World::remove_parent, Commands::add_child, despawn):
// never insert or edit these two components by hand.
#include <cstddef>
#include <vector>

#include "ecs/entity.h"

namespace ecs {

struct Parent {
  Entity entity;
  friend bool operator==(const Parent&, const Parent&) = default;
};

// Children in the order they were added.
struct Children {
  std::vector<Entity> entities;

  auto begin() const { return entities.begin(); }
  auto end() const { return entities.end(); }
  std::size_t size() const { return entities.size(); }
  bool empty() const { return entities.empty(); }
  Entity operator[](std::size_t i) const { return entities[i]; }
  friend bool operator==(const Children&, const Children&) = default;
};

}  // namespace ecs

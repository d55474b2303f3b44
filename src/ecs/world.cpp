/*
 * Keeps entity ids, parent links and the resource order consistent. An id is a slot plus a
 * generation: freeing the slot raises the generation, so old handles fail alive() while spawn
 * hands the slot out again. Parent and Children form two halves of one link, which add_child and
 * remove_parent update together, and the upward walks end because add_child refuses cycles.
 */
#include "ecs/world.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace ecs {

std::string to_string(Entity e) {
  if (e.is_null()) return "null";
  return std::to_string(e.index) + "v" + std::to_string(e.generation);
}

namespace detail {
std::string demangle(const char* name) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. On failure
  // the name is returned as it came.
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                             std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}
}  // namespace detail

World::World() = default;

World::~World() {
  // Resources go first, newest first; then entities and their components.
  for (auto it = resource_order_.rbegin(); it != resource_order_.rend(); ++it)
    resources_[*it].reset();
  resource_order_.clear();
}

Entity World::spawn() {
  ++live_count_;
  if (!free_.empty()) {
    // The slot freed last is reused first, with the generation free_slot already raised: slot 3
    // freed as 3v0 comes back as 3v1.
    const std::uint32_t i = free_.back();
    free_.pop_back();
    alive_[i] = 1;
    return Entity{i, generations_[i]};
  }
  const auto i = static_cast<std::uint32_t>(generations_.size());
  generations_.push_back(0);
  alive_.push_back(1);
  return Entity{i, 0};
}

// Expects a live entity whose components are already erased. A second call for the same id would
// list the slot twice in free_, and two entities would share it.
void World::free_slot(Entity e) {
  alive_[e.index] = 0;
  ++generations_[e.index];
  free_.push_back(e.index);
  --live_count_;
}

bool World::despawn(Entity e) {
  if (!alive(e)) return false;
  // Done while e still holds its Parent, which is what leads to the list that must lose e.
  remove_parent(e);
  if (!has<Children>(e)) {
    for (StoreBase* s : store_list_) s->erase(e);
    free_slot(e);
    return true;
  }
  // Depth first, the entity itself first; children lists are copied since
  // the stores shrink as we go.
  std::vector<Entity> stack{e};
  while (!stack.empty()) {
    const Entity cur = stack.back();
    stack.pop_back();
    if (!alive(cur)) continue;
    if (const Children* ch = get<Children>(cur))
      for (auto it = ch->entities.rbegin(); it != ch->entities.rend(); ++it) stack.push_back(*it);
    for (StoreBase* s : store_list_) s->erase(cur);
    free_slot(cur);
  }
  return true;
}

// Looks strictly above e, so an entity is not its own ancestor; add_child tests that case
// separately.
bool World::is_ancestor(Entity ancestor, Entity e) const {
  std::optional<Entity> p = parent_of(e);
  while (p) {
    if (*p == ancestor) return true;
    p = parent_of(*p);
  }
  return false;
}

bool World::add_child(Entity parent, Entity child) {
  if (!alive(parent) || !alive(child) || parent == child) return false;
  // If child already sits above parent, linking them would close a loop and the walk in
  // is_ancestor would not end.
  if (is_ancestor(child, parent)) return false;
  // An existing link is left alone, so the child keeps its place in the list and no tick changes.
  if (parent_of(child) == parent) return true;
  remove_parent(child);
  insert(child, Parent{parent});
  if (auto ch = get_mut<Children>(parent)) {
    ch->entities.push_back(child);
  } else {
    insert(parent, Children{{child}});
  }
  return true;
}

void World::remove_parent(Entity child) {
  const std::optional<Entity> p = parent_of(child);
  if (!p) return;
  // p holds a copy of the parent's id, so it stays usable after the Parent component is gone.
  remove<Parent>(child);
  if (auto ch = get_mut<Children>(*p)) {
    auto& list = ch->entities;
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
    // Dropping the empty component lets has<Children> mean "has at least one child". The list
    // reference is dead after this.
    if (list.empty()) remove<Children>(*p);
  }
}

std::optional<Entity> World::parent_of(Entity e) const {
  if (const Parent* p = get<Parent>(e)) return p->entity;
  return std::nullopt;
}

// The span views the component's own vector, so adding or removing children can invalidate it;
// copy the ids before changing the hierarchy.
std::span<const Entity> World::children_of(Entity e) const {
  if (const Children* ch = get<Children>(e)) return std::span<const Entity>(ch->entities);
  return {};
}

void World::update_messages() {
  for (MessagesBase* m : message_list_) m->update();
}

void World::drop_from_order(std::size_t id) {
  resource_order_.erase(std::remove(resource_order_.begin(), resource_order_.end(), id),
                        resource_order_.end());
}

}  // namespace ecs

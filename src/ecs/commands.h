#pragma once
// Commands: structural changes queued by a system and applied right after
// it (before any system ordered after it starts), in the order queued.
// Entity ids handed out by spawn/reserve are valid at once, so later
// commands of the same system can name them.
#include <memory>
#include <utility>
#include <vector>

#include "ecs/world.h"

namespace ecs {

namespace detail {
// A move-only callable on the world (commands may carry move-only values).
class WorldFn {
public:
  WorldFn() = default;
  template <typename F>
  WorldFn(F f) : impl_(std::make_unique<Impl<F>>(std::move(f))) {}
  void operator()(World& w) { impl_->run(w); }
  explicit operator bool() const { return impl_ != nullptr; }

private:
  struct Base {
    virtual ~Base() = default;
    virtual void run(World& w) = 0;
  };
  template <typename F>
  struct Impl final : Base {
    explicit Impl(F fn) : f(std::move(fn)) {}
    void run(World& w) override { f(w); }
    F f;
  };
  std::unique_ptr<Base> impl_;
};
}  // namespace detail

class Commands {
public:
  explicit Commands(World& world) : world_(&world) {}
  Commands(const Commands&) = delete;
  Commands& operator=(const Commands&) = delete;
  Commands(Commands&&) = default;
  Commands& operator=(Commands&&) = default;

  // An entity id reserved now; its components arrive when applied.
  Entity reserve() { return world_->reserve_entity(); }

  template <typename... C>
  Entity spawn(C&&... components) {
    const Entity e = reserve();
    if constexpr (sizeof...(C) > 0) insert(e, std::forward<C>(components)...);
    return e;
  }
  // Spawns an entity and makes it the last child of parent.
  template <typename... C>
  Entity spawn_child(Entity parent, C&&... components) {
    const Entity e = spawn(std::forward<C>(components)...);
    add_child(parent, e);
    return e;
  }

  // Inserting into an entity that is gone by then does nothing.
  template <typename... C>
  void insert(Entity e, C&&... components) {
    queue([e, ... c = std::forward<C>(components)](World& w) mutable {
      w.insert(e, std::move(c)...);
    });
  }
  template <typename T>
  void remove(Entity e) {
    queue([e](World& w) { w.remove<T>(e); });
  }
  // Recursive through Children.
  void despawn(Entity e) {
    queue([e](World& w) { w.despawn(e); });
  }
  void add_child(Entity parent, Entity child) {
    queue([parent, child](World& w) { w.add_child(parent, child); });
  }
  void remove_parent(Entity child) {
    queue([child](World& w) { w.remove_parent(child); });
  }

  template <typename T>
  void insert_resource(T value) {
    queue([v = std::move(value)](World& w) mutable { w.insert_resource(std::move(v)); });
  }
  template <typename T>
  void init_resource() {
    queue([](World& w) { w.init_resource<T>(); });
  }
  template <typename T>
  void remove_resource() {
    queue([](World& w) { w.remove_resource<T>(); });
  }
  // Runs the observers of E when applied.
  template <typename E>
  void trigger(E event) {
    queue([ev = std::move(event)](World& w) { w.trigger(ev); });
  }
  // Any change with the whole world.
  template <typename F>
  void queue(F f) {
    queue_.emplace_back(std::move(f));
  }

  bool empty() const { return queue_.empty(); }
  // Applies and empties the queue (commands queued while applying run too).
  void apply() {
    for (std::size_t i = 0; i < queue_.size(); ++i) {
      auto f = std::move(queue_[i]);
      f(*world_);
    }
    queue_.clear();
  }

private:
  World* world_;
  std::vector<detail::WorldFn> queue_;
};

}  // namespace ecs

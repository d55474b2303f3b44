#pragma once
// Commands: structural changes queued by a system and applied right after
// it (before any system ordered after it starts), in the order queued.
// Entity ids handed out by spawn/reserve are valid at once, so later
// commands of the same system can name them.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "ecs/world.h"

namespace ecs {

namespace detail {
// Callables on the world queued back to back in a few large blocks (no
// allocation per command; move-only values are fine), run in order.
class CommandQueue {
public:
  CommandQueue() = default;
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;
  CommandQueue(CommandQueue&& o) noexcept { *this = std::move(o); }
  CommandQueue& operator=(CommandQueue&& o) noexcept {
    if (this != &o) {
      drop_pending();
      blocks_ = std::move(o.blocks_);
      block_ = o.block_;
      offset_ = o.offset_;
      o.blocks_.clear();
      o.block_ = o.offset_ = 0;
    }
    return *this;
  }
  ~CommandQueue() { drop_pending(); }

  template <typename F>
  void push(F&& f) {
    using Fn = std::decay_t<F>;
    static_assert(alignof(Fn) <= kAlign, "over-aligned command");
    const std::size_t size = kHeader + round_up(sizeof(Fn));
    if (blocks_.empty() || blocks_.back().used + size > blocks_.back().cap) grow(size);
    Block& b = blocks_.back();
    std::byte* at = b.data.get() + b.used;
    ::new (static_cast<void*>(at + kHeader)) Fn(std::forward<F>(f));
    ::new (static_cast<void*>(at)) Header{&run_one<Fn>, &drop_one<Fn>, size};
    b.used += size;
  }

  bool empty() const {
    return block_ >= blocks_.size() ||
           (block_ + 1 == blocks_.size() && offset_ >= blocks_[block_].used);
  }

  // Runs and destroys every queued callable, oldest first.
  void run_all(World& w) {
    while (block_ < blocks_.size()) {
      if (offset_ >= blocks_[block_].used) {
        ++block_;
        offset_ = 0;
        continue;
      }
      std::byte* at = blocks_[block_].data.get() + offset_;
      const Header h = *reinterpret_cast<Header*>(at);
      offset_ += h.size;  // advanced first: a throwing command is dropped once
      struct Drop {
        Header h;
        std::byte* at;
        ~Drop() { h.drop(at + kHeader); }
      } drop{h, at};
      h.run(at + kHeader, w);
    }
    blocks_.clear();
    block_ = offset_ = 0;
  }

private:
  static constexpr std::size_t kAlign = alignof(std::max_align_t);
  static constexpr std::size_t round_up(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }
  struct Header {
    void (*run)(void*, World&);
    void (*drop)(void*);
    std::size_t size;
  };
  static constexpr std::size_t kHeader = (sizeof(Header) + kAlign - 1) / kAlign * kAlign;
  struct Block {
    std::unique_ptr<std::byte[]> data;
    std::size_t used = 0;
    std::size_t cap = 0;
  };

  template <typename Fn>
  static void run_one(void* p, World& w) {
    (*static_cast<Fn*>(p))(w);
  }
  template <typename Fn>
  static void drop_one(void* p) {
    static_cast<Fn*>(p)->~Fn();
  }

  void grow(std::size_t need) {
    std::size_t cap = blocks_.empty() ? 4096 : std::min<std::size_t>(blocks_.back().cap * 2, 1 << 20);
    if (cap < need) cap = need;
    Block b;
    b.data.reset(new std::byte[cap]);  // new[] aligns to max_align_t
    b.cap = cap;
    blocks_.push_back(std::move(b));
  }

  // Destroys the callables not run yet.
  void drop_pending() {
    for (; block_ < blocks_.size(); ++block_, offset_ = 0) {
      while (offset_ < blocks_[block_].used) {
        std::byte* at = blocks_[block_].data.get() + offset_;
        const Header h = *reinterpret_cast<Header*>(at);
        offset_ += h.size;
        h.drop(at + kHeader);
      }
    }
    blocks_.clear();
    block_ = offset_ = 0;
  }

  std::vector<Block> blocks_;
  std::size_t block_ = 0;   // next callable to run: block index
  std::size_t offset_ = 0;  // and byte offset in it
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
  void queue(F&& f) {
    queue_.push(std::forward<F>(f));
  }

  bool empty() const { return queue_.empty(); }
  // Applies and empties the queue, in the order queued.
  void apply() { queue_.run_all(*world_); }

private:
  World* world_;
  detail::CommandQueue queue_;
};

}  // namespace ecs

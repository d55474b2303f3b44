#pragma once
// Systems: named functions run by a schedule, each with its own state (the
// tick of its last run, its message cursors and its locals), and the nodes
// that register them: single systems, chains and unordered groups, with
// before/after constraints and run conditions.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ecs/commands.h"
#include "ecs/query.h"
#include "ecs/time.h"
#include "ecs/world.h"

namespace ecs {

// What a system keeps between runs.
struct SystemState {
  Tick last_run = 0;
  std::unordered_map<std::size_t, std::uint64_t> cursors;
  std::unordered_map<std::size_t, std::shared_ptr<void>> locals;
};

// The argument of every system: the world, the system's command queue and
// change checks relative to the system's last run.
class SystemContext {
public:
  SystemContext(World& world, Commands& commands, SystemState& state, Tick this_run)
      : world_(&world), commands_(&commands), state_(&state), this_run_(this_run) {}

  World& world() { return *world_; }
  const World& world() const { return *world_; }
  Commands& commands() { return *commands_; }
  Tick last_run() const { return state_->last_run; }
  Tick this_run() const { return this_run_; }

  template <typename... P>
  Query<P...> query() {
    return Query<P...>(*world_, state_->last_run, this_run_);
  }
  // The only match of the query; nothing with zero or several.
  template <typename... P>
  auto single() {
    return query<P...>().single();
  }

  // --- resources ---
  template <typename T>
  const T* res() const {
    return world_->res<T>();
  }
  template <typename T>
  Mut<T> res_mut() {
    return world_->res_mut<T>(state_->last_run);
  }
  template <typename T>
  bool resource_added() const {
    auto t = world_->resource_ticks<T>();
    return t && t->added > state_->last_run;
  }
  template <typename T>
  bool resource_changed() const {
    auto t = world_->resource_ticks<T>();
    return t && t->changed > state_->last_run;
  }

  // --- components of one entity ---
  template <typename T>
  const T* get(Entity e) const {
    return world_->get<T>(e);
  }
  template <typename T>
  Mut<T> get_mut(Entity e) {
    return world_->get_mut<T>(e, state_->last_run);
  }
  template <typename T>
  bool set_if_changed(Entity e, T value) {
    return world_->set_if_changed<T>(e, std::move(value));
  }
  template <typename T>
  bool is_added(Entity e) const {
    auto t = world_->ticks<T>(e);
    return t && t->added > state_->last_run;
  }
  template <typename T>
  bool is_changed(Entity e) const {
    auto t = world_->ticks<T>(e);
    return t && t->changed > state_->last_run;
  }

  // --- messages ---
  // The messages of type M this system has not read yet (each is seen once
  // per system; a system's first read sees what is still kept).
  template <typename M>
  MessageRange<M> read() {
    Messages<M>& m = world_->messages<M>();
    std::uint64_t& cursor = state_->cursors[detail::type_id<M>()];
    MessageRange<M> out = m.since(cursor);
    cursor = m.end_id();
    return out;
  }
  template <typename M>
  void send(M message) {
    world_->send(std::move(message));
  }

  // A value of the system's own, kept between runs (default-built).
  template <typename T>
  T& local() {
    auto& slot = state_->locals[detail::type_id<T>()];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  // The frame time (the App always holds a Time).
  const Time& time() const { return *world_->res<Time>(); }

private:
  World* world_;
  Commands* commands_;
  SystemState* state_;
  Tick this_run_;
};

using SystemFn = std::function<void(SystemContext&)>;
using Condition = std::function<bool(SystemContext&)>;

namespace detail {
template <typename F>
SystemFn as_system(F f) {
  if constexpr (std::is_invocable_v<F&, SystemContext&>) {
    return SystemFn(std::move(f));
  } else if constexpr (std::is_invocable_v<F&, World&>) {
    return [f = std::move(f)](SystemContext& ctx) mutable { f(ctx.world()); };
  } else {
    static_assert(std::is_invocable_v<F&>, "a system takes SystemContext&, World& or nothing");
    return [f = std::move(f)](SystemContext&) mutable { f(); };
  }
}
template <typename F>
Condition as_condition(F f) {
  if constexpr (std::is_invocable_r_v<bool, F&, SystemContext&>) {
    return Condition(std::move(f));
  } else if constexpr (std::is_invocable_r_v<bool, F&, World&>) {
    return [f = std::move(f)](SystemContext& ctx) mutable { return bool(f(ctx.world())); };
  } else {
    static_assert(std::is_invocable_r_v<bool, F&>,
                  "a run condition takes SystemContext&, World& or nothing and returns bool");
    return [f = std::move(f)](SystemContext&) mutable { return bool(f()); };
  }
}
}  // namespace detail

// A registration: one system, a chain (each member after the one before)
// or an unordered group. Constraints and conditions given to a chain or a
// group apply to each of its systems. A chain or group may be given a name
// with named(); constraints may then name it (meaning all its systems).
class SystemNode {
public:
  enum class Kind { System, Chain, Group };

  SystemNode& before(std::string name) & {
    befores.push_back(std::move(name));
    return *this;
  }
  SystemNode&& before(std::string name) && { return std::move(before(std::move(name))); }
  SystemNode& after(std::string name) & {
    afters.push_back(std::move(name));
    return *this;
  }
  SystemNode&& after(std::string name) && { return std::move(after(std::move(name))); }
  template <typename F>
  SystemNode& run_if(F condition) & {
    conditions.push_back(detail::as_condition(std::move(condition)));
    return *this;
  }
  template <typename F>
  SystemNode&& run_if(F condition) && {
    return std::move(run_if(std::move(condition)));
  }
  // A set name for a chain or group (a single system is named already).
  SystemNode& named(std::string set_name) & {
    name = std::move(set_name);
    return *this;
  }
  SystemNode&& named(std::string set_name) && { return std::move(named(std::move(set_name))); }

  Kind kind = Kind::System;
  std::string name;
  SystemFn fn;
  std::vector<Condition> conditions;
  std::vector<std::string> befores;
  std::vector<std::string> afters;
  std::vector<SystemNode> children;
};

// A named system: f takes SystemContext&, World& or nothing.
template <typename F>
SystemNode system(std::string name, F f) {
  SystemNode n;
  n.kind = SystemNode::Kind::System;
  n.name = std::move(name);
  n.fn = detail::as_system(std::move(f));
  return n;
}

template <typename... N>
SystemNode chain(N&&... nodes) {
  SystemNode n;
  n.kind = SystemNode::Kind::Chain;
  (n.children.push_back(std::forward<N>(nodes)), ...);
  return n;
}

template <typename... N>
SystemNode group(N&&... nodes) {
  SystemNode n;
  n.kind = SystemNode::Kind::Group;
  (n.children.push_back(std::forward<N>(nodes)), ...);
  return n;
}

}  // namespace ecs

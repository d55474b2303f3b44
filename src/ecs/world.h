#pragma once
// The world: entities, one sparse-set store per component type, resources
// (one value per type), message buffers and observers.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "ecs/entity.h"
#include "ecs/hierarchy.h"
#include "ecs/messages.h"
#include "ecs/mut.h"
#include "ecs/storage.h"

namespace ecs {

template <typename... P>
class Query;

namespace detail {
template <typename... T>
inline constexpr bool distinct = true;
template <typename T, typename... R>
inline constexpr bool distinct<T, R...> = (!std::is_same_v<T, R> && ...) && distinct<R...>;
}  // namespace detail

struct ComponentTicks {
  Tick added = 0;
  Tick changed = 0;
};

class World {
public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- change ticks -------------------------------------------------------
  // Writes made now are stamped with change_tick(). The scheduler bumps it
  // before each system and after each command flush.
  Tick change_tick() const { return tick_; }
  Tick increment_change_tick() { return ++tick_; }

  // --- entities -----------------------------------------------------------
  Entity spawn();
  template <typename... C>
  Entity spawn(C&&... components) {
    static_assert(detail::distinct<std::remove_cvref_t<C>...>, "one value per component type");
    const Entity e = spawn();
    (store<std::remove_cvref_t<C>>().push_new(e, std::forward<C>(components), tick_), ...);
    return e;
  }
  // An id that is alive from now on but holds no component yet; give it
  // components later with insert (directly or through Commands).
  Entity reserve_entity() { return spawn(); }
  bool alive(Entity e) const {
    return !e.is_null() && e.index < generations_.size() && alive_[e.index] &&
           generations_[e.index] == e.generation;
  }
  // Despawns e and, through Children, every descendant; e leaves its
  // parent's Children. False when e was not alive.
  bool despawn(Entity e);
  std::size_t entity_count() const { return live_count_; }
  // Entity slots, alive or not (for iteration without a component).
  std::size_t slot_count() const { return generations_.size(); }
  Entity entity_at_slot(std::uint32_t i) const {
    return i < generations_.size() && alive_[i] ? Entity{i, generations_[i]} : Entity::null();
  }
  // Calls f(Entity) for every alive entity, in index order.
  template <typename F>
  void each_entity(F&& f) const {
    for (std::uint32_t i = 0; i < generations_.size(); ++i)
      if (alive_[i]) f(Entity{i, generations_[i]});
  }

  // --- components ---------------------------------------------------------
  // Inserts (or replaces) components of a live entity; false when e is not
  // alive. A replaced value counts as changed, a new one as added.
  template <typename... C>
  bool insert(Entity e, C&&... components) {
    if (!alive(e)) return false;
    (store<std::remove_cvref_t<C>>().put(e, std::forward<C>(components), tick_), ...);
    return true;
  }
  template <typename T>
  bool remove(Entity e) {
    Store<T>* s = find_store<T>();
    return s != nullptr && s->erase(e);
  }
  template <typename T>
  std::optional<T> take(Entity e) {
    Store<T>* s = find_store<T>();
    if (!s) return std::nullopt;
    const auto pos = s->find(e);
    if (pos == StoreBase::npos) return std::nullopt;
    return s->take(pos);
  }
  template <typename T>
  bool has(Entity e) const {
    const Store<T>* s = find_store<T>();
    return s != nullptr && s->contains(e);
  }
  template <typename T>
  const T* get(Entity e) const {
    const Store<T>* s = find_store<T>();
    if (!s) return nullptr;
    const auto pos = s->find(e);
    return pos == StoreBase::npos ? nullptr : &s->values()[pos];
  }
  // Change checks of the returned Mut are relative to last_run.
  template <typename T>
  Mut<T> get_mut(Entity e, Tick last_run = 0) {
    Store<T>* s = find_store<T>();
    if (!s) return {};
    const auto pos = s->find(e);
    if (pos == StoreBase::npos) return {};
    return Mut<T>(&s->values()[pos], &s->changed_ticks()[pos], &s->added_ticks()[pos], tick_,
                  last_run);
  }
  // Writes the value only when it differs from the held one (an absent
  // component is inserted). True when something was written.
  template <typename T>
  bool set_if_changed(Entity e, T value) {
    if (!alive(e)) return false;
    Store<T>& s = store<T>();
    const auto pos = s.find(e);
    if (pos != StoreBase::npos) {
      if (s.values()[pos] == value) return false;
      s.values()[pos] = std::move(value);
      s.changed_ticks()[pos] = tick_;
      return true;
    }
    s.put(e, std::move(value), tick_);
    return true;
  }
  template <typename T>
  bool mark_changed(Entity e) {
    Store<T>* s = find_store<T>();
    if (!s) return false;
    const auto pos = s->find(e);
    if (pos == StoreBase::npos) return false;
    s->changed_ticks()[pos] = tick_;
    return true;
  }
  template <typename T>
  std::optional<ComponentTicks> ticks(Entity e) const {
    const Store<T>* s = find_store<T>();
    if (!s) return std::nullopt;
    const auto pos = s->find(e);
    if (pos == StoreBase::npos) return std::nullopt;
    return ComponentTicks{s->added_ticks()[pos], s->changed_ticks()[pos]};
  }

  template <typename T>
  Store<T>& store() {
    static_assert(!std::is_const_v<T> && !std::is_reference_v<T>,
                  "name the component type itself (no const, no reference)");
    const std::size_t id = detail::type_id<T>();
    if (id >= stores_.size()) stores_.resize(id + 1);
    if (!stores_[id]) {
      stores_[id] = std::make_unique<Store<T>>();
      store_list_.push_back(stores_[id].get());
    }
    return static_cast<Store<T>&>(*stores_[id]);
  }
  template <typename T>
  Store<T>* find_store() {
    static_assert(!std::is_const_v<T> && !std::is_reference_v<T>,
                  "name the component type itself (no const, no reference)");
    const std::size_t id = detail::type_id<T>();
    return id < stores_.size() ? static_cast<Store<T>*>(stores_[id].get()) : nullptr;
  }
  template <typename T>
  const Store<T>* find_store() const {
    static_assert(!std::is_const_v<T> && !std::is_reference_v<T>,
                  "name the component type itself (no const, no reference)");
    const std::size_t id = detail::type_id<T>();
    return id < stores_.size() ? static_cast<const Store<T>*>(stores_[id].get()) : nullptr;
  }

  // --- queries (query.h) --------------------------------------------------
  // Added/Changed filters and Mut change checks are relative to last_run
  // (0: everything counts as added and changed).
  template <typename... P>
  Query<P...> query(Tick last_run = 0);
  // The query's only match, or nothing when it has zero or several.
  template <typename... P>
  auto single(Tick last_run = 0);

  // --- hierarchy ----------------------------------------------------------
  // Appends child to parent's Children (leaving its former parent). Refused
  // (false) for dead entities, child == parent, or when child is an
  // ancestor of parent.
  bool add_child(Entity parent, Entity child);
  // Detaches child from its parent (no-op without one).
  void remove_parent(Entity child);
  std::optional<Entity> parent_of(Entity e) const;
  std::span<const Entity> children_of(Entity e) const;
  bool is_ancestor(Entity ancestor, Entity e) const;

  // --- resources ----------------------------------------------------------
  // Inserts or replaces the resource of type T.
  template <typename T>
  T& insert_resource(T value) {
    return emplace_resource<T>(std::move(value));
  }
  // Builds T in place (for types that cannot move), replacing any held T.
  template <typename T, typename... A>
  T& emplace_resource(A&&... args) {
    const std::size_t id = detail::type_id<T>();
    if (id >= resources_.size()) resources_.resize(id + 1);
    std::unique_ptr<ResourceBoxBase>& slot = resources_[id];
    const bool had = slot != nullptr;
    Tick added = had ? slot->added : tick_;
    slot.reset();
    slot = std::make_unique<ResourceBox<T>>(std::forward<A>(args)...);
    slot->added = added;
    slot->changed = tick_;
    if (!had) resource_order_.push_back(id);
    return static_cast<ResourceBox<T>&>(*slot).value;
  }
  // Builds T's default only when no T is held; returns the held value.
  template <typename T>
  T& init_resource() {
    if (T* held = resource_ptr<T>()) return *held;
    return emplace_resource<T>();
  }
  template <typename T>
  bool has_resource() const {
    return resource_ptr<T>() != nullptr;
  }
  template <typename T>
  const T* res() const {
    return resource_ptr<T>();
  }
  template <typename T>
  Mut<T> res_mut(Tick last_run = 0) {
    const std::size_t id = detail::type_id<T>();
    if (id >= resources_.size() || !resources_[id]) return {};
    ResourceBoxBase& box = *resources_[id];
    return Mut<T>(&static_cast<ResourceBox<T>&>(box).value, &box.changed, &box.added, tick_,
                  last_run);
  }
  template <typename T>
  bool remove_resource() {
    const std::size_t id = detail::type_id<T>();
    if (id >= resources_.size() || !resources_[id]) return false;
    resources_[id].reset();
    drop_from_order(id);
    return true;
  }
  template <typename T>
  std::optional<T> take_resource() {
    T* held = resource_ptr<T>();
    if (!held) return std::nullopt;
    std::optional<T> out(std::move(*held));
    remove_resource<T>();
    return out;
  }
  template <typename T>
  std::optional<ComponentTicks> resource_ticks() const {
    const std::size_t id = detail::type_id<T>();
    if (id >= resources_.size() || !resources_[id]) return std::nullopt;
    return ComponentTicks{resources_[id]->added, resources_[id]->changed};
  }

  // --- messages -----------------------------------------------------------
  template <typename M>
  Messages<M>& messages() {
    const std::size_t id = detail::type_id<M>();
    if (id >= messages_.size()) messages_.resize(id + 1);
    if (!messages_[id]) {
      messages_[id] = std::make_unique<Messages<M>>();
      message_list_.push_back(messages_[id].get());
    }
    return static_cast<Messages<M>&>(*messages_[id]);
  }
  template <typename M>
  void send(M message) {
    messages<M>().send(std::move(message));
  }
  // Swaps every message buffer (once a frame, by the framework step).
  void update_messages();

  // --- observers ----------------------------------------------------------
  // f(World&, const E&) runs, with the whole world, every time an E is
  // triggered. Observers run in the order they were added.
  template <typename E, typename F>
  void add_observer(F f) {
    const std::size_t id = detail::type_id<E>();
    if (id >= observers_.size()) observers_.resize(id + 1);
    observers_[id].push_back([f = std::move(f)](World& w, const void* ev) mutable {
      f(w, *static_cast<const E*>(ev));
    });
  }
  template <typename E>
  void trigger(const E& event) {
    const std::size_t id = detail::type_id<E>();
    if (id >= observers_.size() || observers_[id].empty()) return;
    // A copy: an observer may add observers.
    auto list = observers_[id];
    for (auto& f : list) f(*this, &event);
  }

  // --- query support (internal) -------------------------------------------
  struct AlignCache {
    std::vector<std::uint64_t> versions;
    std::vector<const StoreBase*> stores;
    std::size_t prefix = 0;
  };
  AlignCache& align_cache(std::size_t query_id) {
    if (query_id >= align_cache_.size()) align_cache_.resize(query_id + 1);
    return align_cache_[query_id];
  }

private:
  // Values and their ticks live on the heap, so references and Mut<T>
  // stay valid when other resources are inserted.
  struct ResourceBoxBase {
    virtual ~ResourceBoxBase() = default;
    Tick added = 0;
    Tick changed = 0;
  };
  template <typename T>
  struct ResourceBox final : ResourceBoxBase {
    template <typename... A>
    explicit ResourceBox(A&&... a) : value(std::forward<A>(a)...) {}
    T value;
  };

  template <typename T>
  T* resource_ptr() const {
    const std::size_t id = detail::type_id<T>();
    if (id >= resources_.size() || !resources_[id]) return nullptr;
    return &static_cast<ResourceBox<T>*>(resources_[id].get())->value;
  }
  void drop_from_order(std::size_t id);
  void free_slot(Entity e);

  Tick tick_ = 1;
  std::vector<std::uint32_t> generations_;
  std::vector<std::uint8_t> alive_;
  std::vector<std::uint32_t> free_;
  std::size_t live_count_ = 0;

  std::vector<std::unique_ptr<StoreBase>> stores_;
  std::vector<StoreBase*> store_list_;
  std::vector<std::unique_ptr<ResourceBoxBase>> resources_;
  std::vector<std::size_t> resource_order_;
  std::vector<std::unique_ptr<MessagesBase>> messages_;
  std::vector<MessagesBase*> message_list_;
  std::vector<std::vector<std::function<void(World&, const void*)>>> observers_;
  std::vector<AlignCache> align_cache_;
};

}  // namespace ecs

#include "ecs/query.h"

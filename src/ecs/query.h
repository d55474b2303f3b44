/*
 * Turns a parameter list into roles at compile time, then looks up one store per component
 * parameter when the query is constructed. The smallest required store becomes the driver whose
 * entities are walked; with no required component, the world's entities are walked instead.
 * match() tests an entity and records its dense positions in a Pos array, and make_item() turns
 * these into references, pointers or Mut values without searching again. A Pos is therefore
 * meaningful only after a successful match, and only while the stores keep their layout.
 */
#pragma once
// Queries: the entities that hold every required component and none of the
// excluded ones, with lookup by entity and single().
//
//   ecs::Query<ecs::Entity, const Transform, ecs::Mut<Velocity>, ecs::Opt<Name>,
//              ecs::With<Camera>, ecs::Without<Hidden>, ecs::Changed<Transform>>
//
// Parameters and what each yields:
//   Entity                  the entity
//   T or const T            const T&            (required)
//   Mut<T>                  Mut<T>              (required, write access)
//   Opt<T>                  const T* (or null)
//   Opt<Mut<T>>             Mut<T> (empty when absent)
//   With<T>, Without<T>     nothing (required / excluded)
//   Added<T>, Changed<T>    nothing (required, and added / changed since the
//                           system's last run; Changed includes Added)
//
// Iterate with q.each([](auto... items) {...}) (fastest) or
// `for (auto [e, t, v] : q)`. Do not spawn, despawn, insert or remove while
// iterating: queue those with Commands.
#include <array>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ecs/world.h"

namespace ecs {

template <typename T>
struct With {};
template <typename T>
struct Without {};
template <typename T>
struct Added {};
template <typename T>
struct Changed {};
template <typename T>
struct Opt {};

namespace detail {

enum class Role { EntityId, Read, Write, OptRead, OptWrite, With, Without, Added, Changed };

template <typename P>
struct QParam {
  static_assert(!std::is_reference_v<P>, "query parameters are types, not references");
  using Comp = std::remove_const_t<P>;
  static constexpr Role role = Role::Read;
  using Items = std::tuple<const Comp&>;
};
// Comp is void because an entity id has no store: init_one and match_one branch on the role before
// Comp is used.
template <>
struct QParam<Entity> {
  using Comp = void;
  static constexpr Role role = Role::EntityId;
  using Items = std::tuple<Entity>;
};
template <>
struct QParam<const Entity> : QParam<Entity> {};
template <typename T>
struct QParam<Mut<T>> {
  using Comp = T;
  static constexpr Role role = Role::Write;
  using Items = std::tuple<Mut<T>>;
};
template <typename T>
struct QParam<Opt<T>> {
  using Comp = std::remove_const_t<T>;
  static constexpr Role role = Role::OptRead;
  using Items = std::tuple<const Comp*>;
};
template <typename T>
struct QParam<Opt<Mut<T>>> {
  using Comp = T;
  static constexpr Role role = Role::OptWrite;
  using Items = std::tuple<Mut<T>>;
};
template <typename T>
struct QParam<With<T>> {
  using Comp = T;
  static constexpr Role role = Role::With;
  using Items = std::tuple<>;
};
template <typename T>
struct QParam<Without<T>> {
  using Comp = T;
  static constexpr Role role = Role::Without;
  using Items = std::tuple<>;
};
template <typename T>
struct QParam<Added<T>> {
  using Comp = T;
  static constexpr Role role = Role::Added;
  using Items = std::tuple<>;
};
template <typename T>
struct QParam<Changed<T>> {
  using Comp = T;
  static constexpr Role role = Role::Changed;
  using Items = std::tuple<>;
};

// Required stores can drive the iteration and take part in the aligned prefix. Optional and
// excluded ones cannot, since an entity absent from them may still match.
constexpr bool is_required(Role r) {
  return r == Role::Read || r == Role::Write || r == Role::With || r == Role::Added ||
         r == Role::Changed;
}

// Empty tag whose type_id keys the alignment cache, so each distinct parameter list, order
// included, has its own entry.
template <typename... P>
struct QueryKey {};

}  // namespace detail

template <typename... P>
class Query {
  static constexpr std::size_t N = sizeof...(P);
  using Pos = std::array<std::uint32_t, N>;
  template <std::size_t I>
  using Param = detail::QParam<std::tuple_element_t<I, std::tuple<P...>>>;

public:
  using Item = decltype(std::tuple_cat(std::declval<typename detail::QParam<P>::Items>()...));

  // Store pointers are resolved once, here. If a required component has no store yet, this Query
  // object stays empty even if the store is created later; a new query has to be made.
  Query(World& world, Tick last_run, Tick this_run)
      : world_(&world), last_run_(last_run), this_run_(this_run) {
    init(std::make_index_sequence<N>{});
  }

  // Calls f with the items of every match (the parameters' items in order).
  template <typename F>
  void each(F&& f) {
    if (missing_) return;
    if (!driver_) {
      world_->each_entity([&](Entity e) {
        Pos pos;
        // The 0 is a placeholder: without a driver there is no required parameter, and only those
        // read the index.
        if (match<false>(e, 0, pos)) std::apply(f, make_item(e, pos));
      });
      return;
    }
    const std::size_t n = driver_->size();
    const Entity* ents = driver_->entities();
    // The walk has two parts: inside the prefix the driver's index is valid in every required
    // store, so no lookup is needed; after it, each of the other required stores is searched by
    // entity.
    const std::size_t prefix = aligned_prefix();
    for (std::size_t i = 0; i < prefix; ++i) {
      Pos pos;
      if (match<true>(ents[i], static_cast<std::uint32_t>(i), pos))
        std::apply(f, make_item(ents[i], pos));
    }
    for (std::size_t i = prefix; i < n; ++i) {
      Pos pos;
      if (match<false>(ents[i], static_cast<std::uint32_t>(i), pos))
        std::apply(f, make_item(ents[i], pos));
    }
  }

  // The items of e, or nothing when e does not match.
  std::optional<Item> get(Entity e) {
    Pos pos;
    // Passing npos as the index forces a lookup in every required store, the driver included,
    // because e's dense position is not known here.
    if (missing_ || !world_->alive(e) || !match<false>(e, StoreBase::npos, pos))
      return std::nullopt;
    return make_item(e, pos);
  }
  bool contains(Entity e) { return get(e).has_value(); }

  // The only match; nothing when there are zero or several.
  std::optional<Item> single() {
    auto it = begin();
    if (it == end()) return std::nullopt;
    // The item is taken before advancing because ++ overwrites the iterator's entity and
    // positions. It refers to the stores, not to the iterator, so it remains usable afterwards.
    // The search ends at the second match.
    std::optional<Item> out(*it);
    ++it;
    if (it != end()) return std::nullopt;
    return out;
  }

  // Filters are evaluated per entity, so this walks the whole driver rather than reading a stored
  // size.
  std::size_t count() {
    std::size_t n = 0;
    for (auto it = begin(); it != end(); ++it) ++n;
    return n;
  }
  bool empty() { return begin() == end(); }

  struct Sentinel {};
  class iterator {
  public:
    using value_type = Item;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    explicit iterator(Query* q) : q_(q) {
      // Leaves i_ and n_ both at 0, which already compares equal to the end sentinel.
      if (q_->missing_) return;
      if (q_->driver_) {
        ents_ = q_->driver_->entities();
        n_ = q_->driver_->size();
        prefix_ = q_->aligned_prefix();
      } else {
        n_ = q_->world_->slot_count();
      }
      settle();
    }
    Item operator*() const { return q_->make_item(e_, pos_); }
    iterator& operator++() {
      ++i_;
      settle();
      return *this;
    }
    void operator++(int) { ++*this; }
    bool operator==(Sentinel) const { return i_ >= n_; }
    bool operator==(const iterator& o) const { return i_ == o.i_; }

  private:
    // Moves i_ to the first match at or after its current value, leaving e_ and pos_ filled for
    // operator*, or stops with i_ == n_. The constructor calls it without incrementing, and
    // operator++ increments first; otherwise it would settle on the same match again.
    void settle() {
      if (ents_) {
        for (; i_ < prefix_; ++i_) {
          e_ = ents_[i_];
          if (q_->template match<true>(e_, static_cast<std::uint32_t>(i_), pos_)) return;
        }
        for (; i_ < n_; ++i_) {
          e_ = ents_[i_];
          if (q_->template match<false>(e_, static_cast<std::uint32_t>(i_), pos_)) return;
        }
        return;
      }
      for (; i_ < n_; ++i_) {
        e_ = q_->world_->entity_at_slot(static_cast<std::uint32_t>(i_));
        // A slot can yield a null entity, which must be skipped here because a query such as
        // Query<Entity> has no store test that would reject it.
        if (!e_.is_null() && q_->template match<false>(e_, static_cast<std::uint32_t>(i_), pos_))
          return;
      }
    }

    Query* q_ = nullptr;
    const Entity* ents_ = nullptr;
    std::size_t i_ = 0;
    std::size_t n_ = 0;
    std::size_t prefix_ = 0;
    Entity e_;
    Pos pos_{};
  };

  iterator begin() { return iterator(this); }
  Sentinel end() { return {}; }

  Tick last_run() const { return last_run_; }

private:
  template <std::size_t... I>
  void init(std::index_sequence<I...>) {
    (init_one<I>(), ...);
  }
  template <std::size_t I>
  void init_one() {
    using Pr = Param<I>;
    if constexpr (Pr::role == detail::Role::EntityId) {
      stores_[I] = nullptr;
    } else {
      StoreBase* s = world_->template find_store<typename Pr::Comp>();
      stores_[I] = s;
      if constexpr (detail::is_required(Pr::role)) {
        if (!s) {
          missing_ = true;
        } else if (!driver_ || s->size() < driver_->size()) {
          driver_ = s;
        }
      }
    }
  }

  // Length of the dense prefix over which every required store holds the
  // same entities in the same order as the driver (so positions are equal).
  // Cached in the world until one of the stores changes structurally.
  std::size_t aligned_prefix() {
    // One place for the driver plus one per parameter is enough, as collect_required drops
    // duplicates.
    std::array<const StoreBase*, N + 1> req{};
    std::size_t nreq = 0;
    req[nreq++] = driver_;
    collect_required(req, nreq, std::make_index_sequence<N>{});
    // With the driver as the sole required store, its positions are trivially aligned over its
    // full length.
    if (nreq == 1) return driver_->size();
    auto& cache = world_->align_cache(detail::type_id<detail::QueryKey<P...>>());
    bool valid = cache.stores.size() == nreq;
    // Both pointer and version must agree for each store: the driver can change as sizes change,
    // which reorders the list, and a structural change can move entities within a store.
    for (std::size_t k = 0; valid && k < nreq; ++k)
      valid = cache.stores[k] == req[k] && cache.versions[k] == req[k]->version();
    if (valid) return cache.prefix;
    std::size_t prefix = driver_->size();
    const Entity* d = driver_->entities();
    // Each store can only shorten the prefix left by those before it. If the driver holds A, B, C
    // and another store holds A, B, D, C, the comparison stops at index 2: A and B are read by
    // position, while C is found by lookup.
    for (std::size_t k = 1; k < nreq; ++k) {
      const Entity* o = req[k]->entities();
      const std::size_t limit = std::min(prefix, req[k]->size());
      std::size_t j = 0;
      while (j < limit && o[j] == d[j]) ++j;
      prefix = j;
    }
    cache.stores.assign(req.begin(), req.begin() + nreq);
    cache.versions.resize(nreq);
    for (std::size_t k = 0; k < nreq; ++k) cache.versions[k] = req[k]->version();
    cache.prefix = prefix;
    return prefix;
  }
  template <std::size_t... I>
  void collect_required(std::array<const StoreBase*, N + 1>& req, std::size_t& nreq,
                        std::index_sequence<I...>) const {
    // The same store can appear twice, for example through const T and Changed<T>, and comparing
    // it with itself would be wasted work.
    auto add = [&](const StoreBase* s) {
      for (std::size_t k = 0; k < nreq; ++k)
        if (req[k] == s) return;
      if (nreq < req.size()) req[nreq++] = s;
    };
    ((detail::is_required(Param<I>::role) ? add(stores_[I]) : void()), ...);
  }

  // Whether e (at dense position i of the driver) matches; fills pos.
  // Aligned: i is also e's position in every required store.
  template <bool Aligned>
  bool match(Entity e, std::uint32_t i, Pos& pos) const {
    return match_all<Aligned>(e, i, pos, std::make_index_sequence<N>{});
  }
  template <bool Aligned, std::size_t... I>
  bool match_all(Entity e, std::uint32_t i, Pos& pos, std::index_sequence<I...>) const {
    // The fold stops at the first parameter that fails, so pos may be partly filled after a false
    // result and must not be passed to make_item.
    return (match_one<Aligned, I>(e, i, pos) && ...);
  }
  template <bool Aligned, std::size_t I>
  bool match_one(Entity e, std::uint32_t i, Pos& pos) const {
    using Pr = Param<I>;
    constexpr detail::Role role = Pr::role;
    if constexpr (role == detail::Role::EntityId) {
      return true;
    } else if constexpr (role == detail::Role::Without) {
      // A component type without a store excludes nobody.
      return stores_[I] == nullptr || !stores_[I]->contains(e);
    } else if constexpr (role == detail::Role::OptRead || role == detail::Role::OptWrite) {
      // Absence is recorded as npos rather than failing the match; make_one later turns it into a
      // null pointer or an empty Mut.
      pos[I] = stores_[I] ? stores_[I]->find(e) : StoreBase::npos;
      return true;
    } else {
      std::uint32_t p;
      if constexpr (Aligned) {
        p = i;
      } else {
        // The driver's own index is reused when known; other stores are searched, and a missing
        // entry rejects the entity.
        p = (stores_[I] == driver_ && i != StoreBase::npos) ? i : stores_[I]->find(e);
        if (p == StoreBase::npos) return false;
      }
      pos[I] = p;
      // The comparison is strict: with last_run_ at 7, a component added at tick 7 is old and one
      // added at tick 8 is new.
      if constexpr (role == detail::Role::Added) return stores_[I]->added_ticks()[p] > last_run_;
      if constexpr (role == detail::Role::Changed)
        return stores_[I]->changed_ticks()[p] > last_run_;
      return true;
    }
  }

  Item make_item(Entity e, const Pos& pos) const {
    return make_item_seq(e, pos, std::make_index_sequence<N>{});
  }
  template <std::size_t... I>
  Item make_item_seq(Entity e, const Pos& pos, std::index_sequence<I...>) const {
    return std::tuple_cat(make_one<I>(e, pos)...);
  }
  template <std::size_t I>
  typename Param<I>::Items make_one(Entity e, const Pos& pos) const {
    using Pr = Param<I>;
    using C = typename Pr::Comp;
    constexpr detail::Role role = Pr::role;
    if constexpr (role == detail::Role::EntityId) {
      return std::tuple<Entity>(e);
    } else if constexpr (role == detail::Role::Read) {
      return std::tuple<const C&>(static_cast<const Store<C>*>(stores_[I])->values()[pos[I]]);
    } else if constexpr (role == detail::Role::Write) {
      auto* s = static_cast<Store<C>*>(stores_[I]);
      const auto p = pos[I];
      // Building the Mut does not mark anything changed. It receives this_run_ as the tick to
      // write on access and last_run_ for its own is_added and is_changed tests.
      return std::tuple<Mut<C>>(Mut<C>(&s->values()[p], &s->changed_ticks()[p],
                                       &s->added_ticks()[p], this_run_, last_run_));
    } else if constexpr (role == detail::Role::OptRead) {
      if (pos[I] == StoreBase::npos) return std::tuple<const C*>(nullptr);
      return std::tuple<const C*>(&static_cast<const Store<C>*>(stores_[I])->values()[pos[I]]);
    } else if constexpr (role == detail::Role::OptWrite) {
      if (pos[I] == StoreBase::npos) return std::tuple<Mut<C>>(Mut<C>());
      auto* s = static_cast<Store<C>*>(stores_[I]);
      const auto p = pos[I];
      return std::tuple<Mut<C>>(Mut<C>(&s->values()[p], &s->changed_ticks()[p],
                                       &s->added_ticks()[p], this_run_, last_run_));
    } else {
      (void)e;
      (void)pos;
      // Filters give an empty tuple, which tuple_cat absorbs, so they take no place in a
      // structured binding.
      return {};
    }
  }

  World* world_;
  Tick last_run_;
  Tick this_run_;
  std::array<StoreBase*, N> stores_{};
  StoreBase* driver_ = nullptr;
  // Set when any required store does not exist. It must be tested before driver_, which may still
  // point to another required store that was found.
  bool missing_ = false;
};

template <typename... P>
Query<P...> World::query(Tick last_run) {
  // The world's current tick becomes the stamp for writes made through this query, so a Query kept
  // beyond its system would go on stamping the old tick.
  return Query<P...>(*this, last_run, tick_);
}

template <typename... P>
auto World::single(Tick last_run) {
  return query<P...>(last_run).single();
}

}  // namespace ecs

#pragma once
// One sparse set per component type: a paged sparse array from entity index
// to dense position, and dense arrays of entities, values and change ticks.
#include <cassert>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "ecs/entity.h"

namespace ecs {

// The untyped half of a component store: everything a query, a despawn or
// the change detection needs without knowing the value type.
class StoreBase {
public:
  static constexpr std::uint32_t npos = 0xffffffffu;

  virtual ~StoreBase() = default;

  std::size_t size() const { return entities_.size(); }
  const Entity* entities() const { return entities_.data(); }

  // Dense position of e, or npos.
  std::uint32_t find(Entity e) const {
    const std::uint32_t page = e.index >> kPageBits;
    if (page >= pages_.size() || !pages_[page]) return npos;
    const std::uint32_t pos = pages_[page][e.index & kPageMask];
    if (pos == npos || !(entities_[pos] == e)) return npos;
    return pos;
  }
  bool contains(Entity e) const { return find(e) != npos; }

  Tick* added_ticks() { return added_.data(); }
  Tick* changed_ticks() { return changed_.data(); }
  const Tick* added_ticks() const { return added_.data(); }
  const Tick* changed_ticks() const { return changed_.data(); }

  // Bumped on every insertion of a new entity and every removal, so that a
  // query can cache facts about the dense order until the next change.
  std::uint64_t version() const { return version_; }

  // Removes e's value if it has one.
  virtual bool erase(Entity e) = 0;

protected:
  static constexpr std::uint32_t kPageBits = 10;
  static constexpr std::uint32_t kPageSize = 1u << kPageBits;
  static constexpr std::uint32_t kPageMask = kPageSize - 1;

  void set_slot(std::uint32_t index, std::uint32_t pos) {
    const std::uint32_t page = index >> kPageBits;
    if (page >= pages_.size()) pages_.resize(page + 1);
    if (!pages_[page]) {
      pages_[page] = std::make_unique<std::uint32_t[]>(kPageSize);
      for (std::uint32_t i = 0; i < kPageSize; ++i) pages_[page][i] = npos;
    }
    pages_[page][index & kPageMask] = pos;
  }

  // Appends e with its ticks; the caller appends the value.
  std::uint32_t push_entity(Entity e, Tick tick) {
    const auto pos = static_cast<std::uint32_t>(entities_.size());
    entities_.push_back(e);
    added_.push_back(tick);
    changed_.push_back(tick);
    set_slot(e.index, pos);
    ++version_;
    return pos;
  }

  // Moves the last entry into pos and drops the last; the caller does the
  // same with the values.
  void swap_remove_entity(std::uint32_t pos) {
    const std::uint32_t last = static_cast<std::uint32_t>(entities_.size() - 1);
    const Entity gone = entities_[pos];
    if (pos != last) {
      entities_[pos] = entities_[last];
      added_[pos] = added_[last];
      changed_[pos] = changed_[last];
      set_slot(entities_[pos].index, pos);
    }
    entities_.pop_back();
    added_.pop_back();
    changed_.pop_back();
    set_slot(gone.index, npos);
    ++version_;
  }

private:
  std::vector<std::unique_ptr<std::uint32_t[]>> pages_;
  std::vector<Entity> entities_;
  std::vector<Tick> added_;
  std::vector<Tick> changed_;
  std::uint64_t version_ = 0;
};

template <typename T>
class Store final : public StoreBase {
  static_assert(std::is_move_constructible_v<T> && std::is_move_assignable_v<T>,
                "a component must be movable: components live in a packed array");

public:
  T* values() { return values_.data(); }
  const T* values() const { return values_.data(); }

  // Inserts or replaces. A replaced value counts as changed, not added.
  template <typename V>
  std::uint32_t put(Entity e, V&& value, Tick tick) {
    std::uint32_t pos = find(e);
    if (pos != npos) {
      values_[pos] = std::forward<V>(value);
      changed_ticks()[pos] = tick;
      return pos;
    }
    values_.push_back(std::forward<V>(value));
    return push_entity(e, tick);
  }

  // Appends a value for an entity known to have none (a fresh spawn).
  template <typename V>
  void push_new(Entity e, V&& value, Tick tick) {
    assert(find(e) == npos);
    values_.push_back(std::forward<V>(value));
    push_entity(e, tick);
  }

  // Removes and returns the value.
  T take(std::uint32_t pos) {
    T out = std::move(values_[pos]);
    remove_at(pos);
    return out;
  }

  bool erase(Entity e) override {
    const std::uint32_t pos = find(e);
    if (pos == npos) return false;
    remove_at(pos);
    return true;
  }

private:
  void remove_at(std::uint32_t pos) {
    const std::size_t last = values_.size() - 1;
    if (pos != last) values_[pos] = std::move(values_[last]);
    values_.pop_back();
    swap_remove_entity(pos);
  }

  std::vector<T> values_;
};

}  // namespace ecs

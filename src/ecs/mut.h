#pragma once
// Mut<T>: write access to a component or resource that records the change.
#include <cassert>
#include <utility>

#include "ecs/entity.h"

namespace ecs {

// Reaching the value through -> or * marks it changed (at the tick of the
// running system); read() does not, and set_if_changed writes only when the
// new value differs. A default-constructed Mut is empty (test with `if`).
// Like any reference into the world, a Mut is valid until the next
// structural change of its store (insert of a new entity, remove, despawn).
template <typename T>
class Mut {
public:
  Mut() = default;
  Mut(T* value, Tick* changed, const Tick* added, Tick tick, Tick last_run)
      : value_(value), changed_(changed), added_(added), tick_(tick), last_run_(last_run) {}

  explicit operator bool() const { return value_ != nullptr; }

  T* operator->() const {
    assert(value_ && "empty Mut (missing component or resource)");
    mark_changed();
    return value_;
  }
  T& operator*() const {
    assert(value_ && "empty Mut (missing component or resource)");
    mark_changed();
    return *value_;
  }

  const T& read() const { return *value_; }
  // Write access that leaves the change tick alone.
  T& bypass_change_detection() const { return *value_; }

  void mark_changed() const { *changed_ = tick_; }

  // Writes v only when it differs from the held value; true if written.
  template <typename V>
  bool set_if_changed(V&& v) const {
    if (*value_ == v) return false;
    *value_ = std::forward<V>(v);
    mark_changed();
    return true;
  }

  // Relative to the last run of the system that made this Mut.
  bool is_added() const { return *added_ > last_run_; }
  bool is_changed() const { return *changed_ > last_run_; }

private:
  T* value_ = nullptr;
  Tick* changed_ = nullptr;
  const Tick* added_ = nullptr;
  Tick tick_ = 0;
  Tick last_run_ = 0;
};

}  // namespace ecs

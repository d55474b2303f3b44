#pragma once
// Entity ids and the small type-id registry used by every typed store.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace ecs {

// An entity: a slot index plus the generation of that slot. A despawned
// entity's slot is reused with the next generation, so a stale id never
// resolves to the new occupant.
struct Entity {
  static constexpr std::uint32_t kNullIndex = std::numeric_limits<std::uint32_t>::max();

  std::uint32_t index = kNullIndex;
  std::uint32_t generation = 0;

  static constexpr Entity null() { return Entity{}; }
  constexpr bool is_null() const { return index == kNullIndex; }
  constexpr std::uint64_t bits() const {
    return (std::uint64_t{generation} << 32) | index;
  }
  friend constexpr bool operator==(Entity a, Entity b) {
    return a.index == b.index && a.generation == b.generation;
  }
  friend constexpr bool operator<(Entity a, Entity b) { return a.bits() < b.bits(); }
};

// "12v3": index 12, generation 3 (for logs and test messages).
std::string to_string(Entity e);

// Change ticks: a counter of the world, bumped before each system runs and
// after each command flush. 64 bits, so it never wraps in practice.
using Tick = std::uint64_t;

namespace detail {

inline std::atomic<std::size_t>& type_counter() {
  static std::atomic<std::size_t> counter{0};
  return counter;
}

// A dense number per C++ type, the same in every library of the program.
template <typename T>
std::size_t type_id() {
  static const std::size_t id = type_counter().fetch_add(1);
  return id;
}

// Readable type name for error texts.
std::string demangle(const char* name);

}  // namespace detail
}  // namespace ecs

template <>
struct std::hash<ecs::Entity> {
  std::size_t operator()(ecs::Entity e) const noexcept {
    return std::hash<std::uint64_t>{}(e.bits());
  }
};

#pragma once
// Widget memory: typed values kept under an id between frames.
//
//   gui::Id id = gui::Id::of("lu_a_l_ouverture", name);
//   mem.insert_temp(id, Cached{frame, list});        // any copyable type
//   if (const Cached* c = mem.get<Cached>(id)) ...
//   mem.insert_persisted(gui::Id::of("panel", "gauche"), 240.0f);
//   mem.remove<Cached>(id);    // that type only
//   mem.forget(id);            // every type under the id
//   mem.clear_temporary();     // every temporary entry
//
// One id may hold one value of each type. "Persisted" values are kept until
// removed; temporary ones until removed or clear_temporary(). Nothing is
// written to disk: values that must survive a restart are the settings
// file's business.
#include <any>
#include <atomic>
#include <cstdint>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace gui {

// A 64-bit widget id, made from texts and numbers (FNV-1a over the parts,
// each part's bytes followed by its length so ("ab","c") != ("a","bc")).
struct Id {
  std::uint64_t value = 0;

  static constexpr std::uint64_t kSeed = 1469598103934665603ull;
  constexpr Id() = default;
  constexpr explicit Id(std::uint64_t v) : value(v) {}

  template <typename... Parts>
  static Id of(const Parts&... parts) {
    Id id{kSeed};
    (id.mix(parts), ...);
    return id;
  }
  // This id combined with more parts (a child id).
  template <typename... Parts>
  Id with(const Parts&... parts) const {
    Id id = *this;
    (id.mix(parts), ...);
    return id;
  }

  bool operator==(const Id&) const = default;

  // The 32-bit id the immediate-mode layer keys its state by: both halves
  // folded in, never 0 (0 means "no id" there).
  constexpr std::uint32_t folded() const {
    const auto v = static_cast<std::uint32_t>(value ^ (value >> 32));
    return v ? v : 1u;
  }

private:
  void bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      value ^= p[i];
      value *= 1099511628211ull;
    }
  }
  void mix(std::string_view s) {
    bytes(s.data(), s.size());
    const std::uint64_t n = s.size();
    bytes(&n, sizeof n);
  }
  void mix(const char* s) { mix(std::string_view(s)); }
  void mix(const std::string& s) { mix(std::string_view(s)); }
  void mix(Id other) { bytes(&other.value, sizeof other.value); }
  template <typename T>
    requires std::is_integral_v<T> || std::is_enum_v<T>
  void mix(T v) {
    const std::uint64_t n = static_cast<std::uint64_t>(v);
    bytes(&n, sizeof n);
  }
};

struct IdHash {
  std::size_t operator()(const Id& id) const { return static_cast<std::size_t>(id.value); }
};

class Memory {
public:
  template <typename T>
  void insert_temp(Id id, T value) {
    put(id, std::move(value), false);
  }
  template <typename T>
  void insert_persisted(Id id, T value) {
    put(id, std::move(value), true);
  }
  // The value of type T under the id, or null.
  template <typename T>
  T* get(Id id) {
    auto it = entries_.find(key<T>(id));
    return it == entries_.end() ? nullptr : std::any_cast<T>(&it->second.value);
  }
  template <typename T>
  const T* get(Id id) const {
    auto it = entries_.find(key<T>(id));
    return it == entries_.end() ? nullptr : std::any_cast<T>(&it->second.value);
  }
  // The value, inserted (temporary) from `fallback` when absent.
  template <typename T>
  T& get_or_insert_temp(Id id, T fallback) {
    if (T* v = get<T>(id)) return *v;
    put(id, std::move(fallback), false);
    return *get<T>(id);
  }
  template <typename T>
  T& get_or_insert_persisted(Id id, T fallback) {
    if (T* v = get<T>(id)) return *v;
    put(id, std::move(fallback), true);
    return *get<T>(id);
  }
  // Removes and returns the value of type T under the id.
  template <typename T>
  std::optional<T> remove(Id id) {
    auto it = entries_.find(key<T>(id));
    if (it == entries_.end()) return std::nullopt;
    std::optional<T> out(std::move(*std::any_cast<T>(&it->second.value)));
    entries_.erase(it);
    changed();
    return out;
  }
  // Every value under the id, whatever its type.
  void forget(Id id) {
    std::erase_if(entries_, [&](const auto& e) { return e.first.id == id; });
    changed();
  }
  void clear_temporary() {
    std::erase_if(entries_, [](const auto& e) { return !e.second.persisted; });
    changed();
  }
  void clear() {
    entries_.clear();
    changed();
  }
  std::size_t size() const { return entries_.size(); }
  // A stamp that changes whenever a value is put, replaced or removed, and
  // that no other memory of the process ever had: a pointer that `get` gave
  // stays good while the stamp is the one read with it.
  std::uint64_t stamp() const { return stamp_; }

private:
  struct Key {
    Id id;
    std::type_index type;
    std::size_t type_hash;  // the type's hash code, which the library computes from its name each time
    bool operator==(const Key& o) const { return id == o.id && type == o.type; }
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const { return static_cast<std::size_t>(k.id.value) ^ k.type_hash; }
  };
  template <typename T>
  static Key key(Id id) {
    static const std::size_t hash = typeid(T).hash_code();
    return Key{id, typeid(T), hash};
  }
  struct Slot {
    std::any value;
    bool persisted = false;
  };
  template <typename T>
  void put(Id id, T value, bool persisted) {
    static_assert(std::is_copy_constructible_v<T>, "widget memory holds copyable values");
    entries_.insert_or_assign(key<T>(id), Slot{std::any(std::move(value)), persisted});
    changed();
  }
  static std::uint64_t next_stamp() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  void changed() { stamp_ = next_stamp(); }
  std::unordered_map<Key, Slot, KeyHash> entries_;
  std::uint64_t stamp_ = next_stamp();
};

}  // namespace gui

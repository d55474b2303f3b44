#pragma once
// Typed asset stores with reference-counted handles.
//
//   gfx::Assets<gfx::Mesh>& meshes = world.resource<gfx::Assets<gfx::Mesh>>();
//   gfx::Handle<gfx::Mesh> h = meshes.add(std::move(mesh));   // strong handle
//   if (const gfx::Mesh* m = meshes.get(h)) ...
//   if (gfx::Mesh* m = meshes.get_mut(h)) m->...;            // marks it modified
//
// Every store holds a default value at the placeholder id (index 0), which a
// default-constructed Handle names: a component can always hold a handle,
// and drawing a placeholder draws the default (an empty mesh, a white
// texture). A handle may name an id whose value is not there yet (an asset
// still loading): get() is null until it is inserted.
//
// An asset lives while a strong handle to it exists. collect() (run once a
// frame on the main thread, see asset_plugin.h) frees the values nobody holds
// any more and records a Removed event; add, insert and get_mut record Added
// and Modified. take_events() hands the frame's events over (the plug-in
// sends them as ecs messages AssetEvent<T>, read with a cursor per system).
// A store is used on the main thread only; handles may be copied and
// dropped on any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace gfx {

struct AssetId {
  std::uint32_t index = 0;       // 0: the placeholder
  std::uint32_t generation = 0;  // tells apart the values a slot held over time
  friend bool operator==(const AssetId&, const AssetId&) = default;
  bool is_placeholder() const { return index == 0; }
};

namespace detail {
struct HandleCore {
  AssetId id;
};
}  // namespace detail

template <typename T>
class Assets;
template <typename T>
class WeakHandle;
class AssetServer;
class PublishContext;

template <typename T>
class Handle {
public:
  Handle() = default;  // the placeholder
  AssetId id() const { return core_ ? core_->id : AssetId{}; }
  bool is_placeholder() const { return !core_; }
  friend bool operator==(const Handle& a, const Handle& b) { return a.id() == b.id(); }

private:
  friend class Assets<T>;
  friend class WeakHandle<T>;
  friend class AssetServer;
  friend class PublishContext;
  explicit Handle(std::shared_ptr<const detail::HandleCore> core) : core_(std::move(core)) {}
  std::shared_ptr<const detail::HandleCore> core_;
};

// Names an asset without keeping it alive: lock() gives a strong handle
// while some other strong handle still exists.
template <typename T>
class WeakHandle {
public:
  WeakHandle() = default;
  explicit WeakHandle(const Handle<T>& h) : id_(h.id()), core_(h.core_) {}
  AssetId id() const { return id_; }
  bool expired() const { return core_.expired(); }
  std::optional<Handle<T>> lock() const {
    if (auto c = core_.lock()) return Handle<T>(std::move(c));
    return std::nullopt;
  }

private:
  AssetId id_;
  std::weak_ptr<const detail::HandleCore> core_;
};

// Added, Modified, Removed: a value was put in, changed or freed (sent by
// the store's step in Last). LoadedWithDependencies: the asset server
// finished loading the asset and everything it depends on (sent by the
// publish step in PreUpdate).
enum class AssetEventKind : std::uint8_t { Added, Modified, Removed, LoadedWithDependencies };

// Message: something happened to an asset of type T this frame.
template <typename T>
struct AssetEvent {
  AssetEventKind kind = AssetEventKind::Added;
  AssetId id;
};

template <typename T>
class Assets {
public:
  Assets() : Assets(T{}) {}
  explicit Assets(T placeholder) {
    slots_.emplace_back();
    slots_[0].value = std::move(placeholder);
  }

  // A new asset with its value.
  Handle<T> add(T value) {
    Handle<T> h = reserve();
    insert(h.id(), std::move(value));
    return h;
  }
  // A handle to an id with no value yet (a load in progress).
  Handle<T> reserve() {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[index];
    ++s.generation;
    s.value.reset();
    s.revision = 0;
    auto core = std::make_shared<detail::HandleCore>(detail::HandleCore{AssetId{index, s.generation}});
    s.holder = core;
    s.live = true;
    return Handle<T>(std::move(core));
  }
  // Sets (or replaces) the value of a reserved or held id. False when the id
  // is stale (its slot was freed since).
  bool insert(AssetId id, T value) {
    Slot* s = slot(id);
    if (!s) return false;
    const bool had = s->value.has_value();
    s->value = std::move(value);
    ++s->revision;
    events_.push_back({had ? AssetEventKind::Modified : AssetEventKind::Added, id});
    return true;
  }

  bool contains(AssetId id) const {
    const Slot* s = slot(id);
    return s && s->value.has_value();
  }
  const T* get(AssetId id) const {
    const Slot* s = slot(id);
    return s && s->value ? &*s->value : nullptr;
  }
  const T* get(const Handle<T>& h) const { return get(h.id()); }
  // Marks the value modified (its revision grows, one Modified event a frame).
  T* get_mut(AssetId id) {
    Slot* s = slot(id);
    if (!s || !s->value) return nullptr;
    ++s->revision;
    if (!s->modified_this_frame) {
      s->modified_this_frame = true;
      events_.push_back({AssetEventKind::Modified, id});
    }
    return &*s->value;
  }
  T* get_mut(const Handle<T>& h) { return get_mut(h.id()); }
  // Grows each time the value changes: a renderer re-uploads when the
  // revision it uploaded differs. 0 when there is no value.
  std::uint64_t revision(AssetId id) const {
    const Slot* s = slot(id);
    return s && s->value ? s->revision : 0;
  }

  // Number of ids with a value (the placeholder included).
  std::size_t size() const {
    std::size_t n = 0;
    for (const Slot& s : slots_) n += s.value.has_value() ? 1 : 0;
    return n;
  }
  // Calls f(id, value) for every id with a value, the placeholder first.
  void each(const std::function<void(AssetId, const T&)>& f) const {
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].value) f(AssetId{i, slots_[i].generation}, *slots_[i].value);
  }

  // Frees every value no strong handle names any more.
  void collect() {
    for (std::uint32_t i = 1; i < slots_.size(); ++i) {
      Slot& s = slots_[i];
      s.modified_this_frame = false;
      if (!s.live || !s.holder.expired()) continue;
      const bool had = s.value.has_value();
      s.value.reset();
      s.live = false;
      free_.push_back(i);
      if (had) events_.push_back({AssetEventKind::Removed, AssetId{i, s.generation}});
    }
    slots_[0].modified_this_frame = false;
  }
  std::vector<AssetEvent<T>> take_events() { return std::exchange(events_, {}); }

private:
  struct Slot {
    std::optional<T> value;
    std::weak_ptr<const detail::HandleCore> holder;
    std::uint32_t generation = 0;
    std::uint64_t revision = 0;
    bool live = false;
    bool modified_this_frame = false;
  };
  Slot* slot(AssetId id) {
    if (id.index >= slots_.size()) return nullptr;
    Slot& s = slots_[id.index];
    if (id.index != 0 && (!s.live || s.generation != id.generation)) return nullptr;
    return &s;
  }
  const Slot* slot(AssetId id) const { return const_cast<Assets*>(this)->slot(id); }

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::vector<AssetEvent<T>> events_;
};

}  // namespace gfx

template <>
struct std::hash<gfx::AssetId> {
  std::size_t operator()(const gfx::AssetId& id) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{id.generation} << 32) | id.index);
  }
};

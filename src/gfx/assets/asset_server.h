#pragma once
// The asset server: loads files into the typed stores (assets.h) on worker
// threads, publishes the results on the main thread once a frame, and
// tracks each asset's load state.
//
//   gfx::AssetServer& server = *world.res_mut<gfx::AssetServer>();
//   gfx::Handle<gltf::Gltf> file = server.load<gltf::Gltf>("modeles/robot.glb");
//   gfx::Handle<gltf::Scene> scene =
//       server.load<gltf::Scene>(gfx::AssetPath{"modeles/robot.glb", gltf::scene_label(0)});
//   ...later frames...
//   gfx::LoadState s = server.load_state(file);                      // the file itself
//   gfx::LoadState d = server.dependency_load_state(file);           // its direct dependencies
//   gfx::LoadState r = server.recursive_dependency_load_state(file); // all of them
//
// Paths: an AssetPath is a file path ("/" separated) and a label, kept
// apart ('#' is an ordinary character of a file name). A relative path is
// taken inside the server's base folder and may not climb out of it (".."
// segments are refused); an absolute path is used as given. An empty label
// names the file's own asset; a label names one of the sub-assets its
// loader made ("Scene0", "Mesh1/Primitive0" ...).
//
// Loading the same (path, label) as the same type again while a handle to
// it is alive gives the same asset. A label requested before its file is
// loaded gets its value when the file is published, or fails when the file
// holds no such label.
//
// Threads: load() and every state query run on the main thread (the server
// is a world resource). The loader's work runs on worker threads; what it
// returns is put into the stores by publish(), which the plug-in runs once
// a frame in PreUpdate ("gfx::assets::publish").
//
// States: NotLoaded (never asked, or freed since), Loading, Loaded, Failed
// (with the loader's French text). A file's direct dependencies are the
// assets its loader asked for through PublishContext::dependency; the
// dependency state is Failed when one of them failed, else Loading while
// one is not loaded, else Loaded; the recursive state does the same over
// every dependency at any depth. A failed file is Failed in all three.
#include <atomic>
#include <chrono>
#include <compare>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "core/result.h"
#include "ecs/world.h"
#include "gfx/assets/assets.h"

namespace gfx {

struct AssetPath {
  std::string path;   // "/" separated; relative to the base folder, or absolute
  std::string label;  // "": the file's own asset

  AssetPath() = default;
  AssetPath(std::string p) : path(std::move(p)) {}  // NOLINT: a plain path converts
  AssetPath(const char* p) : path(p) {}             // NOLINT
  AssetPath(std::string p, std::string l) : path(std::move(p)), label(std::move(l)) {}

  AssetPath file() const { return AssetPath{path}; }
  bool is_labelled() const { return !label.empty(); }
  // For logs: "path" or "path (label)".
  std::string display() const { return label.empty() ? path : path + " (" + label + ")"; }
  friend bool operator==(const AssetPath&, const AssetPath&) = default;
  friend auto operator<=>(const AssetPath&, const AssetPath&) = default;
};

enum class LoadStateKind : std::uint8_t { NotLoaded, Loading, Loaded, Failed };

struct LoadState {
  LoadStateKind kind = LoadStateKind::NotLoaded;
  std::string error;  // Failed only: the loader's text

  static LoadState not_loaded() { return {}; }
  static LoadState loading() { return {LoadStateKind::Loading, {}}; }
  static LoadState loaded() { return {LoadStateKind::Loaded, {}}; }
  static LoadState failed(std::string text) { return {LoadStateKind::Failed, std::move(text)}; }
  bool is_not_loaded() const { return kind == LoadStateKind::NotLoaded; }
  bool is_loading() const { return kind == LoadStateKind::Loading; }
  bool is_loaded() const { return kind == LoadStateKind::Loaded; }
  bool is_failed() const { return kind == LoadStateKind::Failed; }
  friend bool operator==(const LoadState&, const LoadState&) = default;
};

// The three states of one asset.
struct LoadStates {
  LoadState own;
  LoadState dependencies;
  LoadState recursive;
  friend bool operator==(const LoadStates&, const LoadStates&) = default;
};

// Caps every loader is held to (a file over them fails to load).
struct AssetLimits {
  std::size_t max_file_bytes = std::size_t{512} << 20;  // one file read from disk
};

// What a loader's worker has: the file, and reading files beside it. Every
// read is confined to the folder of the file being loaded.
class LoadContext {
public:
  // `cancel`: set by the server once nobody wants the load any more.
  LoadContext(AssetPath path, std::filesystem::path file, AssetLimits limits,
              std::shared_ptr<const std::atomic<bool>> cancel = nullptr);
  // True once the load is not wanted any more (every handle to the file
  // and its labels dropped, for instance because a newer model was chosen
  // in its place): a loader checks it between steps of long work and
  // returns (with any error); what it returns is not published.
  bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

  const AssetPath& path() const { return path_; }
  // The absolute file, and the folder every other read must stay in.
  const std::filesystem::path& file() const { return file_; }
  const std::filesystem::path& folder() const { return folder_; }
  const AssetLimits& limits() const { return limits_; }

  // The bytes of the asset's own file.
  core::Result<std::vector<std::uint8_t>> read_own() const;
  // The bytes of a file named by a relative reference inside the asset
  // (a "/" separated path, already percent-decoded): refused when it is
  // absolute, holds "..", a drive or scheme, or resolves (links included)
  // outside folder(); at most max_bytes.
  core::Result<std::vector<std::uint8_t>> read_beside(std::string_view reference,
                                                      std::size_t max_bytes) const;
  // The checked absolute path of such a reference (the same rules), for
  // libraries that open files themselves.
  core::Result<std::filesystem::path> resolve_beside(std::string_view reference) const;

private:
  AssetPath path_;
  std::filesystem::path file_;
  std::filesystem::path folder_;
  AssetLimits limits_;
  std::shared_ptr<const std::atomic<bool>> cancel_;
};

class PublishContext;
// What a loader's worker hands back: run on the main thread by publish(),
// it puts the values into the stores through the context.
using Publish = std::function<core::Status(PublishContext&)>;

struct AssetLoader {
  std::string name;                     // for logs
  std::vector<std::string> extensions;  // lowercase, without the dot: "gltf", "glb"
  std::size_t root_type = 0;            // ecs::detail::type_id of the file's own asset
  std::function<core::Result<Publish>(LoadContext&)> load;  // runs on a worker thread
};

// A loader whose file asset is a T.
template <typename T>
AssetLoader make_loader(std::string name, std::vector<std::string> extensions,
                        std::function<core::Result<Publish>(LoadContext&)> load) {
  return AssetLoader{std::move(name), std::move(extensions), ecs::detail::type_id<T>(),
                     std::move(load)};
}

struct AssetServerSettings {
  AssetLimits limits;
  unsigned workers = 2;  // loads running at once
  // A load still running after this long is said once in the log, with
  // its file ("assets : chargement de … en cours depuis … s").
  std::chrono::milliseconds slow_load{5000};
  // The time publish() reads (tests step their own); empty: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> clock;
};

class AssetServer {
public:
  // world: the world whose stores receive the assets (the server is one of
  // its resources); base: the folder relative paths are taken in.
  AssetServer(ecs::World& world, std::filesystem::path base, AssetServerSettings settings = {});
  ~AssetServer();
  AssetServer(const AssetServer&) = delete;
  AssetServer& operator=(const AssetServer&) = delete;

  const std::filesystem::path& base() const { return base_; }
  const AssetServerSettings& settings() const { return settings_; }

  // A later loader for the same extension replaces the earlier one.
  void register_loader(AssetLoader loader);

  // The asset at path, loading its file when it is not loaded or loading
  // already. Never fails: a path that cannot be loaded gives a handle whose
  // state is Failed.
  template <typename T>
  Handle<T> load(const AssetPath& path) {
    const std::size_t type = ecs::detail::type_id<T>();
    if (auto held = find<T>(path)) return *held;
    Handle<T> h = store_of<T>().reserve();
    begin(path, type, h.core_, &AssetServer::announce_loaded<T>);
    return h;
  }

  // The handle of an asset already known to the server, without loading.
  template <typename T>
  std::optional<Handle<T>> find(const AssetPath& path) const {
    auto it = entries_.find(Key{path, ecs::detail::type_id<T>()});
    if (it == entries_.end()) return std::nullopt;
    if (auto core = it->second.weak.lock()) return Handle<T>(std::move(core));
    return std::nullopt;
  }

  // States of an asset the server loads; none when it does not track it
  // (a value added to a store by hand, the placeholder, a freed asset).
  template <typename T>
  std::optional<LoadStates> load_states(const Handle<T>& h) const {
    return states_of(ecs::detail::type_id<T>(), h.id());
  }
  template <typename T>
  LoadState load_state(const Handle<T>& h) const {
    auto s = load_states(h);
    return s ? s->own : LoadState{};
  }
  template <typename T>
  LoadState dependency_load_state(const Handle<T>& h) const {
    auto s = load_states(h);
    return s ? s->dependencies : LoadState{};
  }
  template <typename T>
  LoadState recursive_dependency_load_state(const Handle<T>& h) const {
    auto s = load_states(h);
    return s ? s->recursive : LoadState{};
  }
  template <typename T>
  bool is_loaded_with_dependencies(const Handle<T>& h) const {
    auto s = load_states(h);
    return s && s->own.is_loaded() && s->dependencies.is_loaded() && s->recursive.is_loaded();
  }
  // The path an asset was loaded from.
  template <typename T>
  std::optional<AssetPath> path_of(const Handle<T>& h) const {
    auto it = by_id_.find(IdKey{ecs::detail::type_id<T>(), h.id()});
    if (it == by_id_.end()) return std::nullopt;
    return it->second.path;
  }

  // Main thread, once a frame: puts the finished loads into the stores and
  // forgets the assets nobody holds any more.
  void publish();
  // Loads queued or running on workers (not yet published).
  std::size_t in_flight() const;
  // Loads cancelled because nobody wanted them any more, ever.
  std::size_t cancelled_loads() const { return cancelled_; }
  // Blocks until no load is queued or running (then publish() has them
  // all); false on timeout. For tests and tools.
  bool wait_idle(std::chrono::milliseconds timeout) const;

  // Used by PublishContext; not for other callers.
  template <typename T>
  Assets<T>& store_of() {
    if (auto m = world_->res_mut<Assets<T>>()) return m.bypass_change_detection();
    spdlog::warn("assets : magasin absent, créé à la demande ({})",
                 ecs::detail::demangle(typeid(T).name()));
    return world_->init_resource<Assets<T>>();
  }

private:
  friend class PublishContext;
  struct Key {
    AssetPath path;
    std::size_t type = 0;
    friend bool operator==(const Key&, const Key&) = default;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  struct IdKey {
    std::size_t type = 0;
    AssetId id;
    friend bool operator==(const IdKey&, const IdKey&) = default;
  };
  struct IdKeyHash {
    std::size_t operator()(const IdKey& k) const noexcept {
      return std::hash<AssetId>{}(k.id) * 31u + k.type;
    }
  };
  using Announce = void (*)(ecs::World&, AssetId);
  struct Entry {
    AssetId id;
    std::weak_ptr<const detail::HandleCore> weak;
    LoadState own;
    Announce announce = nullptr;  // sends the typed LoadedWithDependencies event
    bool announced = false;
  };
  template <typename T>
  static void announce_loaded(ecs::World& world, AssetId id) {
    world.send(AssetEvent<T>{AssetEventKind::LoadedWithDependencies, id});
  }
  struct Job;
  struct Shared;

  void begin(const AssetPath& path, std::size_t type, std::shared_ptr<const detail::HandleCore> core,
             Announce announce);
  void start_file_load(const std::string& file);
  void finish(const std::string& file, std::size_t root_type, std::uint64_t load, core::Result<Publish> result);
  void fail_file(const std::string& file, const std::string& text);
  std::optional<LoadStates> states_of(std::size_t type, AssetId id) const;
  LoadState own_state(const Key& k) const;
  LoadState dependencies_state(const std::string& file, bool recursive) const;
  void set_entry(const Key& k, AssetId id, std::shared_ptr<const detail::HandleCore> core,
                 LoadState state, Announce announce);
  void announce_loads();
  void sweep();

  ecs::World* world_;
  std::filesystem::path base_;
  AssetServerSettings settings_;
  std::map<std::string, AssetLoader> loaders_;  // by extension
  std::map<Key, Entry> entries_;
  std::unordered_map<IdKey, Key, IdKeyHash> by_id_;
  // Per file path: its load and what its publish made.
  struct FileRecord {
    LoadState state;
    std::vector<Key> made;
    std::vector<Key> dependencies;
    // The load running for it (while state is Loading).
    std::uint64_t load = 0;
    std::shared_ptr<std::atomic<bool>> cancel;
  };
  void cancel_unwanted();
  void note_slow_loads();
  std::uint64_t next_load_ = 0;
  std::map<std::string, FileRecord> files_;
  std::size_t cancelled_ = 0;
  std::shared_ptr<Shared> shared_;
};

// Given to a loader's Publish on the main thread: puts the loaded values
// into the stores under the file's path.
class PublishContext {
public:
  PublishContext(AssetServer& server, ecs::World& world, AssetPath file, std::size_t root_type)
      : server_(&server), world_(&world), file_(std::move(file)), root_type_(root_type) {}

  ecs::World& world() { return *world_; }
  const AssetPath& file() const { return file_; }

  // The file's own asset.
  template <typename T>
  void set_root(T value) {
    add_labelled<T>(std::string{}, std::move(value));
  }
  // A sub-asset of the file under label (the handle a load of
  // AssetPath{file, label} gives, now or later).
  template <typename T>
  Handle<T> add_labelled(const std::string& label, T value) {
    const std::size_t type = ecs::detail::type_id<T>();
    const AssetServer::Key key{AssetPath{file_.path, label}, type};
    Assets<T>& store = server_->store_of<T>();
    Handle<T> h;
    if (auto held = server_->find<T>(key.path))
      h = *held;
    else
      h = store.reserve();
    store.insert(h.id(), std::move(value));
    server_->set_entry(key, h.id(), h.core_, LoadState::loaded(), &AssetServer::announce_loaded<T>);
    made_.push_back(key);
    return h;
  }
  // Another asset this file depends on, loaded on its own.
  template <typename T>
  Handle<T> dependency(const AssetPath& path) {
    Handle<T> h = server_->load<T>(path);
    dependencies_.push_back(AssetServer::Key{path, ecs::detail::type_id<T>()});
    return h;
  }

  // Internal: what the publish made.
  const std::vector<AssetServer::Key>& made() const { return made_; }
  const std::vector<AssetServer::Key>& dependencies() const { return dependencies_; }
  std::size_t root_type() const { return root_type_; }

private:
  AssetServer* server_;
  ecs::World* world_;
  AssetPath file_;
  std::size_t root_type_;
  std::vector<AssetServer::Key> made_;
  std::vector<AssetServer::Key> dependencies_;
};

}  // namespace gfx

#pragma once
// Registers a store of T: the resource Assets<T>, and in Last the step that
// frees unheld values and sends the frame's AssetEvent<T> messages.
// Registering the same store again does nothing, so every plug-in may
// register the stores it uses.
//
// add_asset_server puts the AssetServer resource in the world and its
// publish step ("gfx::assets::publish") in PreUpdate; once only as well.
#include <filesystem>
#include <string>

#include "ecs/app.h"
#include "gfx/assets/asset_server.h"
#include "gfx/assets/assets.h"

namespace gfx {

namespace detail {
template <typename T>
struct StoreRegistered {};
struct ServerRegistered {};
}  // namespace detail

template <typename T>
void flush_assets(ecs::World& world) {
  auto store = world.res_mut<Assets<T>>();
  if (!store) return;
  store->collect();
  for (const AssetEvent<T>& e : store->take_events()) world.send(e);
}

// name: a short name of T for the system's name ("gfx::assets::<name>").
template <typename T>
void add_asset_store(ecs::App& app, const std::string& name) {
  if (app.world().has_resource<detail::StoreRegistered<T>>()) return;
  app.world().insert_resource(detail::StoreRegistered<T>{});
  app.world().init_resource<Assets<T>>();
  app.add_systems(ecs::Schedule::Last, ecs::system("gfx::assets::" + name, flush_assets<T>));
}

inline constexpr const char* kPublishStep = "gfx::assets::publish";

// The server of this app (base: the folder relative asset paths are in).
// A second call keeps the first server.
inline AssetServer& add_asset_server(ecs::App& app, const std::filesystem::path& base,
                                     AssetServerSettings settings = {}) {
  ecs::World& w = app.world();
  if (w.has_resource<detail::ServerRegistered>() && w.has_resource<AssetServer>())
    return w.res_mut<AssetServer>().bypass_change_detection();
  w.insert_resource(detail::ServerRegistered{});
  AssetServer& server = w.emplace_resource<AssetServer>(w, base, std::move(settings));
  app.add_systems(ecs::Schedule::PreUpdate, ecs::system(kPublishStep, [](ecs::World& world) {
                    if (auto s = world.res_mut<AssetServer>()) s.bypass_change_detection().publish();
                  }));
  return server;
}

}  // namespace gfx

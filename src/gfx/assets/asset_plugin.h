#pragma once
// Registers a store of T: the resource Assets<T>, and in Last the step that
// frees unheld values and sends the frame's AssetEvent<T> messages.
#include <string>

#include "ecs/app.h"
#include "gfx/assets/assets.h"

namespace gfx {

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
  app.world().init_resource<Assets<T>>();
  app.add_systems(ecs::Schedule::Last, ecs::system("gfx::assets::" + name, flush_assets<T>));
}

}  // namespace gfx

#pragma once
// An app with the glTF import over a temporary folder, a clock the test
// moves, and a way to wait for loads.
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "ecs/app.h"
#include "gfx/assets/asset_plugin.h"
#include "gfx/gltf/plugin.h"
#include "gfx/render/components.h"
#include "support/temp_dir.h"

namespace gltf_test {

struct Harness {
  testing_support::TempDir dir;
  ecs::App app;
  double now = 0.0;
  std::vector<ecs::Entity> ready;  // roots reported, in order

  Harness() {
    app.set_clock([this] { return now; });
    gltf::add_to_app(app, dir.path());
    app.add_observer<ecs::SceneInstanceReady>(
        [this](ecs::World&, const ecs::SceneInstanceReady& r) { ready.push_back(r.root); });
    auto st = app.build();
    (void)st;
  }
  ecs::World& world() { return app.world(); }
  gfx::AssetServer& server() { return app.world().res_mut<gfx::AssetServer>().bypass_change_detection(); }
  template <typename T>
  const gfx::Assets<T>& store() {
    return *app.world().res<gfx::Assets<T>>();
  }
  template <typename T>
  gfx::Handle<T> load(const gfx::AssetPath& p) {
    return server().template load<T>(p);
  }
  // Frames until every load has been published (or 10 s of waiting).
  void settle() {
    for (int i = 0; i < 50; ++i) {
      const bool idle = server().wait_idle(std::chrono::milliseconds(10000));
      frame();
      if (idle && server().in_flight() == 0) {
        frame();
        return;
      }
    }
  }
  void frame(double dt = 0.0) {
    now += dt;
    app.update();
  }

  // Loads path's first scene under a new root "Modèle" and waits.
  ecs::Entity spawn(const std::string& path) {
    file = load<gltf::Gltf>(gfx::AssetPath{path});
    auto scene = load<gltf::Scene>(gfx::AssetPath{path, gltf::scene_label(0)});
    const ecs::Entity root =
        world().spawn(ecs::Name{"Modèle"}, ecs::Transform{}, ecs::GlobalTransform{}, gltf::SceneRoot{scene});
    settle();
    return root;
  }
  gfx::Handle<gltf::Gltf> file;

  // The first entity below root (depth first) named name.
  ecs::Entity find(ecs::Entity root, const std::string& name) {
    std::vector<ecs::Entity> todo{root};
    while (!todo.empty()) {
      const ecs::Entity e = todo.back();
      todo.pop_back();
      if (const auto* n = world().get<ecs::Name>(e); n && n->value == name && e != root) return e;
      auto kids = world().children_of(e);
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) todo.push_back(*it);
    }
    return ecs::Entity::null();
  }
  std::vector<std::string> child_names(ecs::Entity e) {
    std::vector<std::string> out;
    for (ecs::Entity c : world().children_of(e)) {
      const auto* n = world().get<ecs::Name>(c);
      out.push_back(n ? n->value : "?");
    }
    return out;
  }
};

}  // namespace gltf_test

#pragma once
// A library scene built from its kind and look and stepped with scripted
// bands and a clock the test drives, for the tests of every kind:
//
//   SceneFixture f;                               // or SceneFixture f(headless.app());
//   const ecs::Entity top = f.spawn("tunnel", look);
//   f.frame(0.0);                                 // builds it (and a first step of 0 s)
//   f.bands().bass = 1.0f;
//   f.frame(1.0 / 60.0);
//   const web::WebRoot& r = f.root(top);
//   const gfx::Mesh* m = f.mesh_of(f.meshes_under(top)[0]);
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "ecs/app.h"
#include "ecs/hierarchy.h"
#include "ecs/query.h"
#include "ecs/transform.h"
#include "gfx/render/camera.h"
#include "gfx/render/components.h"
#include "model/view.h"
#include "procedural/galaxy.h"
#include "project/project.h"
#include "web/pending.h"
#include "web/scene.h"
#include "web/scenes.h"
#include "web/systems/systems.h"

namespace web_testing {

class SceneFixture {
public:
  // Its own app.
  SceneFixture() : own_(std::make_unique<ecs::App>()), app_(*own_) { init(true); }
  // Inside an app that already has cameras and a renderer (a headless one).
  explicit SceneFixture(ecs::App& app, bool cameras = false) : app_(app) { init(cameras); }

  ecs::App& app() { return app_; }
  ecs::World& world() { return app_.world(); }

  // A scene of the kind as the procedural spawner leaves it (the top entity
  // with its request and its camera child), in the studio when asked.
  ecs::Entity spawn(const std::string& kind, const project::Look& look = {}, bool studio = false,
                    std::optional<std::string> scene_id = std::nullopt) {
    ecs::World& w = world();
    ecs::Commands cmd(w);
    auto top = procedural::spawn_galaxy(kind, palette, look, scene_id, cmd, *w.res_mut<gfx::Assets<gfx::Mesh>>(),
                                        *w.res_mut<gfx::Assets<gfx::CustomMaterial>>());
    cmd.apply();
    if (!top) return ecs::Entity{};
    if (studio) w.insert(*top, model::InEdit{});
    return *top;
  }
  // A top entity with a request of any kind id (the spawner refuses unknown ones).
  ecs::Entity spawn_request(const std::string& kind, const project::Look& look = {}) {
    return world().spawn(ecs::Transform{}, ecs::Visibility::Inherited, web::WebPending{kind, look, std::nullopt, palette});
  }

  // One frame `dt` seconds after the previous one.
  void frame(double dt) {
    *now_ += dt;
    app_.update();
  }

  analysis::Bands& bands() { return world().res_mut<analysis::Bands>().bypass_change_detection(); }
  model::ModelState& live() { return world().res_mut<model::ModelState>().bypass_change_detection(); }
  model::Edit& studio() { return world().res_mut<model::Edit>().bypass_change_detection(); }
  project::Project& project() { return world().res_mut<project::Project>().bypass_change_detection(); }

  const web::WebRoot& root(ecs::Entity top) { return *world().get<web::WebRoot>(top); }
  bool built(ecs::Entity top) { return world().get<web::WebRoot>(top) != nullptr; }
  const ecs::Transform& transform(ecs::Entity e) { return *world().get<ecs::Transform>(e); }

  // The mesh entities below a scene's top, in spawn order.
  std::vector<ecs::Entity> meshes_under(ecs::Entity top) {
    std::vector<ecs::Entity> out;
    collect(top, out);
    return out;
  }
  const gfx::Mesh* mesh_of(ecs::Entity e) {
    const gfx::Mesh3d* m = world().get<gfx::Mesh3d>(e);
    return m ? world().res<gfx::Assets<gfx::Mesh>>()->get(m->mesh) : nullptr;
  }
  const web::WebMat* mat_of(ecs::Entity e) {
    const web::WebMat3d* m = world().get<web::WebMat3d>(e);
    return m ? world().res<gfx::Assets<web::WebMat>>()->get(m->material) : nullptr;
  }
  const web::WebMat* mat(const gfx::Handle<web::WebMat>& h) { return world().res<gfx::Assets<web::WebMat>>()->get(h); }

  std::array<glm::vec4, 3> palette{glm::vec4(0.02f, 0.02f, 0.05f, 1), glm::vec4(1.0f, 0.5f, 0.1f, 1),
                                   glm::vec4(0.2f, 0.3f, 1.0f, 1)};
  ecs::Entity live_cam, studio_cam;

private:
  void init(bool cameras) {
    app_.set_clock([n = now_] { return *n; });
    web::add_to_app(app_);
    app_.add_systems(ecs::Schedule::Update, ecs::chain(ecs::system(web::kBuildSystem, web::build),
                                                       ecs::system(web::kAnimateSystem, web::animate)));
    ecs::World& w = app_.world();
    model::ModelState live;
    live.speed = 1.0f;
    live.intensity = 1.0f;
    w.insert_resource(live);
    model::Edit edit;
    edit.speed = 1.0f;
    edit.intensity = 1.0f;
    w.insert_resource(edit);
    w.insert_resource(analysis::Bands{});
    w.insert_resource(analysis::Settings{});
    w.insert_resource(project::Project{});
    if (cameras) {
      live_cam = w.spawn(gfx::Camera{}, ecs::Transform{}, ecs::GlobalTransform{}, model::MainCam{});
      gfx::Camera s;
      s.active = false;
      studio_cam = w.spawn(s, ecs::Transform{}, ecs::GlobalTransform{}, model::EditCam{});
    }
  }
  void collect(ecs::Entity e, std::vector<ecs::Entity>& out) {
    if (world().get<gfx::Mesh3d>(e)) out.push_back(e);
    if (const ecs::Children* c = world().get<ecs::Children>(e))
      for (ecs::Entity child : c->entities) collect(child, out);
  }

  std::unique_ptr<ecs::App> own_;
  ecs::App& app_;
  std::shared_ptr<double> now_ = std::make_shared<double>(0.0);
};

// A first-set kind built alone, without an app or a frame: what its builder
// leaves before the first animation step.
//
//   web_testing::BareBuild b("gyroide");
//   const web::WebMat* m = b.mats.get(b.ctx.materials[0]);
struct BareBuild {
  ecs::World world;
  ecs::Commands commands{world};
  gfx::Assets<gfx::Mesh> meshes;
  gfx::Assets<web::WebMat> mats;
  gfx::Assets<gfx::CustomMaterial> gpu;
  web::BuildCtx ctx;
  web::AnimBox anim;
  explicit BareBuild(std::string_view kind, project::Look look = {})
      : ctx{.look = std::move(look), .commands = commands, .meshes = meshes, .mats = mats, .gpu = gpu,
            .root = world.spawn(), .kind = kind,
            .palette = {glm::vec4(0.02f, 0.02f, 0.05f, 1), glm::vec4(1.0f, 0.5f, 0.1f, 1), glm::vec4(0.2f, 0.3f, 1.0f, 1)}},
        anim(web::scenes::build(kind, ctx)) {}
  const web::WebMat& mat(std::size_t i) { return *mats.get(ctx.materials.at(i)); }
};

}  // namespace web_testing

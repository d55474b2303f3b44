#include "ecs/app.h"
#include "gfx/assets/asset_plugin.h"
#include "gfx/gltf/animation.h"
#include "gfx/gltf/gltf.h"
#include "model/camera.h"
#include "model/model.h"

namespace model {

void add_resources(ecs::App& app) {
  ecs::World& w = app.world();
  w.init_resource<ModelState>();
  w.init_resource<Edit>();
  w.init_resource<LoadRequest>();
  w.init_resource<LoadClock>();
  gfx::add_asset_store<gltf::AnimationGraph>(app, "animation_graph");
}

void add_ready_observer(ecs::App& app) { app.add_observer<ecs::SceneInstanceReady>(on_ready); }

void add_update_systems(ecs::App& app) {
  // The start-up places other owners' steps between these (web::build
  // after load_edit); the order here agrees with it.
  app.add_systems(ecs::Schedule::Update,
                  ecs::chain(ecs::system(kLoadModel, load_model), ecs::system(kLoadEdit, load_edit),
                             ecs::group(ecs::system(kProcReady, proc_ready), ecs::system(kCheckLoad, check_load)),
                             ecs::system(kStartAnimations, start_animations), ecs::system(kSyncCamera, sync_camera),
                             ecs::system(kAnimationSpeed, animation_speed),
                             ecs::system(kResetReactive, reset_reactive)));
}

void add_reaction_chain(ecs::App& app) {
  // On the pose the clips left, before the transforms are propagated. The
  // animation step exists once the glTF plug-in is added (its stores tell).
  auto reactions = ecs::chain(ecs::system(kApplyReactions, apply_reactions), ecs::system(kApplyHidden, apply_hidden),
                              ecs::system(kUpdateLights, update_lights))
                       .before(ecs::steps::kTransforms);
  if (app.world().has_resource<gfx::detail::StoreRegistered<gltf::AnimationClip>>())
    reactions.after(gltf::kAnimationSet);
  app.add_systems(ecs::Schedule::PostUpdate, std::move(reactions));
}

void add_morph_refresh(ecs::App& app) {
  app.add_systems(ecs::Schedule::PostUpdate,
                  ecs::system(kRefreshMorphMeshes, refresh_morph_meshes).after(ecs::steps::kTransforms));
}

void add_index_alignment(ecs::App& app) {
  app.add_systems(ecs::Schedule::PostUpdate, ecs::system(kAlignMeshIndices, align_mesh_indices));
}

void add_to_app(ecs::App& app) {
  add_resources(app);
  add_ready_observer(app);
  add_update_systems(app);
  add_reaction_chain(app);
  add_morph_refresh(app);
  add_index_alignment(app);
}

}  // namespace model

#include "ecs/app.h"
#include "gfx/assets/asset_plugin.h"
#include "gfx/gltf/animation.h"
#include "gfx/gltf/gltf.h"
#include "model/camera.h"
#include "model/model.h"

namespace model {

void add_to_app(ecs::App& app) {
  ecs::World& w = app.world();
  w.init_resource<ModelState>();
  w.init_resource<Edit>();
  w.init_resource<LoadRequest>();
  w.init_resource<LoadClock>();
  gfx::add_asset_store<gltf::AnimationGraph>(app, "animation_graph");

  app.add_observer<ecs::SceneInstanceReady>(on_ready);

  // Update, main chain: the start-up places other owners' steps between
  // these (web::build after load_edit, the scene cameras after
  // start_animations); the order here agrees with it.
  app.add_systems(ecs::Schedule::Update,
                  ecs::chain(ecs::system(kLoadModel, load_model), ecs::system(kLoadEdit, load_edit),
                             ecs::group(ecs::system(kProcReady, proc_ready), ecs::system(kCheckLoad, check_load)),
                             ecs::system(kStartAnimations, start_animations),
                             ecs::system(kSyncCamera, sync_camera),
                             ecs::system(kAnimationSpeed, animation_speed),
                             ecs::system(kResetReactive, reset_reactive)));

  // PostUpdate: on the pose the clips left, before the transforms are
  // propagated. The animation step exists once the glTF plug-in is added
  // (its stores tell).
  auto reactions = ecs::chain(ecs::system(kApplyReactions, apply_reactions), ecs::system(kApplyHidden, apply_hidden),
                              ecs::system(kUpdateLights, update_lights))
                       .before(ecs::steps::kTransforms);
  if (w.has_resource<gfx::detail::StoreRegistered<gltf::AnimationClip>>()) reactions.after(gltf::kAnimationSet);
  app.add_systems(ecs::Schedule::PostUpdate, std::move(reactions));
  app.add_systems(ecs::Schedule::PostUpdate,
                  ecs::system(kRefreshMorphMeshes, refresh_morph_meshes).after(ecs::steps::kTransforms));
  app.add_systems(ecs::Schedule::PostUpdate, ecs::system(kAlignMeshIndices, align_mesh_indices));
}

}  // namespace model

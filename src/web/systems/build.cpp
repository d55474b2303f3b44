// Pending library scenes built by their kind's builder.
#include <utility>

#include "ecs/name.h"
#include "ecs/query.h"
#include "ecs/transform.h"
#include "gfx/render/material.h"
#include "gfx/render/mesh.h"
#include "web/kinds.h"
#include "web/pending.h"
#include "web/scenes.h"
#include "web/systems/systems.h"

namespace web {

void build(ecs::SystemContext& ctx) {
  auto meshes = ctx.res_mut<gfx::Assets<gfx::Mesh>>();
  auto mats = ctx.res_mut<gfx::Assets<WebMat>>();
  auto gpu = ctx.res_mut<gfx::Assets<gfx::CustomMaterial>>();
  if (!meshes || !mats || !gpu) return;
  ecs::Commands& commands = ctx.commands();
  for (auto [top, pending] : ctx.query<ecs::Entity, const WebPending>()) {
    const SceneKind* info = kind_info(pending.kind);
    if (!info) continue;  // looked at again next frame

    // The id is needed before the builder runs, because builders hang their meshes under ctx.root.
    const ecs::Entity root = commands.reserve();
    commands.insert(root, ecs::Transform{}, ecs::Visibility::Inherited);
    commands.add_child(top, root);
    // Without this the query would find the entity again and build a second scene under it.
    commands.remove<WebPending>(top);

    // The generator starts from the same seed for every build, so a kind whose layout is random
    // comes out the same for the same look.
    BuildCtx b{.materials = {},
               .look = pending.look,
               .commands = commands,
               .meshes = *meshes,
               .mats = *mats,
               .gpu = *gpu,
               .root = root,
               .kind = info->id,
               .palette = pending.palette,
               .fog = std::nullopt,
               .env = {},
               .rng = Rng(kBuildSeed)};
    // An empty result means that lot2 has no builder for this kind, and scenes::build takes over
    // with the same b.
    std::optional<AnimBox> second = lot2::build(info->id, b);
    AnimBox anim = second ? std::move(*second) : scenes::build(info->id, b);

    WebRoot r;
    // animate goes through this list each frame to write the shared values.
    r.materials = std::move(b.materials);
    r.look = pending.look;
    r.scene_id = pending.scene_id;
    r.anim = std::move(anim);
    r.root = root;
    r.kind = std::string(info->id);
    r.palette = pending.palette;
    // Copied after the builder has run, so that whatever it set in b.env is kept.
    r.env = b.env;
    r.spin_axis = info->spin_axis;
    commands.insert(top, std::move(r));
  }
}

}  // namespace web

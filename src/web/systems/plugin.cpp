// The library material plug-in: its store, the packing of modified
// materials into the renderer's, and the library's path parameters.
#include <unordered_map>
#include <variant>

#include "gfx/assets/asset_plugin.h"
#include "gfx/render/material.h"
#include "gfx/render/mesh.h"
#include "project/project.h"
#include "web/material.h"
#include "web/params.h"
#include "web/systems/systems.h"

namespace web {

namespace {

constexpr const char* kStoreName = "web_mat";

// The revision each material was last packed at.
struct Packed {
  std::unordered_map<gfx::AssetId, std::uint64_t> revisions;
};

}  // namespace

void pack_materials(ecs::SystemContext& ctx) {
  auto mats = ctx.res_mut<gfx::Assets<WebMat>>();
  auto gpu = ctx.res_mut<gfx::Assets<gfx::CustomMaterial>>();
  if (!mats || !gpu) return;
  Packed& packed = ctx.local<Packed>();
  const gfx::Assets<WebMat>& store = mats.read();
  std::size_t live = 0;
  store.each([&](gfx::AssetId id, const WebMat& m) {
    if (id.is_placeholder()) return;
    ++live;
    const std::uint64_t rev = store.revision(id);
    auto [it, first] = packed.revisions.try_emplace(id, rev);
    if (!first && it->second == rev) return;  // unchanged since it was packed
    it->second = rev;
    if (m.gpu.is_placeholder()) return;
    gfx::CustomMaterial* c = gpu->get_mut(m.gpu);
    if (!c) return;
    pack_into(m, c->uniforms);
    c->alpha_mode = m.alpha_mode;
  });
  // Forget freed materials now and then.
  if (packed.revisions.size() > 2 * live + 64)
    std::erase_if(packed.revisions, [&](const auto& e) { return !store.contains(e.first); });
}

void add_to_app(ecs::App& app) {
  gfx::add_asset_store<gfx::Mesh>(app, "mesh");
  gfx::add_asset_store<gfx::CustomMaterial>(app, "custom_material");
  gfx::add_asset_store<WebMat>(app, kStoreName);
  app.add_systems(ecs::Schedule::Last,
                  ecs::system(kPackSystem, pack_materials).before(std::string("gfx::assets::") + kStoreName));
  // The kinds' image parameters are paths the project rebases with its folder.
  project::set_source_param_paths([](const project::SceneSource& s) {
    const auto* proc = std::get_if<project::repr::Procedurale>(&s);
    return proc ? path_params(proc->nom) : std::vector<std::string>{};
  });
}

}  // namespace web

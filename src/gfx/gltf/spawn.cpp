// Instancing a loaded scene under a root entity, and the per-frame steps.
#include <algorithm>

#include <spdlog/spdlog.h>

#include "chemins/chemins.h"
#include "ecs/app.h"
#include "gfx/assets/asset_plugin.h"
#include "gfx/gltf/plugin.h"
#include "gfx/render/components.h"

namespace gltf {

namespace {

// A mesh "Body" with two primitives gives "Body.0" and "Body.1"; with a single one, just "Body".
// An unnamed mesh at index 3 is called "Mesh3".
std::string primitive_name(const MeshInfo& mesh, std::size_t mesh_index, std::size_t primitive) {
  std::string name = mesh.name.empty() ? "Mesh" + std::to_string(mesh_index) : mesh.name;
  if (mesh.primitives.size() > 1) name += "." + std::to_string(primitive);
  return name;
}

// Called through std::visit, so L is the concrete light type the document holds and the entity
// gets that type as its component.
template <typename L>
void insert_light(ecs::World& world, ecs::Entity e, const L& light) {
  world.insert(e, light);
}

}  // namespace

// Works in three passes: spawn the hierarchy, attach the skins, then attach the animation players
// and targets. The later passes look entities up by node index, so they need the first one
// finished. All the failing checks come before the first spawn. The scene id of the instance is
// not known here; spawn_scenes fills it in.
core::Result<SceneInstance> instance_scene(ecs::World& world, ecs::Entity root, const Scene& scene) {
  if (!scene.document) return core::err("scène sans contenu");
  if (!world.alive(root)) return core::err("racine disparue");
  const Document& doc = *scene.document;
  if (scene.index >= doc.scenes.size()) return core::err("scène inexistante");

  SceneInstance inst;
  // Indexed like the document's nodes: nodes[i] is the entity of node i, and null means that it is
  // not part of this scene, or not spawned yet.
  inst.nodes.assign(doc.nodes.size(), ecs::Entity::null());
  // The primitive entities of each node, kept so that the skin pass can reach them.
  std::vector<std::vector<ecs::Entity>> primitives(doc.nodes.size());

  // Depth first, children in order; a stack keeps deep files off the call stack.
  struct Todo {
    std::size_t node;
    ecs::Entity parent;
  };
  std::vector<Todo> stack;
  const auto& roots = doc.scenes[scene.index].roots;
  // Pushed in reverse because the last one pushed is popped first: roots 4, 7 go in as 7, 4 and
  // come out as 4, 7.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, root});
  while (!stack.empty()) {
    const Todo todo = stack.back();
    stack.pop_back();
    // A node reached a second time is skipped, so it keeps its first parent and a cycle in the
    // file cannot loop forever.
    if (todo.node >= doc.nodes.size() || !inst.nodes[todo.node].is_null()) continue;
    const Node& n = doc.nodes[todo.node];
    const ecs::Entity e = world.spawn(ecs::Transform(n.transform), ecs::GlobalTransform{}, ecs::Visibility::Inherited,
                                      NodeIndex{todo.node});
    if (auto name = node_entity_name(doc, todo.node)) world.insert(e, ecs::Name{std::move(*name)});
    world.add_child(todo.parent, e);
    inst.nodes[todo.node] = e;
    if (n.extras) world.insert(e, Extras{*n.extras});
    if (n.camera && *n.camera < doc.cameras.size()) {
      world.insert(e, doc.cameras[*n.camera]);  // made inactive by the import
    }
    if (n.light && *n.light < doc.lights.size())
      std::visit([&](const auto& l) { insert_light(world, e, l); }, doc.lights[*n.light]);
    if (n.mesh && *n.mesh < doc.meshes.size()) {
      const MeshInfo& mesh = doc.meshes[*n.mesh];
      std::optional<gfx::MorphWeights> weights;
      if (mesh.target_count > 0) {
        // The node's weights, else the mesh's, else zeros; one per target.
        std::vector<float> w = !n.weights.empty() ? n.weights : mesh.weights;
        // Three targets with the single weight 0.5 give 0.5, 0, 0; weights beyond the target count
        // are cut off.
        w.resize(mesh.target_count, 0.0f);
        weights = gfx::MorphWeights{std::move(w)};
      }
      // The node's copy is the one to animate or edit. MeshTargets also marks it as a source for
      // copy_morph_weights, which is why the primitives below get the weights without it.
      if (weights) {
        world.insert(e, *weights);
        world.insert(e, MeshTargets{mesh.target_names});
      }
      // Each primitive is a child entity with an identity transform, so it sits exactly where its
      // node is.
      for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
        const Primitive& prim = mesh.primitives[p];
        const ecs::Entity pe =
            world.spawn(ecs::Name{primitive_name(mesh, *n.mesh, p)}, ecs::Transform{}, ecs::GlobalTransform{},
                        ecs::Visibility::Inherited, gfx::Mesh3d{prim.mesh}, gfx::StandardMaterial3d{prim.material});
        // Needed from the start: copy_morph_weights updates weights that a primitive has but never
        // adds them.
        if (weights) world.insert(pe, *weights);
        world.add_child(e, pe);
        primitives[todo.node].push_back(pe);
      }
    }
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back({*it, e});
  }

  // Skins, once every joint exists.
  for (std::size_t i = 0; i < doc.nodes.size(); ++i) {
    const Node& n = doc.nodes[i];
    if (inst.nodes[i].is_null() || !n.skin || *n.skin >= doc.skins.size() || !n.mesh) continue;
    const Skin& skin = doc.skins[*n.skin];
    gfx::SkinnedMesh sm;
    bool complete = true;
    for (std::size_t j : skin.joints) {
      // A joint outside this scene has no entity, and dropping it would shift the joints after it,
      // so the whole skin is given up.
      if (j >= inst.nodes.size() || inst.nodes[j].is_null()) {
        complete = false;
        break;
      }
      sm.joints.push_back(inst.nodes[j]);
    }
    // The highest joint the mesh's primitives refer to; a value of 4 needs at least five joints in
    // the skin.
    std::uint32_t max_joint = 0;
    if (*n.mesh < doc.meshes.size())
      for (const Primitive& p : doc.meshes[*n.mesh].primitives) max_joint = std::max(max_joint, p.max_joint);
    // Only this node's skin is skipped: its mesh stays visible and the rest of the scene goes on.
    if (!complete || sm.joints.empty() || max_joint >= sm.joints.size()) {
      spdlog::warn("gltf : peau du nœud {} incomplète, maillage non déformé ({})", i, doc.path);
      continue;
    }
    sm.inverse_bind = skin.inverse_bind;
    world.insert(inst.nodes[i], sm);
    for (ecs::Entity pe : primitives[i]) world.insert(pe, sm);
  }

  // Animation players on the tops of animated hierarchies, targets below.
  for (std::size_t i = 0; i < doc.nodes.size(); ++i) {
    const Node& n = doc.nodes[i];
    // Nodes outside this scene, or without an animated hierarchy above them, get no target.
    if (inst.nodes[i].is_null() || !n.animation_root || *n.animation_root >= inst.nodes.size()) continue;
    const ecs::Entity player = inst.nodes[*n.animation_root];
    if (player.is_null()) continue;
    // Several nodes share one player, so only the first of them adds it. The target id comes from
    // the node's index in the document.
    if (!world.has<AnimationPlayer>(player)) world.insert(player, AnimationPlayer{});
    world.insert(inst.nodes[i], AnimationTarget{AnimationTargetId::from_node(i), player});
  }

  // Inserted before the report, so that code reacting to the ready scene finds the instance on the
  // root.
  world.insert(root, inst);
  ecs::report_scene_ready(world, root);
  return inst;
}

// Collects the work first and applies it afterwards, since spawning and despawning would change
// the world under the running query. Each scene is copied into the list, which is cheap because
// the document is shared. While a new handle's scene is still loading, the root keeps its old
// instance.
void spawn_scenes(ecs::World& world) {
  const auto* scenes = world.res<gfx::Assets<Scene>>();
  if (!scenes) return;
  struct Work {
    ecs::Entity root;
    Scene scene;
    gfx::AssetId id;
  };
  std::vector<Work> work;
  world.query<ecs::Entity, const SceneRoot, ecs::Opt<SceneInstance>>().each(
      [&](ecs::Entity e, const SceneRoot& r, const SceneInstance* inst) {
        if (inst && inst->scene == r.scene.id()) return;
        if (r.scene.is_placeholder()) return;
        const Scene* s = scenes->get(r.scene);
        if (!s) return;  // not loaded (yet)
        work.push_back(Work{e, *s, r.scene.id()});
      });
  for (Work& w : work) {
    // A root whose scene changed loses its former instance first.
    if (auto old = world.take<SceneInstance>(w.root)) {
      std::vector<ecs::Entity> tops;
      // Only direct children that belong to the old instance are removed; children that others put
      // under the root stay. They are gathered first because despawning changes the list being
      // walked.
      for (ecs::Entity c : world.children_of(w.root))
        if (std::find(old->nodes.begin(), old->nodes.end(), c) != old->nodes.end()) tops.push_back(c);
      for (ecs::Entity c : tops) world.despawn(c);
    }
    auto inst = instance_scene(world, w.root, w.scene);
    if (!inst) {
      spdlog::warn("gltf : instanciation impossible ({})", inst.error());
      // An empty instance with this id makes the query above skip the root, so a failing scene
      // warns once and not on every run, until its handle changes.
      world.insert(w.root, SceneInstance{w.id, {}});
      continue;
    }
    // Records which scene was instanced, without counting as a change to the component just
    // inserted.
    if (auto m = world.get_mut<SceneInstance>(w.root)) m.bypass_change_detection().scene = w.id;
  }
}

// The pointers gathered here stay good through the second loop because it only writes to existing
// components: nothing is spawned, inserted or removed.
void copy_morph_weights(ecs::World& world) {
  std::vector<std::pair<ecs::Entity, const gfx::MorphWeights*>> nodes;
  world.query<ecs::Entity, const gfx::MorphWeights, ecs::With<MeshTargets>>().each(
      [&](ecs::Entity e, const gfx::MorphWeights& w) { nodes.emplace_back(e, &w); });
  for (const auto& [e, w] : nodes) {
    for (ecs::Entity c : world.children_of(e)) {
      // Child nodes are children of the same entity and may have weights of their own; they carry
      // no Mesh3d, so this test leaves them alone.
      if (!world.has<gfx::Mesh3d>(c)) continue;
      auto m = world.get_mut<gfx::MorphWeights>(c);
      if (!m) continue;
      // Compared first, so that weights that did not move are not written again.
      if (m.read().weights != w->weights) m->weights = w->weights;
    }
  }
}

void add_to_app(ecs::App& app) { add_to_app(app, chemins::assets_dir()); }

void add_to_app(ecs::App& app, const std::filesystem::path& base) {
  gfx::AssetServer& server = gfx::add_asset_server(app, base);
  gfx::add_asset_store<gfx::Mesh>(app, "mesh");
  gfx::add_asset_store<gfx::Texture>(app, "texture");
  gfx::add_asset_store<gfx::StandardMaterial>(app, "standard_material");
  gfx::add_asset_store<Gltf>(app, "gltf");
  gfx::add_asset_store<Scene>(app, "gltf_scene");
  gfx::add_asset_store<AnimationClip>(app, "animation_clip");
  gfx::add_asset_store<AnimationGraph>(app, "animation_graph");
  register_loader(server);
  // Before the scene-ready step, so that roots reported while spawning are there when it runs.
  app.add_systems(ecs::Schedule::SpawnScene, ecs::system(kSpawnStep, spawn_scenes).before(ecs::steps::kSceneReady));
  // Clips advance before their targets are posed, and both come before the transform propagation
  // so that this frame's pose reaches the global transforms.
  app.add_systems(ecs::Schedule::PostUpdate,
                  ecs::chain(ecs::system(kAdvanceStep, advance_animations), ecs::system(kAnimateStep, animate_targets))
                      .named(kAnimationSet)
                      .before(ecs::steps::kTransforms));
  app.add_systems(ecs::Schedule::PostUpdate,
                  ecs::system(kMorphCopyStep, copy_morph_weights).after(ecs::steps::kTransforms));
}

}  // namespace gltf

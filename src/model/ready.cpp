// Readiness of the views' sources and the preparation of a ready scene.
#include <algorithm>
#include <map>
#include <utility>
#include <variant>

#include <spdlog/spdlog.h>

#include "core/json/record.h"
#include "ecs/name.h"
#include "gfx/gltf/animation.h"
#include "gfx/gltf/gltf.h"
#include "gfx/render/camera.h"
#include "gfx/render/components.h"
#include "gfx/render/light.h"
#include "gfx/render/material.h"
#include "gfx/render/mesh.h"
#include "i18n/i18n.h"
#include "media/source_key.h"
#include "media/stream.h"
#include "model/evaluate.h"
#include "model/model.h"
#include "model/reactions.h"
#include "model/sources.h"

namespace model {

namespace {

// Counted from the first judgement that finds the load settled, not from the start of the load, so
// a slow file is not given up merely for being slow.
constexpr std::chrono::seconds kReadyLimit{10};
constexpr std::chrono::seconds kPictureWait{3};
// Extras longer than this are not read for a reaction text.
constexpr std::size_t kMaxExtrasBytes = std::size_t{1} << 20;

bool is_proc_key(std::string_view key) { return key.size() >= 5 && key.substr(0, 5) == "proc:"; }

// Both time limits read the time here. A LoadClock with a function set replaces the steady clock,
// so stored instants such as loaded_at must come from the same clock they are compared with.
Instant now_of(const ecs::World& world) {
  const LoadClock* clock = world.res<LoadClock>();
  return clock && clock->now ? clock->now() : std::chrono::steady_clock::now();
}

// The view of the live view or the studio, marked changed.
ModelState* view_of(ecs::World& world, bool studio) {
  if (studio) {
    auto e = world.res_mut<Edit>();
    return e ? &e->view() : nullptr;
  }
  auto m = world.res_mut<ModelState>();
  return m ? &*m : nullptr;
}

// Setting ready along with failed ends the polling: check_load and proc_ready skip a ready view,
// so the warning is logged once. The detail goes to the log only; the status shows just the last
// segment of the source.
void give_up(ModelState& view, const std::string& detail) {
  spdlog::warn("scène illisible ({}) : {}", view.source, detail);
  view.status = i18n::tr_args("Impossible de lire {nom}", {{"nom", std::string(last_segment(view.source))}});
  view.ready = true;
  view.failed = true;
}

}  // namespace

// Decides from the load states alone whether to stop waiting. An empty verdict means "ask again
// later"; the only thing written is view.loaded_at, so repeated calls on the same view measure one
// continuous wait.
GltfVerdict judge_gltf(ModelState& view, const std::optional<gfx::LoadStates>& states,
                       std::optional<bool> has_scene, Instant now) {
  if (!states) return {};
  const gfx::LoadState& own = states->own;
  // A failure of the file itself is final at once, unlike a failed dependency, which still leaves
  // the scene its ten seconds.
  if (own.is_failed()) return {true, own.error};
  if (!own.is_loaded()) return {};
  // Only a file known to have no scenes is refused; an empty has_scene means the file could not be
  // looked up, and the wait goes on.
  if (has_scene && !*has_scene) return {true, "aucune scène dans le fichier"};
  const gfx::LoadState* failed_dep = states->dependencies.is_failed() ? &states->dependencies
                                     : states->recursive.is_failed() ? &states->recursive
                                                                     : nullptr;
  // One failed dependency settles the load even while others are still loading, otherwise the
  // countdown might never start.
  const bool settled = (states->dependencies.is_loaded() && states->recursive.is_loaded()) || failed_dep;
  if (!settled) return {};
  // Loaded (or with a dependency that failed): the scene instance has ten
  // seconds to arrive; a failed dependency is named when it does not.
  if (!view.loaded_at) view.loaded_at = now;
  // With loaded_at at 0 s, a call at exactly 10 s still waits and the first call after that gives
  // up.
  if (now - *view.loaded_at > kReadyLimit) return {true, failed_dep ? failed_dep->error : "scène jamais prête"};
  return {};
}

// True while the picture may still come. The first call starts the wait and returns true; with a
// start at 0 s, 2.9 s still waits and 3.0 s does not.
bool wait_for_picture(ModelState& view, Instant now) {
  if (!view.waiting_since) view.waiting_since = now;
  if (now < *view.waiting_since) return true;
  return now - *view.waiting_since < kPictureWait;
}

// Polls the views that load a glTF file and closes those whose load cannot succeed. Success is not
// handled here: on_ready prepares the scene when its instance arrives.
void check_load(ecs::SystemContext& ctx) {
  ecs::World& world = ctx.world();
  const gfx::AssetServer* server = world.res<gfx::AssetServer>();
  const gfx::Assets<gltf::Gltf>* files = world.res<gfx::Assets<gltf::Gltf>>();
  const Instant now = now_of(world);
  for (const bool studio : {false, true}) {
    ModelState* view = view_unmarked(world, studio);
    // A placeholder handle means no glTF load to watch.
    if (!view || view->ready || view->gltf.is_placeholder()) continue;
    const std::optional<gfx::LoadStates> states = server ? server->load_states(view->gltf) : std::nullopt;
    std::optional<bool> has_scene;
    if (files)
      if (const gltf::Gltf* g = files->get(view->gltf)) has_scene = !g->scenes.empty();
    const GltfVerdict verdict = judge_gltf(*view, states, has_scene, now);
    if (verdict.give_up) {
      // The view was fetched unmarked so that polls which only wait do not count as changes; the
      // mark is made once there is a verdict.
      view_of(world, studio);  // marks the view changed
      give_up(*view, verdict.detail);
    }
  }
}

// Finishes the views whose source is not a glTF scene. Procedural sources are prepared as soon as
// their root exists, while a stream in the live view may first be held back for its picture.
void proc_ready(ecs::SystemContext& ctx) {
  ecs::World& world = ctx.world();
  for (const bool studio : {false, true}) {
    ModelState* view = view_unmarked(world, studio);
    if (!view || view->ready) continue;
    if (!is_proc_key(view->source)) {
      const project::SceneSource src = media::parse_source_key(view->source);
      // These scenes are prepared by on_ready or given up by check_load; going on would prepare or
      // fail them before their nodes have arrived.
      if (std::holds_alternative<project::repr::Blender>(src)) continue;
      // The live view waits up to 3 s for the first picture of its stream.
      if (!studio && view->root && world.alive(*view->root))
        if (const media::MediaStream* stream = world.get<media::MediaStream>(*view->root))
          if (!stream->material && wait_for_picture(*view, now_of(world))) continue;
    }
    // A root that is dead or has no Transform leaves the view not ready, so the next run tries
    // again instead of marking it failed.
    if (view->root) {
      if (world.alive(*view->root) && world.has<ecs::Transform>(*view->root))
        prepare_scene(world, *view->root, studio);
      continue;
    }
    // Nothing was spawned: the source cannot be shown. Marked failed too,
    // so that those who pick sources (the live mode) pass over it.
    view_of(world, studio);
    view->ready = true;
    view->failed = true;
    view->status = std::string(i18n::tr(kUnavailable));
  }
}

// Matches the event to a view by its root entity. An instance whose root belongs to neither view,
// such as one since replaced, is ignored.
void on_ready(ecs::World& world, const ecs::SceneInstanceReady& event) {
  const ModelState* live = world.res<ModelState>();
  if (live && live->root && *live->root == event.root) {
    prepare_scene(world, event.root, false);
    return;
  }
  const Edit* edit = world.res<Edit>();
  if (edit && edit->root && *edit->root == event.root) prepare_scene(world, event.root, true);
}

// Takes the "react" member of a node's extras: {"react":"bass scale 2"} gives "bass scale 2".
// Broken JSON, a value that is not an object, or a "react" that is not a string gives none.
std::optional<std::string> extras_reaction(std::string_view json) {
  if (json.size() > kMaxExtrasBytes) return std::nullopt;
  // The strict reader refuses nesting beyond its limit and reports every
  // error as a value.
  auto value = core::json::parse(json);
  if (!value) return std::nullopt;
  const core::json::Value* react = value->find("react");
  if (!value->is_object() || !react) return std::nullopt;
  if (const std::string* s = react->if_string()) return *s;
  return std::nullopt;
}

namespace {

bool has_light(const ecs::World& w, ecs::Entity e) {
  return w.has<gfx::PointLight>(e) || w.has<gfx::SpotLight>(e) || w.has<gfx::DirectionalLight>(e);
}

// A list holding only empty names counts as unnamed, so shape_keys_below keeps searching.
bool any_name(const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [](const std::string& n) { return !n.empty(); });
}

// Morph target names of the first node at or below `start` (the node,
// then its children from the last to the first) whose mesh is loaded and
// names its targets.
std::vector<std::string> shape_keys_below(const ecs::World& w, ecs::Entity start,
                                          const gfx::Assets<gfx::Mesh>* meshes) {
  std::vector<ecs::Entity> stack{start};
  while (!stack.empty()) {
    const ecs::Entity n = stack.back();
    stack.pop_back();
    if (!w.alive(n)) continue;
    // Names stored on the node come first, as they do not depend on the mesh being loaded.
    if (const auto* targets = w.get<gltf::MeshTargets>(n); targets && any_name(targets->names))
      return targets->names;
    if (const auto* m3 = w.get<gfx::Mesh3d>(n); m3 && meshes)
      if (const gfx::Mesh* mesh = meshes->get(m3->mesh); mesh && any_name(mesh->target_names))
        return mesh->target_names;
    for (const ecs::Entity c : w.children_of(n)) stack.push_back(c);
  }
  return {};
}

}  // namespace

// Walks the tree below the root, gathers what each node needs, then inserts the components and
// writes the view's status. It can run again for the same view, so the object list is rebuilt from
// nothing.
void prepare_scene(ecs::World& w, ecs::Entity root, bool studio) {
  ModelState* view_ptr = view_of(w, studio);
  if (!view_ptr) return;
  ModelState& view = *view_ptr;
  const gfx::Assets<gfx::StandardMaterial>* materials = w.res<gfx::Assets<gfx::StandardMaterial>>();
  const gfx::Assets<gfx::Mesh>* meshes = w.res<gfx::Assets<gfx::Mesh>>();
  const gfx::Assets<gltf::Gltf>* files = w.res<gfx::Assets<gltf::Gltf>>();
  const SideCar* side_car = w.get<SideCar>(root);

  struct Visit {
    ecs::Entity e;
    std::uint32_t depth;
    // Tells the mesh parts of a named node from nodes of their own. A mesh directly below the root
    // has depth 0 and keeps its entry even when the root is named.
    bool parent_named;
  };
  std::vector<Visit> stack;
  {
    const auto kids = w.children_of(root);
    // Pushed in reverse so that they pop in order: children A, B, C are visited as A with its
    // whole subtree, then B, then C. With the depths, view.objects therefore reads as an outline.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, 0, w.has<ecs::Name>(root)});
  }
  std::vector<ecs::Entity> players;
  // Filled during the walk and applied after it, so no component is inserted while pointers such
  // as side_car and name are in use.
  std::vector<std::pair<ecs::Entity, MatBase>> mat_bases;
  std::vector<std::pair<ecs::Entity, float>> light_bases;
  std::vector<std::pair<ecs::Entity, Reactive>> reactives;
  std::size_t reaction_count = 0;
  view.objects.clear();

  while (!stack.empty()) {
    const Visit v = stack.back();
    stack.pop_back();
    // A node the lookups cannot see is passed over with its subtree.
    if (!w.alive(v.e) || !w.has<ecs::Transform>(v.e)) continue;
    const ecs::Name* name = w.get<ecs::Name>(v.e);
    {
      const auto kids = w.children_of(v.e);
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, v.depth + 1, name != nullptr});
    }
    if (w.has<gltf::AnimationPlayer>(v.e)) players.push_back(v.e);
    const bool is_camera = w.has<gfx::Camera>(v.e);
    // The first camera in walk order becomes the file camera and is switched off; later ones keep
    // their state.
    if (is_camera && !view.file_camera) {
      view.file_camera = v.e;
      view.follow_file_camera = true;
      view.camera_frames = 0;
      if (auto cam = w.get_mut<gfx::Camera>(v.e)) cam->active = false;
    }
    if (const auto* m3 = w.get<gfx::StandardMaterial3d>(v.e); m3 && materials) {
      // A material that is not in the store gives its entity no MatBase.
      if (const gfx::StandardMaterial* mat = materials->get(m3->material))
        mat_bases.emplace_back(v.e, mat_base(mat->base_colour, glm::vec4(mat->emissive, 1.0f)));
    }
    const bool lamp = has_light(w, v.e);
    if (lamp) {
      float intensity = 0.0f;
      if (const auto* p = w.get<gfx::PointLight>(v.e)) intensity = p->intensity;
      else if (const auto* s = w.get<gfx::SpotLight>(v.e)) intensity = s->intensity;
      else if (const auto* d = w.get<gfx::DirectionalLight>(v.e)) intensity = d->illuminance;
      light_bases.emplace_back(v.e, intensity);
    }
    // Cameras, materials, lamps and players are gathered above this line because they count even
    // on unnamed nodes; reactions and list entries need a name as their key.
    if (!name) continue;
    // The parts a glTF import hangs under a named node belong to that node.
    if (w.has<gfx::Mesh3d>(v.e) && v.parent_named && v.depth > 0) continue;

    const std::string& object = name->value;
    // The first source that has a text wins: side car, then extras, then ReactDefault. An empty
    // text counts as found and stops the search.
    std::optional<std::string> default_text;
    if (side_car)
      if (auto it = side_car->reactions.find(object); it != side_car->reactions.end()) default_text = it->second;
    if (!default_text)
      if (const auto* extras = w.get<gltf::Extras>(v.e)) default_text = extras_reaction(extras->json);
    if (!default_text)
      if (const auto* rd = w.get<ReactDefault>(v.e)) default_text = rd->text;
    std::optional<std::vector<Reaction>> default_list;
    if (default_text) {
      default_list = parse_reactions(*default_text);
      // Kept in canonical form because saving compares it with the output of reactions_text. A
      // default written with "2.0" is stored with "2", so an untouched object does not pass for an
      // edited one.
      view.default_reactions[object] = reactions_text(*default_list);
    }

    std::vector<std::string> keys = shape_keys_below(w, v.e, meshes);
    std::optional<std::string> text;
    // The view's own text beats the default even when it is empty, which is how an object whose
    // default reactions were all removed stays without them.
    const auto own = view.reactions.find(object);
    if (own != view.reactions.end()) text = own->second;
    else text = default_text;
    if (text) {
      // The default text is read once (its warnings are logged once).
      std::vector<Reaction> list = own == view.reactions.end() ? std::move(*default_list) : parse_reactions(*text);
      if (!list.empty()) {
        reaction_count += list.size();
        Reactive r;
        r.base = *w.get<ecs::Transform>(v.e);
        // Maps each shape key name to its target index. A repeated name keeps the last one: "a",
        // "b", "a" gives a = 2.
        for (std::size_t i = 0; i < keys.size(); ++i) r.morph_index[keys[i]] = i;
        r.reactions = std::move(list);
        r.fresh = true;
        reactives.emplace_back(v.e, std::move(r));
      }
    }
    // Objects without reactions are listed too; saving relies on this to record an empty text for
    // those that lost their defaults.
    ObjectEntry entry;
    entry.base = *w.get<ecs::Transform>(v.e);
    entry.kind = is_camera ? "caméra" : lamp ? "lampe" : "";
    entry.depth = v.depth;
    entry.entity = v.e;
    entry.name = object;
    // Moved only here, since the morph indices above still read the keys.
    entry.shape_keys = std::move(keys);
    view.objects.push_back(std::move(entry));
  }

  for (auto& [e, m] : mat_bases) w.insert(e, m);
  for (auto& [e, i] : light_bases) w.insert(e, LightBase{i}, LightBoost{0.0f});
  for (auto& [e, r] : reactives) w.insert(e, std::move(r));

  // One graph that plays every clip of the file, on every player.
  std::size_t animations = 0;
  if (files) {
    if (const gltf::Gltf* file = files->get(view.gltf); file && !file->animations.empty()) {
      auto [graph, nodes] = gltf::AnimationGraph::from_clips(file->animations, 1.0f);
      auto& graphs = w.init_resource<gfx::Assets<gltf::AnimationGraph>>();
      const gfx::Handle<gltf::AnimationGraph> handle = graphs.add(std::move(graph));
      animations = file->animations.size();
      PlayAll play;
      play.nodes.assign(nodes.begin(), nodes.end());
      // All players share one graph handle and the same node list.
      for (const ecs::Entity p : players) w.insert(p, gltf::AnimationGraphHandle{handle}, play);
    }
  }

  // The one-line summary.
  std::string status = i18n::tr_args("{objets} objets · {reactions} réactions",
                                     {{"objets", view.objects.size()}, {"reactions", reaction_count}});
  if (is_proc_key(view.source)) {
    status += " · ";
    status += i18n::tr("scène procédurale");
  } else if (std::holds_alternative<project::repr::Blender>(media::parse_source_key(view.source))) {
    status += " · ";
    // French uses the singular for zero as well, hence the limit at two.
    status += animations >= 2 ? i18n::tr_args("{n} animations", {{"n", animations}})
                              : i18n::tr_args("{n} animation", {{"n", animations}});
    if (view.file_camera) {
      status += " · ";
      status += i18n::tr("caméra du fichier");
    }
  } else {
    // Replaces the text built so far, as an object count says little about a video.
    status = i18n::tr_args("source vidéo · {reactions} réactions", {{"reactions", reaction_count}});
  }
  // Counts the stored texts of the view, including any whose object is not in this scene.
  const std::size_t retouched = view.reactions.size();
  if (retouched == 1) {
    status += " · ";
    status += i18n::tr("1 objet retouché");
  } else if (retouched > 1) {
    status += " · ";
    status += i18n::tr_args("{n} objets retouchés", {{"n", retouched}});
  }
  view.status = std::move(status);
  view.ready = true;
  // A scene that arrives after its load was given up is shown after all.
  view.failed = false;
}

}  // namespace model

// The per-frame systems of the views' scenes: animations, base poses,
// reactions, hidden objects, lights and mesh upkeep.
#include <algorithm>
#include <set>
#include <unordered_set>
#include <variant>

#include "analysis/analysis.h"
#include "ecs/name.h"
#include "gfx/assets/assets.h"
#include "gfx/gltf/animation.h"
#include "gfx/render/components.h"
#include "gfx/render/light.h"
#include "gfx/render/material.h"
#include "gfx/render/mesh.h"
#include "model/evaluate.h"
#include "model/model.h"
#include "model/reactions.h"
#include "project/project.h"
#include "transition/cross.h"

namespace model {

namespace {

struct EntityHash {
  std::size_t operator()(ecs::Entity e) const noexcept { return std::hash<std::uint64_t>{}(e.bits()); }
};
using EntitySet = std::unordered_set<ecs::Entity, EntityHash>;

// An empty b is ignored, so a reaction with an empty target does not match by accident.
bool has_target(const Reactive& r, std::string_view a, std::string_view b = {}) {
  return std::any_of(r.reactions.begin(), r.reactions.end(),
                     [&](const Reaction& x) { return x.target == a || (!b.empty() && x.target == b); });
}

// Without a project, callers get a shared empty one and need no null checks of their own.
const project::Project& project_or_empty(const ecs::World& w) {
  static const project::Project empty{};
  const project::Project* p = w.res<project::Project>();
  return p ? *p : empty;
}

}  // namespace

void start_animations(ecs::SystemContext& ctx) {
  // The Added filter limits this to entities that have newly received PlayAll, so clips already
  // running are not started again.
  ctx.query<ecs::Mut<gltf::AnimationPlayer>, const PlayAll, ecs::Added<PlayAll>>().each(
      [](ecs::Mut<gltf::AnimationPlayer> player, const PlayAll& all) {
        for (const std::uint32_t node : all.nodes) player->play(node).repeat();
      });
}

// Each player takes the speed of its view, chosen by the InEdit mark. The boost used is whatever
// anim_boost holds at the call, so this has to run before reset_reactive clears the sum that
// apply_reactions built.
void animation_speed(ecs::World& w) {
  const ModelState* live = w.res<ModelState>();
  const Edit* edit = w.res<Edit>();
  const float live_speed = live ? animation_speed_of(live->paused, live->anim_boost) : 1.0f;
  const float edit_speed = edit ? animation_speed_of(edit->paused, edit->anim_boost) : 1.0f;
  std::vector<ecs::Entity> players;
  w.query<ecs::Entity, ecs::With<gltf::AnimationPlayer>>().each([&](ecs::Entity e) { players.push_back(e); });
  for (const ecs::Entity e : players) {
    const float speed = w.has<InEdit>(e) ? edit_speed : live_speed;
    // Looking through the clips must not count as a change, so the player is marked by hand, and
    // only when a speed really differs.
    if (auto p = w.get_mut<gltf::AnimationPlayer>(e))
      for (auto& [node, anim] : p.bypass_change_detection().playing_animations_mut()) {
        (void)node;
        if (anim.speed() != speed) {
          anim.set_speed(speed);
          p.mark_changed();
        }
      }
  }
}

// Puts nodes back to their base pose. It has to come before apply_reactions in a frame, because
// reactions add to or multiply what they find: a steady 1.1 scale would otherwise grow to 1.21 on
// the second frame and go on growing.
void reset_reactive(ecs::World& w) {
  w.query<ecs::Mut<Reactive>, ecs::Mut<ecs::Transform>, ecs::Opt<ecs::Mut<gfx::MorphWeights>>>().each(
      [](ecs::Mut<Reactive> r, ecs::Mut<ecs::Transform> t, ecs::Mut<gfx::MorphWeights> weights) {
        t.set_if_changed(r.read().base);
        if (!weights) return;
        Reactive& re = r.bypass_change_detection();
        // The first pass takes the current weights as the base, so it must see them before a morph
        // reaction has moved them.
        if (!re.base_weights) {
          re.base_weights = weights.read().weights;
          return;
        }
        const std::vector<float>& base = *re.base_weights;
        std::vector<float>& current = weights.bypass_change_detection().weights;
        // The two lists may differ in length. Only the common part is restored, and extra weights
        // stay as they are.
        const std::size_t n = std::min(current.size(), base.size());
        if (!std::equal(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(n), current.begin())) {
          std::copy(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(n), current.begin());
          weights.mark_changed();
        }
      });
  // apply_reactions adds to this sum, so it starts each frame at 0. Reading first avoids marking a
  // view whose boost is already 0.
  if (auto live = w.res_mut<ModelState>(); live && live.read().anim_boost != 0.0f) live->anim_boost = 0.0f;
  if (auto edit = w.res_mut<Edit>(); edit && edit.read().anim_boost != 0.0f) edit->anim_boost = 0.0f;
}

// Evaluates the nodes one by one, then carries colour and light down to their descendants.
// Animation sums are gathered per view and handed over at the end.
void apply_reactions(ecs::SystemContext& ctx) {
  ecs::World& w = ctx.world();
  static const analysis::Bands kSilence{};
  const analysis::Bands* bands_ptr = w.res<analysis::Bands>();
  const analysis::Bands& bands = bands_ptr ? *bands_ptr : kSilence;
  const analysis::Settings* settings = w.res<analysis::Settings>();
  const float amp = settings ? settings->amp : 1.0f;
  const float step = std::fmin(std::fmax(ctx.time().delta(), 0.0f), 0.1f);
  const project::Project& project = project_or_empty(w);

  FrameGain gains[2];  // live, studio
  for (int i = 0; i < 2; ++i) {
    const ModelState* view = i == 0 ? w.res<ModelState>() : static_cast<const ModelState*>(w.res<Edit>());
    gains[i].amp = amp;
    if (!view) continue;
    // A step of 0 freezes a paused view: smoothed states hold their value and spin angles stop
    // advancing.
    gains[i].dt = view->paused ? 0.0f : step;
    gains[i].gain = view->intensity;
    gains[i].accent = default_accent(project, *view);
  }

  std::vector<ecs::Entity> nodes;
  // Nodes with colour or light reactions of their own. The walk below uses these sets to stop a
  // parent's effect from overriding theirs.
  EntitySet colour_set, light_set;
  w.query<ecs::Entity, const Reactive>().each([&](ecs::Entity e, const Reactive& r) {
    nodes.push_back(e);
    if (has_target(r, "color", "emissive")) colour_set.insert(e);
    if (has_target(r, "light")) light_set.insert(e);
  });

  gfx::Assets<gfx::StandardMaterial>* materials = nullptr;
  // Taken without marking the whole material store as changed, since many frames alter no
  // material.
  if (auto m = w.res_mut<gfx::Assets<gfx::StandardMaterial>>()) materials = &m.bypass_change_detection();

  float anim[2] = {0.0f, 0.0f};
  for (const ecs::Entity node : nodes) {
    const int vi = w.has<InEdit>(node) ? 1 : 0;
    const FrameGain& g = gains[vi];
    NodeFrame frame;
    bool fresh = false;
    {
      auto r = w.get_mut<Reactive>(node);
      auto t = w.get_mut<ecs::Transform>(node);
      if (!r || !t) continue;
      auto weights = w.get_mut<gfx::MorphWeights>(node);
      // Must be read before evaluate_node, which clears the flag.
      fresh = r.read().fresh;
      // Reactions work on a copy, so the transform is marked only if the final pose differs from
      // the current one.
      ecs::Transform moved = t.read();
      std::vector<float>* wv = weights ? &weights.bypass_change_detection().weights : nullptr;
      frame = evaluate_node(*r, bands, g, moved, wv);
      t.set_if_changed(moved);
      if (weights) weights.mark_changed();
    }
    anim[vi] += frame.anim;
    if (auto vis = w.get_mut<ecs::Visibility>(node)) {
      // Reactions that ask for "show" decide visibility every frame. A node without them is made
      // visible once, while fresh, which undoes a Hidden state left from before.
      if (frame.show_seen)
        vis.set_if_changed(frame.shown ? ecs::Visibility::Inherited : ecs::Visibility::Hidden);
      else if (fresh)
        vis.set_if_changed(ecs::Visibility::Inherited);
    }
    if (!frame.material_touched && !frame.light_touched) continue;
    const ColourMix mix = colour_mix(frame, g.accent);

    struct Walk {
      ecs::Entity e;
      bool mat;
      bool light;
    };
    // The walk goes down from the node with separate permissions for material and light.
    std::vector<Walk> stack{{node, true, true}};
    while (!stack.empty()) {
      const Walk cur = stack.back();
      stack.pop_back();
      for (const ecs::Entity c : w.children_of(cur.e)) {
        // A child with its own colour reaction cuts off the colour for itself and everything below
        // it, while light may still pass, and the reverse. A branch that has lost both is not
        // visited.
        const bool cm = cur.mat && !colour_set.count(c);
        const bool cl = cur.light && !light_set.count(c);
        if (cm || cl) stack.push_back({c, cm, cl});
      }
      if (frame.material_touched && cur.mat && materials) {
        const MatBase* base = w.get<MatBase>(cur.e);
        auto slot = w.get_mut<gfx::StandardMaterial3d>(cur.e);
        if (base && slot) {
          gfx::StandardMaterial* target = nullptr;
          // A material the node already owns is written even without a colour reaction, so a fresh
          // node can return to its resting colours. A shared one is left alone unless there is a
          // colour or emissive reaction.
          if (w.has<OwnMaterial>(cur.e)) {
            target = materials->get_mut(slot.read().material);
          } else if (frame.has_colour) {
            // The first change of a shared material: this node gets a copy.
            if (const gfx::StandardMaterial* shared = materials->get(slot.read().material)) {
              // Writing to the shared material would recolour every other mesh that uses it. The
              // mark inserted below makes later frames reuse this copy instead of adding another.
              gfx::Handle<gfx::StandardMaterial> own = materials->add(*shared);
              slot->material = own;
              w.insert(cur.e, OwnMaterial{});
              target = materials->get_mut(own);
            }
          }
          if (target) {
            // The colours start from the stored MatBase, not from the material's present colours,
            // so the effect does not build up over frames.
            const MaterialColours mc = material_colours(*base, frame.emission, mix);
            target->base_colour = mc.base_colour;
            target->emissive = glm::vec3(mc.emissive);
          }
        }
      }
      if (frame.light_touched && cur.light)
        if (auto boost = w.get_mut<LightBoost>(cur.e)) boost.set_if_changed(LightBoost{frame.light});
    }
  }
  // Skipping a zero sum avoids marking the view as changed for nothing.
  if (anim[0] != 0.0f)
    if (auto live = w.res_mut<ModelState>()) live->anim_boost += anim[0];
  if (anim[1] != 0.0f)
    if (auto edit = w.res_mut<Edit>()) edit->anim_boost += anim[1];
}

// Hides the objects that the scene lists by name and shows again those no longer listed. Because
// Hidden is set anew on each run, running it after apply_reactions lets the list win over a "show"
// reaction.
void apply_hidden(ecs::World& w) {
  const project::Project& project = project_or_empty(w);
  for (const bool studio : {false, true}) {
    ModelState* view = view_unmarked(w, studio);
    if (!view) continue;
    // Built afresh on each run. Objects sharing a listed name are all hidden, and a view without a
    // scene ends with an empty set, which releases everything it had hidden.
    std::set<ecs::Entity> hide;
    if (view->scene_id) {
      const project::SceneDef* scene = nullptr;
      for (const project::SceneDef& s : project.scenes)
        if (s.id == *view->scene_id) {
          scene = &s;
          break;
        }
      if (scene && !scene->hidden.empty())
        for (const ObjectEntry& o : view->objects)
          if (scene->hidden.count(o.name)) hide.insert(o.entity);
    }
    for (const ecs::Entity e : hide)
      if (auto vis = w.get_mut<ecs::Visibility>(e)) vis.set_if_changed(ecs::Visibility::Hidden);
    // hidden_nodes still holds the previous run's set here, so it must be replaced only after this
    // loop. Entities that no longer exist are passed over by the null check.
    for (const ecs::Entity e : view->hidden_nodes)
      if (!hide.count(e))
        if (auto vis = w.get_mut<ecs::Visibility>(e)) *vis = ecs::Visibility::Inherited;
    if (view->hidden_nodes != hide) view->hidden_nodes = std::move(hide);
  }
}

// Strength is worked out from the resting intensity each time: 800 with a boost of 0.5 and lamps
// at 1 gives 1200.
void update_lights(ecs::World& w) {
  const analysis::Settings* settings = w.res<analysis::Settings>();
  const Edit* edit = w.res<Edit>();
  const float live_lamps = settings ? settings->lamps : 1.0f;
  const float edit_lamps = edit ? edit->lamps : 1.0f;
  std::vector<ecs::Entity> lights;
  w.query<ecs::Entity, ecs::With<LightBase>, ecs::With<LightBoost>>().each(
      [&](ecs::Entity e) { lights.push_back(e); });
  for (const ecs::Entity e : lights) {
    // A scene leaving by cross-fade keeps the lamp strength it had.
    const transition::Outgoing* out = w.get<transition::Outgoing>(e);
    // The outgoing scene's own value is looked at first, ahead of the choice between studio and
    // live lamps.
    const float lamp = out ? out->lamps : (w.has<InEdit>(e) ? edit_lamps : live_lamps);
    const float strength = light_strength(w.get<LightBoost>(e)->boost, w.get<LightBase>(e)->intensity, lamp);
    // The same figure goes to whichever light type the entity has, and is written only when it
    // differs.
    if (auto p = w.get_mut<gfx::PointLight>(e); p && p.read().intensity != strength) p->intensity = strength;
    if (auto s = w.get_mut<gfx::SpotLight>(e); s && s.read().intensity != strength) s->intensity = strength;
    if (auto d = w.get_mut<gfx::DirectionalLight>(e); d && d.read().illuminance != strength)
      d->illuminance = strength;
  }
}

// Marks the world transform of every mesh with morph weights as changed, without altering it, so
// code that watches for changed transforms takes these meshes up again even when they stand still.
void refresh_morph_meshes(ecs::World& w) {
  std::vector<ecs::Entity> list;
  w.query<ecs::Entity, ecs::With<gfx::Mesh3d>, ecs::With<gfx::MorphWeights>>().each(
      [&](ecs::Entity e) { list.push_back(e); });
  for (const ecs::Entity e : list) w.mark_changed<ecs::GlobalTransform>(e);
}

// Widens 16-bit index lists of odd length to 32 bits, which makes their size in bytes a multiple
// of four: 3 indices take 6 bytes before and 12 after.
void align_mesh_indices(ecs::SystemContext& ctx) {
  std::vector<gfx::AssetId> ids;
  for (const gfx::AssetEvent<gfx::Mesh>& ev : ctx.read<gfx::AssetEvent<gfx::Mesh>>())
    if (ev.kind == gfx::AssetEventKind::Added || ev.kind == gfx::AssetEventKind::Modified) ids.push_back(ev.id);
  // Returning here keeps frames without mesh events from asking for write access to the store.
  if (ids.empty()) return;
  auto store = ctx.res_mut<gfx::Assets<gfx::Mesh>>();
  if (!store) return;
  gfx::Assets<gfx::Mesh>& meshes = store.bypass_change_detection();
  for (const gfx::AssetId id : ids) {
    const gfx::Mesh* mesh = meshes.get(id);
    if (!mesh) continue;
    const auto* small = std::get_if<std::vector<std::uint16_t>>(&mesh->indices);
    // A mesh that has been widened no longer holds 16-bit indices, so a further event for it ends
    // here.
    if (!small || small->size() % 2 == 0) continue;
    // The wide list is completed first, because the assignment below destroys the list that small
    // points to.
    std::vector<std::uint32_t> wide(small->begin(), small->end());
    meshes.get_mut(id)->indices = std::move(wide);
  }
}

}  // namespace model

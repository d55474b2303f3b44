/*
 * Turns the effect lists of scenes and styles into the uniform chunks the cameras draw with, once
 * per frame. The system gathers the live and edit chains as plain lists, packs them against one
 * shared sound snapshot, then copies the result to the cameras with each one's own geometry.
 * FxRuntime carries the packing states between frames and keeps a copy of the live chain for a
 * cross-fade to take over. That copy is made before dressing layers and darkening are written to
 * the packed chunks, and both must be in place before the camera loop reads them.
 */
#include "effects/update.h"

#include "effects/dressing.h"

#include <cmath>
#include <mutex>

#include <spdlog/spdlog.h>

#include "analysis/analysis.h"
#include "audio/engine.h"
#include "audio/tap.h"
#include "core/num.h"
#include "ecs/system.h"
#include "gfx/assets/assets.h"
#include "gfx/display.h"
#include "gfx/render/camera.h"
#include "live/detector.h"
#include "live/live.h"
#include "live/show.h"
#include "model/view.h"
#include "project/style_ops.h"
#include "transition/cross.h"
#include "ui/state/ui_state.h"

namespace effects {

std::vector<project::EffectDef> test_effects(std::string_view ids) {
  std::vector<project::EffectDef> out;
  std::size_t from = 0;
  while (true) {
    // "a++b" cuts at 1 and 2 and gives "a", an empty piece and "b". The piece without a "+" after
    // it ends the loop, so at least one effect comes out; after a trailing "+", from equals the
    // length, which substr still accepts.
    const std::size_t plus = ids.find('+', from);
    out.push_back(new_effect(ids.substr(from, plus == std::string_view::npos ? std::string_view::npos : plus - from)));
    if (plus == std::string_view::npos) break;
    from = plus + 1;
  }
  return out;
}

namespace {

// The first scene with the id decides: if it has no style the search stops with null. Null is an
// ordinary result here, which append takes as nothing to add.
const project::StyleDef* scene_style(const project::Project& project, const std::optional<std::string>& scene_id) {
  if (!scene_id) return nullptr;
  for (const project::SceneDef& s : project.scenes)
    if (s.id == *scene_id) return s.style ? project::find_style(project.styles, *s.style) : nullptr;
  return nullptr;
}

// Disabled effects are copied too; nothing is filtered on this side of the packing.
void append(std::vector<project::EffectDef>& out, const project::StyleDef* style) {
  if (style) out.insert(out.end(), style->effects.begin(), style->effects.end());
}

}  // namespace

void live_chain(std::vector<project::EffectDef>& out, const project::Project& project,
                const std::optional<std::string>& live_scene, const std::optional<std::string>& playlist,
                const std::optional<std::string>& test_ids, const std::array<bool, 3>& cuts) {
  // clear() keeps the capacity, so the scratch vector in FxRuntime stops allocating once it has
  // grown. The test effects below ignore the cuts.
  out.clear();
  if (!cuts[0]) append(out, scene_style(project, live_scene));
  if (!cuts[1]) append(out, project::playlist_style(project, playlist));
  if (test_ids)
    for (project::EffectDef& fx : test_effects(*test_ids)) out.push_back(std::move(fx));
}

void edit_chain(std::vector<project::EffectDef>& out, const project::Project& project,
                const std::optional<std::string>& workshop_style, bool style_cut,
                const std::optional<std::string>& studio_scene) {
  out.clear();
  if (workshop_style) {
    if (!style_cut) append(out, project::find_style(project.styles, *workshop_style));
    // An open workshop style that is cut leaves the chain empty; it does not fall back to the
    // studio scene.
    return;
  }
  append(out, scene_style(project, studio_scene));
}

// Dim and fade multiply before the complement: dim 0.8 with a fade factor of 0.5 leaves 0.4 of the
// light, so 0.6 turns black.
float darkening(float dim, float fade_level, bool through_black, std::uint8_t phase) {
  return 1.0f - core::clamp01(dim) * live::fade_factor(fade_level, through_black, phase);
}

float darkening(const live::Live& live) { return darkening(live.dim, live.fade_level, live.through_black, live.phase); }

void copy_recent(const audio::Tap& tap, std::vector<float>& out) {
  // Sized before the lock is taken, so a first allocation does not hold up whoever else needs the
  // tap.
  out.resize(1024, 0.0f);
  std::lock_guard<std::mutex> lock(tap.mutex);
  tap.newest(out.size(), out.data());
}

ViewGeometry view_geometry(std::optional<gfx::Size> target, const std::optional<gfx::Viewport>& viewport) {
  ViewGeometry g;
  if (!target) return g;
  const float W = static_cast<float>(target->width);
  const float H = static_cast<float>(target->height);
  float w = W, h = H;
  if (viewport) {
    w = static_cast<float>(viewport->width);
    h = static_cast<float>(viewport->height);
  }
  // A flat viewport divides by 1 instead of 0. In a 1920x1080 target, a 960x540 viewport at (960,
  // 0) gives an aspect of 1.78 and a view of (0.5, 0, 0.5, 0.5).
  g.aspect = w / std::fmax(h, 1.0f);
  if (viewport && W > 0.0f && H > 0.0f)
    g.view = {static_cast<float>(viewport->x) / W, static_cast<float>(viewport->y) / H, w / W, h / H};
  return g;
}

namespace {

bool same_float(float a, float b) { return a == b; }  // NaN never equal

// Reactions and parameters are compared in order, position by position. The size checks come first
// because both loops below index or advance b by a's length.
bool same_effect(const project::EffectDef& a, const project::EffectDef& b) {
  if (a.kind != b.kind || a.enabled != b.enabled || a.image != b.image || a.id != b.id) return false;
  if (a.react.size() != b.react.size() || a.params.size() != b.params.size()) return false;
  for (std::size_t i = 0; i < a.react.size(); ++i) {
    const project::FxReact& x = a.react[i];
    const project::FxReact& y = b.react[i];
    if (x.src != y.src || x.param != y.param || !same_float(x.amt, y.amt) || !same_float(x.smooth, y.smooth) ||
        !same_float(x.floor, y.floor))
      return false;
  }
  auto i = a.params.begin();
  auto j = b.params.begin();
  for (; i != a.params.end(); ++i, ++j)
    if (i->first != j->first || !same_float(i->second, j->second)) return false;
  return true;
}

}  // namespace

// A chain holding a NaN differs even from itself, so update copies it again every frame.
bool same_chain(std::span<const project::EffectDef> a, std::span<const project::EffectDef> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same_effect(a[i], b[i])) return false;
  return true;
}

// The limits are written out in the text, so a change to kSlots or kChunks has to be repeated
// here.
std::string left_out_line(std::uint32_t n) {
  return "style : " + std::to_string(n) + " effets ignorés (au plus 3 effets lourds, 8 passes de 12 effets)";
}

namespace {

// A return to 0 is stored without a log, which lets the next overflow be reported: counts of 0, 3,
// 3, 0, 3 log twice.
void note_left_out(std::uint32_t& last, std::uint32_t now) {
  if (now == last) return;
  last = now;
  if (now > 0) spdlog::warn("{}", left_out_line(now));
}

// The physical size of a camera's target, none when it cannot be read.
std::optional<gfx::Size> target_size(const ecs::World& world, const gfx::Camera& cam) {
  if (const auto* img = std::get_if<gfx::Handle<gfx::RenderImage>>(&cam.target)) {
    const auto* store = world.res<gfx::Assets<gfx::RenderImage>>();
    if (!store) return std::nullopt;
    const gfx::RenderImage* r = store->get(*img);
    if (!r) return std::nullopt;
    return r->size;
  }
  const gfx::Display* d = world.res<gfx::Display>();
  if (!d || !d->is_open()) return std::nullopt;
  gfx::WindowId w = std::get<gfx::WindowTarget>(cam.target).window;
  // A camera without a window of its own draws to the main one, so that window's size is used.
  if (w == gfx::kNoWindow) w = d->main_window();
  const gfx::Size s = d->drawable_size(w);
  if (s.width == 0 && s.height == 0) return std::nullopt;
  return s;
}

// Chunk i of a chain for one camera: the packed chunk with the camera's
// fields.
FxUniform for_camera(const FxUniform& chunk, const ViewGeometry& g, const Vec4& frame) {
  FxUniform u = chunk;
  u.view = g.view;
  u.aspect = g.aspect;
  u.frame = frame;
  return u;
}

// Only the last chunk drawn carries the share, so it is set once for the chain however many chunks
// it has.
void set_black(std::vector<FxUniform>& chunks, float black) {
  if (!chunks.empty()) chunks.back().black = black;
}

}  // namespace

void update(ecs::SystemContext& ctx) {
  ecs::Mut<FxRuntime> rt_mut = ctx.res_mut<FxRuntime>();
  const project::Project* project = ctx.res<project::Project>();
  if (!rt_mut || !project) return;
  FxRuntime* rt = &*rt_mut;
  // The defaults for missing resources are static because the references taken here must stay
  // valid through the whole function.
  static const analysis::Bands kNoBands{};
  const analysis::Bands& bands = ctx.res<analysis::Bands>() ? *ctx.res<analysis::Bands>() : kNoBands;
  const float gain = ctx.res<analysis::Settings>() ? ctx.res<analysis::Settings>()->amp : 1.0f;
  static const model::ModelState kNoView{};
  const model::ModelState& live_view = ctx.res<model::ModelState>() ? *ctx.res<model::ModelState>() : kNoView;
  const model::ModelState& edit_view = ctx.res<model::Edit>() ? ctx.res<model::Edit>()->view() : kNoView;
  static const live::Live kNoLive{};
  const live::Live& live = ctx.res<live::Live>() ? *ctx.res<live::Live>() : kNoLive;
  static const ui::UiState kNoUi{};
  const ui::UiState& ui = ctx.res<ui::UiState>() ? *ctx.res<ui::UiState>() : kNoUi;
  const TestFx* test = ctx.res<TestFx>();
  const float dt = ctx.time().delta();

  // 1. The sound snapshot.
  std::optional<std::span<const float>> recent;
  if (const audio::AudioEngine* engine = ctx.res<audio::AudioEngine>();
      engine && engine->live && engine->live->load() && engine->tap) {
    copy_recent(*engine->tap, rt->wave);
    recent = std::span<const float>(rt->wave);
  }
  const AudioSnapshot audio = make_snapshot(bands, recent);
  const Tempo tempo = tempo_of(live);

  // 2, 3. The chains.
  live_chain(rt->live_chain, *project, live_view.scene_id, std::nullopt, test ? test->ids : std::nullopt,
             ui.caption_cuts);
  edit_chain(rt->edit_chain, *project, ui.styles_workshop, ui.style_cut, edit_view.scene_id);

  // 4. Packing.
  Packed live_packed = pack_chain(rt->live_state, rt->live_chain, ChainClock{live_view.scene_id, live_view.time, live_view.paused},
                                  audio, bands.bass, tempo, gain, bands, dt);
  // Each chain has its own state and scene clock, while sound, tempo and frame time are common to
  // both.
  Packed edit_packed = pack_chain(rt->edit_state, rt->edit_chain, ChainClock{edit_view.scene_id, edit_view.time, edit_view.paused},
                                  audio, bands.bass, tempo, gain, bands, dt);
  note_left_out(rt->left_out[0], live_packed.left_out);
  note_left_out(rt->left_out[1], edit_packed.left_out);

  // 5, 6. What a cross-fade starting next frame takes over.
  rt->live_chunks = live_packed.chunks;
  // The chunks above are copied before dress and set_black run, so they hold neither this frame's
  // dressing nor its darkening. Comparing first spares copying an unchanged list.
  if (!same_chain(rt->live_effects, rt->live_chain)) rt->live_effects = rt->live_chain;

  const float black = darkening(live);
  const Vec4 no_frame{};

  // 7. The outgoing chain.
  std::size_t outgoing_cams = 0;
  ctx.query<ecs::With<transition::OutgoingCam>, ecs::With<gfx::Camera>, ecs::With<FxUniform>>().each(
      [&]() { ++outgoing_cams; });
  // With no outgoing camera left the cross-fade is over, and its chain and state are dropped
  // before they would be packed again.
  if (outgoing_cams == 0) rt->outgoing.reset();
  if (rt->outgoing) {
    OutgoingChain& out = *rt->outgoing;
    // The step is held to 0..0.1 s, so a 0.25 s hitch moves this clock by 0.1 s only; packing
    // still gets the full dt.
    if (!live_view.paused) out.time += std::fmin(std::fmax(dt, 0.0f), 0.1f);
    Packed p = pack_chain(out.state, out.effects, ChainClock{out.scene, out.time, live_view.paused}, audio,
                          bands.bass, tempo, gain, bands, dt);
    note_left_out(rt->left_out[2], p.left_out);
    // Every outgoing chunk darkened like the live picture, on its last chunk.
    ctx.query<const gfx::Camera, ecs::Mut<FxUniform>, ecs::Opt<ecs::Mut<FxExtra>>, ecs::With<transition::OutgoingCam>>()
        .each([&](const gfx::Camera& cam, ecs::Mut<FxUniform> u, ecs::Mut<FxExtra> extra) {
          // No viewport is passed: the outgoing picture covers its whole target and takes the
          // target's aspect.
          ViewGeometry g = view_geometry(target_size(ctx.world(), cam), std::nullopt);
          g.view = {0.0f, 0.0f, 1.0f, 1.0f};
          auto fill = [&](const FxUniform& c) {
            FxUniform v = for_camera(c, g, no_frame);
            // Cleared on every chunk, as the real share is set below, once the last chunk is
            // known.
            v.black = 0.0f;
            v.layer_count = 0;
            return v;
          };
          *u = fill(p.chunks[0]);
          bool extra_has = false;
          if (extra) {
            extra->chunks.clear();
            for (std::size_t i = 1; i < p.chunks.size(); ++i) extra->chunks.push_back(fill(p.chunks[i]));
            extra_has = !extra->chunks.empty();
          }
          // The share goes on the last chunk this camera holds, which is u itself when FxExtra is
          // missing or empty.
          if (extra_has) extra->chunks.back().black = black;
          else u->black = black;
        });
  } else {
    // Forgetting the count makes the next cross-fade log its left-out effects even if the number
    // is the same.
    rt->left_out[2] = 0;
  }

  // 8 to 10. The dressings' layers (effects/dressing.h).
  dress(ctx, *rt, live_packed.chunks, edit_packed.chunks, dt);

  // 11. Darkening of the live chain.
  set_black(live_packed.chunks, black);

  // 12. Cameras.
  std::vector<std::pair<ecs::Entity, std::vector<FxUniform>>> add_extra;
  ctx.query<ecs::Entity, const gfx::Camera, ecs::Mut<FxUniform>, ecs::Opt<ecs::Mut<FxExtra>>, ecs::Opt<model::EditCam>,
            ecs::Opt<model::MainCam>, ecs::Without<transition::OutgoingCam>>()
      .each([&](ecs::Entity e, const gfx::Camera& cam, ecs::Mut<FxUniform> u, ecs::Mut<FxExtra> extra, const model::EditCam* edit,
                const model::MainCam* main) {
        // chunks[0] is read unchecked, so packing must yield at least one chunk even for an empty
        // chain.
        const std::vector<FxUniform>& chunks = edit ? edit_packed.chunks : live_packed.chunks;
        const ViewGeometry g = view_geometry(target_size(ctx.world(), cam), cam.viewport);
        Vec4 frame{};
        if (main && !edit && ui.stream_frame) frame = {(*ui.stream_frame)[0], (*ui.stream_frame)[1], (*ui.stream_frame)[2], (*ui.stream_frame)[3]};
        *u = for_camera(chunks[0], g, frame);
        if (chunks.size() == 1) {
          // The component stays with an empty list, ready for when the chain grows again, and no
          // chunk of a longer chain lingers.
          if (extra && !extra->chunks.empty()) extra->chunks.clear();
          return;
        }
        std::vector<FxUniform> more;
        more.reserve(chunks.size() - 1);
        for (std::size_t i = 1; i < chunks.size(); ++i) more.push_back(for_camera(chunks[i], g, frame));
        if (extra) extra->chunks = std::move(more);
        else add_extra.emplace_back(e, std::move(more));
      });
  // Components are added only after the query has finished, through the command queue, so the
  // entities are not restructured while being walked.
  for (auto& [e, chunks] : add_extra) ctx.commands().insert(e, FxExtra{std::move(chunks)});
}

}  // namespace effects

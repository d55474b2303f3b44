#include "transition/systems/systems.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "ecs/hierarchy.h"
#include "effects/update.h"
#include "gfx/render/components.h"
#include "live/output.h"
#include "media/systems/systems.h"
#include "stream/stream.h"
#include "ecs/name.h"
#include "gfx/assets/assets.h"
#include "gfx/display.h"
#include "live/live.h"
#include "model/view.h"

namespace transition {

namespace {

constexpr gfx::Size FALLBACK{1280, 720};

std::uint32_t side(double v) {
  const double r = std::round(v);  // halves away from zero
  if (!(r > 0.0)) return 16;
  return std::max<std::uint32_t>(16, static_cast<std::uint32_t>(std::min(r, 16384.0)));
}

// The main camera's picture size: its viewport, else its target's size.
gfx::Size view_size(const ecs::World& w, const gfx::Camera& cam) {
  if (cam.viewport) return {cam.viewport->width, cam.viewport->height};
  if (const auto* image = std::get_if<gfx::Handle<gfx::RenderImage>>(&cam.target)) {
    if (const auto* images = w.res<gfx::Assets<gfx::RenderImage>>())
      if (const gfx::RenderImage* i = images->get(*image)) return i->size;
    return FALLBACK;
  }
  if (const gfx::Display* d = w.res<gfx::Display>(); d && d->is_open()) {
    const auto& target = std::get<gfx::WindowTarget>(cam.target);
    const gfx::Size s = d->drawable_size(target.window == gfx::kNoWindow ? d->main_window() : target.window);
    if (s.width > 0 && s.height > 0) return s;
  }
  return FALLBACK;
}

// The root first, then its descendants breadth first.
std::vector<ecs::Entity> tree_of(const ecs::World& w, ecs::Entity root) {
  std::vector<ecs::Entity> out{root};
  for (std::size_t i = 0; i < out.size(); ++i)
    if (const ecs::Children* c = w.get<ecs::Children>(out[i]))
      for (const ecs::Entity e : *c) out.push_back(e);
  return out;
}

}  // namespace

gfx::Size overlay_size(gfx::Size base, bool light_fade) {
  const double f = light_fade ? 0.5 : 1.0;
  return {side(static_cast<double>(base.width) * f), side(static_cast<double>(base.height) * f)};
}

float fade_step(float dt, float fade) {
  const float dtc = !(dt > 0.0f) ? 0.0f : std::fmin(dt, 0.1f);
  const float f = std::isfinite(fade) ? std::fmax(fade, 0.05f) : 0.05f;
  return dtc / f;
}

void despawn_outgoing(Cross& cross, ecs::Commands& commands) {
  if (cross.root) commands.despawn(*std::exchange(cross.root, std::nullopt));
  for (const ecs::Entity e : cross.entities) commands.despawn(e);
  cross.entities.clear();
  // Letting the handles go frees the images once the cameras that drew into
  // them are gone too.
  cross.images.clear();
  cross.overlay.reset();
}

ecs::Entity spawn_outgoing_cam(const gfx::Camera& main, const ecs::Transform& transform,
                               const effects::FxUniform& chunk, const std::vector<effects::FxUniform>& extra,
                               gfx::Handle<gfx::RenderImage> target, ecs::Commands& commands) {
  gfx::Camera cam;  // every other setting at its default (clear colour included)
  cam.order = -1;
  cam.active = true;
  cam.hdr = true;
  cam.target = std::move(target);
  cam.projection = main.projection;
  cam.tonemapping = main.tonemapping;
  cam.bloom = main.bloom;
  cam.exposure_ev100 = main.exposure_ev100;
  const ecs::Entity e = commands.reserve();
  commands.insert(e, ecs::Name{"caméra sortante"}, std::move(cam), transform, ecs::GlobalTransform{},
                  gfx::RenderLayers::layer(OUTGOING_LAYER), OutgoingCam{}, chunk, effects::FxExtra{extra});
  return e;
}

namespace {

void put_tint(gfx::CustomMaterial& m, float alpha) {
  // White at `alpha`, premultiplied: every component is alpha.
  const float a = std::fmin(std::fmax(alpha, 0.0f), 1.0f);
  const float v[4] = {a, a, a, a};
  m.uniforms.resize(sizeof v);
  std::memcpy(m.uniforms.data(), v, sizeof v);
}

// A chunk as the effects update starts one.
effects::FxUniform reset_chunk(effects::FxUniform c, float aspect) {
  c.view = {0.0f, 0.0f, 1.0f, 1.0f};
  c.aspect = aspect;
  c.black = 0.0f;
  c.layer_count = 0;
  return c;
}

// The camera that lays the stream overlay over the stream's picture: no
// clear colour, so its picture goes over the target premultiplied.
gfx::Camera composite_camera(gfx::Handle<gfx::RenderImage> target) {
  gfx::Camera cam;
  cam.order = 21;
  cam.hdr = false;
  cam.clear_colour.reset();
  cam.target = std::move(target);
  cam.tonemapping = gfx::Tonemapping::None;
  cam.bloom.reset();
  cam.exposure_ev100 = 0.0f;
  cam.msaa_samples = 1;
  return cam;
}

}  // namespace

gfx::CustomMaterial overlay_sprite_mat(gfx::Handle<gfx::RenderImage> overlay, float alpha) {
  gfx::CustomMaterial m;
  m.vertex_shader = "fondu.glsl";
  m.fragment_shader = "fondu.glsl";
  m.images = {std::move(overlay)};
  m.alpha_mode = gfx::AlphaMode::Opaque;  // the camera's own picture: laid over the stream by the camera
  m.cull = gfx::CullMode::None;
  m.layout = {{std::string(gfx::attr::kPosition), 0}, {std::string(gfx::attr::kUv0), 1}};
  put_tint(m, alpha);
  return m;
}

float overlay_sprite_alpha(const gfx::CustomMaterial& m) {
  float v = 0.0f;
  if (m.uniforms.size() >= sizeof v) std::memcpy(&v, m.uniforms.data(), sizeof v);
  return v;
}

namespace {

// The output window's material back on its own picture at weight 0, as a
// change leaves it when it ends.
void restore_output(const live::OutputImage* out, gfx::Assets<gfx::CustomMaterial>* mats) {
  if (!out || !out->material || !out->image || !mats) return;
  if (gfx::CustomMaterial* m = mats->get_mut(out->material->id())) live::set_output_mix(*m, *out->image, 0.0f);
}

}  // namespace

void begin(ecs::SystemContext& ctx) {
  // 1. Exactly one main camera, else the request waits.
  auto one = ctx.single<ecs::Entity, const gfx::Camera, const ecs::Transform, ecs::With<model::MainCam>>();
  if (!one) return;
  auto live = ctx.res_mut<live::Live>();
  auto cross = ctx.res_mut<Cross>();
  auto view = ctx.res_mut<model::ModelState>();
  if (!live || !cross || !view) return;
  // 2.
  if (!live.read().cross_request) return;
  live->cross_request = false;
  // 3. A change in progress ends as at its own end: the output window back on
  // its picture first (else, when no new change starts below, it kept showing
  // the removed overlay's last picture at full weight).
  ecs::Commands& commands = ctx.commands();
  if (cross.read().busy() || cross.read().overlay)
    if (auto mats = ctx.res_mut<gfx::Assets<gfx::CustomMaterial>>()) restore_output(ctx.res<live::OutputImage>(), &*mats);
  despawn_outgoing(*cross, commands);
  // 4. The shown scene leaves the live view: loading the next one will not despawn it.
  const std::optional<ecs::Entity> root = std::exchange(view->root, std::nullopt);
  if (!root || !ctx.world().alive(*root)) return;
  // 5. Out of the live cameras' sight, with the look it has now.
  const analysis::Settings* settings = ctx.res<analysis::Settings>();
  const Outgoing look{settings ? settings->lamps : analysis::Settings{}.lamps, view.read().speed,
                      view.read().intensity};
  for (const ecs::Entity e : tree_of(ctx.world(), *root))
    commands.insert(e, gfx::RenderLayers::layer(OUTGOING_LAYER), look);
  // Parts of the scene spawned later (a model still being instanced) follow too.
  commands.insert(*root, ecs::Propagate<gfx::RenderLayers>{gfx::RenderLayers::layer(OUTGOING_LAYER)});
  // 6.
  cross->root = root;
  cross->alpha = 1.0f;
  cross->held = 0.0f;
  const auto& [cam_entity, cam, transform] = *one;
  // 7. The outgoing scene's effects run on from the live chain's state.
  const effects::FxUniform* main_chunk = ctx.get<effects::FxUniform>(cam_entity);
  effects::FxUniform first = main_chunk ? *main_chunk : effects::FxUniform{};
  std::vector<effects::FxUniform> extra;
  if (auto rt = ctx.res_mut<effects::FxRuntime>()) {
    rt->outgoing.reset();
    rt->outgoing = effects::OutgoingChain{rt->live_effects, rt->live_state, view.read().scene_id, view.read().elapsed};
    // 8. Its chunks, as the effects update starts them.
    if (!rt->live_chunks.empty()) first = rt->live_chunks[0];
    for (std::size_t i = 1; i < rt->live_chunks.size(); ++i) extra.push_back(rt->live_chunks[i]);
  }
  const float aspect = main_chunk ? main_chunk->aspect : 0.0f;
  first = reset_chunk(first, aspect);
  for (effects::FxUniform& c : extra) c = reset_chunk(c, aspect);
  // 9. The main overlay: the output window's size when it is composed,
  // else the main camera's picture size.
  auto images = ctx.res_mut<gfx::Assets<gfx::RenderImage>>();
  if (!images) return;
  const live::OutputImage* out = ctx.res<live::OutputImage>();
  const bool composed = out && out->image && out->material;
  const gfx::Size base = composed ? gfx::Size{out->width, out->height} : view_size(ctx.world(), cam);
  const gfx::Size size = overlay_size(base, live.read().light_fade);
  gfx::Handle<gfx::RenderImage> image = images->add(gfx::RenderImage{size, gfx::TargetFormat::Srgb8Alpha8});
  cross->entities.push_back(spawn_outgoing_cam(cam, transform, first, extra, image, commands));
  cross->images.push_back(image);
  cross->overlay = image;
  if (composed)
    if (auto mats = ctx.res_mut<gfx::Assets<gfx::CustomMaterial>>())
      if (gfx::CustomMaterial* m = mats->get_mut(out->material->id())) live::set_output_mix(*m, image, 1.0f);
  // 10. The stream overlay, when the stream has a target.
  const stream::Stream* st = ctx.res<stream::Stream>();
  if (!st || !st->target) return;
  const stream::Format& row = stream::format_row(st->format);
  const gfx::Size ssize{std::max<std::uint32_t>(row.width + 1, 16), std::max<std::uint32_t>(row.height, 16)};
  gfx::Handle<gfx::RenderImage> simage = images->add(gfx::RenderImage{ssize, gfx::TargetFormat::Srgb8Alpha8});
  const ecs::Entity scam = spawn_outgoing_cam(cam, transform, first, extra, simage, commands);
  {
    // The stream camera's settings: its viewport and crop, culling against the whole view.
    gfx::Camera c;
    c.order = -1;
    c.hdr = true;
    c.target = simage;
    c.projection = cam.projection;
    c.tonemapping = cam.tonemapping;
    c.bloom = cam.bloom;
    c.exposure_ev100 = cam.exposure_ev100;
    c.viewport = gfx::Viewport{1, 0, row.width, row.height};
    c.sub_view = stream::sub_view(*st);
    commands.insert(scam, std::move(c), stream::WholeView{});
  }
  // A finished picture: the scene's clear colour and tone mapping are not for it.
  const ecs::Entity comp = commands.spawn(ecs::Name{"composition du fondu"}, composite_camera(*st->target),
                                          ecs::Transform{}, ecs::GlobalTransform{},
                                          gfx::RenderLayers::layer(COMPOSITE_LAYER), media::FlatCamera{});
  ecs::Entity sprite = comp;
  auto mats = ctx.res_mut<gfx::Assets<gfx::CustomMaterial>>();
  auto meshes = ctx.res_mut<gfx::Assets<gfx::Mesh>>();
  if (mats && meshes) {
    gfx::Handle<gfx::CustomMaterial> m = mats->add(overlay_sprite_mat(simage, 1.0f));
    gfx::Handle<gfx::Mesh> quad = meshes->add(live::output_quad());
    sprite = commands.spawn(ecs::Name{"image du fondu"}, gfx::Mesh3d{quad}, gfx::CustomMaterial3d{m},
                            gfx::NoFrustumCulling{}, gfx::RenderLayers::layer(COMPOSITE_LAYER), ecs::Transform{},
                            ecs::GlobalTransform{}, OverlaySprite{});
  }
  cross->entities.push_back(scam);
  cross->entities.push_back(comp);
  if (!(sprite == comp)) cross->entities.push_back(sprite);
  cross->images.push_back(simage);
}

void run(ecs::SystemContext& ctx) {
  auto cross = ctx.res_mut<Cross>();
  if (!cross || !cross.read().root) return;
  const model::ModelState* view = ctx.res<model::ModelState>();
  const model::LoadRequest* request = ctx.res<model::LoadRequest>();
  if (!view || !view->ready || (request && request->request)) return;
  const float dt = ctx.time().delta();
  if (dt > 0.0f) cross->held += dt;
  if (cross.read().held < HOLD) return;
  const live::Live* live = ctx.res<live::Live>();
  const float fade = live ? live->fade : 0.8f;
  cross->alpha -= fade_step(dt, fade);
  const live::OutputImage* out = ctx.res<live::OutputImage>();
  auto mats = ctx.res_mut<gfx::Assets<gfx::CustomMaterial>>();
  gfx::CustomMaterial* output_mat = out && out->material && mats ? mats->get_mut(out->material->id()) : nullptr;
  const float alpha = cross.read().alpha;
  if (alpha > 0.0f && fade >= 0.05f) {
    // 4. The fade goes on, on every output.
    if (output_mat) live::set_output_mix(*output_mat, alpha);
    if (mats)
      ctx.query<const gfx::CustomMaterial3d, ecs::With<OverlaySprite>>().each([&](const gfx::CustomMaterial3d& cm) {
        if (gfx::CustomMaterial* m = mats->get_mut(cm.material.id())) put_tint(*m, alpha);
      });
    return;
  }
  // 5. The end: the output window shows its own picture alone again.
  if (mats) restore_output(out, &*mats);
  despawn_outgoing(*cross, ctx.commands());
}

}  // namespace transition

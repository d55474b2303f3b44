#include "transition/systems/systems.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>
#include <vector>

#include "analysis/analysis.h"
#include "ecs/hierarchy.h"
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
                  gfx::RenderLayers::layer(OUTGOING_LAYER), OutgoingCam{});
  return e;
}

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
  // 3.
  ecs::Commands& commands = ctx.commands();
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
  // 7, 8. The effects chain state and chunks come with the effects update.
  // 9. The main overlay.
  const auto& [cam_entity, cam, transform] = *one;
  (void)cam_entity;
  const gfx::Size size = overlay_size(view_size(ctx.world(), cam), live.read().light_fade);
  auto images = ctx.res_mut<gfx::Assets<gfx::RenderImage>>();
  if (!images) return;
  gfx::Handle<gfx::RenderImage> image = images->add(gfx::RenderImage{size, gfx::TargetFormat::Srgb8Alpha8});
  cross->entities.push_back(spawn_outgoing_cam(cam, transform, image, commands));
  cross->images.push_back(image);
  cross->overlay = image;
  // 10. The stream overlay comes with the stream output.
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
  if (cross.read().alpha > 0.0f && fade >= 0.05f) return;  // the output material follows with the outputs
  despawn_outgoing(*cross, ctx.commands());
}

}  // namespace transition

/*
 * Feeds the thumbnail step from the running program and carries out what it orders. Each frame
 * capture() copies the scene, fade, request and viewport state into a CaptureInputs, runs
 * capture_step on a copy of Thumbs, stores that copy if it changed, then passes on a load or a
 * screenshot. shot_on_its_way() changes nothing: it tests the same conditions to tell a caller
 * whether a picture is still to come. Both judge readiness through picture_shown() and the
 * rectangle through main_viewport(), so they must keep agreeing.
 */
#include "thumbs/systems/systems.h"

#include <cstdlib>

#include "ecs/app.h"
#include "gfx/display.h"
#include "gfx/render/camera.h"
#include "gfx/window_plugin.h"
#include "live/live.h"
#include "media/stream.h"
#include "model/view.h"
#include "project/library.h"
#include "thumbs/keys.h"
#include "thumbs/thumbs.h"
#include "transition/cross.h"
#include "ui/state/ui_state.h"

namespace thumbs {

namespace {

// The main camera's viewport; a camera without one reports its target's size.
std::optional<PixelRect> main_viewport(ecs::SystemContext& ctx) {
  // No rectangle comes back unless a single main camera matches.
  auto one = ctx.single<const gfx::Camera, ecs::With<model::MainCam>>();
  if (!one) return std::nullopt;
  const gfx::Camera& cam = std::get<0>(*one);
  if (cam.viewport) return PixelRect{cam.viewport->x, cam.viewport->y, cam.viewport->width, cam.viewport->height};
  if (const auto* w = std::get_if<gfx::WindowTarget>(&cam.target)) {
    const gfx::Display* display = ctx.res<gfx::Display>();
    if (!display) return std::nullopt;
    // kNoWindow as a target stands for the main window, so it is resolved before the size is
    // asked.
    const gfx::WindowId id = w->window == gfx::kNoWindow ? display->main_window() : w->window;
    if (!display->has_window(id)) return std::nullopt;
    const gfx::Size s = display->drawable_size(id);
    return PixelRect{0, 0, s.width, s.height};
  }
  const auto& handle = std::get<gfx::Handle<gfx::RenderImage>>(cam.target);
  const auto* store = ctx.res<gfx::Assets<gfx::RenderImage>>();
  const gfx::RenderImage* image = store ? store->get(handle) : nullptr;
  if (!image) return std::nullopt;
  return PixelRect{0, 0, image->size.width, image->size.height};
}

// A video or capture scene counts as shown once a picture of its stream is
// on it: a decoder slow to start (a busy machine) leaves the view ready with
// nothing drawn yet, and its thumbnail would be a dark frame.
bool picture_shown(ecs::World& world, const model::ModelState& view) {
  // With no living root there is no stream to wait for, so this test does not hold the capture
  // back.
  if (!view.root || !world.alive(*view.root)) return true;
  const media::MediaStream* stream = world.get<media::MediaStream>(*view.root);
  return !stream || stream->pictured;
}

// The same gate as step 4 of capture_step, to be changed together with it. A missing resource
// other than the view does not block, which matches the defaults of CaptureInputs.
bool conditions_hold(ecs::SystemContext& ctx, const model::ModelState& view) {
  const model::LoadRequest* request = ctx.res<model::LoadRequest>();
  const live::Live* live = ctx.res<live::Live>();
  const ui::UiState* ui = ctx.res<ui::UiState>();
  const transition::Cross* cross = ctx.res<transition::Cross>();
  return view.ready && picture_shown(ctx.world(), view) && !(request && request->request) && (!ui || ui->live_shown) &&
         (!live || live->fade_level >= 1.0f) && !(cross && cross->busy());
}

}  // namespace

void capture(ecs::SystemContext& ctx) {
  auto thumbs = ctx.res_mut<Thumbs>();
  if (!thumbs) return;
  CaptureInputs in;
  in.since_start = ctx.time().elapsed_f64();
  in.delta = ctx.time().delta();
  if (const project::Library* lib = ctx.res<project::Library>()) {
    in.library.reserve(lib->sources.size());
    for (const project::SourceItem& item : lib->sources) in.library.push_back(item.key);
  }
  if (const live::Live* live = ctx.res<live::Live>()) {
    in.fade_level = live->fade_level;
    in.current = live->current;
  }
  if (const model::ModelState* view = ctx.res<model::ModelState>()) {
    // The root is passed on even while the scene is not ready, so the step restarts its count as
    // soon as the scene changes.
    in.source = view->source;
    in.root = view->root;
    in.ready = view->ready && picture_shown(ctx.world(), *view);
  }
  if (const model::LoadRequest* request = ctx.res<model::LoadRequest>()) in.request_empty = !request->request;
  if (const ui::UiState* ui = ctx.res<ui::UiState>()) in.live_shown = ui->live_shown;
  if (const transition::Cross* cross = ctx.res<transition::Cross>()) in.cross_busy = cross->busy();
  in.viewport = main_viewport(ctx);
  in.batch_asked = [] { return std::getenv("TIRLUNE_THUMBS") != nullptr; };
  // The live scene list is copied only when a run may start from it.
  bool& batch_started = ctx.local<bool>();
  // The flag is kept between frames by the system; capture_step sets it when the run starts, which
  // also ends this copying.
  if (!batch_started && in.since_start > kBatchAfter)
    if (const live::Live* live = ctx.res<live::Live>()) in.scenes = live->scenes;

  // The resource is written only when the step changes something of it.
  Thumbs next = thumbs.read();
  CaptureOrder order = capture_step(next, batch_started, in);
  const Thumbs& before = thumbs.read();
  // These are the fields capture_step can change; a new one must join the test or its change is
  // lost. With a delta of 0.02, a timer at 1.49 becomes 1.51, passes 1.5 and sets shot_done in one
  // write; a blocked scene whose timer is already 0 writes nothing.
  if (next.queue != before.queue || next.restore != before.restore || next.seen_root != before.seen_root ||
      next.shot_timer != before.shot_timer || next.shot_done != before.shot_done || next.cleaned != before.cleaned)
    *thumbs = std::move(next);
  if (order.load)
    if (auto request = ctx.res_mut<model::LoadRequest>()) request->request = std::move(order.load);
  // A step never orders both: a load needs shot_done already set, a shot needs it unset.
  if (order.shot) {
    const PixelRect& r = order.shot->rect;
    spawn_shot(ctx.commands(), r.x, r.y, r.width, r.height, std::move(order.shot->keys), thumbs.read().saved);
  }
}

bool shot_on_its_way(ecs::SystemContext& ctx) {
  if (!ctx.query<ecs::Entity, const gfx::ScreenshotCapture>().empty()) return true;
  const Thumbs* thumbs = ctx.res<Thumbs>();
  const model::ModelState* view = ctx.res<model::ModelState>();
  if (thumbs && thumbs->running()) return true;
  // shot_done speaks only for the scene in seen_root, so it is read together with that root.
  if (!thumbs || !view || thumbs->shot_done || thumbs->seen_root != view->root) return false;
  // Without a viewport the step marks the scene done and orders no screenshot, so there is nothing
  // to wait for.
  if (!conditions_hold(ctx, *view) || !main_viewport(ctx)) return false;
  return missing_only(source_thumb_key(view->source), view->source).has_value();
}

}  // namespace thumbs

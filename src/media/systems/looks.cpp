// Each 3D camera's tone mapping and clear colour from the scene it shows:
// the studio camera from the studio's scene, every other camera from the
// live scene; the outgoing camera of a cross-fade keeps what it has.
#include <memory>
#include <variant>

#include "ecs/query.h"
#include "gfx/window_plugin.h"
#include "media/source_key.h"
#include "media/systems/systems.h"
#include "model/view.h"
#include "transition/cross.h"

namespace media {

gfx::Tonemapping tonemapping_for(std::string_view key) {
  // This prefix is tested on the raw text and returns before parse_source_key runs.
  if (key.starts_with("proc:")) return gfx::Tonemapping::None;
  const project::SceneSource src = parse_source_key(key);
  if (std::holds_alternative<project::repr::Blender>(src)) return gfx::Tonemapping::Filmic;
  return gfx::Tonemapping::None;
}

void tonemapping(ecs::SystemContext& ctx) {
  const model::ModelState* live = ctx.res<model::ModelState>();
  const model::Edit* edit = ctx.res<model::Edit>();
  // A missing resource gives an empty key, so both curves are always worked out and the loop needs
  // no null test of its own.
  const gfx::Tonemapping for_live = tonemapping_for(live ? std::string_view(live->source) : std::string_view{});
  const gfx::Tonemapping for_edit = tonemapping_for(edit ? std::string_view(edit->source) : std::string_view{});
  for (auto [cam, studio] : ctx.query<ecs::Mut<gfx::Camera>, ecs::Opt<model::EditCam>,
                                      ecs::Without<transition::OutgoingCam>, ecs::Without<FlatCamera>>()) {
    const gfx::Tonemapping want = studio ? for_edit : for_live;
    // Compared through read() first, so a camera that already has its curve is not written to.
    if (cam.read().tonemapping != want) cam->tonemapping = want;
  }
}

void background(ecs::SystemContext& ctx, std::optional<BackgroundApplied>& kept) {
  const model::ModelState* live = ctx.res<model::ModelState>();
  const model::Edit* edit = ctx.res<model::Edit>();
  // A missing resource and a scene without a background both end up as nullopt here, and both lead
  // to the fallback colour below.
  const std::optional<glm::vec4> for_live = live ? live->background : std::nullopt;
  const std::optional<glm::vec4> for_edit = edit ? edit->background : std::nullopt;
  std::size_t count = 0;
  // The filters must match those of the writing loop below: the count stands for the cameras that
  // loop would reach, so one more of them forces a new pass.
  for (auto item : ctx.query<const gfx::Camera, ecs::Without<transition::OutgoingCam>, ecs::Without<FlatCamera>>()) {
    (void)item;
    ++count;
  }
  // Two empty optionals compare equal, so a scene that stays without a background causes no
  // writes. On the first run kept is empty and the cameras are written.
  if (kept && kept->live == for_live && kept->edit == for_edit && kept->cameras == count) return;
  kept = BackgroundApplied{for_live, for_edit, count};
  // The program's clear colour stands behind a scene without its own.
  glm::vec4 fallback(0.0f, 0.0f, 0.0f, 1.0f);
  if (const gfx::ClearColour* cc = ctx.res<gfx::ClearColour>()) {
    const auto l = cc->linear();
    fallback = glm::vec4(l[0], l[1], l[2], l[3]);
  }
  for (auto [cam, studio] : ctx.query<ecs::Mut<gfx::Camera>, ecs::Opt<model::EditCam>,
                                      ecs::Without<transition::OutgoingCam>, ecs::Without<FlatCamera>>()) {
    // A studio camera whose scene has no background takes the fallback, not the live scene's
    // colour.
    const std::optional<glm::vec4>& c = studio ? for_edit : for_live;
    cam->clear_colour = c ? *c : fallback;
  }
}

ecs::SystemFn background_system() {
  // The state sits behind a shared pointer so that it lasts from one call to the next, and copies
  // of the returned function share it. Each call to background_system makes a separate state.
  auto kept = std::make_shared<std::optional<BackgroundApplied>>();
  return [kept](ecs::SystemContext& ctx) { background(ctx, *kept); };
}

}  // namespace media

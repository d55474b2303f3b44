#pragma once
// The systems of a scene change by cross-fade:
//   transition::begin  (main chain, after live::tick) starts a change when
//                      live::Live asks for one: the shown scene's root is
//                      taken out of the live view, moved to render layer 1
//                      with the look it had (transition::Outgoing), and drawn
//                      by an outgoing camera into the overlay image;
//   transition::run    (after model::load_model) waits until the new scene
//                      has been ready for 0.12 s, lowers `alpha` over the
//                      show's fade length and ends the change.
// The overlay is laid over the live view by the interface; this build has no
// output window or stream yet, so no output material or stream overlay.
#include <cstdint>
#include <optional>

#include "ecs/system.h"
#include "ecs/transform.h"
#include "gfx/render/camera.h"
#include "gfx/window.h"
#include "transition/cross.h"

namespace transition {

inline constexpr const char* kBegin = "transition::begin";
inline constexpr const char* kRun = "transition::run";
inline constexpr float HOLD = 0.12f;  // the new scene is ready this long before the fade starts

void begin(ecs::SystemContext& ctx);
void run(ecs::SystemContext& ctx);

// Ends the change in progress, if any: the outgoing scene and everything
// spawned for the change despawned, the images let go, no overlay. `alpha`
// and `held` are left for the next start.
void despawn_outgoing(Cross& cross, ecs::Commands& commands);

// Spawns (through an id reserved at once) one outgoing camera: HDR, order
// -1, render layer 1 alone, into `target`, with copies of the main camera's
// transform, projection, tone mapping, bloom and exposure.
ecs::Entity spawn_outgoing_cam(const gfx::Camera& main, const ecs::Transform& transform,
                               gfx::Handle<gfx::RenderImage> target, ecs::Commands& commands);

// The main overlay's size: `base` times 0.5 with the light cross-fade, else
// 1, each side rounded half away from zero and raised to 16.
gfx::Size overlay_size(gfx::Size base, bool light_fade);

// How far one frame lowers the overlay's opacity for a fade length.
float fade_step(float dt, float fade);

}  // namespace transition

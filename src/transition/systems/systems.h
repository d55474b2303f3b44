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
// The overlay is laid over the live view by the interface and over the
// output window by its material (live::OutputMat); when the stream has a
// target, a second outgoing camera draws the old scene at the stream's size
// and a compositing camera (order 21, layer 4) lays it over the stream's
// picture through the overlay sprite, so the stream and recordings fade too.
#include <cstdint>
#include <optional>
#include <vector>

#include "ecs/system.h"
#include "ecs/transform.h"
#include "effects/uniform.h"
#include "gfx/render/camera.h"
#include "gfx/render/material.h"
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
// `chunk` and `extra` are its effect chunks (the effects update refills them
// from the next frame on).
ecs::Entity spawn_outgoing_cam(const gfx::Camera& main, const ecs::Transform& transform,
                               const effects::FxUniform& chunk, const std::vector<effects::FxUniform>& extra,
                               gfx::Handle<gfx::RenderImage> target, ecs::Commands& commands);

// The stream overlay sprite's material: the overlay image over the whole
// target, tinted white at `alpha` (premultiplied).
gfx::CustomMaterial overlay_sprite_mat(gfx::Handle<gfx::RenderImage> overlay, float alpha);
float overlay_sprite_alpha(const gfx::CustomMaterial& m);

// The main overlay's size: `base` times 0.5 with the light cross-fade, else
// 1, each side rounded half away from zero and raised to 16.
gfx::Size overlay_size(gfx::Size base, bool light_fade);

// How far one frame lowers the overlay's opacity for a fade length.
float fade_step(float dt, float fade);

}  // namespace transition

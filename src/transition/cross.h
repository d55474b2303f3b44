#pragma once
// The state of a scene change by cross-fade.
//
// While a change is in progress (`root` set) the outgoing scene stays alive
// on render layer 1, drawn by cameras of its own into overlay images that
// are laid over the new scene and faded out once it is ready. Readers:
//   const transition::Cross& c = ...;
//   if (c.busy()) ...;                  // the automaton asks no new cross-fade,
//                                       // thumbnails wait
//   if (c.overlay) paint(*c.overlay, c.alpha);
//   // an animation system keeps an outgoing entity's look:
//   const float lamps = outgoing ? outgoing->lamps : settings.lamps;
#include <optional>
#include <vector>

#include "ecs/entity.h"
#include "gfx/assets/assets.h"
#include "gfx/render/camera.h"

namespace transition {

struct Cross {
  std::vector<gfx::Handle<gfx::RenderImage>> images;  // made for this change; removed when it ends
  std::vector<ecs::Entity> entities;                  // cameras and sprite; despawned when it ends
  std::optional<gfx::Handle<gfx::RenderImage>> overlay;  // the main view's overlay (also the output window's)
  std::optional<ecs::Entity> root;                    // the outgoing scene's root
  float alpha = 0.0f;  // opacity of the outgoing picture: 1 at the start, down to 0
  float held = 0.0f;   // seconds the new scene has been ready before the fade starts

  // A change is in progress.
  bool busy() const { return root.has_value(); }
};

// On the outgoing scene's root and every descendant: the look the scene had
// when the change began, used in place of the current settings.
struct Outgoing {
  float lamps = 1.0f;      // lamp strength
  float speed = 0.0f;      // look speed
  float intensity = 0.0f;  // reaction intensity
};

// Marks each camera that draws the outgoing scene.
struct OutgoingCam {};
// Marks the stream's overlay sprite.
struct OverlaySprite {};

// The render layer of an outgoing scene and its cameras.
inline constexpr unsigned OUTGOING_LAYER = 1;
// The render layer of the stream's compositing camera and its sprite.
inline constexpr unsigned COMPOSITE_LAYER = 4;

}  // namespace transition

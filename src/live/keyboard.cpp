/*
 * Tests each shortcut on its own against one frame's key presses, so keys pressed together are all
 * handled in the order written, some as edits of the show and the rest as flags for the caller.
 */
#include "live/keyboard.h"

#include <algorithm>

#include "live/live.h"

namespace live {

KeyRequests apply_keys(Live& live, const KeyFrame& k) {
  KeyRequests out;
  if (!k.live_screen || k.blocked || k.learning || k.modifier) return out;
  std::vector<std::string_view> keys;
  // Names are compared whole: with Digit1 bound, Numpad1 still asks for a random scene.
  for (const std::string& p : k.pressed)
    if (!k.bound.contains(p)) keys.push_back(p);
  auto down = [&](std::string_view a, std::string_view b = {}) {
    return std::any_of(keys.begin(), keys.end(), [&](std::string_view x) { return x == a || (!b.empty() && x == b); });
  };
  if (down("ArrowRight") && !k.overlay_text) step_scene(live, 1);
  if (down("ArrowLeft") && !k.overlay_text) step_scene(live, -1);
  if (down("KeyR")) random_scene(live, reason::MANUAL);
  if (down("Digit1", "Numpad1")) random_scene(live, reason::MANUAL);
  if (down("Digit2", "Numpad2")) live.fx_change_manual = true;
  if (down("Digit0", "Numpad0")) {
    if (live.scenes.size() >= 2) {
      random_scene(live, reason::MANUAL);
      live.fx_at_switch = 2;
    } else {
      live.fx_change_manual = true;
    }
  }
  if (down("KeyE")) out.record = true;
  if (down("KeyA")) {
    live.automatic = !live.automatic;
    live.since_change = 0.0f;
  }
  if (down("KeyH")) out.dressing = true;
  if (down("KeyF") && !k.output_open) out.output_window = true;
  // F needs the output window closed and Escape needs it open, so at most one of them sets this
  // flag in a frame.
  if (down("Escape") && k.output_open && !k.main_focused && !k.overlay_text) out.output_window = true;
  if (down("Space")) out.pause = true;
  return out;
}

}  // namespace live

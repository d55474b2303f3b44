#pragma once
// The keyboard as the controls see it: keys held, and keys that went down or
// up this frame, named by their physical key codes ("KeyA", "Digit1",
// "Numpad3", "ArrowLeft", "Space", "ControlLeft", "SuperLeft"). Built once a
// frame in PreUpdate from the frame loop's key messages; auto-repeats are
// not presses. When the window loses the focus every held key is released,
// since its real release will never reach us. The window that holds the
// keyboard focus is kept from the focus messages.
//
//   const gfx::Keyboard* k = ctx.res<gfx::Keyboard>();
//   if (k && k->went_down("KeyR")) ...
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ecs/app.h"
#include "gfx/events.h"

namespace gfx {

struct Keyboard {
  std::set<std::string, std::less<>> held;
  std::vector<std::string> pressed;   // this frame, in arrival order
  std::vector<std::string> released;  // this frame, in arrival order
  // The window with the keyboard focus: kNoWindow when none of ours has it;
  // none before the first focus message (the main window, opened first,
  // has it then).
  std::optional<WindowId> focus;

  bool is_held(std::string_view k) const { return held.contains(k); }
  bool went_down(std::string_view k) const;
};

// The code name of a physical key (an SDL scancode); empty for a key the
// table does not name.
std::string_view key_name(int scancode);

// One frame: the key messages in order, and whether the focus was lost.
void keyboard_frame(Keyboard& k, std::span<const KeyboardInput> keys, bool focus_lost);
// One focus message: the window that gained it holds it; a window losing it
// leaves none unless another already gained it.
void note_focus(Keyboard& k, const WindowFocused& f);

inline constexpr const char* kKeyboardSystem = "gfx::keyboard";
// The resource and its PreUpdate system.
void add_keyboard(ecs::App& app);

}  // namespace gfx

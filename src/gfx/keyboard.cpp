/*
 * Turns raw key events and window focus changes into a Keyboard resource that says which keys are
 * held and which went down or up this frame. Keys are known by names of their physical position,
 * looked up from SDL scancodes. A PreUpdate system gathers the frame's events, applies the keys to
 * the resource, then the focus changes. The held set lasts from frame to frame, while the pressed
 * and released lists are rebuilt each time, so the update must run once per frame. Losing focus
 * releases everything that is held.
 */
#include "gfx/keyboard.h"

#include <SDL_scancode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace gfx {

namespace {

struct Named {
  int code;
  std::string_view name;
};

// Names follow the key's place on a US layout, not the letter it types: the key marked A on a
// French AZERTY keyboard is "KeyQ". Two scancodes share "Backslash", so they count as one key in
// the held set. The names are literals, so views of them never dangle.
constexpr Named kNames[] = {
    {SDL_SCANCODE_A, "KeyA"}, {SDL_SCANCODE_B, "KeyB"}, {SDL_SCANCODE_C, "KeyC"}, {SDL_SCANCODE_D, "KeyD"},
    {SDL_SCANCODE_E, "KeyE"}, {SDL_SCANCODE_F, "KeyF"}, {SDL_SCANCODE_G, "KeyG"}, {SDL_SCANCODE_H, "KeyH"},
    {SDL_SCANCODE_I, "KeyI"}, {SDL_SCANCODE_J, "KeyJ"}, {SDL_SCANCODE_K, "KeyK"}, {SDL_SCANCODE_L, "KeyL"},
    {SDL_SCANCODE_M, "KeyM"}, {SDL_SCANCODE_N, "KeyN"}, {SDL_SCANCODE_O, "KeyO"}, {SDL_SCANCODE_P, "KeyP"},
    {SDL_SCANCODE_Q, "KeyQ"}, {SDL_SCANCODE_R, "KeyR"}, {SDL_SCANCODE_S, "KeyS"}, {SDL_SCANCODE_T, "KeyT"},
    {SDL_SCANCODE_U, "KeyU"}, {SDL_SCANCODE_V, "KeyV"}, {SDL_SCANCODE_W, "KeyW"}, {SDL_SCANCODE_X, "KeyX"},
    {SDL_SCANCODE_Y, "KeyY"}, {SDL_SCANCODE_Z, "KeyZ"},
    {SDL_SCANCODE_1, "Digit1"}, {SDL_SCANCODE_2, "Digit2"}, {SDL_SCANCODE_3, "Digit3"}, {SDL_SCANCODE_4, "Digit4"},
    {SDL_SCANCODE_5, "Digit5"}, {SDL_SCANCODE_6, "Digit6"}, {SDL_SCANCODE_7, "Digit7"}, {SDL_SCANCODE_8, "Digit8"},
    {SDL_SCANCODE_9, "Digit9"}, {SDL_SCANCODE_0, "Digit0"},
    {SDL_SCANCODE_RETURN, "Enter"}, {SDL_SCANCODE_ESCAPE, "Escape"}, {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_TAB, "Tab"}, {SDL_SCANCODE_SPACE, "Space"}, {SDL_SCANCODE_MINUS, "Minus"},
    {SDL_SCANCODE_EQUALS, "Equal"}, {SDL_SCANCODE_LEFTBRACKET, "BracketLeft"},
    {SDL_SCANCODE_RIGHTBRACKET, "BracketRight"}, {SDL_SCANCODE_BACKSLASH, "Backslash"},
    {SDL_SCANCODE_NONUSHASH, "Backslash"}, {SDL_SCANCODE_SEMICOLON, "Semicolon"}, {SDL_SCANCODE_APOSTROPHE, "Quote"},
    {SDL_SCANCODE_GRAVE, "Backquote"}, {SDL_SCANCODE_COMMA, "Comma"}, {SDL_SCANCODE_PERIOD, "Period"},
    {SDL_SCANCODE_SLASH, "Slash"}, {SDL_SCANCODE_CAPSLOCK, "CapsLock"}, {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
    {SDL_SCANCODE_F1, "F1"}, {SDL_SCANCODE_F2, "F2"}, {SDL_SCANCODE_F3, "F3"}, {SDL_SCANCODE_F4, "F4"},
    {SDL_SCANCODE_F5, "F5"}, {SDL_SCANCODE_F6, "F6"}, {SDL_SCANCODE_F7, "F7"}, {SDL_SCANCODE_F8, "F8"},
    {SDL_SCANCODE_F9, "F9"}, {SDL_SCANCODE_F10, "F10"}, {SDL_SCANCODE_F11, "F11"}, {SDL_SCANCODE_F12, "F12"},
    {SDL_SCANCODE_PRINTSCREEN, "PrintScreen"}, {SDL_SCANCODE_SCROLLLOCK, "ScrollLock"}, {SDL_SCANCODE_PAUSE, "Pause"},
    {SDL_SCANCODE_INSERT, "Insert"}, {SDL_SCANCODE_HOME, "Home"}, {SDL_SCANCODE_PAGEUP, "PageUp"},
    {SDL_SCANCODE_DELETE, "Delete"}, {SDL_SCANCODE_END, "End"}, {SDL_SCANCODE_PAGEDOWN, "PageDown"},
    {SDL_SCANCODE_RIGHT, "ArrowRight"}, {SDL_SCANCODE_LEFT, "ArrowLeft"}, {SDL_SCANCODE_DOWN, "ArrowDown"},
    {SDL_SCANCODE_UP, "ArrowUp"}, {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"},
    {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide"}, {SDL_SCANCODE_KP_MULTIPLY, "NumpadMultiply"},
    {SDL_SCANCODE_KP_MINUS, "NumpadSubtract"}, {SDL_SCANCODE_KP_PLUS, "NumpadAdd"},
    {SDL_SCANCODE_KP_ENTER, "NumpadEnter"}, {SDL_SCANCODE_KP_1, "Numpad1"}, {SDL_SCANCODE_KP_2, "Numpad2"},
    {SDL_SCANCODE_KP_3, "Numpad3"}, {SDL_SCANCODE_KP_4, "Numpad4"}, {SDL_SCANCODE_KP_5, "Numpad5"},
    {SDL_SCANCODE_KP_6, "Numpad6"}, {SDL_SCANCODE_KP_7, "Numpad7"}, {SDL_SCANCODE_KP_8, "Numpad8"},
    {SDL_SCANCODE_KP_9, "Numpad9"}, {SDL_SCANCODE_KP_0, "Numpad0"}, {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"},
    {SDL_SCANCODE_KP_EQUALS, "NumpadEqual"}, {SDL_SCANCODE_APPLICATION, "ContextMenu"},
    {SDL_SCANCODE_LCTRL, "ControlLeft"}, {SDL_SCANCODE_LSHIFT, "ShiftLeft"}, {SDL_SCANCODE_LALT, "AltLeft"},
    {SDL_SCANCODE_LGUI, "SuperLeft"}, {SDL_SCANCODE_RCTRL, "ControlRight"}, {SDL_SCANCODE_RSHIFT, "ShiftRight"},
    {SDL_SCANCODE_RALT, "AltRight"}, {SDL_SCANCODE_RGUI, "SuperRight"},
};

}  // namespace

// The table is built on the first call and then indexed directly by scancode. A code outside SDL's
// range, or one that kNames does not list, gives an empty name.
std::string_view key_name(int scancode) {
  static const auto table = [] {
    std::array<std::string_view, SDL_NUM_SCANCODES> t{};
    // The index is not checked, so every code in kNames must be below SDL_NUM_SCANCODES.
    for (const Named& n : kNames) t[static_cast<std::size_t>(n.code)] = n.name;
    return t;
  }();
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return {};
  return table[static_cast<std::size_t>(scancode)];
}

// True only for the frame of the press, even if the key came up again within that frame; for a key
// kept down, look at held.
bool Keyboard::went_down(std::string_view k) const {
  return std::find(pressed.begin(), pressed.end(), k) != pressed.end();
}

// Applies the events in order. A key that goes down and up within one frame ends up in both
// pressed and released but not in held, so a quick tap is not lost.
void keyboard_frame(Keyboard& k, std::span<const KeyboardInput> keys, bool focus_lost) {
  k.pressed.clear();
  k.released.clear();
  for (const KeyboardInput& e : keys) {
    const std::string_view name = key_name(e.scancode);
    // Keys without a name are ignored altogether.
    if (name.empty()) continue;
    if (e.pressed) {
      // Auto-repeat is no new press. This also matters after a focus loss: a key still physically
      // down keeps repeating, but counts again only once it is really pressed anew.
      if (e.repeat || k.held.contains(name)) continue;
      k.held.emplace(name);
      k.pressed.emplace_back(name);
    } else if (auto it = k.held.find(name); it != k.held.end()) {
      // Reached only for a held key, so the late release of a key already let go by a focus loss
      // is not reported twice.
      k.held.erase(it);
      k.released.emplace_back(name);
    }
  }
  // Done after the key events, so keys pressed in this same frame are released too. Their key-up
  // may go to another window, and without this they would stay held. The names are copied to
  // released before the set is cleared.
  if (focus_lost) {
    for (const std::string& h : k.held) k.released.push_back(h);
    k.held.clear();
  }
}

// A loss counts only if it concerns the window that has the focus, or if none is known yet. Going
// from window 1 to 2, the gain of 2 may come before the loss of 1; the late loss then leaves the
// focus on 2.
void note_focus(Keyboard& k, const WindowFocused& f) {
  if (f.focused) k.focus = f.window;
  else if (!k.focus || *k.focus == f.window) k.focus = kNoWindow;
}

void add_keyboard(ecs::App& app) {
  app.world().init_resource<Keyboard>();
  app.add_systems(ecs::Schedule::PreUpdate, ecs::system(kKeyboardSystem, [](ecs::SystemContext& ctx) {
                    // Copied into a vector because keyboard_frame takes one contiguous span.
                    std::vector<KeyboardInput> keys;
                    for (const KeyboardInput& e : ctx.read<KeyboardInput>()) keys.push_back(e);
                    bool lost = false;
                    std::vector<WindowFocused> focus;
                    for (const WindowFocused& f : ctx.read<WindowFocused>()) {
                      // One loss among the frame's events is enough, even if another window gains
                      // the focus: switching between two windows of the app also releases the held
                      // keys.
                      lost = lost || !f.focused;
                      focus.push_back(f);
                    }
                    if (auto k = ctx.res_mut<Keyboard>()) {
                      keyboard_frame(*k, keys, lost);
                      // In the order they arrived, so the last change decides which window has the
                      // focus.
                      for (const WindowFocused& f : focus) note_focus(*k, f);
                    }
                  }));
}

}  // namespace gfx

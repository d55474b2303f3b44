/*
 * Gathers one frame of SDL events into state that interface code can query. begin_frame must come
 * first, since it empties the per-frame parts; feed and drop_file then accumulate, and
 * set_gui_state adds what the GUI claims for itself. Pointer position, held buttons, modifiers and
 * press origins last from frame to frame.
 */
#include "gui/input.h"

#include <cmath>

namespace gui {

namespace {

// One wheel notch scrolls as far as 50 points (a line of a list).
constexpr float kPointsPerNotch = 50.0f;
// SDL numbers middle 2 and right 3; here right is 1 and middle 2, as in ImGui. Other buttons give
// -1 and must not reach the bit shifts or origin_.
int button_index(std::uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}
}  // namespace

Mods mods_of(std::uint16_t m) {
  Mods out = Mods::None;
  // Each KMOD mask covers the left and right keys, so either side counts.
  if (m & KMOD_CTRL) out = out | Mods::Ctrl;
  if (m & KMOD_SHIFT) out = out | Mods::Shift;
  if (m & KMOD_ALT) out = out | Mods::Alt;
  return out;
}

void Input::begin_frame(double time, double dt, std::uint64_t frame) {
  presses_.clear();
  text_.clear();
  wheel_ = {};
  secondary_drag_ = {};
  // Zoom and pinch are factors multiplied by each event, so they restart at 1, not 0.
  zoom_ = 1.0f;
  scroll_points_ = {};
  pinch_ = 1.0f;
  double_clicks_ = 0;
  dropped_.clear();
  // A held button keeps the frame active even when no event arrives.
  active_ = buttons_ != 0;
  time_ = time;
  dt_ = static_cast<float>(dt);
  frame_ = frame;
}

void Input::feed(const SDL_Event& e) {
  active_ = true;
  switch (e.type) {
    case SDL_KEYDOWN:
      mods_ = mods_of(e.key.keysym.mod);
      // Auto-repeats are queued too, marked as such, and every press starts unconsumed.
      presses_.push_back(KeyPress{e.key.keysym.sym, mods_of(e.key.keysym.mod), e.key.repeat != 0, false});
      break;
    case SDL_KEYUP: mods_ = mods_of(e.key.keysym.mod); break;
    case SDL_TEXTINPUT: text_ += e.text.text; break;
    case SDL_MOUSEMOTION:
      pointer_ = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
      if (e.motion.state & SDL_BUTTON_RMASK) {
        secondary_drag_.x += static_cast<float>(e.motion.xrel);
        secondary_drag_.y += static_cast<float>(e.motion.yrel);
      }
      break;
    case SDL_MOUSEBUTTONDOWN: {
      const int b = button_index(e.button.button);
      pointer_ = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
      if (b < 0) break;
      buttons_ = static_cast<std::uint8_t>(buttons_ | (1u << b));
      origin_[b] = pointer_;
      // A third quick click also counts, as the test is "at least two".
      if (e.button.clicks >= 2) double_clicks_ = static_cast<std::uint8_t>(double_clicks_ | (1u << b));
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      const int b = button_index(e.button.button);
      pointer_ = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
      if (b >= 0) buttons_ = static_cast<std::uint8_t>(buttons_ & ~(1u << b));
      break;
    }
    case SDL_MOUSEWHEEL: {
      float x = e.wheel.preciseX, y = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) x = -x, y = -y;
      if (!std::isfinite(x)) x = 0.0f;
      if (!std::isfinite(y)) y = 0.0f;
      // Counted with or without Ctrl, unlike wheel_: half a notch adds 25 points.
      scroll_points_.x += x * kPointsPerNotch;
      scroll_points_.y += y * kPointsPerNotch;
      // SDL's state and the last key event are both consulted, because pushed key events do not
      // change SDL's own modifier state.
      if ((mods_of(static_cast<std::uint16_t>(SDL_GetModState())) & Mods::Ctrl) == Mods::Ctrl ||
          (mods_ & Mods::Ctrl) == Mods::Ctrl) {
        // The exponential makes opposite notches cancel: one notch up is about 1.105, and one back
        // returns to 1.
        zoom_ *= std::exp(y * 0.1f);
      } else {
        wheel_.x += x;
        wheel_.y += y;
      }
      break;
    }
    case SDL_MULTIGESTURE:
      if (std::isfinite(e.mgesture.dDist)) {
        zoom_ *= std::exp(e.mgesture.dDist * 4.0f);
        // Kept apart from zoom_, which Ctrl and the wheel also change. A dDist of 0.05 multiplies
        // both by about 1.22.
        pinch_ *= std::exp(e.mgesture.dDist * 4.0f);
      }
      break;
    default: break;
  }
}

void Input::drop_file(std::filesystem::path path) {
  active_ = true;
  dropped_.push_back(std::move(path));
}

void Input::set_gui_state(bool wants_keyboard, bool pointer_over_gui, bool any_popup, bool held) {
  wants_keyboard_ = wants_keyboard;
  pointer_over_gui_ = pointer_over_gui;
  popup_open_ = any_popup;
  widget_holds_pointer_ = held;
}

// Takes the first matching unconsumed press, so two queued repeats need two calls. Ignored
// modifiers are masked on both sides: with Shift ignored, Ctrl+Shift+Z answers a request for
// Ctrl+Z.
bool Input::consume_key(SDL_Keycode key, Mods mods, Mods ignored) {
  for (KeyPress& p : presses_) {
    if (p.consumed || p.key != key) continue;
    if ((p.mods & ~ignored) != (mods & ~ignored)) continue;
    p.consumed = true;
    return true;
  }
  return false;
}

// Disregards modifiers and leaves the press available to consume_key.
bool Input::key_pressed(SDL_Keycode key) const {
  for (const KeyPress& p : presses_)
    if (!p.consumed && p.key == key) return true;
  return false;
}

// Reads SDL's live keyboard, not the fed events, so a pushed key event does not show here.
bool Input::key_down(SDL_Scancode code) const {
  int n = 0;
  const Uint8* state = SDL_GetKeyboardState(&n);
  return state && code >= 0 && code < n && state[code] != 0;
}

bool Input::double_clicked(int button) const {
  return button >= 0 && button < 3 && (double_clicks_ & (1u << button)) != 0;
}

// The origin outlives the release; only the next press of that button replaces it.
std::optional<Vec2> Input::press_origin(int button) const {
  if (button < 0 || button >= 3) return std::nullopt;
  return origin_[button];
}

std::string Input::clipboard() {
  char* t = SDL_GetClipboardText();
  std::string s = t ? t : "";
  // SDL allocated the text, so it is copied first and then released with SDL's own function.
  SDL_free(t);
  return s;
}

void Input::set_clipboard(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

}  // namespace gui

#pragma once
// Window and input messages, sent by the frame loop before each frame's
// schedules run (see gfx/window_plugin.h). Positions are in window pixels.
#include <SDL_events.h>

#include <cstdint>
#include <string>

#include "gfx/window.h"

namespace gfx {

// The user asked to close a window (its close button, or a termination
// signal for the main window). The window stays open: the program's close
// handling decides (Display::close_window).
struct WindowCloseRequested {
  WindowId window = kNoWindow;
};

struct WindowResized {
  WindowId window = kNoWindow;
  Size size;  // framebuffer pixels
};

struct WindowFocused {
  WindowId window = kNoWindow;
  bool focused = false;
};

// A file dropped on a window (UTF-8 path as the system gives it).
struct FileDropped {
  WindowId window = kNoWindow;
  std::string path;
};

struct KeyboardInput {
  WindowId window = kNoWindow;
  std::int32_t key = 0;       // SDL_Keycode (layout-dependent)
  std::int32_t scancode = 0;  // SDL_Scancode (physical position)
  std::uint16_t modifiers = 0;  // SDL_Keymod bits
  bool pressed = false;
  bool repeat = false;
};

struct TextInput {
  WindowId window = kNoWindow;
  std::string text;  // UTF-8
};

struct MouseMoved {
  WindowId window = kNoWindow;
  float x = 0, y = 0;
};

struct MouseButtonInput {
  WindowId window = kNoWindow;
  std::uint8_t button = 0;  // SDL_BUTTON_LEFT, ...
  bool pressed = false;
  std::uint8_t clicks = 0;
  float x = 0, y = 0;
};

struct MouseWheel {
  WindowId window = kNoWindow;
  float dx = 0, dy = 0;
};

// Every SDL event as it came, for the GUI's input back end.
struct PlatformEvent {
  SDL_Event event;
};

}  // namespace gfx

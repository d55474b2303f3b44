#pragma once
// The display: SDL's video subsystem, the program's windows and the one
// OpenGL context they all share. The main window is opened first and holds
// the context; other windows (an output window, for instance) draw with the
// same context made current on them, so every texture and buffer is usable
// in every window.
//
// Closing the main window hides it and keeps it until the display ends, so
// the context stays current on a real surface while the program tears down
// its GL objects.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "gfx/gl_context.h"
#include "gfx/window.h"

struct SDL_Window;

namespace gfx {

// A display the windowing layer reports: SDL's index and its desktop size in pixels.
struct Monitor {
  int index = 0;
  Size size;
  bool operator==(const Monitor&) const = default;
};

class Display {
public:
  Display();
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Starts SDL's video, opens the main window and creates the context
  // (OpenGL 4.5 core or an error). Leaves the context current on it.
  core::Status open(const WindowDesc& main);
  bool is_open() const { return context_ != nullptr; }

  WindowId main_window() const { return main_; }
  // Another window sharing the context. Leaves the main window current.
  core::Result<WindowId> open_window(const WindowDesc& desc);
  // Other windows are destroyed at once; the main one is hidden (see above).
  void close_window(WindowId id);
  bool has_window(WindowId id) const;
  // The open windows, the main one first.
  std::vector<WindowId> windows() const;

  // Makes the context current on that window; false when it is not open.
  bool make_current(WindowId id);
  void swap(WindowId id);
  // The size in pixels of the window's framebuffer ({0, 0} when unknown).
  Size drawable_size(WindowId id) const;
  void set_title(WindowId id, const std::string& title);
  // The display (SDL's index) the window is on; none when unknown.
  std::optional<int> display_index(WindowId id) const;
  // The displays in SDL's order (empty before the video starts); the output
  // window's display choice is one of their indexes.
  std::vector<Monitor> monitors() const;

  // A minimised window shows nothing: true when SDL says so or since the
  // window's last "minimised" event (until it is restored, shown again or
  // maximised; the window plug-in keeps it from the events).
  bool minimised(WindowId id) const;
  void set_minimised(WindowId id, bool minimised);

  SDL_Window* sdl_window(WindowId id) const;
  void* gl_context() const { return context_; }
  const GlInfo& info() const { return info_; }

private:
  struct Slot {
    SDL_Window* window = nullptr;
    WindowId id = kNoWindow;
    bool closed = false;
    bool minimised = false;
  };
  const Slot* find(WindowId id) const;
  core::Result<SDL_Window*> create_window(const WindowDesc& desc);

  bool video_ = false;
  void* context_ = nullptr;
  WindowId main_ = kNoWindow;
  std::vector<Slot> slots_;
  GlInfo info_;
};

}  // namespace gfx

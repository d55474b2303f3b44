#pragma once
// The GUI in the frame loop. GuiPlugin (added after gfx::WindowPlugin):
//   PreUpdate  "gui::begin_frame": the main window's input events go to the
//              GUI's SDL2 back end, then a new GUI frame opens; every system
//              from there to the end of PostUpdate may use ImGui
//   Render     "gui::draw" (after gfx::clear_windows): the frame closes and
//              its draw data is drawn over the main window
// Gui is the resource that owns the ImGui context and its back ends.
#include <memory>

#include "core/result.h"
#include "ecs/app.h"
#include "gfx/window.h"
#include "gui/draw_data.h"

struct ImGuiContext;
struct SDL_Window;

namespace gfx {
class Display;
}

namespace gui {

class Gui {
public:
  Gui() = default;
  ~Gui();
  Gui(const Gui&) = delete;
  Gui& operator=(const Gui&) = delete;

  // Creates the ImGui context on the display's main window.
  core::Status init(gfx::Display& display);
  bool ready() const { return context_ != nullptr; }

  ImGuiContext* context() const { return context_; }
  gfx::WindowId window() const { return window_; }
  bool frame_open() const { return frame_open_; }

  void set_renderer(std::unique_ptr<DrawDataRenderer> renderer) { renderer_ = std::move(renderer); }

  // The frame steps (the plug-in's systems call them).
  void begin_frame();
  void end_frame_and_draw(gfx::Display& display);

private:
  ImGuiContext* context_ = nullptr;
  std::unique_ptr<DrawDataRenderer> renderer_;
  SDL_Window* sdl_window_ = nullptr;
  void* gl_context_ = nullptr;
  gfx::WindowId window_ = gfx::kNoWindow;
  bool sdl_backend_ = false;
  bool frame_open_ = false;
};

namespace steps {
inline constexpr const char* kBeginFrame = "gui::begin_frame";
inline constexpr const char* kDraw = "gui::draw";
}  // namespace steps

struct GuiPlugin {
  void build(ecs::App& app);
};

}  // namespace gui

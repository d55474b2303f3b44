#pragma once
// The GUI in the frame loop. GuiPlugin (added after gfx::WindowPlugin):
//   PreUpdate  "gui::begin_frame": the main window's input events go to the
//              GUI's SDL2 back end, then a new GUI frame opens; every system
//              from there to the end of PostUpdate may use ImGui
//   Render     "gui::draw" (after gfx::clear_windows): the frame closes and
//              its draw data is drawn over the main window
// Gui is the resource that owns the ImGui context, its back ends and the
// toolkit's state: the font book, widget memory, the frame's input, the
// textures by name, the cursors and the record of what was drawn.
// Interface code reaches them through gui::Ui (ui.h), never through ImGui.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/result.h"
#include "ecs/app.h"
#include "gfx/window.h"
#include "gui/cursors.h"
#include "gui/draw_data.h"
#include "gui/fonts.h"
#include "gui/input.h"
#include "gui/memory.h"
#include "gui/record.h"
#include "gui/textures.h"
#include "gui/ui.h"

struct ImGuiContext;
struct SDL_Window;

namespace gfx {
class Display;
}

namespace gui {

struct GuiOptions {
  std::optional<FontSources> fonts;   // none: default_font_sources()
  std::filesystem::path shader_dir;   // empty: gfx::default_shader_dir()
  // Every interface of the process made from the same font sources shares
  // one atlas, baked by the first (tests make hundreds of interfaces, and
  // baking is most of the cost of each).
  bool shared_fonts = false;
};

class Gui {
public:
  Gui();
  ~Gui();
  Gui(const Gui&) = delete;
  Gui& operator=(const Gui&) = delete;

  // Creates the ImGui context on the display's main window, bakes the font
  // book and sets up our GUI pass.
  core::Status init(gfx::Display& display, const GuiOptions& options = {});
  bool ready() const { return context_ != nullptr; }

  ImGuiContext* context() const { return context_; }
  gfx::WindowId window() const { return window_; }
  bool frame_open() const { return frame_open_; }

  void set_renderer(std::unique_ptr<DrawDataRenderer> renderer) { renderer_ = std::move(renderer); }
  DrawDataRenderer* renderer() const { return renderer_.get(); }

  // Replaces the display size (points) and framebuffer scale the SDL back
  // end reads from the window, from the next frame on (tests of HiDPI and
  // odd sizes); none gives the window's own again.
  struct DisplayOverride {
    float width = 0.0f, height = 0.0f, scale = 1.0f;
  };
  void set_display_override(std::optional<DisplayOverride> d) { display_override_ = d; }

  // Pointer and wheel taken from the toolkit's own input (the events of the
  // frame) instead of SDL's device state: scripted input in tests, where
  // pushed events do not move SDL's pointer.
  void set_scripted_pointer(bool on) { scripted_pointer_ = on; }

  FontBook& fonts() { return *fonts_; }
  Memory& memory() { return memory_; }
  Input& input() { return input_; }
  const Input& input() const { return input_; }
  Textures& textures() { return textures_; }
  Cursors& cursors() { return cursors_; }
  Record& record() { return record_; }
  const Record& record() const { return record_; }
  // The toolkit's drawing area for this frame's interface code.
  Ui& ui() { return ui_; }

  // The frame steps (the plug-in's systems call them). `dt` is the app
  // clock's step (a zero step is read as 1 ms: the GUI needs time to pass).
  void begin_frame(double time = 0.0, double dt = 1.0 / 60.0, std::uint64_t frame = 0);
  void end_frame_and_draw(gfx::Display& display);
  // CPU seconds of the last GUI frame, from its opening to its draw data
  // (every widget, the GUI's layout and Render), without the GPU drawing:
  // the main thread's own CPU clock.
  double frame_cpu_seconds() const { return frame_cpu_; }
  // Closes the frame without drawing (a minimised window, a test).
  void end_frame();

private:
  std::unique_ptr<FontBook> own_fonts_;
  FontBook* fonts_ = nullptr;  // own_fonts_, or the process's shared book
  Memory memory_;
  Input input_;
  Textures textures_;
  Cursors cursors_;
  Record record_;
  Ui ui_{*this};
  std::optional<DisplayOverride> display_override_;
  bool scripted_pointer_ = false;
  double frame_cpu_ = 0.0;
  double frame_start_ = 0.0;  // the thread's CPU clock at the frame's opening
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
  GuiOptions options;
  void build(ecs::App& app);
};

}  // namespace gui

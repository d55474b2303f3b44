#pragma once
// What turns the GUI's draw data into pixels. The GUI layer only talks to
// this interface, so the renderer can be swapped without touching the frame
// logic (Gui::set_renderer).
//
// The program draws with `gui_pass_renderer`: gfx::GuiPass, which takes the
// GUI's vertex colours as straight alpha, premultiplies them once and blends
// (ONE, ONE_MINUS_SRC_ALPHA), so premultiplied pictures (cards, fades,
// camera pictures) are not darkened. The package's own OpenGL3 back end
// (straight alpha) stays for comparison in bench/gui.
#include <filesystem>
#include <memory>

#include "core/result.h"

struct ImDrawData;

namespace gui {

class DrawDataRenderer {
public:
  virtual ~DrawDataRenderer() = default;
  // Once per frame, before the GUI frame opens (font texture upload etc.).
  virtual void new_frame() = 0;
  // Draws into the current draw framebuffer; the viewport is the display
  // size of the draw data times its framebuffer scale.
  virtual void draw(ImDrawData& data) = 0;
};

// Our GUI pass (src/gfx/render/gui_pass.h) with the shaders of `shader_dir`
// (empty: gfx::default_shader_dir()). Needs the GL context current and an
// ImGui context; uploads the font atlas whenever the atlas has no texture.
core::Result<std::unique_ptr<DrawDataRenderer>> gui_pass_renderer(const std::filesystem::path& shader_dir = {});

// The package's OpenGL3 back end ("#version 450" shaders).
core::Result<std::unique_ptr<DrawDataRenderer>> package_gl3_renderer();

}  // namespace gui

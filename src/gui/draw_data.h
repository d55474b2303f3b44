#pragma once
// What turns the GUI's draw data into pixels. The GUI layer only talks to
// this interface, so the renderer can be swapped without touching the frame
// logic (Gui::set_renderer).
//
// The one used today is the package's own OpenGL3 back end, which blends
// straight alpha (SRC_ALPHA, ONE_MINUS_SRC_ALPHA). The program's pictures
// (cards, fades, images from textures) are premultiplied; the renderer of
// gfx that takes its place blends (ONE, ONE_MINUS_SRC_ALPHA) and receives
// the GUI's vertex colours already premultiplied.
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

// The package's OpenGL3 back end ("#version 450" shaders). Needs the GL
// context current and an ImGui context.
core::Result<std::unique_ptr<DrawDataRenderer>> package_gl3_renderer();

}  // namespace gui

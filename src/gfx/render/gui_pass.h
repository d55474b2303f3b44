#pragma once
// The GUI pass: draws the GUI's draw data (ImDrawData of Dear ImGui) into
// the current draw framebuffer with premultiplied-alpha blending.
//
//   auto pass = gfx::GuiPass::create(loader);      // GL context current
//   pass->upload_font_atlas(alpha, w, h);          // once per atlas bake
//   pass->draw(*ImGui::GetDrawData(), {fb_w, fb_h});
//
// - Vertex colours are taken as straight-alpha sRGB bytes (what the GUI's
//   style and widgets write) and premultiplied once in the vertex stage.
// - Textures are GL texture names carried in ImTextureID; each must hold
//   premultiplied colour (card pictures, thumbnails, camera pictures). The
//   font atlas is stored as one alpha channel read back as (a, a, a, a):
//   premultiplied white.
// - Blending is (ONE, ONE_MINUS_SRC_ALPHA) for colour and alpha; every
//   command is clipped by its rectangle and by the framebuffer; commands
//   with an empty clip, a zero-size framebuffer or a display without area
//   draw nothing. Bytes are written as they are (no sRGB conversion).
#include <cstdint>
#include <memory>

#include "core/result.h"
#include "gfx/render/gl.h"
#include "gfx/render/shader_loader.h"
#include "gfx/window.h"

struct ImDrawData;

namespace gfx {

class GuiPass {
public:
  static core::Result<std::unique_ptr<GuiPass>> create(const ShaderLoader& loader);

  // The font atlas as one byte of coverage a texel; returns its texture
  // name (the ImTextureID the GUI's fonts must carry). Replaces the last one.
  std::uint32_t upload_font_atlas(const std::uint8_t* alpha, int width, int height);
  std::uint32_t font_texture() const { return font_.id(); }

  // Draws into the bound draw framebuffer of the given size in pixels.
  void draw(const ImDrawData& data, Size framebuffer);

  struct Stats {
    std::uint64_t frames = 0;
    std::uint32_t commands = 0;  // drawn last frame
    std::uint32_t skipped = 0;   // commands left out last frame (empty clip, no texture)
  };
  const Stats& stats() const { return stats_; }

private:
  GuiPass() = default;
  gl::Object program_;
  gl::Object vao_;
  gl::Object vbo_;
  gl::Object ibo_;
  gl::Object font_;
  std::size_t vbo_size_ = 0;
  std::size_t ibo_size_ = 0;
  Stats stats_;
};

}  // namespace gfx

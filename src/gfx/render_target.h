#pragma once
// An offscreen render target: a framebuffer object with one colour texture.
// Cameras that render into a texture (shown by the GUI or read back) use
// one. Needs the shared context current when it is made and destroyed.
#include <cstdint>

#include "core/result.h"
#include "gfx/window.h"

namespace gfx {

enum class TargetFormat {
  Rgba8,        // plain bytes
  Srgb8Alpha8,  // bytes holding sRGB; with GL_FRAMEBUFFER_SRGB on, shaders write linear values
  Rgba16f,      // HDR
};

class RenderTarget {
public:
  RenderTarget() = default;
  ~RenderTarget();
  RenderTarget(RenderTarget&& other) noexcept;
  RenderTarget& operator=(RenderTarget&& other) noexcept;
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  static core::Result<RenderTarget> create(Size size, TargetFormat format);

  bool valid() const { return framebuffer_ != 0; }
  std::uint32_t framebuffer() const { return framebuffer_; }
  std::uint32_t texture() const { return texture_; }
  Size size() const { return size_; }
  TargetFormat format() const { return format_; }

  // Binds it as the draw framebuffer and sets the viewport to its size.
  void bind() const;

private:
  void release();

  std::uint32_t framebuffer_ = 0;
  std::uint32_t texture_ = 0;
  Size size_;
  TargetFormat format_ = TargetFormat::Rgba8;
};

}  // namespace gfx

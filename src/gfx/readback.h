#pragma once
// Synchronous read-back of what the GPU drew: a framebuffer (0 is the
// current window's back buffer) or an offscreen target, into CPU images
// with the top row first. Needs the shared context current.
#include <cstdint>

#include "core/result.h"
#include "gfx/image.h"
#include "gfx/window.h"

namespace gfx {

class Display;
class RenderTarget;

// Bytes (RGBA8) of size.width x size.height pixels from the lower-left
// corner of a framebuffer.
core::Result<Image> read_pixels(std::uint32_t framebuffer, Size size);
// Floats, unclamped for float targets (NaN stays NaN).
core::Result<FloatImage> read_pixels_float(std::uint32_t framebuffer, Size size);

core::Result<Image> read_target(const RenderTarget& target);
core::Result<FloatImage> read_target_float(const RenderTarget& target);

// The window's picture as drawn this frame (read before the swap). Leaves
// the context current on that window.
core::Result<Image> read_window(Display& display, WindowId window);

}  // namespace gfx

/*
 * Copies pixels from a framebuffer back to the CPU and hands them over as images with the top row
 * first. The byte and float readers each allocate an image and share one helper, which checks the
 * size, does the GL read and puts back the bindings and pack settings it changed; the reader then
 * flips the rows. The target and window readers only check their source and pass its framebuffer
 * and size on.
 */
#include "gfx/readback.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <limits>

#include "gfx/display.h"
#include "gfx/gl_context.h"
#include "gfx/render_target.h"

namespace gfx {

namespace {

// Reads into `out` (rows bottom first, as GL gives them).
core::Status read_raw(std::uint32_t framebuffer, Size size, GLenum type, void* out,
                      std::size_t bytes) {
  if (size.width == 0 || size.height == 0) return core::err("lecture d'une image vide");
  if (size.width > static_cast<std::uint32_t>(std::numeric_limits<GLsizei>::max()) ||
      size.height > static_cast<std::uint32_t>(std::numeric_limits<GLsizei>::max()))
    return core::err("lecture trop grande");
  // Drains errors left by earlier GL calls, so the check after the read reports this read alone.
  take_gl_error();
  GLint old_read = 0, old_pack_buffer = 0, old_align = 0, old_row = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &old_read);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &old_pack_buffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &old_align);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &old_row);

  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  // The default framebuffer has no colour attachments, so it needs a different buffer name from an
  // offscreen one.
  glReadBuffer(framebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
  // A bound pack buffer would receive the pixels instead of our memory.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  // Rows must be packed tightly to match the image's storage: with an alignment of 8, a row of 3
  // RGBA8 pixels (12 bytes) would be padded to 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // GL gets the buffer's size and raises an error instead of writing past it. The size is capped
  // because GLsizei is signed 32-bit.
  glReadnPixels(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height),
                GL_RGBA, type, static_cast<GLsizei>(std::min<std::size_t>(
                                   bytes, std::numeric_limits<GLsizei>::max())),
                out);
  const std::string e = take_gl_error();

  // Restored before the error test, so a failed read also leaves the caller's state in place.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(old_read));
  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(old_pack_buffer));
  glPixelStorei(GL_PACK_ALIGNMENT, old_align);
  glPixelStorei(GL_PACK_ROW_LENGTH, old_row);
  if (!e.empty()) return core::err("lecture des pixels impossible (" + e + ")");
  return {};
}

}  // namespace

core::Result<Image> read_pixels(std::uint32_t framebuffer, Size size) {
  Image img(size.width, size.height);
  if (auto st = read_raw(framebuffer, size, GL_UNSIGNED_BYTE, img.rgba.data(), img.rgba.size());
      !st)
    return core::err(st.error());
  flip_rows(img.rgba.data(), std::size_t{size.width} * 4, size.height);
  return img;
}

core::Result<FloatImage> read_pixels_float(std::uint32_t framebuffer, Size size) {
  FloatImage img(size.width, size.height);
  if (auto st = read_raw(framebuffer, size, GL_FLOAT, img.rgba.data(),
                         img.rgba.size() * sizeof(float));
      !st)
    return core::err(st.error());
  // The flip works on bytes, so the row length counts four floats a pixel: 3 pixels make 48 bytes.
  flip_rows(reinterpret_cast<std::uint8_t*>(img.rgba.data()),
            std::size_t{size.width} * 4 * sizeof(float), size.height);
  return img;
}

core::Result<Image> read_target(const RenderTarget& target) {
  if (!target.valid()) return core::err("cible de rendu absente");
  return read_pixels(target.framebuffer(), target.size());
}

core::Result<FloatImage> read_target_float(const RenderTarget& target) {
  if (!target.valid()) return core::err("cible de rendu absente");
  return read_pixels_float(target.framebuffer(), target.size());
}

core::Result<Image> read_window(Display& display, WindowId window) {
  if (!display.make_current(window)) return core::err("fenêtre absente");
  return read_pixels(0, display.drawable_size(window));
}

}  // namespace gfx

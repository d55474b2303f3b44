/*
 * Asks SDL for the wanted kind of context, reads back what the driver gave and turns a mismatch
 * into an error. The attributes come before the window, gl_info() needs the context current, and
 * check_gl_info() then works on the filled struct alone. take_gl_error() is independent of that
 * sequence and drains the driver's error flags.
 */
#include "gfx/gl_context.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <string>

namespace gfx {

void set_gl_attributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kGlMajor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGlMinor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // Windows need no depth or stencil: scenes are drawn into offscreen targets.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

namespace {
std::string gl_string(GLenum name) {
  const GLubyte* s = glGetString(name);
  // glGetString returns null on failure, and building a std::string from null is undefined.
  return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}
}  // namespace

GlInfo gl_info() {
  GlInfo info;
  glGetIntegerv(GL_MAJOR_VERSION, &info.major);
  glGetIntegerv(GL_MINOR_VERSION, &info.minor);
  // Starts at 0 so that a query which writes nothing reads as "not core" and the check refuses the
  // context.
  GLint mask = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
  info.core_profile = (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
  info.vendor = gl_string(GL_VENDOR);
  info.renderer = gl_string(GL_RENDERER);
  info.version = gl_string(GL_VERSION);
  return info;
}

core::Status check_gl_info(const GlInfo& info) {
  // The minor number counts only when the majors match: 4.6 and 5.0 pass, 4.4 and 3.3 don't.
  const bool recent =
      info.major > kGlMajor || (info.major == kGlMajor && info.minor >= kGlMinor);
  if (!recent || !info.core_profile)
    return core::err("OpenGL " + std::to_string(kGlMajor) + "." + std::to_string(kGlMinor) +
                     " core requis, contexte " + std::to_string(info.major) + "." +
                     std::to_string(info.minor) + (info.core_profile ? " core" : "") + " (" +
                     info.renderer + ")");
  return {};
}

std::string take_gl_error() {
  std::string first;
  // Several errors can be pending and each call clears one, hence the loop. The bound ends it even
  // if glGetError keeps reporting an error, as it may without a usable context.
  for (int i = 0; i < 32; ++i) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    // Later errors are still cleared but not reported.
    if (first.empty()) {
      switch (e) {
        case GL_INVALID_ENUM: first = "GL_INVALID_ENUM"; break;
        case GL_INVALID_VALUE: first = "GL_INVALID_VALUE"; break;
        case GL_INVALID_OPERATION: first = "GL_INVALID_OPERATION"; break;
        case GL_INVALID_FRAMEBUFFER_OPERATION: first = "GL_INVALID_FRAMEBUFFER_OPERATION"; break;
        case GL_OUT_OF_MEMORY: first = "GL_OUT_OF_MEMORY"; break;
        // Codes not listed are given in decimal, so 1283 reads "erreur GL 1283".
        default: first = "erreur GL " + std::to_string(e); break;
      }
    }
  }
  return first;
}

}  // namespace gfx

#pragma once
// The OpenGL 4.5 core context: the attributes asked of SDL before the first
// window exists, and what the driver says once a context is current.
#include <string>

#include "core/result.h"

namespace gfx {

inline constexpr int kGlMajor = 4;
inline constexpr int kGlMinor = 5;

// Sets SDL's GL attributes (4.5 core, double-buffered, 8-bit RGB). Call
// after SDL's video subsystem is up and before creating GL windows.
void set_gl_attributes();

struct GlInfo {
  int major = 0;
  int minor = 0;
  bool core_profile = false;
  std::string vendor;
  std::string renderer;
  std::string version;
};

// Needs a current context.
GlInfo gl_info();
// An error unless the current context is at least 4.5 core.
core::Status check_gl_info(const GlInfo& info);

// Clears the pending GL errors; the first one as text ("" when none).
std::string take_gl_error();

}  // namespace gfx

#pragma once
// The window system's monitors and the scene library's kinds, handed to the
// project's source library at start-up.
#include <vector>

#include "project/library.h"

namespace startup {

// SDL's display list, in its order: position and size of each display in
// pixels (nothing when the video subsystem is not running).
void sdl_monitors(std::vector<project::MonitorRect>& out);

// The scene library's two kind tables, in order, for the project's kind
// table (which adds "galaxie").
std::vector<project::KindName> library_kind_names();

// The source library the program starts with: the SDL monitors, the camera
// lister of this build.
project::Library new_library();

}  // namespace startup

// These tests render with the GPU but need no display: SDL's offscreen
// video driver, unless the environment already chose one.
#include <cstdlib>

namespace {
[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
}  // namespace

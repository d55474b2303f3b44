// These tests render with the GPU but need no display: SDL's offscreen
// video driver, unless the environment already chose one. Shaders and
// images come from the source tree's assets when run by hand too.
#include <cstdlib>

namespace {
[[maybe_unused]] const int kOffscreen = ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
[[maybe_unused]] const int kAssets = ::setenv("KELVARO_TEST_ASSETS", KELVARO_ASSETS_DIR, 0);
[[maybe_unused]] const int kRoot = ::setenv("KELVARO_ASSET_ROOT", KELVARO_SOURCE_DIR, 0);
}  // namespace

#pragma once
// The program's mark: "icone.png" (every window's icon) and "logo-ui.png"
// (the menu bar's logo), both in the "branding" folder of the assets.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "ecs/app.h"
#include "gfx/image.h"
#include "gfx/window.h"

namespace brand {

inline constexpr const char* kIcon = "icone.png";
inline constexpr const char* kLogo = "logo-ui.png";

// The branding folder: the assets folder followed by "branding".
std::filesystem::path folder();

// The image of that name in the branding folder, as 8-bit RGBA. Nothing,
// silently, when the file is missing, unreadable or not an image, and for
// a name that is not a plain file name (no folder part, no "..").
std::optional<gfx::Image> load_image(std::string_view name);
std::optional<gfx::Image> load_image_from(const std::filesystem::path& folder, std::string_view name);

// Which windows get the icon: the list of windows done so far loses those
// that are no longer open; the open windows not in it are returned (in the
// order given) and added to it.
std::vector<gfx::WindowId> windows_to_give(std::vector<gfx::WindowId>& done,
                                           const std::vector<gfx::WindowId>& open);

// The Update system "brand::window_icon" (main thread: it touches the native
// windows). The icon is read once, on the first run; without one nothing is
// done for the whole run. Each window receives it once, on the first frame
// it exists.
void window_icon(ecs::SystemContext& ctx);
inline constexpr const char* kWindowIconName = "brand::window_icon";

}  // namespace brand

/*
 * Gives the program's icon to each native window once. On its first run the system reads the image
 * from the branding folder and wraps its pixels in an SDL surface. Later runs compare the open
 * windows with the list already served and hand the surface to the newcomers. The image, the
 * surface and that list stay in the system's local state between frames.
 */
#include "brand/brand.h"

#include <SDL.h>

#include <algorithm>
#include <memory>

#include "chemins/chemins.h"
#include "gfx/display.h"

namespace brand {

namespace fs = std::filesystem;

fs::path folder() { return chemins::assets_dir() / "branding"; }

std::optional<gfx::Image> load_image_from(const fs::path& dir, std::string_view name) {
  const fs::path file(name);
  // Only a name inside the folder: "x/../../y", "/etc/x" and ".." are not.
  if (name.empty() || file.has_parent_path() || file.is_absolute() || name == "." || name == "..") return std::nullopt;
  auto img = gfx::read_image(dir / file);
  if (!img || !img->valid()) return std::nullopt;
  return std::move(*img);
}

std::optional<gfx::Image> load_image(std::string_view name) { return load_image_from(folder(), name); }

std::vector<gfx::WindowId> windows_to_give(std::vector<gfx::WindowId>& done, const std::vector<gfx::WindowId>& open) {
  // Forgetting closed windows keeps the list short. With done {1, 2} and open {2, 3}, done shrinks
  // to {2}, then 3 is returned and done ends as {2, 3}.
  std::erase_if(done, [&](gfx::WindowId id) { return std::find(open.begin(), open.end(), id) == open.end(); });
  std::vector<gfx::WindowId> out;
  for (const gfx::WindowId id : open) {
    if (std::find(done.begin(), done.end(), id) != done.end()) continue;
    out.push_back(id);
    done.push_back(id);
  }
  return out;
}

namespace {

// The icon made once: the pixels and the surface that points into them.
struct Icon {
  gfx::Image image;
  SDL_Surface* surface = nullptr;
  // The surface goes first: this body runs before the members are destroyed, while the pixels
  // still exist.
  ~Icon() {
    if (surface) SDL_FreeSurface(surface);
  }
};

struct IconState {
  bool loaded = false;
  std::shared_ptr<Icon> icon;
  std::vector<gfx::WindowId> done;
};

std::shared_ptr<Icon> make_icon(gfx::Image image) {
  auto icon = std::make_shared<Icon>();
  // The image must reach its final place before the surface is made, since SDL keeps the pointer
  // and copies no pixels.
  icon->image = std::move(image);
  const gfx::Image& im = icon->image;
  icon->surface = SDL_CreateRGBSurfaceWithFormatFrom(icon->image.rgba.data(), static_cast<int>(im.width),
                                                     static_cast<int>(im.height), 32, static_cast<int>(im.width * 4),
                                                     SDL_PIXELFORMAT_RGBA32);
  if (!icon->surface) return nullptr;
  return icon;
}

}  // namespace

void window_icon(ecs::SystemContext& ctx) {
  IconState& st = ctx.local<IconState>();
  if (!st.loaded) {
    // Set before the attempt, so a missing icon is not looked for again every frame.
    st.loaded = true;
    if (auto img = load_image(kIcon)) st.icon = make_icon(std::move(*img));
  }
  if (!st.icon) return;
  const gfx::Display* display = ctx.res<gfx::Display>();
  if (!display || !display->is_open()) return;
  std::vector<gfx::WindowId> open;
  // A window without a native handle is left out, so it is not marked as done and gets its turn
  // later.
  for (const gfx::WindowId id : display->windows())
    if (display->sdl_window(id)) open.push_back(id);
  for (const gfx::WindowId id : windows_to_give(st.done, open))
    SDL_SetWindowIcon(display->sdl_window(id), st.icon->surface);
}

}  // namespace brand

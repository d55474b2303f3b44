/*
 * Gives a new project library its two sources, SDL's display bounds and the camera list, as
 * functions it can call later, and joins two kind tables into one row list.
 */
#include "main/startup/monitors.h"

#include <SDL.h>

#include "media/capture_lists.h"
#include "web/kinds.h"

namespace startup {

void sdl_monitors(std::vector<project::MonitorRect>& out) {
  out.clear();
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  // SDL returns a negative count on error; the loop then runs zero times and `out` stays empty.
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) != 0) continue;
    out.push_back({r.x, r.y, r.w, r.h});
  }
}

std::vector<project::KindName> library_kind_names() {
  std::vector<project::KindName> rows;
  rows.reserve(web::scenes::KINDS.size() + web::lot2::KINDS.size());
  for (const web::SceneKind& k : web::scenes::KINDS) rows.push_back({k.id, k.label});
  for (const web::SceneKind& k : web::lot2::KINDS) rows.push_back({k.id, k.label});
  return rows;
}

project::Library new_library() {
  project::Library lib;
  lib.monitors = sdl_monitors;
  // The capture devices, listed on the library's own thread.
  lib.camera_lister = [] { return media::list_cameras(); };
  return lib;
}

}  // namespace startup

/*
 * Keeps Alt key presses from opening the window menu on Windows by filtering messages ahead of the
 * window's own procedure. The system tries again each frame until a window yields its native
 * handle, hooks it once, then stays idle.
 */
#include "fenetre/fenetre.h"

#include "gfx/display.h"

#include <SDL.h>
// Last: the native headers it brings define macros (Status, None...).
#include <SDL_syswm.h>

#ifdef _WIN32
#include <commctrl.h>
#include <windows.h>
#endif

namespace fenetre {

// Windows uses the low four bits of wparam internally, so they are masked off before comparing.
// 0x20 is the space character: Alt+Space still opens the system menu.
bool swallows(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  return message == kWmSysCommand && (wparam & 0xFFF0) == kScKeyMenu && lparam != 0x20;
}

#ifdef _WIN32
namespace {
LRESULT CALLBACK subclass_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  if (swallows(msg, static_cast<std::uintptr_t>(wp), static_cast<std::intptr_t>(lp))) return 0;
  return DefSubclassProc(hwnd, msg, wp, lp);
}
}  // namespace
#endif

void watch(ecs::SystemContext& ctx) {
  WatchState& st = ctx.local<WatchState>();
  if (st.done) return;
  const gfx::Display* display = ctx.res<gfx::Display>();
  if (!display || !display->is_open()) return;
  for (const gfx::WindowId id : display->windows()) {
    SDL_Window* w = display->sdl_window(id);
    if (!w) continue;
    SDL_SysWMinfo info;
    // SDL checks this version and fails the query below if it is not filled in first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info)) continue;
    // Only the first window with a native handle counts.
#ifdef _WIN32
    if (info.subsystem == SDL_SYSWM_WINDOWS) {
      SetWindowSubclass(info.info.win.window, subclass_proc, kSubclassId, 0);
      st.done = true;
    }
#endif
    return;
  }
}

void plugin(ecs::App& app) { app.add_systems(ecs::Schedule::Update, ecs::system(kWatchName, watch)); }

}  // namespace fenetre

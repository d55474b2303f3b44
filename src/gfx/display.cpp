/*
 * Runs the SDL windows that share one OpenGL context. open() starts video, creates the main window
 * and then the context on it, and records both only after the driver's version is accepted;
 * open_window() refuses to run before that. The other methods mostly look a WindowId up in slots_.
 * Closing the main window leaves its entry there, hidden and flagged closed, so each caller of
 * find() decides whether such an entry still counts.
 */
#include "gfx/display.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <climits>

#include <spdlog/spdlog.h>

namespace gfx {

namespace {
std::string sdl_error() {
  const char* e = SDL_GetError();
  // SDL gives an empty string when it has recorded no error, hence the fallback text.
  return e && *e ? std::string(e) : std::string("erreur inconnue");
}
// SDL takes int sizes: 3000000000 becomes 2147483647 here, where a plain cast would turn negative.
int clamp_int(std::uint32_t v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }
}  // namespace

Display::Display() = default;

Display::~Display() {
  // The order matters: the context goes first, while its window still exists, then the windows,
  // then the video subsystem. find() also returns a closed main window, so this works after
  // close_window(main_).
  if (context_) {
    // Keep the context current on the main window while it goes.
    if (const Slot* s = find(main_)) SDL_GL_MakeCurrent(s->window, context_);
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
  for (Slot& s : slots_)
    if (s.window) SDL_DestroyWindow(s.window);
  slots_.clear();
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The caller owns the returned window until it is stored in slots_, and must destroy it on any
// failure before that.
core::Result<SDL_Window*> Display::create_window(const WindowDesc& desc) {
  if (desc.width == 0 || desc.height == 0) return core::err("taille de fenêtre nulle");
  Uint32 flags = SDL_WINDOW_OPENGL;
  flags |= desc.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (desc.high_dpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (desc.fullscreen_desktop) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
  // A display that does not exist (unplugged since it was chosen) is the first one.
  const int displays = SDL_GetNumVideoDisplays();
  // With two displays, a choice of 1 is kept, while 2 or -1 becomes 0. A negative count from a
  // failed query also ends at 0.
  const int on = desc.display && *desc.display >= 0 && *desc.display < displays ? *desc.display : 0;
  const int pos = desc.display ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED_DISPLAY(on)) : SDL_WINDOWPOS_UNDEFINED;
  SDL_Window* w = SDL_CreateWindow(desc.title.c_str(), pos, pos, clamp_int(desc.width), clamp_int(desc.height), flags);
  if (!w) return core::err("fenêtre non créée : " + sdl_error());
  return w;
}

core::Status Display::open(const WindowDesc& main) {
  if (is_open()) return core::err("affichage déjà ouvert");
  // A close request is a message for the program, never a quit by itself.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (!video_) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return core::err("SDL : " + sdl_error());
    // Stays true if a later step fails: a second open() then skips the initialisation, and the
    // destructor still shuts video down.
    video_ = true;
  }
  // SDL reads these attributes when it creates the window and the context, so they must be set
  // before both.
  set_gl_attributes();
  auto w = create_window(main);
  if (!w) return core::err(w.error());
  SDL_GLContext ctx = SDL_GL_CreateContext(*w);
  if (!ctx) {
    // The text is copied before the clean-up, whose own SDL calls could replace the message.
    std::string e = "contexte OpenGL non créé : " + sdl_error();
    SDL_DestroyWindow(*w);
    return core::err(e);
  }
  if (SDL_GL_MakeCurrent(*w, ctx) != 0) {
    std::string e = "contexte OpenGL inutilisable : " + sdl_error();
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(*w);
    return core::err(e);
  }
  // Kept in a local until checked, so a refused context leaves is_open() false and info_
  // untouched.
  GlInfo info = gl_info();
  if (auto st = check_gl_info(info); !st) {
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(*w);
    return st;
  }
  SDL_GL_SetSwapInterval(1);
  context_ = ctx;
  info_ = std::move(info);
  main_ = SDL_GetWindowID(*w);
  // The first entry, and close_window() never erases it, which keeps the main window at the front
  // of windows().
  slots_.push_back(Slot{*w, main_, false});
  spdlog::info("rendu : OpenGL {} ({})", info_.version, info_.renderer);
  return {};
}

core::Result<WindowId> Display::open_window(const WindowDesc& desc) {
  if (!is_open()) return core::err("affichage fermé");
  auto w = create_window(desc);
  if (!w) return core::err(w.error());
  if (SDL_GL_MakeCurrent(*w, context_) != 0) {
    std::string e = "contexte OpenGL inutilisable : " + sdl_error();
    SDL_DestroyWindow(*w);
    make_current(main_);
    return core::err(e);
  }
  // Only the main window waits for the display's refresh: two windows both
  // waiting would halve the frame rate.
  SDL_GL_SetSwapInterval(0);
  const WindowId id = SDL_GetWindowID(*w);
  slots_.push_back(Slot{*w, id, false});
  make_current(main_);
  return id;
}

void Display::close_window(WindowId id) {
  auto it = std::find_if(slots_.begin(), slots_.end(),
                         [&](const Slot& s) { return s.id == id && !s.closed; });
  // An unknown id, or a second close of the main window, does nothing.
  if (it == slots_.end()) return;
  if (id == main_) {
    SDL_HideWindow(it->window);
    it->closed = true;
    return;
  }
  SDL_DestroyWindow(it->window);
  slots_.erase(it);
  // Calls SDL directly because make_current() refuses a closed main window, and the context still
  // needs a surface once this window is gone.
  if (const Slot* m = find(main_)) SDL_GL_MakeCurrent(m->window, context_);
}

// Returns closed entries too. The pointer goes into slots_, so adding or erasing a window
// invalidates it.
const Display::Slot* Display::find(WindowId id) const {
  for (const Slot& s : slots_)
    if (s.id == id) return &s;
  return nullptr;
}

bool Display::has_window(WindowId id) const {
  const Slot* s = find(id);
  return s && !s->closed;
}

std::vector<WindowId> Display::windows() const {
  std::vector<WindowId> out;
  for (const Slot& s : slots_)
    if (!s.closed) out.push_back(s.id);
  return out;
}

bool Display::make_current(WindowId id) {
  const Slot* s = find(id);
  if (!s || s->closed || !context_) return false;
  return SDL_GL_MakeCurrent(s->window, context_) == 0;
}

void Display::swap(WindowId id) {
  const Slot* s = find(id);
  if (s && !s->closed) SDL_GL_SwapWindow(s->window);
}

Size Display::drawable_size(WindowId id) const {
  const Slot* s = find(id);
  if (!s) return {};
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(s->window, &w, &h);
  // Clamped before the cast: -1 would otherwise become 4294967295.
  return Size{static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0))};
}

void Display::set_title(WindowId id, const std::string& title) {
  if (const Slot* s = find(id)) SDL_SetWindowTitle(s->window, title.c_str());
}

std::optional<int> Display::display_index(WindowId id) const {
  const Slot* s = find(id);
  if (!s || s->closed) return std::nullopt;
  const int i = SDL_GetWindowDisplayIndex(s->window);
  if (i < 0) return std::nullopt;
  return i;
}

std::vector<Monitor> Display::monitors() const {
  std::vector<Monitor> out;
  if (!video_) return out;
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode mode{};
    // A display whose mode can't be read is left out, so a position in the result may differ from
    // Monitor::index: if display 1 of three fails, the entries carry 0 and 2.
    if (SDL_GetDesktopDisplayMode(i, &mode) != 0) continue;
    out.push_back({i, {static_cast<std::uint32_t>(std::max(mode.w, 0)), static_cast<std::uint32_t>(std::max(mode.h, 0))}});
  }
  return out;
}

bool Display::minimised(WindowId id) const {
  const Slot* s = find(id);
  if (!s) return false;
  // Either source is enough: the flag stored by set_minimised() or SDL's current window state.
  // Clearing the stored flag therefore doesn't hide what SDL reports.
  return s->minimised || (SDL_GetWindowFlags(s->window) & SDL_WINDOW_MINIMIZED) != 0;
}

void Display::set_minimised(WindowId id, bool minimised) {
  for (Slot& s : slots_)
    if (s.id == id && !s.closed) s.minimised = minimised;
}

// The window stays owned by Display; for a secondary window the pointer dangles after
// close_window().
SDL_Window* Display::sdl_window(WindowId id) const {
  const Slot* s = find(id);
  return s ? s->window : nullptr;
}

}  // namespace gfx

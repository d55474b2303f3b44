#pragma once
// The window watch. On Windows the first window that gets a native handle
// (the main window) is subclassed once, so that Alt alone, F10 alone or Alt
// with a letter never enter the window-menu mode, while Alt+Space still
// opens the system menu. Elsewhere there is no such menu and the watch
// finds no Windows handle: it does nothing.
#include <cstdint>

#include "ecs/app.h"

namespace fenetre {

inline constexpr std::uint32_t kSubclassId = 0x6B656C76;
inline constexpr std::uint32_t kWmSysCommand = 0x0112;
inline constexpr std::uintptr_t kScKeyMenu = 0xF100;

// Whether the subclass swallows a message (WM_SYSCOMMAND with SC_KEYMENU,
// except Alt+Space whose lParam is the space character).
bool swallows(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);

struct WatchState {
  bool done = false;
};

// The Update system "fenetre::watch".
void watch(ecs::SystemContext& ctx);
inline constexpr const char* kWatchName = "fenetre::watch";

// Adds fenetre::watch to Update (no order, no run condition).
void plugin(ecs::App& app);

}  // namespace fenetre

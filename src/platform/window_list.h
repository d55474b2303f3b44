#pragma once
// The top-level windows of the X display, with their titles: what a window
// source picks its window from.
//
//   auto wins = platform::list_windows();      // DISPLAY of the environment
//   if (wins) for (auto& w : *wins) use(w.id, w.title);
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"

namespace platform {

struct WindowEntry {
  std::uint64_t id = 0;  // the X window id
  std::string title;     // _NET_WM_NAME, else WM_NAME; may be empty
};

// The window manager's client list (_NET_CLIENT_LIST) when there is one,
// else the viewable children of the root window (a bare X server such as
// Xvfb has no window manager). `display` empty: the environment's DISPLAY.
// An error (no display given or it cannot be opened) as text.
core::Result<std::vector<WindowEntry>> list_windows(const std::string& display = {});

}  // namespace platform

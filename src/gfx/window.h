#pragma once
// Window descriptions and ids. Ids are SDL's window ids, so that window
// events can be matched to windows without a table.
#include <cstdint>
#include <optional>
#include <string>

namespace gfx {

using WindowId = std::uint32_t;
inline constexpr WindowId kNoWindow = 0;

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Size&) const = default;
};

struct WindowDesc {
  std::string title = "kelvaro";
  std::uint32_t width = 1600;
  std::uint32_t height = 900;
  bool resizable = true;
  bool hidden = false;
  // Follow the display's scale factor. Off, the window holds exactly
  // width x height pixels whatever the display's scaling.
  bool high_dpi = true;
  // Borderless and covering the whole display (the desktop's mode, no mode
  // change), which replaces width and height by the display's size.
  bool fullscreen_desktop = false;
  // The display it opens on (SDL's display index); none: where the system puts it.
  std::optional<int> display;
};

}  // namespace gfx

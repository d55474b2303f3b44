#pragma once
// The window plug-in: opens the display (main window + shared GL context)
// when it is added, and takes over the application's frame loop:
//
//   each frame   SDL events -> messages of gfx/events.h
//                app.update(): every schedule, then in Render
//                  "gfx::clear_windows" (every window to the clear colour,
//                  then the window passes: the renderer's cameras), then
//                  the systems ordered after it (the GUI),
//                then the present step: screenshots read back, every window
//                swapped, FrameStats::presented counted
//   it ends      when an ecs::AppExit is sent (its code is returned), or
//                when the main window has been closed (0)
//
// A close request never closes a window by itself: it arrives as
// WindowCloseRequested and the program decides (Display::close_window).
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "ecs/app.h"
#include "gfx/display.h"
#include "gfx/events.h"
#include "gfx/image.h"
#include "gfx/window.h"

namespace gfx {

// The colour behind everything drawn, as sRGB-encoded components (the
// numbers a colour picker shows). Window framebuffers hold sRGB bytes and
// are written without conversion; linear() is for linear targets.
struct ClearColour {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;

  static ClearColour srgb(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }
  std::array<float, 4> linear() const;
};

// Pictures of windows to save as PNG files at the end of this frame's drawing.
struct ScreenshotRequest {
  std::optional<WindowId> window;  // none: the main window
  std::filesystem::path path;
};
struct Screenshots {
  std::vector<ScreenshotRequest> pending;
  void request(std::filesystem::path path, std::optional<WindowId> window = std::nullopt) {
    pending.push_back(ScreenshotRequest{window, std::move(path)});
  }
};
// Message: one per request, once its file is written or has failed.
struct ScreenshotSaved {
  WindowId window = kNoWindow;
  std::filesystem::path path;
  core::Status status;
};

// A picture handed to code instead of a file: an entity carrying
// ScreenshotCapture gets the window's picture of this frame (read at the
// present step, after the GUI is drawn) passed to its ScreenshotObserver,
// once; the entity is then despawned. A window that cannot be read passes
// nothing (the entity goes all the same).
//
//   ecs::Entity e = commands.spawn(gfx::ScreenshotCapture{});
//   commands.insert(e, gfx::ScreenshotObserver{[](ecs::World&, const gfx::ScreenshotCaptured& s) {...}});
struct ScreenshotCapture {
  std::optional<WindowId> window;  // none: the main window
};
struct ScreenshotCaptured {
  ecs::Entity entity;
  WindowId window = kNoWindow;
  Image image;  // RGBA8, top row first
};
struct ScreenshotObserver {
  std::function<void(ecs::World&, const ScreenshotCaptured&)> on_captured;
};

struct FrameStats {
  std::uint64_t presented = 0;  // frames drawn and swapped so far
};

namespace steps {
inline constexpr const char* kClearWindows = "gfx::clear_windows";
}

// Drawing that belongs right after the windows are cleared and before
// anything ordered after "gfx::clear_windows" (the GUI draws last): the
// renderer adds its cameras here. Passes run in the order added, with the
// context current on the main window.
struct WindowPasses {
  std::vector<std::pair<std::string, std::function<void(ecs::World&)>>> passes;
  void add(std::string name, std::function<void(ecs::World&)> pass) {
    passes.emplace_back(std::move(name), std::move(pass));
  }
};

struct WindowPlugin {
  WindowDesc primary;
  void build(ecs::App& app);
};

// Turns the pending SDL events into messages (used by the frame loop;
// tests call it to feed events pushed with SDL_PushEvent).
void pump_events(ecs::World& world, const Display& display);
// One turn of the frame loop: events, update, present. The exit code when
// the loop must end.
std::optional<int> run_frame(ecs::App& app);

}  // namespace gfx

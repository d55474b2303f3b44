/*
 * Opens the program's windows, runs the frame loop and clears, photographs and swaps what is
 * drawn. The plug-in's build registers the resources and messages, opens the display, then hands
 * the app a clear system, a present step and a runner. Each turn of the runner pumps SDL events
 * into world messages, updates the app and looks for a reason to stop. The steps share the Display
 * resource and the GL context, which they leave current on the main window for whatever draws
 * next.
 */
#include "gfx/window_plugin.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <spdlog/spdlog.h>

#include "core/colour.h"
#include "gfx/image.h"
#include "gfx/readback.h"

namespace gfx {

// Alpha is passed through as it is: it is an opacity, not an sRGB-encoded component.
std::array<float, 4> ClearColour::linear() const {
  return {core::srgb_to_linear(r), core::srgb_to_linear(g), core::srgb_to_linear(b), a};
}

namespace {

// The display is a handle on SDL and GL state: using it is no change of the
// resource, so no change tick is recorded.
Display* display_of(ecs::World& world) {
  auto m = world.res_mut<Display>();
  return m ? &m.bypass_change_detection() : nullptr;
}

// Clears each window in turn, then runs the window passes in the same step, so a system ordered
// after this one finds both done.
void clear_windows(ecs::World& world) {
  Display* display = display_of(world);
  if (!display || !display->is_open()) return;
  const ClearColour* cc = world.res<ClearColour>();
  // With no ClearColour resource the default applies: opaque black.
  const ClearColour colour = cc ? *cc : ClearColour{};
  for (const WindowId id : display->windows()) {
    if (!display->make_current(id)) continue;
    const Size size = display->drawable_size(id);
    // glClear obeys the scissor box and the colour mask, so leftovers from earlier drawing could
    // leave part of the window uncleared. The viewport does not limit the clear; it is set for the
    // drawing that follows.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The window holds sRGB bytes: the sRGB components go in unchanged.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    glClearColor(colour.r, colour.g, colour.b, colour.a);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  display->make_current(display->main_window());
  if (const WindowPasses* wp = world.res<WindowPasses>())
    for (const auto& [name, pass] : wp->passes) {
      pass(world);
      // A pass receives the whole world and may close or remove the display, so the pointer is
      // fetched again, and the context put back on the main window, before the next pass runs.
      display = display_of(world);
      if (!display) return;
      display->make_current(display->main_window());
    }
}

// Serves the file requests. A failed read travels in the message's status just as a failed write
// does, so each requester gets an answer.
void take_screenshots(ecs::World& world, Display& display) {
  auto shots = world.res_mut<Screenshots>();
  if (!shots || shots->pending.empty()) return;
  std::vector<ScreenshotRequest> pending;
  // The shared list is emptied before the work starts: a request is served once, and a failed one
  // is not tried again next frame.
  pending.swap(shots->pending);
  for (ScreenshotRequest& r : pending) {
    const WindowId id = r.window.value_or(display.main_window());
    ScreenshotSaved saved{id, r.path, {}};
    auto img = read_window(display, id);
    if (!img)
      saved.status = core::err(img.error());
    else
      saved.status = write_png(r.path, *img);
    world.send(std::move(saved));
  }
  display.make_current(display.main_window());
}

// Pictures asked for by entities: each read once and handed to the
// entity's observer. The entities are gathered first, since an observer
// may spawn or despawn.
void hand_over_screenshots(ecs::World& world, Display& display) {
  std::vector<std::pair<ecs::Entity, std::optional<WindowId>>> asked;
  for (auto [e, cap] : world.query<ecs::Entity, const ScreenshotCapture>()) asked.emplace_back(e, cap.window);
  if (asked.empty()) return;
  for (const auto& [e, window] : asked) {
    const WindowId id = window.value_or(display.main_window());
    // The observer is moved out before the despawn, which would otherwise destroy the function
    // about to be called.
    std::optional<ScreenshotObserver> observer = world.take<ScreenshotObserver>(e);
    world.despawn(e);
    // The window may have closed since the request. The entity is already gone by now, so the
    // request ends without a call.
    if (!display.has_window(id)) continue;
    auto img = read_window(display, id);
    // The observer may use GL itself, so the main window is made current before it runs.
    display.make_current(display.main_window());
    if (!img) {
      spdlog::warn("capture d'écran impossible : {}", img.error());
      continue;
    }
    if (observer && observer->on_captured) observer->on_captured(world, ScreenshotCaptured{e, id, std::move(*img)});
  }
  display.make_current(display.main_window());
}

// Pictures are read before the swap because a back buffer's content is undefined after it.
void present(ecs::World& world) {
  Display* display = display_of(world);
  if (!display || !display->is_open()) return;
  take_screenshots(world, *display);
  hand_over_screenshots(world, *display);
  // Observers have just run with the whole world in hand, so the display is looked up and checked
  // again before any swap.
  display = display_of(world);
  if (!display || !display->is_open()) return;
  for (const WindowId id : display->windows()) {
    if (display->make_current(id)) display->swap(id);
  }
  display->make_current(display->main_window());
  // Counts one per frame, however many windows were swapped.
  if (auto stats = world.res_mut<FrameStats>()) ++stats->presented;
}

// Returns 1 when there is no open display or a build fails; otherwise the code that run_frame
// gives.
int run_loop(ecs::App& app) {
  const Display* display = app.world().res<Display>();
  if (!display || !display->is_open()) {
    spdlog::error("fenêtre : pas d'affichage, arrêt");
    return 1;
  }
  for (;;) {
    // Asked on each turn, so a build failure can end the loop later than the first frame.
    if (auto st = app.build(); !st) {
      spdlog::error("{}", st.error());
      return 1;
    }
    if (auto code = run_frame(app)) return *code;
  }
}

// SDL uses window id 0 for an event tied to no window; such events are credited to the main
// window.
WindowId window_of(const Display& display, Uint32 id) {
  return id != 0 ? id : display.main_window();
}

}  // namespace

// Drains the whole SDL queue. An event with a typed message sends that first, then its raw copy as
// PlatformEvent; the others send the raw copy alone.
void pump_events(ecs::World& world, const Display& display) {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    PlatformEvent raw{ev};
    switch (ev.type) {
      case SDL_QUIT:
        // A termination signal: handled like the main window's close button.
        world.send(WindowCloseRequested{display.main_window()});
        break;
      case SDL_WINDOWEVENT: {
        const WindowId id = window_of(display, ev.window.windowID);
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_CLOSE: world.send(WindowCloseRequested{id}); break;
          // The size is asked of the display: the event carries window coordinates, which differ
          // from pixels on high-density screens.
          case SDL_WINDOWEVENT_SIZE_CHANGED: world.send(WindowResized{id, display.drawable_size(id)}); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: world.send(WindowFocused{id, true}); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: world.send(WindowFocused{id, false}); break;
          // Four events drive one flag: MINIMIZED sets it, and the other three clear it. The
          // display parameter is const, so the change goes through the world's resource.
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN:
            // The renderer asks the display whether a window shows anything.
            if (auto dm = world.res_mut<Display>())
              dm.bypass_change_detection().set_minimised(id, ev.window.event == SDL_WINDOWEVENT_MINIMIZED);
            break;
          default: break;
        }
        break;
      }
      case SDL_DROPFILE:
        // SDL gives the receiver ownership of the dropped string: it is copied into the message,
        // then released with SDL_free.
        if (ev.drop.file) {
          world.send(FileDropped{window_of(display, ev.drop.windowID), std::string(ev.drop.file)});
          SDL_free(ev.drop.file);
        }
        raw.event.drop.file = nullptr;  // freed: the copy must not point at it
        break;
      case SDL_DROPTEXT:
        // Dropped text has no typed message; its string is freed and the raw copy goes out with a
        // null pointer.
        if (ev.drop.file) SDL_free(ev.drop.file);
        raw.event.drop.file = nullptr;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // A held key repeats as further presses with the repeat flag set, so a reader wanting
        // single presses must test both.
        world.send(KeyboardInput{window_of(display, ev.key.windowID), ev.key.keysym.sym,
                                 ev.key.keysym.scancode, ev.key.keysym.mod,
                                 ev.type == SDL_KEYDOWN, ev.key.repeat != 0});
        break;
      case SDL_TEXTINPUT:
        world.send(TextInput{window_of(display, ev.text.windowID), std::string(ev.text.text)});
        break;
      case SDL_MOUSEMOTION:
        world.send(MouseMoved{window_of(display, ev.motion.windowID),
                              static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        world.send(MouseButtonInput{window_of(display, ev.button.windowID), ev.button.button,
                                    ev.type == SDL_MOUSEBUTTONDOWN, ev.button.clicks,
                                    static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)});
        break;
      case SDL_MOUSEWHEEL:
        world.send(MouseWheel{window_of(display, ev.wheel.windowID), ev.wheel.preciseX,
                              ev.wheel.preciseY});
        break;
      default: break;
    }
    world.send(std::move(raw));
  }
}

// An exit code set during the update wins over a closed main window, which ends the loop with 0.
std::optional<int> run_frame(ecs::App& app) {
  if (const Display* d = app.world().res<Display>()) pump_events(app.world(), *d);
  app.update();
  if (auto code = app.exit_code()) return code;
  const Display* d = app.world().res<Display>();
  // Tested after the update, so a main window closed during this frame ends the loop at once.
  if (!d || !d->has_window(d->main_window())) return 0;
  return std::nullopt;
}

void WindowPlugin::build(ecs::App& app) {
  ecs::World& world = app.world();
  world.init_resource<ClearColour>();
  world.init_resource<Screenshots>();
  world.init_resource<FrameStats>();
  world.init_resource<WindowPasses>();
  world.messages<WindowCloseRequested>();
  world.messages<WindowResized>();
  world.messages<WindowFocused>();
  world.messages<FileDropped>();
  world.messages<KeyboardInput>();
  world.messages<TextInput>();
  world.messages<MouseMoved>();
  world.messages<MouseButtonInput>();
  world.messages<MouseWheel>();
  world.messages<PlatformEvent>();
  world.messages<ScreenshotSaved>();

  // A failed opening is only logged here. The resource stays in the world unopened, and run_loop
  // then returns 1.
  Display& display = world.emplace_resource<Display>();
  if (auto st = display.open(primary); !st)
    spdlog::error("fenêtre : affichage impossible ({})", st.error());

  app.add_systems(ecs::Schedule::Render, ecs::system(steps::kClearWindows, clear_windows));
  app.set_render(present);
  app.set_runner(run_loop);
}

}  // namespace gfx

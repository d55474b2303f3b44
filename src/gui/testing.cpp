/*
 * Runs a whole app behind a hidden window so a test can script input, step a clock and inspect
 * what was drawn. Input methods build SDL events and queue them through push; frame advances the
 * clock and runs the schedules that see them. The Update system calls the stored body inside the
 * open GUI frame, and the Render system, ordered after the draw step, copies the results into the
 * harness. Both systems and the clock callback capture this, so the harness must stay at one
 * address while its app is in use.
 */
#include "gui/testing.h"

#include <cmath>

#include <imgui.h>

#include "gfx/display.h"
#include "gfx/render/render_plugin.h"
#include "gfx/readback.h"
#include "gfx/window_plugin.h"

namespace gui::testing {

namespace {
gfx::WindowPlugin hidden(gfx::Size s) {
  gfx::WindowPlugin p;
  p.primary.width = s.width;
  p.primary.height = s.height;
  p.primary.hidden = true;
  p.primary.high_dpi = false;  // one point, one pixel
  return p;
}
}  // namespace

Harness::Harness(gfx::Size window, GuiOptions options, bool renderer) {
  app_.set_clock([this] { return clock_; });
  app_.world().insert_resource(gfx::ClearColour::srgb(0.0f, 0.0f, 0.0f));
  app_.add_plugin(hidden(window));
  if (renderer) app_.add_plugin(gfx::RenderPlugin{});
  // The default fonts are baked once for the whole test process; a test
  // that gives its own sources gets its own bake.
  if (!options.fonts) options.shared_fonts = true;
  app_.add_plugin(GuiPlugin{std::move(options)});
  // Without a ready GUI neither system below is registered, so a test asks ok() before it relies
  // on gui() or on its body being drawn.
  if (!ok()) return;
  Gui& g = gui();
  g.record().set_enabled(true);
  g.set_scripted_pointer(true);
  app_.add_systems(ecs::Schedule::Update, ecs::system("gui::testing::body", [this](ecs::SystemContext& ctx) {
                     if (Gui* g = &ctx.res_mut<Gui>().bypass_change_detection(); g && g->frame_open() && body_)
                       body_(g->ui());
                   }));
  app_.add_systems(ecs::Schedule::Render, ecs::system("gui::testing::grab", [this](ecs::World& w) {
                     // Turning read-back off also freezes the record and the vertex counts, since
                     // they are copied below this return.
                     if (!read_back_) return;
                     auto* d = &w.res_mut<gfx::Display>().bypass_change_detection();
                     // A failed read keeps the previous picture.
                     if (auto img = gfx::read_window(*d, d->main_window())) picture_ = std::move(*img);
                     if (const Gui* g = w.res<Gui>()) record_ = g->record();
                     bad_vertices_ = vertices_ = 0;
                     if (const ImDrawData* dd = ImGui::GetDrawData()) {
                       for (int n = 0; n < dd->CmdListsCount; ++n) {
                         for (const ImDrawVert& v : dd->CmdLists[n]->VtxBuffer) {
                           ++vertices_;
                           // A vertex counts once, even when both of its coordinates are bad.
                           if (!std::isfinite(v.pos.x) || !std::isfinite(v.pos.y)) ++bad_vertices_;
                         }
                       }
                     }
                   }).after(steps::kDraw));
}

bool Harness::ok() const {
  const Gui* g = app_.world().res<Gui>();
  return g && g->ready();
}

Gui& Harness::gui() { return app_.world().res_mut<Gui>().bypass_change_detection(); }

// An empty body keeps the last one given, which is how the input helpers run frames with nullptr.
// The clock moves before the app runs, so the first frame already sees dt_ and not 0.
void Harness::frame(const Body& body) {
  if (body) body_ = body;
  clock_ += dt_;
  gfx::run_frame(app_);
}

void Harness::frames(int n, const Body& body) {
  for (int i = 0; i < n; ++i) frame(body);
}

// Stamps the event with the main window's id, or 0 without a display. The id lives in a different
// union member for each event type, hence the switch; other types go out unstamped.
void Harness::push(SDL_Event e) {
  const gfx::Display* d = app_.world().res<gfx::Display>();
  const Uint32 id = d ? static_cast<Uint32>(d->main_window()) : 0;
  switch (e.type) {
    case SDL_MOUSEMOTION: e.motion.windowID = id; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: e.button.windowID = id; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: e.key.windowID = id; break;
    case SDL_TEXTINPUT: e.text.windowID = id; break;
    case SDL_MOUSEWHEEL: e.wheel.windowID = id; break;
    case SDL_DROPFILE: e.drop.windowID = id; break;
    default: break;
  }
  // SDL copies the event into its queue, so passing the address of a local is fine.
  SDL_PushEvent(&e);
}

void Harness::move(float x, float y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  // The relative step needs the old position, so it is computed before x_ and y_ change. Only the
  // event is rounded: going from 10 to 10.4 sends xrel 0 and x 10 while x_ keeps 10.4.
  e.motion.xrel = static_cast<Sint32>(std::lround(x - x_));
  e.motion.yrel = static_cast<Sint32>(std::lround(y - y_));
  x_ = x;
  y_ = y;
  e.motion.x = static_cast<Sint32>(std::lround(x));
  e.motion.y = static_cast<Sint32>(std::lround(y));
  push(e);
}

namespace {
Uint8 sdl_button(int b) { return b == 1 ? SDL_BUTTON_RIGHT : b == 2 ? SDL_BUTTON_MIDDLE : SDL_BUTTON_LEFT; }
}  // namespace

// The event carries the position of the last move, so move has to come first.
void Harness::button_event(std::uint32_t type, int button, int clicks) {
  SDL_Event e{};
  e.type = type;
  e.button.button = sdl_button(button);
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = static_cast<Uint8>(clicks);
  e.button.x = static_cast<Sint32>(std::lround(x_));
  e.button.y = static_cast<Sint32>(std::lround(y_));
  push(e);
}

void Harness::press(int button) { button_event(SDL_MOUSEBUTTONDOWN, button, 1); }
// One press event with a click count of 2, not two presses; the caller still sends the release.
void Harness::double_press(int button) { button_event(SDL_MOUSEBUTTONDOWN, button, 2); }
void Harness::release(int button) { button_event(SDL_MOUSEBUTTONUP, button, 1); }

// Each step gets its own frame, so the GUI sees the pointer arrive before the press, and the press
// before the release. With the default dt the clock advances by 3/60 s.
void Harness::click_at(float x, float y, int button) {
  move(x, y);
  frame(nullptr);
  press(button);
  frame(nullptr);
  release(button);
  frame(nullptr);
}

void Harness::click(Rect r, int button) { click_at(r.cx(), r.cy(), button); }

void Harness::drag(Point from, Point to, int steps, int button) {
  move(from.x, from.y);
  frame(nullptr);
  press(button);
  frame(nullptr);
  // At least one step is made. From x 0 to 100 in 4 steps the pointer visits 25, 50, 75 and 100,
  // and the whole drag takes 7 frames.
  const int n = steps < 1 ? 1 : steps;
  for (int i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    move(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    frame(nullptr);
  }
  release(button);
  frame(nullptr);
}

void Harness::key_down(SDL_Keycode k, std::uint16_t mods) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = k;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
  e.key.keysym.mod = mods;
  mods_ = mods;
  push(e);
}

void Harness::key_up(SDL_Keycode k, std::uint16_t mods) {
  SDL_Event e{};
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  e.key.keysym.sym = k;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
  e.key.keysym.mod = mods;
  push(e);
}

// Both events land in the same frame; to hold a key over several frames, call key_down and key_up
// around them.
void Harness::key(SDL_Keycode k, std::uint16_t mods) {
  key_down(k, mods);
  key_up(k, mods);
}

void Harness::text(const std::string& utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // Text longer than the event's fixed buffer is cut, so a long string needs several calls.
  SDL_strlcpy(e.text.text, utf8.c_str(), sizeof e.text.text);
  push(e);
}

void Harness::wheel(float x, float y) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  // The whole-number fields truncate: a wheel of 0.5 gives 0 here and 0.5 in the precise fields.
  e.wheel.x = static_cast<Sint32>(x);
  e.wheel.y = static_cast<Sint32>(y);
  e.wheel.preciseX = x;
  e.wheel.preciseY = y;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  push(e);
}

void Harness::drop_file(const std::filesystem::path& p) {
  SDL_Event e{};
  e.type = SDL_DROPFILE;
  // SDL expects the receiver of a drop event to release the path with SDL_free, so it is allocated
  // by SDL.
  e.drop.file = SDL_strdup(p.string().c_str());
  push(e);
}

}  // namespace gui::testing

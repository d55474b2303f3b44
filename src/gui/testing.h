#pragma once
// The headless GUI harness for tests of interface code (run with
// SDL_VIDEODRIVER=offscreen):
//
//   gui::testing::Harness h({320, 200});
//   bool on = false;
//   auto body = [&](gui::Ui& ui) { gui::checkbox(ui, "Boucle", on); };
//   h.frame(body);                                   // lay out once
//   h.click(h.record().find("Boucle")->rect);        // press, frame, release, frame
//   h.frame(body);
//   EXPECT_TRUE(on);
//   const std::uint8_t* px = h.picture().pixel(10, 10);   // what the window shows
//
// Each frame runs the whole app (schedules, GUI pass, read-back); the clock
// is stepped by `dt` (1/60 s unless set), never read from a watch. Input
// (move, press, release, keys, text, wheel, dropped files) is delivered
// with the next frame. The record of every frame is on.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <SDL.h>

#include "ecs/app.h"
#include "gfx/image.h"
#include "gfx/window.h"
#include "gui/gui_plugin.h"
#include "gui/record.h"
#include "gui/ui.h"

namespace gui::testing {

class Harness {
public:
  // `renderer`: the app also gets gfx::RenderPlugin (cameras into
  // pictures the GUI shows).
  explicit Harness(gfx::Size window = {320, 200}, GuiOptions options = {}, bool renderer = false);

  bool ok() const;
  ecs::App& app() { return app_; }
  Gui& gui();
  Ui& ui() { return gui().ui(); }

  using Body = std::function<void(Ui&)>;
  // One whole frame: `body` draws inside the GUI frame.
  void frame(const Body& body);
  void frames(int n, const Body& body);
  void set_dt(double seconds) { dt_ = seconds; }
  // Whether each frame's picture is read back (on by default; benches
  // turn it off).
  void set_read_back(bool on) { read_back_ = on; }
  double now() const { return clock_; }

  // --- scripted input for the next frame ------------------------------------------
  void move(float x, float y);
  void press(int button = 0);      // 0 left, 1 right, 2 middle
  void release(int button = 0);
  void double_press(int button = 0);
  // Move to the rectangle's centre, press (one frame with `body`), release
  // (one more frame). Without a body the frames draw the last body given.
  void click(Rect r, int button = 0);
  void click_at(float x, float y, int button = 0);
  // Press at `from`, move to `to` in `steps` frames, release.
  void drag(Point from, Point to, int steps = 4, int button = 0);
  void key(SDL_Keycode key, std::uint16_t mods = KMOD_NONE);  // down then up
  void key_down(SDL_Keycode key, std::uint16_t mods = KMOD_NONE);
  void key_up(SDL_Keycode key, std::uint16_t mods = KMOD_NONE);
  void text(const std::string& utf8);
  void wheel(float x, float y);
  void drop_file(const std::filesystem::path& p);

  // --- what the last frame drew ---------------------------------------------------
  const Record& record() const { return record_; }
  const gfx::Image& picture() const { return picture_; }
  // Vertices of the last frame's draw data with a NaN or infinite position.
  std::size_t bad_vertices() const { return bad_vertices_; }
  std::size_t vertices() const { return vertices_; }

private:
  void push(SDL_Event e);
  void button_event(std::uint32_t type, int button, int clicks);
  ecs::App app_;
  Body body_;
  Record record_;
  gfx::Image picture_;
  std::size_t bad_vertices_ = 0, vertices_ = 0;
  double clock_ = 0.0;
  double dt_ = 1.0 / 60.0;
  bool read_back_ = true;
  float x_ = 0.0f, y_ = 0.0f;
  std::uint16_t mods_ = KMOD_NONE;
};

}  // namespace gui::testing

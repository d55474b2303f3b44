#pragma once
// The input of one GUI frame, gathered from the main window's SDL events.
//
//   if (in.consume_key(SDLK_ESCAPE, gui::Mods::None)) ...   // first reader wins
//   if (in.consume_key(SDLK_ESCAPE, gui::Mods::None, gui::Mods::Shift | gui::Mods::Alt)) ...
//   in.key_pressed(SDLK_RETURN)          // look without consuming
//   in.text(), in.wheel(), in.zoom(), in.dropped_files(), in.double_clicked(0)
//   in.time(), in.dt(), in.frame()       // the GUI clock (the app's clock)
//
// A consumed press is gone for every later reader of the same frame.
// "wants_keyboard" and "pointer_over_gui" are the GUI's own judgement of the
// frame before (a text field has the focus; the pointer is over a window of
// the interface); other systems ask them before reacting to keys or the
// pointer.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

namespace gui {

enum class Mods : std::uint8_t { None = 0, Ctrl = 1, Shift = 2, Alt = 4 };
constexpr Mods operator|(Mods a, Mods b) { return static_cast<Mods>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b)); }
constexpr Mods operator&(Mods a, Mods b) { return static_cast<Mods>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b)); }
constexpr Mods operator~(Mods a) { return static_cast<Mods>(~static_cast<std::uint8_t>(a) & 7); }
Mods mods_of(std::uint16_t sdl_mod);

struct KeyPress {
  SDL_Keycode key = SDLK_UNKNOWN;
  Mods mods = Mods::None;
  bool repeat = false;
  bool consumed = false;
};

struct Vec2 {
  float x = 0.0f, y = 0.0f;
  bool operator==(const Vec2&) const = default;
};

class Input {
public:
  // A new frame: what the previous frame gathered is dropped.
  void begin_frame(double time, double dt, std::uint64_t frame);
  void feed(const SDL_Event& e);
  // A file dropped on the main window (gfx::FileDropped).
  void drop_file(std::filesystem::path path);
  // Called by the toolkit once the GUI frame has opened.
  void set_gui_state(bool wants_keyboard, bool pointer_over_gui, bool any_popup, bool pointer_held_by_widget);

  // --- keys ---------------------------------------------------------------------
  // Takes the first press of `key` whose modifiers, leaving out `ignored`,
  // are exactly `mods`; false when there is none.
  bool consume_key(SDL_Keycode key, Mods mods, Mods ignored = Mods::None);
  // Whether an unconsumed press of the key is there (any modifiers).
  bool key_pressed(SDL_Keycode key) const;
  const std::vector<KeyPress>& presses() const { return presses_; }
  bool key_down(SDL_Scancode code) const;  // held now
  Mods mods() const { return mods_; }
  const std::string& text() const { return text_; }

  // --- pointer --------------------------------------------------------------------
  Vec2 pointer() const { return pointer_; }
  Vec2 wheel() const { return wheel_; }       // scroll without Ctrl (lines)
  float zoom() const { return zoom_; }        // factor this frame (Ctrl+wheel, pinch), 1 when none
  // The wheel in points (one notch is 50), with or without Ctrl, and the
  // pinch factor alone: for views that fold Ctrl+wheel into a zoom of their
  // own scale.
  Vec2 scroll_points() const { return scroll_points_; }
  float pinch() const { return pinch_; }
  bool double_clicked(int button) const;      // 0 left, 1 right, 2 middle
  bool any_button_down() const { return buttons_ != 0; }
  bool button_down(int button) const { return button >= 0 && button < 3 && (buttons_ & (1u << button)) != 0; }
  // Where the current (or last) press of the button began.
  std::optional<Vec2> press_origin(int button) const;
  // Movement with the secondary button held this frame.
  Vec2 secondary_drag() const { return secondary_drag_; }
  bool secondary_dragging() const { return (buttons_ & 2) != 0; }

  const std::vector<std::filesystem::path>& dropped_files() const { return dropped_; }

  // --- the GUI's judgement --------------------------------------------------------
  bool wants_keyboard() const { return wants_keyboard_; }
  bool pointer_over_gui() const { return pointer_over_gui_; }
  bool popup_open() const { return popup_open_; }
  bool widget_holds_pointer() const { return widget_holds_pointer_; }
  // Something happened this frame (an event, a held button): the interface
  // should draw again.
  bool active() const { return active_; }
  void request_repaint() { active_ = true; }

  // --- clock ------------------------------------------------------------------------
  double time() const { return time_; }
  float dt() const { return dt_; }
  std::uint64_t frame() const { return frame_; }

  // --- clipboard (SDL's) ----------------------------------------------------------
  static std::string clipboard();
  static void set_clipboard(const std::string& text);

private:
  std::vector<KeyPress> presses_;
  std::string text_;
  Vec2 pointer_, wheel_, secondary_drag_;
  float zoom_ = 1.0f;
  Vec2 scroll_points_;
  float pinch_ = 1.0f;
  std::uint8_t buttons_ = 0;          // bit per button held
  std::uint8_t double_clicks_ = 0;    // bit per button double-clicked this frame
  std::optional<Vec2> origin_[3];
  std::vector<std::filesystem::path> dropped_;
  Mods mods_ = Mods::None;
  bool wants_keyboard_ = false, pointer_over_gui_ = false, popup_open_ = false, widget_holds_pointer_ = false;
  bool active_ = false;
  double time_ = 0.0;
  float dt_ = 0.0f;
  std::uint64_t frame_ = 0;
};

}  // namespace gui

#pragma once
// Pointer shapes: the system's own, plus an open hand, a closed hand and an
// alias arrow made from small pictures of our own (cursors.cpp). A frame
// asks for one shape (the last request wins); the toolkit applies it once
// the frame is built. Without a display the requests are kept and nothing
// is shown.
#include <array>
#include <cstdint>

struct SDL_Cursor;

namespace gui {

enum class Cursor : std::uint8_t {
  Arrow,
  Text,
  ResizeHorizontal,
  ResizeVertical,
  ResizeAll,
  PointingHand,
  NotAllowed,
  Wait,
  Crosshair,
  OpenHand,
  ClosedHand,
  Alias,
  ResizeNwSe,  // diagonal: top-left to bottom-right
  ResizeNeSw,  // diagonal: top-right to bottom-left
};
inline constexpr std::size_t kCursorCount = 14;

// A cursor picture: 16 x 16, one character a pixel (' ' transparent, 'X'
// black, 'o' white) and its hot spot.
struct CursorPicture {
  std::array<const char*, 16> rows;
  int hot_x = 0, hot_y = 0;
};
const CursorPicture& cursor_picture(Cursor c);  // OpenHand, ClosedHand, Alias

class Cursors {
public:
  Cursors() = default;
  ~Cursors();
  Cursors(const Cursors&) = delete;
  Cursors& operator=(const Cursors&) = delete;

  void request(Cursor c) { wanted_ = c; }
  Cursor requested() const { return wanted_; }
  // Shows the requested shape (creating it on first use), then resets the
  // request to the arrow for the next frame.
  void apply();
  Cursor shown() const { return shown_; }        // what SDL shows
  Cursor last_frame() const { return applied_; }  // what the last frame asked for

private:
  std::array<SDL_Cursor*, kCursorCount> made_{};
  Cursor wanted_ = Cursor::Arrow;
  Cursor shown_ = Cursor::Arrow;
  Cursor applied_ = Cursor::Arrow;
  bool any_shown_ = false;
};

}  // namespace gui

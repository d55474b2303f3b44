/*
 * Supplies the mouse pointer shapes and shows the one a frame asked for. Most shapes come from
 * SDL's system cursors; the two hands and the alias arrow are built from character pictures turned
 * into small RGBA surfaces. apply() takes the frame's request, creates the cursor on first use,
 * keeps it in a table indexed by the enum and calls SDL only when the shape changes. The
 * destructor frees what the table holds.
 */
#include "gui/cursors.h"

#include <SDL.h>

namespace gui {

namespace {

// Drawn by hand, one character a pixel.
const CursorPicture kOpenHand{{
    "      XX        ",
    "   XXXooXXX     ",
    "  XooXooXooX    ",
    "  XooXooXooX XX ",
    "   XooXooXooXooX",
    "   XooXooXooXooX",
    " XX XooooooooooX",
    "XooXXoooooooooX ",
    "XoooXoooooooooX ",
    " XoooooooooooX  ",
    "  XooooooooooX  ",
    "  XoooooooooX   ",
    "   XooooooooX   ",
    "    XoooooooX   ",
    "    XoooooooX   ",
    "    XXXXXXXXX   ",
}, 8, 8};

const CursorPicture kClosedHand{{
    "                ",
    "                ",
    "                ",
    "                ",
    "    XX XX XX    ",
    "   XooXooXooXX  ",
    "   XooooooooooX ",
    "  XXoooooooooooX",
    " XooXooooooooooX",
    " XoooooooooooooX",
    "  XooooooooooooX",
    "  XoooooooooooX ",
    "   XooooooooooX ",
    "    XooooooooX  ",
    "    XooooooooX  ",
    "    XXXXXXXXXX  ",
}, 8, 9};

// The hot spot is the arrow's tip, the top-left pixel.
const CursorPicture kAlias{{
    "X               ",
    "XX              ",
    "XoX             ",
    "XooX            ",
    "XoooX           ",
    "XooooX          ",
    "XoooooX         ",
    "XooooooX        ",
    "XoooooooX       ",
    "XooooXXXXX      ",
    "XooXoX          ",
    "XoX XoX XXXXXXX ",
    "XX  XoX XoooooX ",
    "X    XoXXooXXoX ",
    "     XX XoXoooX ",
    "        XXXXXXX ",
}, 0, 0};

SDL_Cursor* make_picture_cursor(const CursorPicture& p) {
  // RGBA32 names a byte order, not a word layout, so o[0] is red and o[3] alpha on any endianness.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  auto* px = static_cast<std::uint8_t*>(s->pixels);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Rows are pitch bytes apart, which may exceed 16 x 4: pixel (3, 2) starts at 2 * pitch +
      // 12.
      std::uint8_t* o = px + y * s->pitch + x * 4;
      const char c = p.rows[static_cast<std::size_t>(y)][x];
      const std::uint8_t v = c == 'o' ? 255 : 0;
      o[0] = o[1] = o[2] = v;
      o[3] = (c == 'X' || c == 'o') ? 255 : 0;
    }
  }
  SDL_Cursor* cur = SDL_CreateColorCursor(s, p.hot_x, p.hot_y);
  // The cursor keeps its own copy of the pixels, so the surface is freed at once, even when the
  // creation failed.
  SDL_FreeSurface(s);
  return cur;
}

SDL_Cursor* make(Cursor c) {
  switch (c) {
    case Cursor::Arrow: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    case Cursor::Text: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    case Cursor::ResizeHorizontal: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
    case Cursor::ResizeVertical: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
    case Cursor::ResizeAll: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
    case Cursor::PointingHand: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    case Cursor::NotAllowed: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO);
    case Cursor::Wait: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    case Cursor::Crosshair: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
    case Cursor::ResizeNwSe: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE);
    case Cursor::ResizeNeSw: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENESW);
    case Cursor::OpenHand:
    case Cursor::ClosedHand:
    case Cursor::Alias: return make_picture_cursor(cursor_picture(c));
  }
  // Reached only by a value outside the enum; apply() treats null as a failed creation.
  return nullptr;
}

}  // namespace

const CursorPicture& cursor_picture(Cursor c) {
  switch (c) {
    case Cursor::ClosedHand: return kClosedHand;
    case Cursor::Alias: return kAlias;
    default: return kOpenHand;
  }
}

Cursors::~Cursors() {
  for (SDL_Cursor*& c : made_)
    if (c) SDL_FreeCursor(c), c = nullptr;
}

void Cursors::apply() {
  const Cursor want = wanted_;
  // Reset before the early returns below, so a request never leaks into the next frame, even with
  // no video.
  wanted_ = Cursor::Arrow;
  applied_ = want;
  // shown_ starts as Arrow although nothing has been set yet; any_shown_ lets that first arrow
  // through.
  if (any_shown_ && want == shown_) return;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Cursor*& c = made_[static_cast<std::size_t>(want)];
  if (!c) c = make(want);
  // On failure the slot stays null and shown_ keeps its value, so the next request for this shape
  // tries again.
  if (!c) return;
  SDL_SetCursor(c);
  shown_ = want;
  any_shown_ = true;
}

}  // namespace gui

/*
 * Checks how SDL scancodes are named and how key events become the keyboard state of a frame.
 * Hand-made events go through keyboard_frame, which renews the pressed and released lists on each
 * call while held keys carry over, so the calls within a test depend on their order. The window
 * holding the focus is followed separately, through note_focus.
 */
#include "gfx/keyboard.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

namespace gfx {
namespace {

KeyboardInput key(int scancode, bool pressed, bool repeat = false) {
  KeyboardInput k;
  k.scancode = scancode;
  k.pressed = pressed;
  k.repeat = repeat;
  return k;
}

TEST(KeyNames, PhysicalKeysByTheirCodeNames) {
  struct Row {
    int code;
    const char* name;
  } rows[] = {{SDL_SCANCODE_A, "KeyA"},         {SDL_SCANCODE_Q, "KeyQ"},        {SDL_SCANCODE_0, "Digit0"},
              {SDL_SCANCODE_1, "Digit1"},       {SDL_SCANCODE_KP_3, "Numpad3"},  {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
              {SDL_SCANCODE_LEFT, "ArrowLeft"}, {SDL_SCANCODE_SPACE, "Space"},   {SDL_SCANCODE_ESCAPE, "Escape"},
              {SDL_SCANCODE_LGUI, "SuperLeft"}, {SDL_SCANCODE_RCTRL, "ControlRight"}, {SDL_SCANCODE_DELETE, "Delete"},
              {SDL_SCANCODE_BACKSPACE, "Backspace"}, {SDL_SCANCODE_F12, "F12"}, {-1, ""}, {100000, ""}};
  // The last two codes, -1 and 100000, lie outside SDL's scancode range and must give an empty
  // name.
  for (const Row& r : rows) EXPECT_EQ(key_name(r.code), r.name) << r.code;
}

TEST(KeyboardFrame, PressesWithoutRepeatsAndReleasesAtFocusLoss) {
  Keyboard k;
  const KeyboardInput first[] = {key(SDL_SCANCODE_A, true), key(SDL_SCANCODE_A, true, true),
                                 key(SDL_SCANCODE_LCTRL, true)};
  keyboard_frame(k, first, false);
  EXPECT_EQ(k.pressed, (std::vector<std::string>{"KeyA", "ControlLeft"}));
  EXPECT_TRUE(k.is_held("KeyA"));
  const KeyboardInput second[] = {key(SDL_SCANCODE_A, false), key(SDL_SCANCODE_B, false)};
  keyboard_frame(k, second, false);
  EXPECT_TRUE(k.pressed.empty());
  EXPECT_EQ(k.released, std::vector<std::string>{"KeyA"}) << "a release of a key never held is dropped";
  // No key event comes in this frame. The focus loss alone releases the left Control key, held
  // since the first frame.
  keyboard_frame(k, {}, true);
  EXPECT_EQ(k.released, std::vector<std::string>{"ControlLeft"});
  EXPECT_TRUE(k.held.empty());
  // An idle frame empties the released list, so a release is seen for one frame only.
  keyboard_frame(k, {}, false);
  EXPECT_TRUE(k.released.empty());
}

TEST(KeyboardFocus, TheWindowHoldingTheFocusFollowsItsMessages) {
  Keyboard k;
  EXPECT_FALSE(k.focus.has_value()) << "none known before the first message";
  struct Row {
    WindowId window;
    bool focused;
    WindowId holder;
  } rows[] = {
      {1, false, kNoWindow},  // the main window loses it to another program
      {1, true, 1},
      {2, true, 2},           // the output window takes it...
      {1, false, 2},          // ...and the main window's loss, arriving after, changes nothing
      {2, false, kNoWindow},
  };
  // The rows share one Keyboard, so each holder depends on the messages before it. kNoWindow is a
  // known answer, unlike the empty optional at the start.
  for (const Row& r : rows) {
    note_focus(k, WindowFocused{r.window, r.focused});
    ASSERT_TRUE(k.focus.has_value());
    EXPECT_EQ(*k.focus, r.holder) << r.window << " " << r.focused;
  }
}

}  // namespace
}  // namespace gfx

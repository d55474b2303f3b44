// Widget memory and the frame's key presses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/input.h"
#include "gui/memory.h"

namespace {

// Values are looked up by id and type together, so one id can hold a vector and an int side by
// side, and asking for a type it doesn't hold gives null.
TEST(WidgetMemory, TypedValuesUnderOneIdTemporaryAndPersisted) {
  gui::Memory m;
  const gui::Id a = gui::Id::of("lu_a_l_ouverture", "modeles_styles");
  const gui::Id b = gui::Id::of("panel", 3);
  m.insert_temp(a, std::vector<std::string>{"x", "y"});
  m.insert_temp(a, 7);  // another type under the same id
  m.insert_persisted(b, 240.0f);
  ASSERT_NE(m.get<std::vector<std::string>>(a), nullptr);
  EXPECT_EQ(m.get<std::vector<std::string>>(a)->size(), 2u);
  EXPECT_EQ(*m.get<int>(a), 7);
  EXPECT_EQ(m.get<float>(a), nullptr);
  EXPECT_EQ(m.get<double>(b), nullptr);  // no conversion between types

  // Temporary entries go on demand; persisted ones stay.
  m.clear_temporary();
  EXPECT_EQ(m.get<int>(a), nullptr);
  EXPECT_EQ(*m.get<float>(b), 240.0f);

  // Replacing keeps the kind given last.
  m.insert_temp(b, 100.0f);
  m.clear_temporary();
  // The float was persisted as 240; storing 100 as temporary over it made the entry temporary, so
  // the clear takes it.
  EXPECT_EQ(m.get<float>(b), nullptr);

  m.insert_persisted(b, 1.0f);
  m.insert_persisted(b, std::string("s"));
  // Removing hands back the value of the type asked for and leaves the string under the same id; a
  // second removal finds no float and gives nullopt.
  EXPECT_EQ(m.remove<float>(b), 1.0f);
  EXPECT_EQ(m.remove<float>(b), std::nullopt);
  EXPECT_NE(m.get<std::string>(b), nullptr);
  m.forget(b);
  EXPECT_EQ(m.get<std::string>(b), nullptr);
  // Zero because the entries under a were temporary and went with the first clear, and b has just
  // lost its string.
  EXPECT_EQ(m.size(), 0u);

  EXPECT_EQ(m.get_or_insert_temp(a, 5), 5);
  // The 9 is not used, as 5 is already there; the call gives a reference to the stored int, so
  // adding one leaves 6.
  m.get_or_insert_temp(a, 9) += 1;
  EXPECT_EQ(*m.get<int>(a), 6);
}

TEST(WidgetMemory, IdsOfDifferentPartsDiffer) {
  EXPECT_EQ(gui::Id::of("a", 1), gui::Id::of("a", 1));
  // Both spell "abc" when joined: where the parts are divided must count in the id.
  EXPECT_NE(gui::Id::of("ab", "c"), gui::Id::of("a", "bc"));
  EXPECT_NE(gui::Id::of("a", 1), gui::Id::of("a", 2));
  EXPECT_NE(gui::Id::of("a").with("b"), gui::Id::of("a"));
  EXPECT_EQ(gui::Id::of("a").with("b"), gui::Id::of("a", "b"));
}

SDL_Event key(SDL_Keycode k, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = k;
  e.key.keysym.mod = mod;
  return e;
}

TEST(FrameInput, AConsumedPressIsNotSeenTwiceAndModifiersMatchExactly) {
  gui::Input in;
  in.begin_frame(0.0, 0.016, 1);
  in.feed(key(SDLK_ESCAPE));
  in.feed(key(SDLK_ESCAPE, KMOD_LCTRL));
  in.feed(key(SDLK_ESCAPE, KMOD_LSHIFT));
  EXPECT_TRUE(in.key_pressed(SDLK_ESCAPE));
  EXPECT_TRUE(in.consume_key(SDLK_ESCAPE, gui::Mods::None));
  EXPECT_FALSE(in.consume_key(SDLK_ESCAPE, gui::Mods::None));  // the first reader had it
  // The failed plain read above left this press alone: each read takes only a press whose
  // modifiers match.
  EXPECT_TRUE(in.consume_key(SDLK_ESCAPE, gui::Mods::Ctrl));
  // Shift ignored: the Shift press counts as a plain one.
  EXPECT_TRUE(in.consume_key(SDLK_ESCAPE, gui::Mods::None, gui::Mods::Shift | gui::Mods::Alt));
  EXPECT_FALSE(in.key_pressed(SDLK_ESCAPE));
  // The next frame starts empty.
  in.begin_frame(0.016, 0.016, 2);
  EXPECT_FALSE(in.consume_key(SDLK_ESCAPE, gui::Mods::None));
  EXPECT_EQ(in.frame(), 2u);
  EXPECT_FLOAT_EQ(in.dt(), 0.016f);
}

TEST(FrameInput, WheelZoomTextDoubleClickAndDrops) {
  gui::Input in;
  in.begin_frame(0.0, 0.016, 1);
  EXPECT_FALSE(in.active());
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.preciseX = 1.0f;
  w.wheel.preciseY = -2.0f;
  in.feed(w);
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  SDL_strlcpy(t.text.text, "é", sizeof t.text.text);
  in.feed(t);
  SDL_Event d{};
  d.type = SDL_MOUSEBUTTONDOWN;
  d.button.button = SDL_BUTTON_LEFT;
  d.button.clicks = 2;
  d.button.x = 10;
  d.button.y = 20;
  in.feed(d);
  in.drop_file("/tmp/a b.mp3");
  EXPECT_EQ(in.wheel(), (gui::Vec2{1.0f, -2.0f}));
  // Without Ctrl the wheel scrolls, and zoom stays at its neutral factor of 1.
  EXPECT_FLOAT_EQ(in.zoom(), 1.0f);
  EXPECT_EQ(in.text(), "é");
  EXPECT_TRUE(in.double_clicked(0));
  EXPECT_FALSE(in.double_clicked(1));
  EXPECT_EQ(in.press_origin(0), (gui::Vec2{10.0f, 20.0f}));
  EXPECT_TRUE(in.any_button_down());
  EXPECT_EQ(in.dropped_files().size(), 1u);
  EXPECT_TRUE(in.active());

  // Ctrl+wheel zooms instead of scrolling; a held button keeps the frame active.
  in.begin_frame(0.016, 0.016, 2);
  // A wheel event carries no modifiers of its own, so the Ctrl press has to be fed before it.
  in.feed(key(SDLK_LCTRL, KMOD_LCTRL));
  // The event from the first frame is used again, so its sideways step is cleared too.
  w.wheel.preciseX = 0.0f;
  w.wheel.preciseY = 1.0f;
  in.feed(w);
  EXPECT_EQ(in.wheel(), (gui::Vec2{}));
  EXPECT_GT(in.zoom(), 1.0f);
  EXPECT_TRUE(in.active());
  // A dropped file is reported only in the frame it arrived in.
  EXPECT_TRUE(in.dropped_files().empty());
}

}  // namespace

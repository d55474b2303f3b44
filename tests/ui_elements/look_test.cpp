// The shared look through the toolkit's harness: palette scaling, the pill,
// section titles and the Escape rule outside dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "ui/elements/look.h"

namespace {

namespace el = ui::elements;
using gui::testing::Harness;

// A 300-point column at (10, 10), so its right edge lies at x = 310, where the flush-right suffix
// is expected. The opaque background gives the pill's pixel probes a known colour to blend over.
void look_page(gui::Ui& ui, const std::function<void()>& body) {
  ui.style().interact_size.y = 22.0f;  // the interface's interaction height
  ui.painter(gui::Layer::Background).rect_filled({0, 0, 400, 300}, gui::Colour(18, 18, 20));
  gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle, [&] {
    ui.allocate({300, 0});
    body();
  });
}

TEST(Look, ScaledColoursAsThePaletteComputesThem) {
  struct Case {
    gui::Colour in;
    float f;
    gui::Colour want;
  };
  // Each channel is multiplied, alpha included, then rounded: the accent (255, 154, 31) at 0.12
  // gives 30.6, 18.5 and 3.7, hence (31, 18, 4, 31). At 2.0 the green reaches 308 and is held at
  // 255, while the blue becomes 62. A NaN factor gives full transparency.
  const Case cases[] = {
      {el::kAccent, 0.12f, {31, 18, 4, 31}},
      {el::kAccent, 0.6f, {153, 92, 19, 153}},
      {el::kAccent, 1.0f, el::kAccent},
      {el::kAccent, 0.0f, {0, 0, 0, 0}},
      {el::kAccent, 2.0f, {255, 255, 62, 255}},  // limited to 255
      {el::kAccent, std::nanf(""), {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(el::scaled(c.in, c.f), c.want) << c.f;
}

TEST(Look, UpperCasingKeepsAccentsDigitsAndPunctuation) {
  EXPECT_EQ(el::upper_case("Scène à 1:05"), "SCÈNE À 1:05");
  EXPECT_EQ(el::upper_case("bon à savoir · œuvre"), "BON À SAVOIR · ŒUVRE");
  EXPECT_EQ(el::upper_case(""), "");
  // Cases where the capital doesn't stay in place: ß grows into two letters, and the capitals of µ
  // and ÿ lie beyond U+00FF, so neither the length nor the range of the text can be assumed to
  // hold.
  EXPECT_EQ(el::upper_case("straße µ ÿ"), "STRASSE Μ Ÿ");
}

// Every code point up to U+00FF, and broken sequences, upper-case the same
// alone as in a text that needs the whole Unicode mapping ("ā" ends it: "Ā").
TEST(Look, LatinTextsUpperCaseAsAnyOtherText) {
  std::vector<std::string> texts;
  for (unsigned cp = 1; cp <= 0xff; ++cp) {
    std::string t;
    // Two-byte encoding from 0x80 on: ß, 0xDF, becomes 0xC3 0x9F.
    if (cp < 0x80) t += static_cast<char>(cp);
    else t += {static_cast<char>(0xc0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3f))};
    texts.push_back("x" + t + "Y");
  }
  // In "\xc3" "a" the split ends the hex escape, which would otherwise take the a as a further
  // digit.
  for (const char* broken : {"\xc3", "a\xc3", "\xc3" "a", "\xc2\xc3", "\xff", "\xe9t\xe9", "\x80"}) texts.push_back(broken);
  for (const std::string& t : texts) EXPECT_EQ(el::upper_case(t + "ā"), el::upper_case(t) + "Ā") << t;
}

TEST(Look, PillsMeasureTheirTextAndPaintFillDotAndText) {
  Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  gui::Rect empty, full;
  float text_w = 0.0f;
  auto body = [&](gui::Ui& ui) {
    look_page(ui, [&] {
      empty = el::progress_pill(ui, "", el::kAccent);
      full = el::progress_pill(ui, "Préparation 4/5", el::kAccent);
      // Measured inside the frame with the pill's own font and size, so the expected width follows
      // the text whatever the font gives.
      text_w = ui.text_size({gui::Family::Ui, 12.5f, el::kAccent}, "Préparation 4/5").x;
    });
  };
  h.frames(3, body);
  EXPECT_FLOAT_EQ(empty.width(), 34.0f);
  EXPECT_FLOAT_EQ(empty.height(), 26.0f);
  // The text starts at 23 and 11 points remain after it, which makes 34; the empty pill above is
  // those 34 alone.
  EXPECT_FLOAT_EQ(full.width(), text_w + 34.0f);
  // The dot 13 from the left at mid height, the text from 23.
  int dots = 0, texts = 0;
  for (const auto& s : h.record().shapes()) {
    // Comparing the height singles out the full pill's dot, since the empty pill sits on another
    // line. The counts after the loop keep the test from passing when nothing matched.
    if (s.kind == gui::ShapeRecord::Kind::CircleFilled && s.points[0].y == full.cy()) {
      EXPECT_FLOAT_EQ(s.points[0].x, full.x0 + 13.0f);
      EXPECT_FLOAT_EQ(s.radius, 4.0f);
      ++dots;
    }
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == "Préparation 4/5") {
      EXPECT_FLOAT_EQ(s.rect.x0, full.x0 + 23.0f);
      EXPECT_NEAR(s.rect.cy(), full.cy(), 0.5f);
      ++texts;
    }
  }
  EXPECT_EQ(dots, 1);
  EXPECT_EQ(texts, 1);
  // Pixels: the fill over the window fill, and the dot.
  const std::uint8_t* fill = h.picture().pixel(static_cast<std::uint32_t>(empty.x0 + 24), static_cast<std::uint32_t>(empty.cy()));
  // The values agree with the accent at 0.12 over the window: 31 + 18 × 224 / 255 is about 46.8,
  // and the blue is 4 + 20 × 224 / 255, about 21.6.
  EXPECT_NEAR(fill[0], 47, 1);
  EXPECT_NEAR(fill[1], 34, 1);
  EXPECT_NEAR(fill[2], 22, 1);
  const std::uint8_t* dot = h.picture().pixel(static_cast<std::uint32_t>(empty.x0 + 13), static_cast<std::uint32_t>(empty.cy()));
  EXPECT_NEAR(dot[0], 255, 1);
  EXPECT_NEAR(dot[1], 154, 1);
  EXPECT_NEAR(dot[2], 31, 1);
}

TEST(Look, SectionTitlesAreSpacedCapitalsWithTheSuffixFlushRight) {
  Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  gui::Rect after_first, after_second;
  float top = 0.0f;
  auto body = [&](gui::Ui& ui) {
    look_page(ui, [&] {
      top = ui.cursor().y;
      el::section_title(ui, "Scène à 1:05");
      // One-point markers record where the layout goes on after a title. The distance between the
      // two covers the whole second title, which has a suffix but no text.
      after_first = ui.allocate({1, 1});
      el::section_title(ui, "", el::RichText{"3", {gui::Family::Mono, 11.0f, el::kAccent}});
      after_second = ui.allocate({1, 1});
    });
  };
  h.frames(3, body);
  const gui::ShapeRecord* title = nullptr;
  const gui::ShapeRecord* suffix = nullptr;
  for (const auto& s : h.record().shapes()) {
    if (s.kind != gui::ShapeRecord::Kind::Text) continue;
    if (s.text == "SCÈNE À 1:05") title = &s;
    if (s.text == "3") suffix = &s;
  }
  ASSERT_TRUE(title);
  ASSERT_TRUE(suffix);
  EXPECT_EQ(title->colour, el::kHint);
  // 1.4 points per glyph further on than plain text (11 glyphs after the first).
  const float plain = h.ui().text_size({gui::Family::Mono, 10.5f, el::kHint}, "SCÈNE À 1:05").x;
  // The title has 12 glyphs, so 11 advances are widened: 15.4 points in all.
  EXPECT_NEAR(title->rect.width() - plain, 11 * 1.4f, 0.01f);
  // Bottom of the 22-point row, then 4 points.
  EXPECT_FLOAT_EQ(title->rect.y1, top + 22.0f);
  EXPECT_FLOAT_EQ(suffix->rect.x1, 310.0f);  // flush right
  const float row = after_second.y0 - after_first.y0;
  EXPECT_GE(row, 22.0f + 4.0f);
}

TEST(Look, EscapeBackYieldsOnlyWhenNothingElseClaimsTheKey) {
  struct Case {
    const char* name;
    bool dialog_mark, focus_mark, field_focused, popup;
    std::uint16_t mods;
    bool want;
  };
  // The first row is the only one where Escape may be taken; each of the others adds a single
  // obstacle, so a failure names the rule that broke.
  const Case cases[] = {
      {"plain", false, false, false, false, KMOD_NONE, true},
      {"a dialog shown last frame", true, false, false, false, KMOD_NONE, false},
      {"focus at the end of last frame", false, true, false, false, KMOD_NONE, false},
      {"a text field focused now", false, false, true, false, KMOD_NONE, false},
      {"a pop-up open", false, false, false, true, KMOD_NONE, false},
      {"Shift held", false, false, false, false, KMOD_LSHIFT, false},
      {"Ctrl held", false, false, false, false, KMOD_LCTRL, false},
  };
  for (const Case& c : cases) {
    // A fresh harness per case keeps the marks, the focus and an open pop-up from leaking into the
    // next one.
    Harness h({300, 200});
    ASSERT_TRUE(h.ok());
    int first = 0, second = 0, left_for_others = 0;
    bool focus = false;
    std::string text;
    auto body = [&](gui::Ui& ui) {
      look_page(ui, [&] {
        if (c.field_focused) {
          gui::TextFieldOptions o;
          o.take_focus = focus;
          // Focus is asked for once, on the first frame, and must still be held when the key
          // comes.
          focus = false;
          gui::text_field(ui, gui::Id::of("champ"), text, o);
        }
        const gui::Response anchor = gui::button(ui, "ancre");
        if (c.popup) {
          gui::open_popup(ui, gui::Id::of("menu"));
          gui::popup_below(ui, gui::Id::of("menu"), anchor.rect, 50, [&] { gui::label(ui, "x", {}); });
        }
      });
      // The marks are planted after the widgets and right before the calls, so these are the
      // values escape_back finds in the same frame.
      ui.memory().insert_temp(el::dialog_shown_last_frame_id(), c.dialog_mark);
      ui.memory().insert_temp(el::focus_last_frame_id(), c.focus_mark);
      first += el::escape_back(ui);
      second += el::escape_back(ui);
      // Read after both calls: a press that was taken is gone for later code, and a refused one
      // must still be there.
      left_for_others += ui.input().key_pressed(SDLK_ESCAPE);
    };
    focus = true;
    h.frames(3, body);
    h.key(SDLK_ESCAPE, c.mods);
    h.frame(body);
    EXPECT_EQ(first, c.want ? 1 : 0) << c.name;
    EXPECT_EQ(second, 0) << c.name;  // the first caller wins a press
    EXPECT_EQ(left_for_others, c.want ? 0 : 1) << c.name;
  }
}

TEST(Look, BadInputsDrawWithoutNaNVertices) {
  Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  const std::string long_title(10000, 'e');
  const std::string bad = "\xC3\x28 \xFF titre \xE2\x82";
  auto body = [&](gui::Ui& ui) {
    look_page(ui, [&] {
      el::section_title(ui, long_title);
      el::section_title(ui, bad, el::RichText{bad, {}});
      el::progress_pill(ui, bad, gui::Colour(0, 0, 0, 0));
      el::hint(ui, long_title);
      el::semi_label(ui, bad);
      el::column_header(ui, "\xEE\x83\xB9", bad);
    });
  };
  h.frames(2, body);
  // Guards the next check: without vertices, a count of zero bad ones would prove nothing.
  EXPECT_GT(h.vertices(), 0u);
  EXPECT_EQ(h.bad_vertices(), 0u);
}

}  // namespace

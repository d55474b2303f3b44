// The shared buttons through the harness: sizes under the interface's style,
// the star's outline and fill, the dots' pill, the switch's knob over time.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "ui/elements/buttons.h"
#include "ui/elements/look.h"

namespace {

namespace el = ui::elements;
using gui::ShapeRecord;
using gui::testing::Harness;

// The style is set before the body runs, so a body can still change it for its own widgets, as the
// switch test does with the animation time.
void buttons_page(gui::Ui& ui, const std::function<void()>& body) {
  ui.style().interact_size.y = 22.0f;  // the interface's interaction height
  ui.painter(gui::Layer::Background).rect_filled({0, 0, 400, 300}, gui::Colour(18, 18, 20));
  gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle, [&] {
    ui.allocate({300, 0});
    body();
    // The page's window covers the picture, so free-standing widgets are within the pointer's reach.
    ui.set_cursor({10, 10});
    ui.allocate({370, 270});
  });
}

// The pointers lead into the harness's own record of the last frame, not to copies, so the tests
// call this again after running more frames.
std::vector<const ShapeRecord*> shapes(const Harness& h, ShapeRecord::Kind kind) {
  std::vector<const ShapeRecord*> out;
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == kind) out.push_back(&s);
  return out;
}

// The wanted points alternate between an outer radius of 7.5 and an inner one of 3.2, 36 degrees
// apart. Point 1 is (3.2 sin 36°, -3.2 cos 36°) = (1.8809, -2.5889), and point 2 is (7.5 sin 72°,
// -7.5 cos 72°) = (7.1329, -2.3176).
TEST(Star, TenPointsClockwiseFromStraightUp) {
  const auto pts = el::star_points({0.0f, 0.0f});
  ASSERT_EQ(pts.size(), 10u);
  const gui::Point want[] = {{0.0f, -7.5f}, {1.8809f, -2.5889f}, {7.1329f, -2.3176f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(pts[i].x, want[i].x, 1e-4f) << i;
    EXPECT_NEAR(pts[i].y, want[i].y, 1e-4f) << i;
  }
  // By symmetry: the lowest outer point, and the left half mirrors the right.
  EXPECT_NEAR(pts[4].y, 6.0676f, 1e-4f);
  // Point 1 pairs with 9 and 4 with 6; point 5 pairs with itself, which forces its x to 0.
  for (int i = 1; i < 10; ++i) {
    EXPECT_NEAR(pts[i].x, -pts[10 - i].x, 1e-4f) << i;
    EXPECT_NEAR(pts[i].y, pts[10 - i].y, 1e-4f) << i;
  }
  // Clockwise on screen (y down): a positive signed area.
  float area = 0.0f;
  // This sum is twice the signed area, and the modulo joins point 9 back to point 0. The first
  // term is 0 x -2.5889 - 1.8809 x -7.5, about 14.1; the reverse order would turn the sign.
  for (int i = 0; i < 10; ++i) area += pts[i].x * pts[(i + 1) % 10].y - pts[(i + 1) % 10].x * pts[i].y;
  EXPECT_GT(area, 0.0f);
}

// One star goes through four states by way of the variables the body captures by reference. The
// click flag is set and not cleared again, so it serves the first state alone.
TEST(Star, PaintedOnlyForAFavouriteOrUnderThePointerYetAlwaysClickable) {
  Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  const gui::Point c{100.0f, 100.0f};
  bool card = false, fav = false, clicked = false;
  auto body = [&](gui::Ui& ui) {
    buttons_page(ui, [&] {
      if (el::favourite_star(ui, gui::Id::of("carte", 1), card, fav, c)) clicked = true;
    });
  };
  h.move(300, 250);
  h.frames(2, body);
  EXPECT_TRUE(shapes(h, ShapeRecord::Kind::CircleFilled).empty());
  EXPECT_TRUE(shapes(h, ShapeRecord::Kind::Polyline).empty());
  EXPECT_TRUE(shapes(h, ShapeRecord::Kind::Triangle).empty());
  // Eight points below the centre is outside the star's own outline but inside the 11-point
  // backdrop, so the target is larger than the figure.
  h.click_at(c.x, c.y + 8.0f);
  h.frame(body);
  EXPECT_TRUE(clicked) << "an unpainted star still takes the click";

  // Only the card hovered: the grey outline, 1.2 wide, on the lighter backdrop.
  h.move(300, 250);
  card = true;
  h.frames(2, body);
  auto outlines = shapes(h, ShapeRecord::Kind::Polyline);
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_TRUE(outlines[0]->closed);
  EXPECT_EQ(outlines[0]->points.size(), 10u);
  EXPECT_FLOAT_EQ(outlines[0]->thickness, 1.2f);
  EXPECT_EQ(outlines[0]->colour, el::kHint);
  auto discs = shapes(h, ShapeRecord::Kind::CircleFilled);
  ASSERT_EQ(discs.size(), 1u);
  EXPECT_EQ(discs[0]->colour, el::kShade170);
  EXPECT_FLOAT_EQ(discs[0]->radius, 11.0f);

  // The star hovered: a light filled star (ten triangles) on the darker backdrop.
  h.move(c.x, c.y);
  // The card still counts as hovered here, so the star's own hover has to win over the grey
  // outline.
  h.frames(2, body);
  auto fans = shapes(h, ShapeRecord::Kind::Triangle);
  ASSERT_EQ(fans.size(), 10u);
  for (const ShapeRecord* t : fans) EXPECT_EQ(t->colour, el::kText);
  EXPECT_EQ(shapes(h, ShapeRecord::Kind::CircleFilled)[0]->colour, el::kShade230);

  // A favourite, nothing hovered: filled in the accent.
  h.move(300, 250);
  card = false;
  fav = true;
  h.frames(2, body);
  fans = shapes(h, ShapeRecord::Kind::Triangle);
  ASSERT_EQ(fans.size(), 10u);
  EXPECT_EQ(fans[0]->colour, el::kAccent);
}

// The knob travels from 9 points inside the left edge to 9 inside the right edge, 14 points on a
// track of 32. With frames of 1/24 s and an animation of 1/12 s this takes two frames, so the
// start, the middle and the end can be read.
TEST(Switch, TrackChangesAtOnceAndTheKnobGlidesOverTheAnimationTime) {
  Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  h.set_dt(1.0 / 24.0);
  bool on = false;
  gui::Rect track;
  float knob_x = -1.0f;
  gui::Colour track_colour;
  auto body = [&](gui::Ui& ui) {
    buttons_page(ui, [&] {
      ui.style().animation_time = 1.0f / 12.0f;
      track = el::switch_(ui, on, gui::Id::of("interrupteur")).rect;
    });
  };
  // The track is recognised by the exact rectangle the body has just stored, the knob by its
  // radius of 6.5. A value without a match stays as it was; knob_x starts at -1 so that a knob
  // missing at first fails the first check.
  auto read = [&] {
    for (const ShapeRecord& s : h.record().shapes()) {
      if (s.kind == ShapeRecord::Kind::RectFilled && s.rect == track) track_colour = s.colour;
      if (s.kind == ShapeRecord::Kind::CircleFilled && s.radius == 6.5f) knob_x = s.points[0].x;
    }
  };
  h.frames(2, body);
  read();
  EXPECT_FLOAT_EQ(track.width(), 32.0f);
  EXPECT_FLOAT_EQ(track.height(), 18.0f);
  EXPECT_EQ(track_colour, el::kOutline);
  EXPECT_FLOAT_EQ(knob_x, track.x0 + 9.0f);

  h.move(track.cx(), track.cy());
  h.press();
  h.frame(body);
  h.release();
  h.frame(body);  // the click
  read();
  EXPECT_TRUE(on);
  EXPECT_EQ(track_colour, el::kAccent) << "the new colour in the frame of the click";
  EXPECT_FLOAT_EQ(knob_x, track.x0 + 9.0f);
  h.frame(body);  // 1/24 s later
  read();
  // Half the time has passed but 12.25 of the 14 points are covered: 1 - (1 - 0.5)^3 = 0.875, and
  // 9 + 0.875 x 14 = 21.25. A linear glide would stand at 16.
  EXPECT_NEAR(knob_x, track.x0 + 21.25f, 1e-4f);
  h.frame(body);  // 1/12 s later
  read();
  EXPECT_FLOAT_EQ(knob_x, track.x1 - 9.0f);
}

// The page sets an interaction height of 22, so a result of 24 shows that these buttons hold a
// minimum of their own.
TEST(Buttons, ColumnButtonsAreNeverLowerThan24) {
  Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  auto body = [&](gui::Ui& ui) {
    buttons_page(ui, [&] {
      el::add_button(ui, "Ajouter une scène");
      el::new_button(ui, "Nouveau style");
    });
  };
  h.frames(2, body);
  const gui::WidgetRecord* add = h.record().find("+ AJOUTER");
  const gui::WidgetRecord* neu = h.record().find("+ NOUVEAU");
  ASSERT_TRUE(add && neu);
  EXPECT_FLOAT_EQ(add->rect.height(), 24.0f);
  EXPECT_FLOAT_EQ(neu->rect.height(), 24.0f);
  // Their looks: ink on the accent without outline; accent on ink with a 1-point accent outline.
  bool add_fill = false, new_fill = false, new_stroke = false, add_stroke = false;
  // Shapes are tied to a button by an exact match of rectangles. If several match, the last one
  // decides the fill and the stroke of the new button, while one outline is enough to set
  // add_stroke.
  for (const ShapeRecord& s : h.record().shapes()) {
    if (s.kind == ShapeRecord::Kind::RectFilled && s.rect == add->rect) add_fill = s.colour == el::kAccent && s.radius == 6.0f;
    if (s.kind == ShapeRecord::Kind::RectFilled && s.rect == neu->rect) new_fill = s.colour == el::kInk;
    if (s.kind == ShapeRecord::Kind::Rect && s.rect == neu->rect) new_stroke = s.colour == el::kAccent && s.thickness == 1.0f;
    if (s.kind == ShapeRecord::Kind::Rect && s.rect == add->rect) add_stroke = true;
  }
  EXPECT_TRUE(add_fill);
  EXPECT_TRUE(new_fill);
  EXPECT_TRUE(new_stroke);
  EXPECT_FALSE(add_stroke);
}

// In a column the button takes the whole width it is given; in a row it shrinks to its text plus
// the padding on both sides and sits in the middle of the 200 by 40 space.
TEST(Buttons, WideButtonFillsAColumnAndKeepsItsTextWidthInARow) {
  Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  float text_w = 0.0f, pad = 0.0f;
  gui::Rect row_box;
  bool clicked = false;
  auto body = [&](gui::Ui& ui) {
    buttons_page(ui, [&] {
      if (el::wide_button(ui, "Ouvrir le dossier", 300.0f)) clicked = true;
      ui.row(40.0f, false, [&] {
        // Read before the button is drawn, while the cursor still marks the corner of the space
        // the button is centred in.
        const gui::Vec2 at = ui.cursor();
        el::wide_button(ui, "Valeur d'origine", 200.0f);
        row_box = {at.x, at.y, at.x + 200.0f, at.y + 40.0f};
      });
      text_w = ui.text_size({gui::Family::Ui, 12.5f, el::kText}, "Valeur d'origine").x;
      pad = ui.style().button_padding.x;
    });
  };
  h.frames(2, body);
  const gui::WidgetRecord* col = h.record().find("Ouvrir le dossier");
  const gui::WidgetRecord* row = h.record().find("Valeur d'origine");
  ASSERT_TRUE(col && row);
  EXPECT_FLOAT_EQ(col->rect.width(), 300.0f);
  EXPECT_FLOAT_EQ(col->rect.height(), 28.0f);
  EXPECT_NEAR(row->rect.width(), text_w + 2.0f * pad, 1e-3f);
  EXPECT_FLOAT_EQ(row->rect.height(), 28.0f);
  EXPECT_NEAR(row->rect.cx(), row_box.cx(), 1e-3f);
  h.click(col->rect);
  h.frame(body);
  EXPECT_TRUE(clicked);
}

// The flags and the dot count matter as much as the colours: without them, a shape that was not
// drawn would pass unchecked.
TEST(Buttons, DotsAndGlyphButtonsAsThePointerComesOver) {
  Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  const gui::Point dots{200.0f, 200.0f};
  gui::Rect icon;
  auto body = [&](gui::Ui& ui) {
    buttons_page(ui, [&] {
      icon = el::icon_button(ui, "✎", "Renommer").rect;
      el::dots_button(ui, gui::Id::of("carte", 1), dots, "Options");
    });
  };
  struct Case {
    const char* what;
    gui::Point pointer;
    gui::Colour pill, dot;
  };
  const Case cases[] = {
      {"not hovered", {350.0f, 280.0f}, el::kShade190, el::kText},
      {"hovered", dots, el::kAccent, el::kInk},
  };
  for (const Case& c : cases) {
    h.move(c.pointer.x, c.pointer.y);
    h.frames(2, body);
    int dot_count = 0;
    bool pill = false;
    for (const ShapeRecord& s : h.record().shapes()) {
      // The pill is picked out by its centre and its width. Its radius of 9 is half its height of
      // 18, which makes the ends fully round.
      if (s.kind == ShapeRecord::Kind::RectFilled && s.rect.cx() == dots.x && s.rect.width() == 24.0f) {
        EXPECT_EQ(s.colour, c.pill) << c.what;
        EXPECT_FLOAT_EQ(s.radius, 9.0f);
        EXPECT_FLOAT_EQ(s.rect.height(), 18.0f);
        pill = true;
      }
      if (s.kind == ShapeRecord::Kind::CircleFilled && s.radius == 1.8f) {
        EXPECT_EQ(s.colour, c.dot) << c.what;
        EXPECT_FLOAT_EQ(s.points[0].y, dots.y);
        // The count goes up after this check, so here it is the dot's index from 0: the second dot
        // recorded lies on the centre, at x 200, and the first and third 5 points from it.
        EXPECT_NEAR(std::fabs(s.points[0].x - dots.x), dot_count == 1 ? 0.0f : 5.0f, 1e-4f);
        ++dot_count;
      }
    }
    EXPECT_TRUE(pill) << c.what;
    EXPECT_EQ(dot_count, 3) << c.what;
  }
  // The glyph of the square button: 17 points, 2.04 below its centre; accent under the pointer.
  EXPECT_FLOAT_EQ(icon.width(), 26.0f);
  h.move(icon.cx(), icon.cy());
  h.frames(2, body);
  bool glyph = false;
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::Text && s.text == "✎") {
      EXPECT_EQ(s.colour, el::kAccent);
      EXPECT_FLOAT_EQ(s.size, 17.0f);
      EXPECT_NEAR(s.rect.cy(), icon.cy() + 2.04f, 1e-3f);
      glyph = true;
    }
  EXPECT_TRUE(glyph);
}

// Disabling takes away the accent, the veil and the click, but the hover is still reported and the
// hover text still shown.
TEST(Buttons, ADisabledGlyphButtonIsDimmedNeverClickedYetExplainsItself) {
  Harness h({400, 300});
  ASSERT_TRUE(h.ok());
  bool enabled = true;
  gui::Response resp;
  gui::Rect icon;
  int clicks = 0;
  auto body = [&](gui::Ui& ui) {
    buttons_page(ui, [&] {
      resp = el::icon_button(ui, "🗑", "Vider la playlist", enabled);
      icon = resp.rect;
      if (resp.clicked) ++clicks;
    });
  };
  struct Case {
    const char* what;
    bool enabled, over;
    gui::Colour glyph;
    bool veil, tip;
  };
  const Case cases[] = {
      {"enabled, away", true, false, el::kText, false, false},
      {"enabled, under the pointer", true, true, el::kAccent, true, true},
      {"disabled, away", false, false, el::scaled(el::kText, 0.4f), false, false},
      {"disabled, under the pointer", false, true, el::scaled(el::kText, 0.4f), false, true},
  };
  // The body fills in the icon's rectangle, so the page has to run before the loop can aim the
  // pointer at it.
  h.frames(2, body);
  ASSERT_FLOAT_EQ(icon.width(), 26.0f);
  for (const Case& c : cases) {
    enabled = c.enabled;
    // The pointer is placed afresh for each case, because the case before ended with a click on
    // the icon.
    if (c.over) h.move(icon.cx(), icon.cy());
    else h.move(350.0f, 280.0f);
    h.frames(2, body);
    bool glyph = false, veil = false, tip = false;
    for (const ShapeRecord& s : h.record().shapes()) {
      if (s.kind == ShapeRecord::Kind::Text && s.text == "🗑") {
        EXPECT_EQ(s.colour, c.glyph) << c.what;
        glyph = true;
      }
      if (s.kind == ShapeRecord::Kind::RectFilled && s.rect == icon && s.colour == el::kVeil12) veil = true;
    }
    const gui::WidgetRecord* w = nullptr;
    // The hover text and the button are recorded under the same label, so the kind has to tell
    // them apart.
    for (const gui::WidgetRecord& r : h.record().widgets()) {
      if (r.kind == "hover_text" && r.label == "Vider la playlist") tip = true;
      if (r.kind == "icon_button" && r.label == "Vider la playlist") w = &r;
    }
    EXPECT_TRUE(glyph) << c.what;
    EXPECT_EQ(veil, c.veil) << c.what;
    EXPECT_EQ(tip, c.tip) << c.what;
    ASSERT_NE(w, nullptr) << c.what;
    EXPECT_EQ(w->enabled, c.enabled) << c.what;
    EXPECT_EQ(resp.enabled, c.enabled) << c.what;
    EXPECT_EQ(resp.hovered, c.over) << c.what;
    // A click: counted only while enabled; a disabled press reaches nothing.
    clicks = 0;
    // The click lands on the icon even in the cases that kept the pointer away, so those too check
    // whether the button accepts it.
    h.click(icon);
    h.frame(body);
    EXPECT_EQ(clicks, c.enabled ? 1 : 0) << c.what;
  }
}

}  // namespace

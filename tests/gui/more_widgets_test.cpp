// Number fields, links, collapsible headers and grids through the harness.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"

namespace {

using gui::testing::Harness;

void in_area(gui::Ui& ui, const std::function<void()>& body) {
  gui::area(ui, gui::Id::of("zone"), {10, 10}, gui::Layer::Middle, [&] {
    ui.allocate({300, 0});
    body();
  });
}

TEST(MoreWidgets, ANumberFieldIs64By18AndDragsWithinItsRange) {
  Harness h({360, 200});
  ASSERT_TRUE(h.ok());
  float v = 1.5f, crossed = 3.0f, nan = std::nanf("");
  gui::Rect r;
  auto body = [&](gui::Ui& ui) {
    in_area(ui, [&] {
      gui::drag_number(ui, gui::Id::of("n"), v, 0.1f, 0.0f, 2.0f, 1);
      r = ui.last_rect();
      gui::drag_number(ui, gui::Id::of("x"), crossed, 1.0f, 5.0f, 1.0f, 9);
      gui::drag_number(ui, gui::Id::of("nan"), nan, 1.0f, 0.0f, 1.0f, 2);
    });
  };
  h.frames(3, body);
  EXPECT_FLOAT_EQ(r.width(), 64.0f);
  EXPECT_FLOAT_EQ(r.height(), 18.0f);
  // Drawing changes nothing; the record shows the limited values.
  EXPECT_FLOAT_EQ(crossed, 3.0f);
  EXPECT_TRUE(std::isnan(nan));
  std::vector<double> shown;
  for (const auto& w : h.record().widgets())
    if (w.kind == "drag_number") shown.push_back(w.value);
  EXPECT_EQ(shown, (std::vector<double>{1.5f, 5.0, 0.0}));
  h.drag({r.cx(), r.cy()}, {r.cx() + 60, r.cy()}, 6);
  EXPECT_FLOAT_EQ(v, 2.0f);  // +6 by the drag, kept in the range
  EXPECT_EQ(h.bad_vertices(), 0u);
}

TEST(MoreWidgets, LinksUnderlineUnderThePointerAndClick) {
  Harness h({360, 120});
  ASSERT_TRUE(h.ok());
  int clicks = 0;
  auto body = [&](gui::Ui& ui) {
    in_area(ui, [&] { clicks += gui::link(ui, "kelvaro.invalid", {gui::Family::Ui, 12.5f, gui::Colour(255, 154, 31)}).clicked; });
  };
  auto underlined = [&] {
    for (const auto& s : h.record().shapes())
      if (s.kind == gui::ShapeRecord::Kind::Line) return true;
    return false;
  };
  h.move(300, 100);
  h.frames(3, body);
  EXPECT_FALSE(underlined());
  const gui::WidgetRecord* l = h.record().find("kelvaro.invalid");
  ASSERT_TRUE(l);
  h.move(l->rect.cx(), l->rect.cy());
  h.frames(2, body);
  EXPECT_TRUE(underlined());
  h.click(l->rect);
  EXPECT_EQ(clicks, 1);
}

TEST(MoreWidgets, CollapsibleHeadersFoldAndGridsLayCellsInColumns) {
  Harness h({360, 300});
  ASSERT_TRUE(h.ok());
  bool body_drawn = false;
  std::vector<gui::Rect> cells;
  int columns = 3;
  auto body = [&](gui::Ui& ui) {
    body_drawn = false;
    cells.clear();
    in_area(ui, [&] {
      gui::collapsing(ui, "Avancé", false, [&] { body_drawn = true; });
      gui::grid(ui, gui::Id::of("g"), columns, 7, [&](int) { cells.push_back(ui.allocate({20, 10})); });
    });
  };
  h.frames(3, body);
  EXPECT_FALSE(body_drawn);
  ASSERT_EQ(cells.size(), 7u);
  EXPECT_FLOAT_EQ(cells[0].y0, cells[2].y0);   // one row of three
  EXPECT_GT(cells[3].y0, cells[0].y0);         // the fourth starts the next row
  EXPECT_FLOAT_EQ(cells[3].x0, cells[0].x0);
  EXPECT_LT(cells[0].x0, cells[1].x0);
  h.click(h.record().find("Avancé")->rect);
  h.frame(body);
  EXPECT_TRUE(body_drawn);
  columns = 0;  // read as one column
  h.frames(2, body);
  ASSERT_EQ(cells.size(), 7u);
  EXPECT_FLOAT_EQ(cells[0].x0, cells[6].x0);
  EXPECT_LT(cells[0].y0, cells[1].y0);
}

}  // namespace

namespace {

// A drop-down's face opens and closes its list; the list stops at its
// maximum height, the rows past it scrolled away; a long face is cut.
TEST(MoreWidgets, ADropDownTogglesItsListAndLimitsItsHeight) {
  Harness h({360, 400});
  ASSERT_TRUE(h.ok());
  int picked = -1;
  const std::string face = "une entrée au nom bien trop long pour sa case";
  auto body = [&](gui::Ui& ui) {
    in_area(ui, [&] {
      gui::DropDownLook look;
      look.width = 100.0f;
      look.max_height = 90.0f;
      gui::drop_down(ui, gui::Id::of("liste"), face, look, [&] {
        for (int i = 0; i < 40; ++i)
          if (gui::selectable(ui, "ligne " + std::to_string(i), i == picked).clicked) picked = i;
      });
    });
  };
  h.frames(2, body);
  const gui::WidgetRecord* combo = h.record().find(face);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->kind, "combo");
  EXPECT_FLOAT_EQ(combo->rect.width(), 100.0f);
  const gui::Rect box = combo->rect;
  EXPECT_EQ(h.record().find("ligne 0"), nullptr);
  h.click(box);
  h.frames(2, body);
  const gui::WidgetRecord* first = h.record().find("ligne 0");
  ASSERT_NE(first, nullptr);
  EXPECT_GE(first->rect.y0, box.y1 - 0.5f);
  // A click where an unlimited list would hold its eighth row falls outside
  // the list: nothing picked, the list closed.
  const gui::WidgetRecord* eighth = h.record().find("ligne 7");
  ASSERT_NE(eighth, nullptr);
  ASSERT_GT(eighth->rect.cy(), box.y1 + 100.0f);
  h.click_at(eighth->rect.cx(), eighth->rect.cy());
  h.frames(2, body);
  EXPECT_EQ(picked, -1);
  EXPECT_EQ(h.record().find("ligne 0"), nullptr);
  h.click(box);
  h.frames(2, body);
  h.click(h.record().find("ligne 1")->rect);
  h.frames(1, body);
  EXPECT_EQ(picked, 1);
  // A second click on the face closes the list.
  h.click(box);
  h.frames(2, body);
  EXPECT_EQ(h.record().find("ligne 0"), nullptr);
  // The face text is cut to the box: no text shape wider than it.
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.rect.x0 >= box.x0 && s.rect.y0 >= box.y0 - 1.0f && s.rect.y1 <= box.y1 + 1.0f) {
      EXPECT_LE(s.rect.x1, box.x1 + 0.5f);
    }
}

}  // namespace

namespace {

// A flow lays items left to right and starts a line when the next one would
// pass the width; a line always holds one item, however wide; end() leaves
// the cursor under the tallest item of the last line.
TEST(MoreWidgets, AFlowWrapsItsItems) {
  Harness h({360, 300});
  ASSERT_TRUE(h.ok());
  std::vector<gui::Rect> got;
  float after = 0.0f;
  h.frames(2, [&](gui::Ui& ui) {
    gui::area(ui, gui::Id::of("zone"), {10, 10}, gui::Layer::Middle, [&] {
      ui.child(gui::Id::of("c"), {10, 10, 260, 290}, [&] {
        got.clear();
        gui::Flow flow(ui, {6.0f, 4.0f});
        for (gui::Vec2 s : {gui::Vec2{100, 20}, gui::Vec2{100, 30}, gui::Vec2{100, 20}, gui::Vec2{400, 10},
                            gui::Vec2{std::nanf(""), 10}})
          got.push_back(flow.next(s));
        flow.end();
        after = ui.cursor().y;
      });
    });
  });
  ASSERT_EQ(got.size(), 5u);
  EXPECT_FLOAT_EQ(got[1].x0, got[0].x1 + 6.0f);
  EXPECT_FLOAT_EQ(got[1].y0, got[0].y0);
  EXPECT_FLOAT_EQ(got[2].x0, got[0].x0);                  // 100 + 6 + 100 + 6 + 100 > 250
  EXPECT_FLOAT_EQ(got[2].y0, got[0].y0 + 30.0f + 4.0f);   // under the taller of the first line
  EXPECT_FLOAT_EQ(got[3].x0, got[0].x0);                  // too wide for any line: one of its own
  EXPECT_FLOAT_EQ(got[3].width(), 400.0f);
  EXPECT_FLOAT_EQ(got[4].width(), 0.0f);                  // a size that is not a number is none
  EXPECT_GE(after, got[4].y1);
}

TEST(MoreWidgets, AMultiLineEditorKeepsItsLineBreaks) {
  Harness h({360, 200});
  ASSERT_TRUE(h.ok());
  std::string text = "Bonsoir";
  bool changed = false;
  gui::Rect r;
  auto body = [&](gui::Ui& ui) {
    in_area(ui, [&] {
      gui::TextEditorOptions o;
      o.size = {240.0f, 90.0f};
      const gui::Response e = gui::text_editor(ui, gui::Id::of("texte"), text, o);
      r = e.rect;
      changed = changed || e.changed;
    });
  };
  h.frames(2, body);
  EXPECT_FLOAT_EQ(r.width(), 240.0f);
  EXPECT_FLOAT_EQ(r.height(), 90.0f);
  h.click(r);
  h.frame(body);
  // Enter starts a new line instead of ending the edit (held over a frame:
  // the GUI reads the keys' state once a frame).
  h.key_down(SDLK_END, KMOD_CTRL);
  h.frame(body);
  h.key_up(SDLK_END, KMOD_CTRL);
  h.frame(body);
  h.key_down(SDLK_RETURN);
  h.frame(body);
  h.key_up(SDLK_RETURN);
  h.frame(body);
  h.text("Paris");
  h.frames(2, body);
  EXPECT_EQ(text, "Bonsoir\nParis");
  EXPECT_TRUE(changed);
  bool recorded = false;
  for (const auto& w : h.record().widgets())
    if (w.kind == "text_editor" && w.label == text) recorded = w.on;
  EXPECT_TRUE(recorded) << "recorded with its text, focused";
  // Sizes that are not numbers fall back; nothing drawn out of place.
  auto odd = [&](gui::Ui& ui) {
    in_area(ui, [&] {
      gui::TextEditorOptions o;
      o.size = {std::nanf(""), std::nanf("")};
      gui::text_editor(ui, gui::Id::of("bizarre"), text, o);
    });
  };
  h.frames(2, odd);
  EXPECT_EQ(h.bad_vertices(), 0u);
}

TEST(MoreWidgets, DashedOutlinesFollowTheRoundedRectangle) {
  Harness h({360, 200});
  ASSERT_TRUE(h.ok());
  struct Case {
    gui::Rect r;
    float radius, dash, gap;
    bool drawn;
  };
  const Case cases[] = {
      {{20, 20, 180, 110}, 8.0f, 4.0f, 3.0f, true},
      {{20, 20, 180, 110}, 500.0f, 4.0f, 3.0f, true},  // the radius held to half the height
      {{20, 20, 180, 110}, 0.0f, 0.0f, 0.0f, true},     // dashes and gaps of at least half a point
      {{20, 20, 20, 110}, 8.0f, 4.0f, 3.0f, false},     // no width
      {{std::nanf(""), 20, 180, 110}, 8.0f, 4.0f, 3.0f, false},
  };
  for (const Case& c : cases) {
    h.frame([&](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("zone"), {0, 0}, gui::Layer::Middle, [&] {
        ui.allocate({360, 200});
        ui.painter().rect_dashed(c.r, c.radius, gui::Stroke{1.0f, gui::Colour(52, 52, 58)}, c.dash, c.gap);
      });
    });
    std::size_t runs = 0;
    float longest = 0.0f;
    bool inside = true;
    for (const auto& s : h.record().shapes()) {
      if (s.kind != gui::ShapeRecord::Kind::Polyline) continue;
      ++runs;
      float len = 0.0f;
      for (std::size_t i = 1; i < s.points.size(); ++i)
        len += std::hypot(s.points[i].x - s.points[i - 1].x, s.points[i].y - s.points[i - 1].y);
      longest = std::fmax(longest, len);
      for (const gui::Point& p : s.points)
        inside = inside && p.x >= c.r.x0 - 0.01f && p.x <= c.r.x1 + 0.01f && p.y >= c.r.y0 - 0.01f && p.y <= c.r.y1 + 0.01f;
    }
    EXPECT_EQ(runs > 0, c.drawn) << c.radius << " " << c.dash;
    if (!c.drawn) continue;
    EXPECT_TRUE(inside);
    EXPECT_LE(longest, std::fmax(c.dash, 0.5f) + 0.01f);
    // Perimeter about 500 points: one dash per dash + gap.
    if (c.dash == 4.0f && c.radius == 8.0f) {
      EXPECT_GT(runs, 60u);
      EXPECT_LT(runs, 80u);
    }
    EXPECT_LT(runs, 700u);
  }
}

}  // namespace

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

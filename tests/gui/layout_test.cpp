// Rows left to right and right to left, text fields taking the focus,
// scroll areas and hover texts, through the harness.
#include <gtest/gtest.h>

#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"

namespace {

using gui::testing::Harness;

void in_zone(gui::Ui& ui, const std::function<void()>& body) {
  gui::area(ui, gui::Id::of("zone"), {10, 10}, gui::Layer::Middle, [&] {
    ui.allocate({280, 0});
    body();
  });
}

TEST(Layout, RowsRunEitherWayAndCentreTheirItems) {
  Harness h({320, 200});
  ASSERT_TRUE(h.ok());
  gui::Rect a, b, c, d;
  float used = 0.0f, left_after = 0.0f, top = 0.0f;
  auto body = [&](gui::Ui& ui) {
    in_zone(ui, [&] {
      top = ui.cursor().y;
      ui.row(30, false, [&] {
        a = ui.allocate({40, 10});
        b = ui.allocate({20, 20});
        left_after = ui.available().x;
      });
      used = ui.last_row_width();
      ui.row(22, true, [&] {
        c = ui.allocate({50, 22});
        d = ui.allocate({30, 10});
      });
    });
  };
  h.frames(3, body);
  const float sp = h.ui().style().item_spacing.x;
  EXPECT_FLOAT_EQ(a.x0, 10.0f);
  EXPECT_FLOAT_EQ(b.x0, a.x1 + sp);
  EXPECT_FLOAT_EQ(a.cy(), b.cy());           // centred on the row
  EXPECT_FLOAT_EQ(a.cy(), top + 15.0f);
  EXPECT_FLOAT_EQ(used, 40.0f + sp + 20.0f);
  EXPECT_FLOAT_EQ(left_after, 280.0f - used);
  // Right to left: the first item flush with the right edge.
  EXPECT_FLOAT_EQ(c.x1, 290.0f);
  EXPECT_FLOAT_EQ(d.x1, c.x0 - sp);
  EXPECT_FLOAT_EQ(d.cy(), c.cy());
  EXPECT_GE(c.y0, top + 30.0f);               // below the first row
}

// A tick box in a row takes its room, with or without its text: what
// follows starts after it, not over it.
TEST(Layout, ATickBoxInARowMovesTheRowOn) {
  Harness h({320, 120});
  ASSERT_TRUE(h.ok());
  bool on = false;
  gui::Rect bare, after_bare, labelled, after_labelled;
  auto body = [&](gui::Ui& ui) {
    in_zone(ui, [&] {
      ui.row(28, false, [&] {
        bare = gui::checkbox(ui, "", on).rect;
        after_bare = ui.allocate({20, 10});
      });
      ui.row(28, false, [&] {
        labelled = gui::checkbox(ui, "Boucle", on).rect;
        after_labelled = ui.allocate({20, 10});
      });
    });
  };
  h.frames(2, body);
  const float sp = h.ui().style().item_spacing.x;
  EXPECT_GT(bare.width(), 0.0f);
  EXPECT_FLOAT_EQ(after_bare.x0, bare.x1 + sp);
  EXPECT_GT(labelled.width(), bare.width());  // the text is part of it
  EXPECT_FLOAT_EQ(after_labelled.x0, labelled.x1 + sp);
}

TEST(Layout, ATextFieldTakesTheFocusWithTheCaretAtTheEnd) {
  Harness h({320, 120});
  ASSERT_TRUE(h.ok());
  std::string text = "Scène";
  bool focus = false;
  bool wants = false;
  auto body = [&](gui::Ui& ui) {
    in_zone(ui, [&] {
      gui::TextFieldOptions o;
      o.take_focus = focus;
      focus = false;
      gui::text_field(ui, gui::Id::of("nom"), text, o);
    });
    wants = ui.wants_keyboard();
  };
  h.frames(2, body);
  EXPECT_FALSE(wants);
  focus = true;
  h.frames(2, body);
  EXPECT_TRUE(wants);
  h.text(" 2");
  h.frames(2, body);
  EXPECT_EQ(text, "Scène 2");  // typed at the end
  EXPECT_TRUE(h.ui().input().wants_keyboard());
}

TEST(Layout, AScrollAreaIsAsHighAsItsContentUpToItsMaximum) {
  Harness h({320, 300});
  ASSERT_TRUE(h.ok());
  int rows = 3;
  gui::Rect after;
  auto body = [&](gui::Ui& ui) {
    in_zone(ui, [&] {
      const float top = ui.cursor().y;
      gui::scroll_area(ui, gui::Id::of("liste"), 120, [&] {
        for (int i = 0; i < rows; ++i) ui.allocate({100, 20});
      });
      after = ui.allocate({10, 1});
      after.y0 -= top;
    });
  };
  h.frames(3, body);
  const float few = after.y0;
  EXPECT_LT(few, 120.0f);
  EXPECT_GT(few, 3 * 20.0f);
  rows = 40;
  h.frames(3, body);
  EXPECT_LE(after.y0, 120.0f + h.ui().style().item_spacing.y + 1.0f);
  EXPECT_GT(after.y0, few);
}

TEST(Layout, HoverTextShowsOnEnabledAndDisabledWidgets) {
  Harness h({320, 160});
  ASSERT_TRUE(h.ok());
  auto body = [&](gui::Ui& ui) {
    in_zone(ui, [&] {
      gui::ButtonLook off;
      off.enabled = false;
      gui::button(ui, "Exporter", off);
      ui.hover_text("Ouvrez un projet d'abord");
    });
  };
  h.frames(2, body);
  const gui::WidgetRecord* found = h.record().find("Exporter");
  ASSERT_TRUE(found);
  // Each frame writes a new record: the button's place is kept, not its entry.
  const gui::WidgetRecord button = *found;
  const gui::WidgetRecord* b = &button;
  h.move(b->rect.cx(), b->rect.cy());
  h.frames(2, body);
  // The tooltip draws its text after a short rest; step past it.
  h.set_dt(0.5);
  h.frames(2, body);
  bool shown = false;
  for (const auto& s : h.record().shapes()) shown |= s.text == "Ouvrez un projet d'abord";
  // Tooltip texts go through the GUI's own text, not our painter: look at the pixels instead.
  int lit = 0;
  for (std::uint32_t y = static_cast<std::uint32_t>(b->rect.y1); y < 160; ++y)
    for (std::uint32_t x = 0; x < 320; ++x) lit += h.picture().pixel(x, y)[0] > 120;
  EXPECT_TRUE(shown || lit > 20);
}

}  // namespace

// The interface's look on a page of widgets drawn through the harness,
// read back at known places (within 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "gfx/image.h"
#include "gui/painter.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "ui/mod/style.h"

namespace {

using gui::testing::Harness;
using Rgb = std::array<int, 3>;

// Coordinates are cut to whole pixels, so an edge at 400 read at 399.5 gives column 399, the last
// one inside. The point must lie inside the picture.
Rgb at(const gfx::Image& img, float x, float y) {
  const std::uint8_t* p = img.pixel(static_cast<int>(x), static_cast<int>(y));
  return {p[0], p[1], p[2]};
}
// Blending and rounding may move a channel by 1: for 18,18,20 a reading of 19,17,20 passes and
// 20,18,20 fails.
bool near(Rgb a, Rgb b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(a[c] - b[c]) > 1) return false;
  return true;
}
std::string text(Rgb c) { return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]); }
// Variadic because the commas in a colour would otherwise split it into several macro arguments;
// the braces put the three numbers back together.
#define EXPECT_RGB(got, ...) EXPECT_TRUE(near(got, Rgb{__VA_ARGS__})) << text(got)

// Counts the pixels that differ from the background. The rectangle is widened to whole pixels, so
// one from 10.4 to 20.2 covers columns 10 to 20 and partly covered edges count too.
int ink(const gfx::Image& img, gui::Rect r, Rgb background) {
  int n = 0;
  for (int y = static_cast<int>(r.y0); y < static_cast<int>(std::ceil(r.y1)); ++y)
    for (int x = static_cast<int>(r.x0); x < static_cast<int>(std::ceil(r.x1)); ++x)
      if (!near(at(img, static_cast<float>(x), static_cast<float>(y)), background)) ++n;
  return n;
}

// Lighter than the dialog's fill, so a shadow falling on it shows as a measurable darkening.
constexpr Rgb kBackdrop{90, 90, 96};

// A dialog holding three buttons, a check box, a slider half way, an empty
// text field and two icons, over a grey backdrop.
struct Page {
  Harness h{{640, 480}};
  bool check = false;
  float value = 0.5f;
  std::string field;
  gui::Rect icons[2];
  // The style is set before the first frame. A harness that failed to start is left alone here,
  // and the test must check ok() before it draws.
  Page() {
    if (!h.ok()) return;
    ui::setup_style(h.ui().style());
    h.ui().apply_style();
  }
  // Runs the whole page again. The widgets' values live in Page, so they carry over from one frame
  // to the next, and the icons' places are noted anew.
  void frame() {
    h.frame([&](gui::Ui& ui) {
      ui.painter(gui::Layer::Background)
          .rect_filled({0, 0, 640, 480}, gui::Colour(kBackdrop[0], kBackdrop[1], kBackdrop[2]));
      ui::dialog_window(ui, "Page de style", [&] {
        gui::button(ui, "Repos");
        gui::button(ui, "Survol");
        gui::button(ui, "Appui");
        gui::checkbox(ui, "Case", check);
        gui::slider(ui, gui::Id::of("page", "glissiere"), value, 0.0f, 1.0f);
        gui::text_field(ui, gui::Id::of("page", "champ"), field, {.width = 200.0f});
        ui.row(40.0f, false, [&] {
          const gui::TextStyle big{gui::Family::Ui, 26.0f, gui::Colour(233, 231, 226)};
          for (int i = 0; i < 2; ++i) {
            const std::string icon = ui.fonts().icon(i == 0 ? "triangle-alert" : "circle-check");
            // The icon is a piece of text: its measured size is reserved in the row, and the
            // rectangle obtained serves both to draw it and, later, to look for its ink.
            const gui::Rect r = ui.allocate(ui.text_size(big, icon));
            ui.painter().text({r.x0, r.y0}, icon, big);
            icons[i] = r;
          }
        });
      });
    });
  }
  // A missing label fails the test but still yields an empty record, so the caller can read a
  // rectangle without a null pointer. Callers copy that rectangle before drawing again.
  const gui::WidgetRecord& find(const std::string& label) {
    static const gui::WidgetRecord none;
    const gui::WidgetRecord* w = h.record().find(label);
    EXPECT_TRUE(w) << label;
    return w ? *w : none;
  }
};

TEST(VisualStyle, TheValuesOfTheInterfacesLook) {
  gui::Style s;
  ui::setup_style(s);
  EXPECT_EQ(s.text.heading.family, gui::Family::Semi);
  EXPECT_EQ(s.text.heading.size, 18.0f);
  EXPECT_EQ(s.text.body.size, 13.5f);
  EXPECT_EQ(s.text.monospace.family, gui::Family::Mono);
  EXPECT_EQ(s.text.monospace.size, 11.5f);
  EXPECT_EQ(s.item_spacing, (gui::Vec2{8.0f, 8.0f}));
  EXPECT_EQ(s.button_padding, (gui::Vec2{10.0f, 5.0f}));
  EXPECT_EQ(s.interact_size, (gui::Vec2{40.0f, 22.0f}));
  EXPECT_EQ(s.slider_rail_height, 5.0f);
  EXPECT_TRUE(s.slider_trailing_fill);
  // The five states share rounding, text colour and a zero expansion, so a button keeps its shape
  // when hovered or pressed; the page test below tells them apart by their fill.
  for (const gui::StateLook* l : {&s.not_interactive, &s.at_rest, &s.hovered, &s.pressed, &s.open}) {
    EXPECT_EQ(l->rounding, 6.0f);
    EXPECT_EQ(l->expansion, 0.0f);
    EXPECT_EQ(l->fg_stroke.colour, gui::Colour(233, 231, 226));
  }
  EXPECT_EQ(s.open.bg_stroke, s.pressed.bg_stroke);
  EXPECT_EQ(s.window_shadow.offset, (gui::Vec2{10.0f, 20.0f}));
  EXPECT_EQ(s.window_shadow.blur, 15.0f);
  EXPECT_EQ(s.window_shadow.colour, gui::Colour(0, 0, 0, 96));
}

TEST(VisualStyle, APageOfWidgetsReadsTheLooksColours) {
  Page page;
  ASSERT_TRUE(page.h.ok());
  ASSERT_TRUE(page.h.gui().fonts().has_icons());
  // Drawn twice so that the places are read once the dialog has been laid out from measured
  // contents.
  page.frame();
  page.frame();
  const gfx::Image& img = page.h.picture();
  // The page's picture, for a look by eye.
  if (const char* out = std::getenv("KELVARO_PAGE_DE_STYLE")) (void)gfx::write_png(out, img);

  // The dialog: its inside, its edge, its shadow past the lower right corner.
  const gui::Rect dlg = page.find("Page de style").rect;
  // An empty record from a failed lookup stops here, before its zero rectangle is used to pick
  // pixels.
  ASSERT_GT(dlg.width(), 100.0f);
  // The dialog sits 40 above the middle of the 480 high picture, so its centre is near 200.
  EXPECT_NEAR(dlg.cy(), 240.0f - 40.0f, 1.0f);
  EXPECT_RGB(at(img, dlg.x1 - 6, dlg.cy()), 18, 18, 20);
  EXPECT_RGB(at(img, dlg.x1 - 0.5f, dlg.cy()), 52, 52, 58);
  EXPECT_RGB(at(img, 5, 5), kBackdrop[0], kBackdrop[1], kBackdrop[2]);
  // The shadow is shifted by 10 and 20, so a point 9 right of and 19 below the corner is outside
  // the dialog but still under it. Red must fall below 86, more than the tolerance could explain.
  const Rgb shade = at(img, dlg.x1 + 9, dlg.y1 + 19);
  EXPECT_LT(shade[0], kBackdrop[0] - 4) << text(shade);

  // A button at rest shows the window's fill through it.
  const gui::Rect rest = page.find("Repos").rect;
  // 3 in from the left is still within the button's padding of 10, so no letter is hit.
  EXPECT_RGB(at(img, rest.x0 + 3, rest.cy()), 18, 18, 20);
  // A check box's box, a text field.
  const gui::Rect box = page.find("Case").rect;
  EXPECT_RGB(at(img, box.x0 + box.height() * 0.5f, box.cy()), 233, 231, 226);
  // The field and the slider were given ids and no label, so they are looked up by kind; the page
  // holds one of each.
  const gui::WidgetRecord* field = nullptr;
  for (const auto& w : page.h.record().widgets())
    if (w.kind == "text_field") field = &w;
  ASSERT_TRUE(field);
  EXPECT_RGB(at(img, field->rect.x1 - 6, field->rect.cy()), 11, 11, 12);

  // The slider: a rail 5 high, orange left of the handle, light right of it.
  const gui::WidgetRecord* slider = nullptr;
  for (const auto& w : page.h.record().widgets())
    if (w.kind == "slider") slider = &w;
  ASSERT_TRUE(slider);
  const gui::Rect sr = slider->rect;
  // At 0.5 the handle is in the middle, so 20 in from either end is clear of it and well past the
  // rail's ends, which lie 7 in.
  EXPECT_RGB(at(img, sr.x0 + 20, sr.cy()), 224, 130, 26);
  EXPECT_RGB(at(img, sr.x1 - 20, sr.cy()), 233, 231, 226);
  // Counts the light pixels down one column. A rail 5 high that starts between two pixel rows has
  // only 4 full rows, its two end rows being blended, hence 4 or 5.
  int rail_rows = 0;
  for (float y = sr.y0; y < sr.y1; y += 1.0f)
    if (near(at(img, sr.x1 - 20, y), {233, 231, 226})) ++rail_rows;
  EXPECT_GE(rail_rows, 4);
  EXPECT_LE(rail_rows, 5);
  // The recorded shape gives the exact height that pixels cannot. Matching both ends, 7 in from
  // each side, leaves out the orange part, which stops at the handle.
  bool rail_recorded = false;
  for (const auto& sh : page.h.record().shapes())
    if (sh.kind == gui::ShapeRecord::Kind::RectFilled && sh.points.size() == 2 && sh.points[0].x == sr.x0 + 7.0f &&
        sh.points[1].x == sr.x1 - 7.0f)
      rail_recorded = std::fabs((sh.points[1].y - sh.points[0].y) - 5.0f) < 1e-3f;
  EXPECT_TRUE(rail_recorded);

  // Ink where the two icons stand.
  EXPECT_EQ(page.h.gui().fonts().icon("triangle-alert"), "\xee\x86\x93");  // U+E193
  EXPECT_EQ(page.h.gui().fonts().icon("circle-check"), "\xee\x88\xa6");    // U+E226
  // A glyph that was not drawn would leave the dialog's fill alone and count close to zero.
  for (const gui::Rect& r : page.icons) {
    ASSERT_GT(r.width(), 10.0f);
    EXPECT_GT(ink(img, r, {18, 18, 20}), 30);
  }

  // Hovered, then pressed.
  const gui::Rect hover = page.find("Survol").rect;
  page.h.move(hover.cx(), hover.cy());
  page.frame();
  page.frame();
  EXPECT_RGB(at(page.h.picture(), hover.x0 + 3, hover.cy()), 25, 25, 27);
  const gui::Rect press = page.find("Appui").rect;
  // The pointer is brought over the button and a frame drawn before the press, so the press lands
  // on a button already under it. It is held while the picture is read, since the pressed look
  // needs the button down.
  page.h.move(press.cx(), press.cy());
  page.frame();
  page.h.press();
  page.frame();
  page.frame();
  EXPECT_RGB(at(page.h.picture(), press.x0 + 3, press.cy()), 31, 31, 33);
  page.h.release();
  page.frame();
}

}  // namespace

// The sound setting cards and the text layer's insert-field menu through the harness.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "ui/elements/look.h"
#include "ui/elements/son/sound_setting.h"
#include "ui/habillage/insert_field.h"

namespace {

namespace el = ui::elements;
using gui::ShapeRecord;
using gui::testing::Harness;

// Checks the sound pictograms twice, first as bare points computed for a rectangle, then as shapes
// recorded from drawn frames, and finally the text that a click in the insert-field menu appends.
// Both interface tests draw through this page, so they share its ground, origin and width of 320.
// The harness rebuilds its record with each frame: a test draws a few frames, finds a shape or
// widget, sends input at its rectangle and reads the result afterwards. The edited values and the
// text live in the test and are captured by reference, so they last from frame to frame.
void fields_page(gui::Ui& ui, const std::function<void()>& body) {
  ui.style().interact_size.y = 22.0f;
  ui.painter(gui::Layer::Background).rect_filled({0, 0, 500, 400}, gui::Colour(18, 18, 20));
  gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle, [&] {
    ui.allocate({320, 0});
    body();
  });
}

TEST(SoundSetting, PictogramsByKind) {
  // The rectangle starts at y = 100 rather than 0, so a pictogram that ignored r.y0 would miss the
  // centre line (100 + 160) / 2 = 130.
  const gui::Rect r{0.0f, 100.0f, 300.0f, 160.0f};
  const float cy = 130.0f;
  std::array<gui::Point, 61> s{};
  auto sens = el::sound_pictogram(0, r, s);
  // Steps 24 to 60 inclusive make 60 - 24 + 1 = 37 points. Step i lies at x = 14 + 44 * i / 60, so
  // the curve starts at 14 + 17.6 = 31.6 and ends at 58.
  ASSERT_EQ(sens.size(), 37u) << "from i = 24";
  EXPECT_NEAR(sens.front().x, 14.0f + 44.0f * 0.4f, 1e-4f);
  EXPECT_NEAR(sens.back().x, 58.0f, 1e-4f);
  // One and a half turns give sin(3π), nearly zero: the curve must end back on the centre line.
  EXPECT_NEAR(sens.back().y, cy - 9.0f * std::sin(6.2831853f * 1.5f), 1e-3f);
  const auto dots = el::sensitivity_dots(r);
  // The dots stand at x = 12, 18 and 24, left of the curve's start at 31.6, so the two parts do
  // not overlap.
  EXPECT_EQ(dots[0], (gui::Point{12.0f, cy - 4.0f}));
  EXPECT_EQ(dots[1], (gui::Point{18.0f, cy + 5.0f}));
  EXPECT_EQ(dots[2], (gui::Point{24.0f, cy - 7.0f}));
  auto calm = el::sound_pictogram(1, r, s);
  ASSERT_EQ(calm.size(), 61u);
  float top = 0.0f;
  // y grows downwards, so cy - p.y is the height above the centre line; points below it give a
  // negative value and leave the maximum alone.
  for (const gui::Point& p : calm) top = std::fmax(top, cy - p.y);
  EXPECT_NEAR(top, 9.0f, 0.05f) << "an even wave of 9";
  // 7 and -1 name no card drawn here; they must meet the same checks as kind 2, so an unknown kind
  // still yields a full pictogram.
  for (int kind : {2, 7, -1}) {
    auto teeth = el::sound_pictogram(kind, r, s);
    ASSERT_EQ(teeth.size(), 61u);
    // Eight teeth: the peaks at h = (k + 0.5) / 8, growing from 30 % to 100 % of 14.
    EXPECT_NEAR(teeth[0].y, cy, 1e-4f);
    EXPECT_NEAR(cy - teeth[60].y, 0.0f, 1e-3f);
    // The last peak, k = 7, lies at h = 7.5 / 8 = 0.9375, where the height is 14 * (0.3 + 0.7 *
    // 0.9375) = 13.39.
    const float h = 7.5f / 8.0f;
    const float want = 14.0f * (0.3f + 0.7f * h);
    const float at = cy - (14.0f * (0.3f + 0.7f * h));
    (void)at;
    float best = 0.0f;
    for (const gui::Point& p : teeth) best = std::fmax(best, cy - p.y);
    // With steps of 1/60 the last peak falls at step 56.25, between two samples, so the highest
    // point is held to a range, above 11.9 and up to 13.39, instead of one value.
    EXPECT_LE(best, want + 1e-3f) << kind;
    EXPECT_GT(best, 14.0f * 0.85f) << kind;  // sampled near the last peak
  }
}

TEST(SoundSetting, ThreeCardsKeepTheirPictogramsInTheMargin) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  float values[3] = {1.0f, 0.5f, 2.5f};
  auto body = [&](gui::Ui& ui) {
    fields_page(ui, [&] {
      el::sound_setting(ui, 0, "Sensibilité", values[0], {0.0f, 3.0f});
      el::sound_setting(ui, 1, "Lissage", values[1], {0.0f, 0.95f});
      el::sound_setting(ui, 2, "Amplitude", values[2], {0.0f, 8.0f});
    });
  };
  // Parks the pointer in the far corner, off the cards, so that no hover state affects the shapes
  // read below.
  h.move(490, 390);
  h.frames(3, body);
  // These pointers lead into the harness's record and hold only until the next frame; whatever is
  // needed after the drag is copied first.
  std::vector<const ShapeRecord*> cards, lines, polys;
  for (const ShapeRecord& s : h.record().shapes()) {
    // Shapes carry no name, so colour or stroke thickness tells them apart, and the loop below
    // pairs the three lists by drawing order.
    if (s.kind == ShapeRecord::Kind::RectFilled && s.colour == el::kCardPanel) cards.push_back(&s);
    if (s.kind == ShapeRecord::Kind::Line && s.colour == el::kOutline) lines.push_back(&s);
    if (s.kind == ShapeRecord::Kind::Polyline && s.thickness == 1.6f) polys.push_back(&s);
  }
  if (const char* keep = std::getenv("KELVARO_GARDER_CAPTURES"))
    (void)gfx::write_png(std::filesystem::path(keep) / "cartes-son.png", h.picture());
  ASSERT_EQ(cards.size(), 3u);
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(polys.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const gui::Rect r = cards[i]->rect;
    EXPECT_FLOAT_EQ(r.width(), 320.0f);
    // The divider stands 72 from the card's left edge while the pictogram ends at 58, which leaves
    // 14 clear between them.
    EXPECT_FLOAT_EQ(lines[i]->points[0].x, r.x0 + 72.0f);
    EXPECT_FLOAT_EQ(lines[i]->points[0].y, r.y0);
    EXPECT_FLOAT_EQ(lines[i]->points[1].y, r.y1);
    for (const gui::Point& p : polys[i]->points) {
      EXPECT_GE(p.x, r.x0 + 12.0f);
      EXPECT_LE(p.x, r.x0 + 58.0f + 1e-3f);
      EXPECT_GT(p.y, r.y0);
      EXPECT_LT(p.y, r.y1);
    }
    EXPECT_EQ(polys[i]->colour, el::kText);
    if (i > 0) { EXPECT_GT(r.y0, cards[i - 1]->rect.y1 - 1e-3f) << "one under another"; }
  }
  // The slider inside the 86-point margin, its value at 2 decimals.
  int sliders = 0;
  for (const auto& w : h.record().widgets())
    if (w.kind == "slider") {
      EXPECT_GE(w.rect.x0, cards[sliders]->rect.x0 + 86.0f - 1e-3f);
      EXPECT_LE(w.rect.x1, cards[sliders]->rect.x1 - 12.0f + 1e-3f);
      ++sliders;
    }
  EXPECT_EQ(sliders, 3);
  bool text = false;
  for (const ShapeRecord& s : h.record().shapes()) text = text || (s.kind == ShapeRecord::Kind::Text && s.text == "2.50");
  EXPECT_TRUE(text);
  // Dragging the amplitude's slider changes the value, not the pictogram.
  const std::vector<gui::Point> before = polys[2]->points;
  const gui::WidgetRecord* amp = nullptr;
  int n = 0;
  for (const auto& w : h.record().widgets())
    if (w.kind == "slider" && n++ == 2) amp = &w;
  ASSERT_TRUE(amp);
  const gui::Rect ar = amp->rect;  // copied: the record is rebuilt every frame
  // The drag ends 10 short of the slider's right edge, near the top of the range 0 to 8, so the
  // amplitude must rise above its initial 2.5.
  h.drag({ar.x0 + 20.0f, ar.cy()}, {ar.x1 - 10.0f, ar.cy()}, 4);
  h.frames(2, body);
  EXPECT_GT(values[2], 2.5f);
  std::vector<gui::Point> after;
  int k = 0;
  // k advances only on a matching polyline, thanks to the short-circuit, so k == 2 picks the third
  // card's pictogram.
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::Polyline && s.thickness == 1.6f && k++ == 2) after = s.points;
  EXPECT_EQ(after, before);
  EXPECT_EQ(h.bad_vertices(), 0u);
}

TEST(InsertFieldMenu, EntriesAndWhatAClickAppends) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  std::string text = "Salut ";
  bool changed = false;
  bool open = true;
  auto body = [&](gui::Ui& ui) {
    fields_page(ui, [&] {
      gui::menu_button(ui, "Insérer", [&] { ui::habillage::insert_field_menu(text, changed, ui); });
    });
    (void)open;
  };
  h.frames(2, body);
  ASSERT_TRUE(h.record().find("Insérer"));
  // Copied because the same rectangle reopens the menu twice more below, long after this record is
  // gone.
  const gui::Rect button = h.record().find("Insérer")->rect;
  h.click(button);
  h.frames(2, body);
  if (const char* keep = std::getenv("KELVARO_GARDER_CAPTURES"))
    (void)gfx::write_png(std::filesystem::path(keep) / "menu-insertion.png", h.picture());
  const gui::WidgetRecord* first = h.record().find("Heure   {heure}");
  ASSERT_TRUE(first) << "the translated label, three spaces, the placeholder";
  EXPECT_GE(first->rect.width(), 200.0f - 20.0f);
  ASSERT_TRUE(h.record().find("Tempo (BPM)   {bpm}"));
  const gui::Rect bpm = h.record().find("Tempo (BPM)   {bpm}")->rect;
  for (const char* l : {"Date   {date}", "Titre du morceau   {titre}", "Nom de la scène   {scene}"}) {
    EXPECT_TRUE(h.record().find(l)) << l;
  }
  // No frame is drawn explicitly before the checks, so they rely on the click running the page's
  // body itself.
  h.click(bpm);
  EXPECT_EQ(text, "Salut {bpm}") << "no space added";
  EXPECT_TRUE(changed);
  h.frames(2, body);
  EXPECT_FALSE(h.record().find("Heure   {heure}")) << "the menu closed after the click";
  // On an empty text; after 64 KiB of text.
  text.clear();
  h.click(button);
  h.frames(2, body);
  ASSERT_TRUE(h.record().find("Tempo (BPM)   {bpm}"));
  h.click(h.record().find("Tempo (BPM)   {bpm}")->rect);
  EXPECT_EQ(text, "{bpm}");
  text = std::string(65536, 'a');
  h.click(button);
  h.frames(2, body);
  ASSERT_TRUE(h.record().find("Heure   {heure}"));
  h.click(h.record().find("Heure   {heure}")->rect);
  // "{heure}" is 7 bytes, so the text must grow to exactly 65543: nothing cut off and no separator
  // added.
  EXPECT_EQ(text.size(), 65536u + 7u);
  EXPECT_EQ(text.substr(65536), "{heure}");
}

}  // namespace

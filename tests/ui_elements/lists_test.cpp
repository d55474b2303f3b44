// Rows, cards, picture cards, the search field, the combo, the favourites
// toggle and the workshop lists' header through the harness, with pixel
// probes on the harness picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "gui/panels.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "ui/elements/lists.h"
#include "ui/elements/look.h"

namespace {

namespace el = ui::elements;
using gui::ShapeRecord;
using gui::testing::Harness;

// Opaque backdrop under the translucent fills. The pixel probes blend over these exact channels,
// so a change here moves expected values such as the (51, 37, 21) of the selected row.
constexpr gui::Colour kPanel{18, 18, 20};

// A 300-point column at (10, 10) over the panel's colour.
void lists_page(gui::Ui& ui, const std::function<void()>& body) {
  // The style is filled in before apply_style and before the area opens, so that the widgets in
  // the body are laid out and coloured with it.
  ui.style().interact_size.y = 22.0f;
  ui.style().extreme_bg = gui::Colour(11, 11, 12);
  // The favourites toggle test looks for this very orange as the fill of the switched-on button.
  ui.style().selection_fill = gui::Colour(224, 130, 26);
  ui.apply_style();
  // Painted on the Background layer, beneath the Middle layer that holds the page, so a probe
  // through a tinted row reads the tint mixed with the panel colour.
  ui.painter(gui::Layer::Background).rect_filled({0, 0, 500, 400}, kPanel);
  gui::area(ui, gui::Id::of("page"), {10, 10}, gui::Layer::Middle, [&] {
    // A zero-height allocation 300 wide fixes the column's width before the body runs; rows and
    // the filter field then measure 300.
    ui.allocate({300, 0});
    body();
  });
}

// Finds the first recorded text that starts with the prefix, since cut texts end in an ellipsis
// and can't be looked up whole. Recording order matters when two texts share a prefix. The pointer
// leads into the frame's record, so it must not be used after another frame has run.
const ShapeRecord* text_shape(const Harness& h, const std::string& prefix) {
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::Text && s.text.rfind(prefix, 0) == 0) return &s;
  return nullptr;
}
// Matches the rectangle exactly, without tolerance, so callers pass a widget's own rectangle or
// rebuild it with the same arithmetic. The loop runs to the end and keeps the last match; with no
// match the result is null, which the tests also use to prove that a shape is absent.
const ShapeRecord* shape_on(const Harness& h, ShapeRecord::Kind kind, gui::Rect r) {
  const ShapeRecord* found = nullptr;
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == kind && s.rect == r) found = &s;
  return found;
}
// Counts nth down on widgets of the right kind alone, because the && skips the decrement for other
// kinds. With nth = 1 the first match compares 1 with 0 and leaves 0, and the second match is
// returned. Null when there are too few.
const gui::WidgetRecord* widget(const Harness& h, const std::string& kind, int nth = 0) {
  for (const auto& w : h.record().widgets())
    if (w.kind == kind && nth-- == 0) return &w;
  return nullptr;
}

// The ellipsis takes three bytes in UTF-8. The size test comes first because size() - 3 would wrap
// around on a shorter string.
bool ends_with_ellipsis(const std::string& s) { return s.size() >= 3 && s.compare(s.size() - 3, 3, "\xE2\x80\xA6") == 0; }

TEST(ListRows, LongTextIsCutOnOneLineAndTheSelectedFillReadsBack) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  const std::string long_text(300, 'm');
  int clicked = -1;
  auto body = [&](gui::Ui& ui) {
    lists_page(ui, [&] {
      if (el::list_row(ui, "Principale", true).clicked) clicked = 0;
      if (el::list_row(ui, long_text, false).clicked) clicked = 1;
    });
  };
  // The pointer is parked outside the column, which ends at x = 310, so that no row shows its
  // hovered look in the first checks.
  h.move(480, 390);
  h.frames(2, body);
  const gui::WidgetRecord* sel = widget(h, "list_row", 0);
  const gui::WidgetRecord* other = widget(h, "list_row", 1);
  ASSERT_TRUE(sel && other);
  EXPECT_FLOAT_EQ(sel->rect.width(), 300.0f);
  EXPECT_FLOAT_EQ(sel->rect.height(), 28.0f);
  const ShapeRecord* cut = text_shape(h, "mmm");
  ASSERT_TRUE(cut);
  EXPECT_TRUE(ends_with_ellipsis(cut->text));
  EXPECT_FLOAT_EQ(cut->rect.x0, other->rect.x0 + 8.0f);
  // The text starts 8 points in and keeps 8 free on the right, which leaves 284 of the row's 300.
  EXPECT_LE(cut->rect.width(), 300.0f - 16.0f);
  EXPECT_NEAR(cut->rect.cy(), other->rect.cy(), 0.5f);
  const ShapeRecord* name = text_shape(h, "Principale");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->colour, el::kAccent);
  const ShapeRecord* fill = shape_on(h, ShapeRecord::Kind::RectFilled, sel->rect);
  ASSERT_TRUE(fill);
  EXPECT_EQ(fill->colour, el::kOrangeTintRow);
  // (36, 22, 4, 36) over (18, 18, 20) reads (51, 37, 21).
  const std::uint8_t* px = h.picture().pixel(static_cast<int>(sel->rect.x1) - 3, static_cast<int>(sel->rect.cy()));
  // The tint is premultiplied, so its channels are added to the part of the panel its alpha lets
  // through: 36 + 18 × 219 / 255 is about 51.5, and the blue is 4 + 20 × 219 / 255, about 21.2.
  // The probe sits 3 points from the right edge, far from the short name.
  EXPECT_NEAR(px[0], 51, 1);
  EXPECT_NEAR(px[1], 37, 1);
  EXPECT_NEAR(px[2], 21, 1);
  // Hovered: the veil 12; a click reports itself.
  const gui::Rect second = other->rect;  // copied: the record is rebuilt every frame
  h.move(second.cx(), second.cy());
  h.frames(2, body);
  fill = shape_on(h, ShapeRecord::Kind::RectFilled, second);
  ASSERT_TRUE(fill);
  EXPECT_EQ(fill->colour, el::kVeil12);
  // The result is checked straight after the click, without frames in between: click itself plays
  // the body given to the last frames call, and the row's response sets the variable.
  h.click(second);
  EXPECT_EQ(clicked, 1);
}

// Three cards with different last arguments and states. The first part measures the texts of the
// selected card; the second hovers the third card, so that the selected, idle and hovered looks
// can be read from one and the same frame.
TEST(ListCards, ButtonsNarrowTheTextsAndEachStateHasItsLook) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  const std::string long_title(300, 'w');
  auto body = [&](gui::Ui& ui) {
    lists_page(ui, [&] {
      el::list_card(ui, long_title, "3 scènes, le live", true, 2);
      el::list_card(ui, "Néon", "inutilisé", false, 0);
      el::list_card(ui, "Brume", "inutilisé", false, 1);
    });
  };
  h.move(480, 390);
  h.frames(2, body);
  ASSERT_TRUE(widget(h, "list_card", 0) && widget(h, "list_card", 1) && widget(h, "list_card", 2));
  // Copies, not pointers into the record: the frames run after the pointer moves rebuild the
  // record, while these rectangles are still needed to find the fills and outlines.
  const gui::WidgetRecord sel_copy = *widget(h, "list_card", 0), idle_copy = *widget(h, "list_card", 1),
                          third_copy = *widget(h, "list_card", 2);
  const gui::WidgetRecord *sel = &sel_copy, *idle = &idle_copy, *third = &third_copy;
  EXPECT_FLOAT_EQ(sel->rect.height(), 50.0f);
  const ShapeRecord* title = text_shape(h, "www");
  ASSERT_TRUE(title);
  EXPECT_TRUE(ends_with_ellipsis(title->text));
  // The upper bound keeps the title clear of the 76 points held back on this card. The lower bound
  // on the next line shows that it is cut no earlier than needed: on a card 300 wide, the title
  // must measure more than 204 and at most 224.
  EXPECT_LE(title->rect.width(), sel->rect.width() - 76.0f);
  EXPECT_GT(title->rect.width(), sel->rect.width() - 76.0f - 20.0f);
  EXPECT_FLOAT_EQ(title->rect.x0, sel->rect.x0 + 12.0f);
  EXPECT_FLOAT_EQ(title->rect.y0, sel->rect.y0 + 8.0f);
  EXPECT_EQ(title->colour, el::kAccent);
  const ShapeRecord* sub = text_shape(h, "3 scènes");
  ASSERT_TRUE(sub);
  EXPECT_FLOAT_EQ(sub->rect.y0, sel->rect.y0 + 30.0f);
  EXPECT_EQ(sub->colour, el::kHint);
  EXPECT_EQ(sub->size, 9.5f);

  h.move(third->rect.cx(), third->rect.cy());
  h.frames(2, body);
  struct Case {
    const gui::WidgetRecord* card;
    gui::Colour fill, stroke;
    float width;
  };
  // The fill and the outline are recorded on the same rectangle and told apart by their kind.
  // Selection shows in both and thickens the stroke to 1.5; hovering changes the fill but leaves
  // the outline as on an idle card.
  const Case cases[] = {{sel, el::kOrangeTintCard, el::kAccent, 1.5f},
                        {idle, el::kInk, el::kOutline, 1.0f},
                        {third, el::kVeil5, el::kOutline, 1.0f}};
  for (const Case& c : cases) {
    const ShapeRecord* f = shape_on(h, ShapeRecord::Kind::RectFilled, c.card->rect);
    const ShapeRecord* s = shape_on(h, ShapeRecord::Kind::Rect, c.card->rect);
    ASSERT_TRUE(f && s) << c.card->label;
    EXPECT_EQ(f->colour, c.fill) << c.card->label;
    EXPECT_FLOAT_EQ(f->radius, 8.0f);
    EXPECT_EQ(s->colour, c.stroke) << c.card->label;
    EXPECT_FLOAT_EQ(s->thickness, c.width) << c.card->label;
  }
}

// Opaque white, so that a tint or a shade over it reads back as its own arithmetic, without a
// picture's colours mixed in.
gfx::Image white(std::uint32_t w, std::uint32_t h) {
  gfx::Image img(w, h);
  std::fill(img.rgba.begin(), img.rgba.end(), std::uint8_t{255});
  return img;
}

TEST(PictureCards, TitleBadgeBandAndDimmingFollowTheFace) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  // Four cards of 160 by 90, set 20 apart in both directions. Since they don't touch, a shape's
  // rectangle is enough to tell which card it belongs to.
  const gui::Rect bare{20, 20, 180, 110}, pictured{200, 20, 360, 110}, dimmed{20, 130, 180, 220}, square{200, 130, 360, 220};
  auto body = [&](gui::Ui& ui) {
    lists_page(ui, [&] {
      ui.allocate({470, 370});  // the cards lie inside the page's window
      const gui::TextureRef tex = ui.textures().put("blanc", white(16, 9));
      gui::Painter p = ui.painter();
      el::paint_card(ui, p, bare, {.title = "Galaxie", .kind = "procédurale", .number = 3});
      el::paint_card(ui, p, pictured, {.title = "Forêt", .kind = "vidéo", .selected = true, .picture = tex});
      el::paint_card(ui, p, dimmed, {.title = "Sommeil", .kind = "vidéo", .picture = tex, .dimmed = true});
      el::paint_card(ui, p, square, {.title = "Bas carré", .kind = "3d", .hovered = true, .square_bottom = true});
    });
  };
  h.frames(2, body);
  // Without a picture, with a number: no band, the title 15 below the top from 35, the badge at (6, 6).
  const ShapeRecord* t = text_shape(h, "Galaxie");
  ASSERT_TRUE(t);
  // The title starts beyond the badge, whose right edge lies 28 from the card's left. Cards
  // without a number start theirs at 9, as the pictured card below shows.
  EXPECT_FLOAT_EQ(t->rect.x0, bare.x0 + 35.0f);
  EXPECT_NEAR(t->rect.cy(), bare.y0 + 15.0f, 0.5f);
  const gui::Rect badge{bare.x0 + 6, bare.y0 + 6, bare.x0 + 28, bare.y0 + 22};
  const ShapeRecord* b = shape_on(h, ShapeRecord::Kind::RectFilled, badge);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->colour, el::kShade190);
  // The prefix "3" also fits the kind label of the last card, "3d" in capitals. The lookup returns
  // the badge because the card with the number is painted first; the centre check below would
  // catch a mix-up.
  const ShapeRecord* n = text_shape(h, "3");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->colour, el::kHint);
  EXPECT_NEAR(n->rect.cx(), badge.cx(), 0.5f);
  // The two bounds confine the search to the top-left card: the pictured card starts at x = 200,
  // beyond 180, and the lower cards' bands end at 220, below 110.
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::RectFilled && s.colour == el::kShade170 && s.rect.y1 <= bare.y1 && s.rect.x0 < bare.x1) {
      ADD_FAILURE() << "a band on the card without picture";
    }
  // The kind label: upper-cased, mono 8.5, hint grey, its bottom 7 above the card's.
  const ShapeRecord* kind = text_shape(h, "PROCÉDURALE");
  ASSERT_TRUE(kind);
  EXPECT_EQ(kind->colour, el::kHint);
  EXPECT_FLOAT_EQ(kind->rect.x0, bare.x0 + 9.0f);
  EXPECT_NEAR(kind->rect.y1, bare.y1 - 7.0f, 1e-3f);

  // With a picture: the band over the bottom 34, the title 24 above the bottom.
  const ShapeRecord* band = shape_on(h, ShapeRecord::Kind::RectFilled, {pictured.x0, pictured.y1 - 34, pictured.x1, pictured.y1});
  ASSERT_TRUE(band);
  EXPECT_EQ(band->colour, el::kShade170);
  const ShapeRecord* ft = text_shape(h, "Forêt");
  ASSERT_TRUE(ft);
  EXPECT_FLOAT_EQ(ft->rect.x0, pictured.x0 + 9.0f);
  // With a picture the title is placed from the bottom edge: 110 - 24 puts its centre at y = 86,
  // inside the band that runs from 76 to 110.
  EXPECT_NEAR(ft->rect.cy(), pictured.y1 - 24.0f, 0.5f);

  // Dimmed: the picture tinted (89, 89, 89, 89), the title at 35 %, the kind label in full grey.
  const ShapeRecord* img = shape_on(h, ShapeRecord::Kind::Image, dimmed);
  ASSERT_TRUE(img);
  // 35 % of 255 is 89.25, rounded to 89. Alpha is scaled along with the colours because the tint
  // is premultiplied.
  EXPECT_EQ(img->colour, gui::Colour(89, 89, 89, 89));
  EXPECT_EQ(text_shape(h, "Sommeil")->colour, el::kText.scaled(0.35f));
  // Two cards carry this kind, one dimmed and one not. Counting the hint-coloured labels proves
  // that dimming leaves the kind label alone: a faded one would bring the count down to 1.
  int grey_kinds = 0;
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::Text && s.text == "VIDÉO") grey_kinds += s.colour == el::kHint;
  EXPECT_EQ(grey_kinds, 2);

  // Square bottom: no outline at all.
  EXPECT_FALSE(shape_on(h, ShapeRecord::Kind::Rect, square));
  // The counterpart of the line above: the same lookup does find an outline on an ordinary card,
  // so the null result for the square one means something.
  EXPECT_TRUE(shape_on(h, ShapeRecord::Kind::Rect, bare));

  // Probes: the selected card's stroke (inside its edge: the edge's own
  // column at full strength), the band over the white picture.
  const std::uint8_t* stroke = h.picture().pixel(static_cast<int>(pictured.x0), static_cast<int>(pictured.cy()));
  EXPECT_NEAR(stroke[0], 255, 1);
  EXPECT_NEAR(stroke[1], 154, 1);
  EXPECT_NEAR(stroke[2], 31, 1);
  // Near the right edge and 4 above the bottom: inside the band, yet away from the title and the
  // kind label, which start at the left.
  const std::uint8_t* shade = h.picture().pixel(static_cast<int>(pictured.x1) - 30, static_cast<int>(pictured.y1) - 4);
  // The selected tint lies over the band too: (85, 85, 85) under (20, 12, 2, 20).
  EXPECT_NEAR(shade[0], 20 + 85 * 235 / 255, 1);
  EXPECT_NEAR(shade[1], 12 + 85 * 235 / 255, 1);
  EXPECT_NEAR(shade[2], 2 + 85 * 235 / 255, 1);
  const std::uint8_t* plain_band = h.picture().pixel(static_cast<int>(dimmed.x1) - 30, static_cast<int>(dimmed.y1) - 4);
  // The dimmed picture at 35 % over the card's ink, then 170 of shade over it.
  const float under = 89.0f + 11.0f * (1.0f - 89.0f / 255.0f);
  // The arithmetic gives 89 + 11 × 166 / 255, about 96.2, and a third of that is about 32.1. The
  // wider tolerance leaves room for rounding at each blend.
  EXPECT_NEAR(plain_band[0], under * 85.0f / 255.0f, 1.5);
}

// Overlong and malformed texts, a negative number, an empty and an inverted rectangle, and a
// texture removed before its card is painted. The body runs first with the texture present, then
// with it gone, and the vertices must stay finite.
TEST(PictureCards, BadInputsDrawWithoutNaN) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  const std::string huge(10000, 'x');
  // A lead byte without its continuation, then two bytes that can't occur in UTF-8 at all.
  const std::string broken = "\xC3\x28\xFF\xFE titre";
  bool released = false;
  auto body = [&](gui::Ui& ui) {
    lists_page(ui, [&] {
      // The picture is put back each frame, so that once released is set the removal falls between
      // taking the reference and painting with it, which is the case under test.
      gui::TextureRef tex = ui.textures().put("passager", white(4, 4));
      if (released) ui.textures().remove("passager");  // the card still holds its old reference
      gui::Painter p = ui.painter();
      el::paint_card(ui, p, {20, 20, 180, 110}, {.title = huge, .kind = huge, .number = -7, .picture = tex});
      el::paint_card(ui, p, {20, 120, 20, 120}, {.title = broken, .kind = broken});
      el::paint_card(ui, p, {200, 120, 150, 100}, {.title = "à l'envers", .number = 1});
      el::list_row(ui, huge, false);
      el::list_card(ui, broken, huge, true, 40);
    });
  };
  h.frames(2, body);
  released = true;
  h.frames(2, body);
  EXPECT_EQ(h.bad_vertices(), 0u);
  const ShapeRecord* t = text_shape(h, "xxx");
  ASSERT_TRUE(t);
  // Ten thousand letters must reach the painter as a short cut text. The lower-case prefix can't
  // match the same string used as a kind label, which is drawn in capitals.
  EXPECT_LT(t->text.size(), 200u);
}

TEST(SearchKey, FoldsAccentsButNotLigaturesNorOtherLetters) {
  struct Case {
    const char* in;
    const char* out;
  };
  // What folds is a chosen set, not every accent: à, â, ä, é, ê, ï, ô, ö, ù, û, ü and ç lose their
  // mark, while ñ, á and ÿ keep theirs. Œ is lower-cased but stays one letter.
  const Case cases[] = {
      {"É", "e"}, {"Ï", "i"}, {"Œ", "œ"}, {"ñ", "ñ"}, {"á", "á"}, {"Écho Çà", "echo ca"},
      {"ÂÄàâä", "aaaaa"}, {"ÔÖÙÛÜ", "oouuu"}, {"æÿ", "æÿ"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(el::search_key(c.in), c.out) << c.in;
  EXPECT_NE(el::search_key("Œuvre"), el::search_key("oeuvre"));
  // Both sides go through the key: the text becomes "foret d'erables" and the query "erable",
  // which is found inside it. An empty query matches. "brûme" folds to "brume", but "brúme" keeps
  // its ú and finds nothing.
  EXPECT_TRUE(el::matches("Forêt d'Érables", "érable"));
  EXPECT_TRUE(el::matches("n'importe quoi", ""));
  EXPECT_TRUE(el::matches("Brume", "brûme"));
  EXPECT_FALSE(el::matches("Brume", "brúme"));
}

// Every code point up to U+00FF, and broken sequences, key the same alone as
// in a text that needs the whole Unicode lower case ("Ā" ends it: "ā").
TEST(SearchKey, LatinTextsKeyAsInAnyOtherText) {
  std::vector<std::string> texts;
  for (unsigned cp = 1; cp <= 0xff; ++cp) {
    std::string t;
    // Below 0x80 a code point is its own byte. From there to 0xFF it takes two: é, 0xE9, becomes
    // 0xC3 0xA9, the top two bits going into the lead byte and the lower six into the
    // continuation.
    if (cp < 0x80) t += static_cast<char>(cp);
    else t += {static_cast<char>(0xc0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3f))};
    // The letters on both sides show that the conversion resumes properly after the character:
    // "xéY" must key as "xey".
    texts.push_back("x" + t + "Y");
  }
  // The literal is split in "\xc3" "A" because a hex escape takes as many hex digits as follow,
  // and A would be read as one of them.
  for (const char* broken : {"\xc3", "a\xc3", "\xc3" "A", "\xc2\xc3", "\xff", "\xe9t\xe9", "\x80"}) texts.push_back(broken);
  // "Ā" is U+0100, the first code point past the range, and its two bytes come right after the
  // text. A text that ends in a lone lead byte must therefore not swallow the first of them.
  for (const std::string& t : texts) EXPECT_EQ(el::search_key(t + "Ā"), el::search_key(t) + "ā") << t;
}

TEST(SearchField, TheClearGlyphEmptiesTheTextAndTypingGoesOn) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  std::string text;
  gui::Rect field;
  auto body = [&](gui::Ui& ui) { lists_page(ui, [&] { field = el::search_field(ui, text, "Filtrer…", 240.0f).rect; }); };
  h.frames(2, body);
  EXPECT_FALSE(widget(h, "clear")) << "no glyph and no click area while empty";
  EXPECT_FLOAT_EQ(field.width(), 240.0f);
  // The text belongs to the test and is edited between frames; the field must show the clear glyph
  // from the string it is handed, not from what was typed.
  text = "brume";
  h.frames(2, body);
  ASSERT_TRUE(widget(h, "clear"));
  const gui::WidgetRecord clear_copy = *widget(h, "clear");
  const gui::WidgetRecord* clear = &clear_copy;
  EXPECT_FLOAT_EQ(clear->rect.width(), 18.0f);
  // With a width of 18 and its centre 13 from the right, the click area spans from 22 to 4 points
  // inside the field's edge.
  EXPECT_FLOAT_EQ(clear->rect.cx(), field.x1 - 13.0f);
  EXPECT_FLOAT_EQ(clear->rect.cy(), field.cy());
  const ShapeRecord* glyph = nullptr;
  // The glyph is a text shape like the field's content, so it is picked out by its size of 13 and
  // by lying within 20 points of the right edge.
  for (const ShapeRecord& s : h.record().shapes())
    if (s.kind == ShapeRecord::Kind::Text && s.size == 13.0f && s.rect.cx() > field.x1 - 20.0f) glyph = &s;
  ASSERT_TRUE(glyph);
  EXPECT_EQ(glyph->colour, el::kHint);
  EXPECT_NEAR(glyph->rect.cy(), field.cy() + 1.56f, 1e-3f);
  h.move(clear->rect.cx(), clear->rect.cy());
  h.frames(2, body);
  EXPECT_TRUE(shape_on(h, ShapeRecord::Kind::RectFilled, clear->rect));
  h.click(clear->rect);
  EXPECT_EQ(text, "");
  h.frame(body);
  // Typed without clicking the field first: the letters arrive only if clearing the text gave the
  // keyboard back.
  h.text("néon");
  h.frame(body);
  h.frame(body);
  EXPECT_EQ(text, "néon") << "the field has the keyboard again";
}

TEST(Combo, AnIndexPastTheEndShowsNothingAndTheCurrentOptionChoosesNothing) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  const std::vector<std::string> options{"Projet", "Modèles"};
  // Past the end of a two-entry list: the button must stay blank and, once open, no row may be
  // marked as current.
  std::size_t current = 5;
  std::optional<std::size_t> got;
  int answers = 0;
  auto body = [&](gui::Ui& ui) {
    lists_page(ui, [&] {
      // Counts the answers besides keeping the last one, so the test can tell "nothing chosen"
      // from "the current option chosen again".
      if (auto i = el::choice_combo(ui, "origine_styles", options, current)) {
        got = i;
        ++answers;
      }
    });
  };
  h.frames(2, body);
  ASSERT_TRUE(widget(h, "button"));
  EXPECT_EQ(widget(h, "button")->label, "");
  const gui::Rect button = widget(h, "button")->rect;
  EXPECT_FLOAT_EQ(button.width(), 130.0f);
  h.click(button);
  h.frames(2, body);
  const gui::WidgetRecord* first = widget(h, "list_row", 0);
  ASSERT_TRUE(first);
  EXPECT_GE(first->rect.width() + 12.0f, 150.0f - 1e-3f) << "the list, margins and all, at least 150 wide";
  for (const auto& w : h.record().widgets())
    if (w.kind == "list_row") { EXPECT_FALSE(w.on) << w.label; }
  // The index becomes valid while the list is open, which turns the first row into the current
  // option. Clicking that row must close the list without giving an answer.
  current = 0;
  h.frames(2, body);
  ASSERT_TRUE(widget(h, "list_row", 0)) << "still open";
  h.click(widget(h, "list_row", 0)->rect);
  h.frames(2, body);
  EXPECT_EQ(answers, 0) << "the current option chooses nothing";
  EXPECT_FALSE(widget(h, "list_row")) << "the list closed";
  // The rectangle was copied before the list opened, so it still serves here after the record has
  // been rebuilt several times.
  h.click(button);
  h.frames(2, body);
  ASSERT_TRUE(widget(h, "list_row", 1)) << "open again";
  h.click(widget(h, "list_row", 1)->rect);
  EXPECT_EQ(got, 1u);
}

TEST(FavouritesToggle, LabelCountAndTheSelectedLook) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  bool on = false;
  auto body = [&](gui::Ui& ui) { lists_page(ui, [&] { el::favourites_toggle(ui, on, 3); }); };
  h.move(480, 390);
  h.frames(2, body);
  ASSERT_TRUE(h.record().find("\u2605 Favoris  3"));
  const gui::Rect b = h.record().find("\u2605 Favoris  3")->rect;
  EXPECT_EQ(text_shape(h, "\u2605 Favoris  3")->size, 12.0f);
  h.click(b);
  EXPECT_TRUE(on);
  // The click left the pointer on the button; it moves away so that the fill read next is the
  // selected one and not a hovered look.
  h.move(480, 390);
  h.frames(2, body);
  const ShapeRecord* fill = shape_on(h, ShapeRecord::Kind::RectFilled, b);
  ASSERT_TRUE(fill);
  EXPECT_EQ(fill->colour, gui::Colour(224, 130, 26));
  EXPECT_EQ(text_shape(h, "\u2605 Favoris  3")->colour, el::kInk);
  h.click(b);
  EXPECT_FALSE(on);
}

TEST(FilterBar, NewButtonOriginChoiceAndTheFieldAcrossTheWidth) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  unsigned origin = 0;
  bool favourites = false, created = false;
  std::string filter;
  auto body = [&](gui::Ui& ui) {
    lists_page(ui, [&] {
      // The return value reports the new button alone. The origin, the favourites switch and the
      // filter text are written straight into the caller's variables, which the checks below read.
      if (el::filter_bar(ui, "origine_styles", "S", "Styles", "Nouveau style", origin, favourites, 2, filter)) created = true;
    });
  };
  h.frames(2, body);
  ASSERT_TRUE(h.record().find("+ NOUVEAU") && widget(h, "text_field") && h.record().find("Projet"));
  // The rectangles are copied here because the clicks further down run more frames and replace the
  // record.
  const gui::Rect neu = h.record().find("+ NOUVEAU")->rect;
  const gui::Rect field = widget(h, "text_field")->rect;
  const gui::Rect combo = h.record().find("Projet")->rect;
  EXPECT_NEAR(field.width(), 300.0f, 0.5f) << "Filtrer… fills the width";
  EXPECT_GT(field.y0, neu.y1);
  h.click(neu);
  EXPECT_TRUE(created);
  h.click(combo);
  h.frames(2, body);
  ASSERT_TRUE(widget(h, "list_row", 1));
  h.click(widget(h, "list_row", 1)->rect);
  EXPECT_EQ(origin, 1u);
  ASSERT_TRUE(h.record().find("\u2605 Favoris  2"));
  h.click(h.record().find("\u2605 Favoris  2")->rect);
  EXPECT_TRUE(favourites);
}

// A library column as a panel builds it: the header, rows, cards and a
// strip of picture cards, each below the one before (nothing drawn over
// another). KELVARO_GARDER_CAPTURES=dir keeps the picture.
TEST(ListPage, HeaderRowsAndCardsStackDownTheColumn) {
  Harness h({500, 400});
  ASSERT_TRUE(h.ok());
  unsigned origin = 0;
  bool favourites = false;
  std::string filter = "fo";
  auto body = [&](gui::Ui& ui) {
    lists_page(ui, [&] {
      el::filter_bar(ui, "origine_styles", ui.fonts().icon("layers"), "Styles", "Nouveau style", origin, favourites, 2,
                     filter);
      el::list_row(ui, "Forêt de nuit", true);
      el::list_row(ui, "Fondu lent au noir sur toute la longueur de la rangée", false);
      el::list_card(ui, "Folie douce", "3 effets · bloom, grain, vignette", true, 2);
      el::list_card(ui, "Fort contraste", "1 effet · courbes", false, 2);
      // Cards drawn through the painter take no room in the layout, so their strip is allocated
      // first; the three rectangles are then cut out of it.
      const gui::Rect strip = ui.allocate({300.0f, 70.0f});
      const gui::TextureRef tex = ui.textures().put("blanc", white(16, 9));
      gui::Painter p = ui.painter();
      // Two gaps of 8 leave 284 for three cards, about 94.7 each. The last card is placed from the
      // strip's right edge, so rounding can't push it outside.
      const float w = (strip.width() - 16.0f) / 3.0f;
      el::paint_card(ui, p, {strip.x0, strip.y0, strip.x0 + w, strip.y1},
                     {.title = "Forêt", .kind = "vidéo", .number = 1, .selected = true, .picture = tex});
      el::paint_card(ui, p, {strip.x0 + w + 8.0f, strip.y0, strip.x0 + 2.0f * w + 8.0f, strip.y1},
                     {.title = "Galaxie", .kind = "procédurale", .number = 2});
      el::paint_card(ui, p, {strip.x1 - w, strip.y0, strip.x1, strip.y1},
                     {.title = "Sommeil", .kind = "vidéo", .picture = tex, .dimmed = true});
    });
  };
  h.frames(3, body);
  EXPECT_EQ(h.bad_vertices(), 0u);
  // Gathered in the order the body draws them: field, rows, cards. The comparison below is between
  // neighbours, so the order here must follow the body.
  std::vector<gui::Rect> stack;
  ASSERT_TRUE(widget(h, "text_field"));
  stack.push_back(widget(h, "text_field")->rect);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(widget(h, "list_row", i)) << i;
    stack.push_back(widget(h, "list_row", i)->rect);
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(widget(h, "list_card", i)) << i;
    stack.push_back(widget(h, "list_card", i)->rect);
  }
  for (std::size_t i = 1; i < stack.size(); ++i) EXPECT_LE(stack[i - 1].y1, stack[i].y0) << i;
  EXPECT_LT(stack.back().y1, 400.0f) << "the whole column fits the page";
  // The picture is written only when the variable is set, and the result is dropped on purpose: a
  // failed write doesn't fail the test.
  if (const char* keep = std::getenv("KELVARO_GARDER_CAPTURES"))
    (void)gfx::write_png(std::filesystem::path(keep) / "listes.png", h.picture());
}

}  // namespace

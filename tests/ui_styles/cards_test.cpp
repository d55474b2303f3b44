// Style cards and effect icons through the toolkit's harness: which icons
// stand for a style, how the card draws them with its badge and name, and
// where an icon's picture comes from (once per kind and run).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "ui/styles/cards.h"
#include "ui/elements/look.h"
#include "../support/temp_dir.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
namespace st = ui::styles;
using gui::testing::Harness;
using styles_test::fx;
using styles_test::page;
using styles_test::texts;

// Fills an image with one colour, encodes it and writes it to p. A fatal assertion returns from
// this helper alone, so after a failed encode no file is written, the failure is recorded and the
// calling test goes on without its picture.
void write_png(const fs::path& p, std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
  gfx::Image img(w, h);
  // The buffer holds four bytes a pixel, so i % 4 picks the channel: byte 5 is the second pixel's
  // green and takes rgba[1].
  for (std::size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = rgba[i % 4];
  auto bytes = gfx::encode_png(img);
  ASSERT_TRUE(bytes.ok());
  testing_support::write_file(p, std::string(bytes->begin(), bytes->end()));
}

// A PNG whose header declares the size and that holds nothing else.
std::string png_header_only(std::uint32_t w, std::uint32_t h) {
  // The signature holds no zero byte, so the plain literal gives all eight bytes; the literal
  // further down does hold zeros and needs an explicit length.
  std::string s = "\x89PNG\r\n\x1a\n";
  // Appends a number with its high byte first, as PNG stores them: 30000 is 0x7530 and becomes 00
  // 00 75 30.
  auto be = [&](std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  // The header's data length: 4 bytes of width, 4 of height and the 5 bytes added last make 13.
  be(13);
  s += "IHDR";
  be(w);
  be(h);
  // The length 5 is passed because the literal contains zero bytes; without it the string would
  // stop after the second byte and the header would be too short.
  s += std::string("\x08\x06\x00\x00\x00", 5);
  // Zero fills the four bytes of the checksum field, and no data chunk follows. The whole file is
  // 33 bytes, whatever size it declares.
  be(0);
  return s;
}

// effect_icons skips disabled effects and unknown kinds, gives the first three that remain an icon
// and counts the rest in `further`. Five usable effects give 3 icons and 2 further; zoom, x,
// miroir off, rotation and pixels leave three usable ones, so 3 and 0.
TEST(EffectIcons, TheFirstThreeEnabledKnownEffectsAndTheCountOfTheOthers) {
  struct Case {
    const char* what;
    std::vector<project::EffectDef> chain;
    std::size_t icons;
    unsigned further;
  };
  const std::vector<Case> cases = {
      {"no effect", {}, 0, 0},
      {"only disabled", {fx("zoom", false), fx("miroir", false)}, 0, 0},
      {"only unknown kinds", {fx("inconnu"), fx(""), fx("../x")}, 0, 0},
      {"five", {fx("zoom"), fx("miroir"), fx("rotation"), fx("pixels"), fx("kaleidoscope")}, 3, 2},
      {"three", {fx("zoom"), fx("miroir"), fx("rotation")}, 3, 0},
      {"four", {fx("zoom"), fx("miroir"), fx("rotation"), fx("pixels")}, 3, 1},
      {"unknown and disabled not counted", {fx("zoom"), fx("x"), fx("miroir", false), fx("rotation"), fx("pixels")}, 3, 0},
  };
  Harness h({200, 100});
  ASSERT_TRUE(h.ok());
  ui::UiState state;
  for (const Case& c : cases) {
    // A fresh result for each case, so nothing from the previous chain can satisfy the checks.
    st::EffectIcons got;
    h.frame([&](gui::Ui& ui) { got = st::effect_icons(ui, state, c.chain); });
    EXPECT_EQ(got.icons.size(), c.icons) << c.what;
    EXPECT_EQ(got.further, c.further) << c.what;
  }
  // A disabled effect among the first three: the next enabled one takes its place.
  st::EffectIcons got, want;
  // Both sides are built in the same frame from the same state, so the icons can be compared
  // directly. The skipped miroir must leave no gap: pixels moves up to third place.
  h.frame([&](gui::Ui& ui) {
    got = st::effect_icons(ui, state, std::vector{fx("zoom"), fx("miroir", false), fx("rotation"), fx("pixels")});
    want.icons = {st::effect_icon(ui, state, "zoom"), st::effect_icon(ui, state, "rotation"),
                  st::effect_icon(ui, state, "pixels")};
  });
  EXPECT_EQ(got.icons, want.icons);
  // Gives the comparison above its weight: if the kinds shared one icon, a wrong choice of effects
  // would compare equal too.
  EXPECT_NE(st::effect_icon(h.ui(), state, "zoom"), st::effect_icon(h.ui(), state, "rotation"))
      << "two kinds with glyphs of their own";
}

// effect_icon_in looks the kind up in the cache before the folder. An entry holds a texture, or an
// empty optional when no picture could be used, and both kinds of answer last as long as the map.
TEST(EffectIcons, APictureIsReadOnceAKindWithoutOneOrOutsideTheTableShowsItsGlyph) {
  testing_support::TempDir dir;
  const fs::path folder = dir / "icons/effets";
  write_png(folder / "zoom.png", 64, 64, {200, 100, 50, 128});
  write_png(dir / "icons/x.png", 8, 8, {255, 255, 255, 255});  // "../x" from the folder
  testing_support::write_file(folder / "miroir.png", "pas une image du tout");
  testing_support::write_file(folder / "rotation.png", "");
  testing_support::write_file(folder / "pixels.png", png_header_only(30000, 30000));
  Harness h({200, 100});
  ASSERT_TRUE(h.ok());
  thumbs::TextureMap cache;
  // Runs one lookup in a frame of its own. The calls share one cache, so the order of the steps
  // below matters: what an earlier call stored decides what a later one returns.
  auto icon = [&](std::string_view kind) {
    st::EffectIcon out;
    h.frame([&](gui::Ui& ui) { out = st::effect_icon_in(ui, cache, folder, kind); });
    return out;
  };
  const st::EffectIcon zoom = icon("zoom");
  ASSERT_EQ(zoom.kind, st::EffectIcon::Kind::Texture);
  EXPECT_EQ(zoom.texture.width, 64u);
  ASSERT_TRUE(cache.at("icone:zoom").has_value());
  EXPECT_EQ(h.ui().textures().get("icone:zoom")->gl, zoom.texture.gl) << "a texture named by the key";
  fs::remove(folder / "zoom.png");
  // The lookup before the removal has filled the cache, so this one must return the same texture
  // although the file is gone.
  EXPECT_EQ(icon("zoom"), zoom) << "deleted after first use: unchanged";

  struct Case {
    std::string kind;
    const char* what;
  };
  // Each kind here must end as a glyph with an empty cache entry. For "../x" a readable picture
  // does lie at that path, so a glyph shows that the kind was not simply joined to the folder. For
  // pixels the header declares 30000 x 30000, which at four bytes a pixel would be 3.6 GB.
  for (const Case& c : {Case{"flou_radial", "no picture"}, Case{"miroir", "corrupt"}, Case{"rotation", "zero bytes"},
                        Case{"pixels", "30000 x 30000"}, Case{"../x", "outside the table"}, Case{"", "empty kind"}}) {
    const st::EffectIcon got = icon(c.kind);
    EXPECT_EQ(got.kind, st::EffectIcon::Kind::Glyph) << c.what;
    EXPECT_FALSE(got.glyph.empty()) << c.what;
    // Fatal on purpose: at() on the next line throws when the key is missing.
    ASSERT_EQ(cache.count("icone:" + c.kind), 1u) << c.what;
    EXPECT_FALSE(cache.at("icone:" + c.kind).has_value()) << c.what << ": the failure is remembered";
  }
  // The answers are cached: a picture that appears later is not read this run.
  write_png(folder / "flou_radial.png", 16, 16, {255, 0, 0, 255});
  // flou_radial was looked up in the loop above while it had no file, so its empty entry answers
  // here and the new picture is not read.
  EXPECT_EQ(icon("flou_radial").kind, st::EffectIcon::Kind::Glyph);
  EXPECT_EQ(icon("../x").glyph, icon("inconnu").glyph) << "any other text: the default glyph";
}

// What one style_card call takes. The tests fill it by position, as in {icons, further, badge,
// selected, name}, so reordering the fields would change their meaning; those left out keep the
// defaults.
struct CardDraw {
  std::vector<st::EffectIcon> icons;
  unsigned further = 0;
  std::optional<unsigned> badge;
  bool selected = false;
  std::string name = "Mon style";
};

// Draws the card over two frames and returns its rectangle as of the last one. The harness keeps
// that frame's record, which the callers inspect next, so a further draw_card replaces what they
// read.
gui::Rect draw_card(Harness& h, const CardDraw& c) {
  gui::Rect r;
  auto body = [&](gui::Ui& ui) {
    page(ui, {20, 20}, 200, [&] {
      st::style_card(ui, "st1", c.name, c.icons, c.further, c.badge, c.selected);
      // Must directly follow style_card, because it takes the rectangle of whatever was drawn
      // last.
      r = ui.last_rect();
    });
  };
  h.frames(2, body);
  return r;
}

TEST(StyleCard, IconRowCountBadgeAndNameAsTheCardDrawsThem) {
  Harness h({260, 160});
  ASSERT_TRUE(h.ok());
  ui::UiState state;
  std::vector<st::EffectIcon> five;
  st::EffectIcons ic;
  h.frame([&](gui::Ui& ui) {
    ic = st::effect_icons(ui, state, std::vector{fx("zoom"), fx("miroir"), fx("rotation"), fx("pixels"), fx("neon")});
  });
  const std::string glyph = ic.icons[0].glyph;

  // No icons: "sortie brute" and no "+", even with a count.
  gui::Rect r = draw_card(h, {{}, 4, std::nullopt});
  EXPECT_FLOAT_EQ(r.width(), 160.0f);
  EXPECT_FLOAT_EQ(r.height(), 90.0f);
  ASSERT_EQ(texts(h.record(), "sortie brute").size(), 1u);
  // The text is centred 36 below the card's top, above the middle of the 90 high card.
  EXPECT_NEAR(texts(h.record(), "sortie brute")[0]->rect.cy(), r.y0 + 36.0f, 1.0f);
  EXPECT_TRUE(texts(h.record(), "+").empty());
  EXPECT_TRUE(texts(h.record(), "+4").empty());

  // Five: three icons, two "+", "+2" after them.
  r = draw_card(h, {ic.icons, ic.further, std::nullopt});
  EXPECT_EQ(texts(h.record(), "+").size(), 2u);
  ASSERT_EQ(texts(h.record(), "+2").size(), 1u);
  EXPECT_TRUE(texts(h.record(), "sortie brute").empty());
  // The row is centred as a whole: 3 x 26 + 2 x 18 + 8 + the count's width.
  const gui::Rect count = texts(h.record(), "+2")[0]->rect;
  // The fixed part is 78 + 36 + 8 = 122. Being centred, the row ends half its width right of the
  // card's centre, which is where the count must end.
  const float row_w = 3 * 26.0f + 2 * 18.0f + 8.0f + count.width();
  EXPECT_NEAR(count.x1, r.cx() + row_w * 0.5f, 0.5f);

  // Badges.
  struct Badge {
    std::optional<unsigned> n;
    const char* text;
  };
  // Numbers below ten are padded to two digits and 100 keeps its three; with no number there is
  // neither text nor rectangle.
  for (const Badge& b : {Badge{1, "01"}, Badge{9, "09"}, Badge{100, "100"}, Badge{std::nullopt, nullptr}}) {
    r = draw_card(h, {ic.icons, 0, b.n});
    int badge_rects = 0;
    // The badge's background is recognised by its size, 22 x 16, taken from the two corner points
    // of a filled rectangle.
    for (const auto& s : h.record().shapes())
      if (s.kind == gui::ShapeRecord::Kind::RectFilled && s.points.size() == 2 &&
          s.points[1].x - s.points[0].x == 22.0f && s.points[1].y - s.points[0].y == 16.0f)
        ++badge_rects;
    if (b.text) {
      EXPECT_EQ(texts(h.record(), b.text).size(), 1u) << b.text;
      EXPECT_EQ(badge_rects, 1) << b.text;
    } else {
      EXPECT_EQ(badge_rects, 0) << "no badge, no rectangle";
    }
  }

  // A long name stays on one row ending in "…".
  const std::string long_name(500, 'M');
  r = draw_card(h, {ic.icons, 0, std::nullopt, false, long_name});
  bool cut = false;
  // The ellipsis is three bytes in UTF-8, so it must start at size() - 3. The test for more than
  // three bytes comes first: for a two-byte text size() - 3 would wrap round to npos and match a
  // failed search.
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text.size() > 3 && s.text.rfind("\xE2\x80\xA6") == s.text.size() - 3) {
      cut = true;
      // The card is 160 wide with 9 kept free on both sides, which leaves 142 for the name, plus
      // half a unit of tolerance.
      EXPECT_LE(s.rect.width(), 142.5f);
      EXPECT_NEAR(s.rect.x0, r.x0 + 9.0f, 0.5f);
    }
  // Without this the loop would pass when no text ended in an ellipsis.
  EXPECT_TRUE(cut);
}

TEST(StyleCard, SelectedChangesTheIconsAndBadgeNotTheName) {
  Harness h({260, 160});
  ASSERT_TRUE(h.ok());
  ui::UiState state;
  st::EffectIcons ic;
  h.frame([&](gui::Ui& ui) { ic = st::effect_icons(ui, state, std::vector{fx("zoom")}); });
  struct Seen {
    gui::Colour glyph, badge_text, name;
    gui::Rect glyph_rect, badge_rect;
  };
  // Draws the card with badge 3 and gathers colours and rectangles by matching the texts: the
  // glyph, "03" and the name.
  auto look = [&](bool selected) {
    const gui::Rect r = draw_card(h, {ic.icons, 0, 3, selected, "Nuit"});
    Seen s{};
    for (const auto& sh : h.record().shapes()) {
      if (sh.kind != gui::ShapeRecord::Kind::Text) continue;
      if (sh.text == ic.icons[0].glyph) s.glyph = sh.colour, s.glyph_rect = sh.rect;
      if (sh.text == "03") s.badge_text = sh.colour, s.badge_rect = sh.rect;
      if (sh.text == "Nuit") s.name = sh.colour;
    }
    (void)r;
    return s;
  };
  const Seen off = look(false);
  EXPECT_EQ(off.glyph, ui::elements::kText);
  EXPECT_EQ(off.badge_text, ui::elements::kHint);
  // The pixels are read before look(true) draws the selected card in the same harness.
  EXPECT_TRUE(styles_test::any_pixel(h, off.glyph_rect, {233, 231, 226}, 20)) << "the glyph's ink in the tint";
  const Seen on = look(true);
  EXPECT_EQ(on.glyph, ui::elements::kAccent);
  EXPECT_EQ(on.badge_text, ui::elements::kInk);
  EXPECT_EQ(on.name, off.name);
  EXPECT_TRUE(styles_test::any_pixel(h, on.glyph_rect, {255, 154, 31}, 20)) << "the glyph's ink in orange";
  // The selected badge is orange around its dark number.
  EXPECT_TRUE(styles_test::near(styles_test::px(h, on.badge_rect.x0 - 3.0f, on.badge_rect.cy()), {255, 154, 31}, 4));
}

// A white picture makes the tint visible by itself: white multiplied by a colour gives that
// colour, so the centre must show the accent.
TEST(StyleCard, APictureIconIsDrawnTintedOverItsSquare) {
  testing_support::TempDir dir;
  write_png(dir / "zoom.png", 64, 64, {255, 255, 255, 255});
  Harness h({260, 160});
  ASSERT_TRUE(h.ok());
  thumbs::TextureMap cache;
  st::EffectIcon icon;
  h.frame([&](gui::Ui& ui) { icon = st::effect_icon_in(ui, cache, dir.path(), "zoom"); });
  ASSERT_EQ(icon.kind, st::EffectIcon::Kind::Texture);
  draw_card(h, {{icon}, 0, std::nullopt, true});
  // Points into the harness's record, so no frame may be drawn between the search and the checks.
  const gui::ShapeRecord* image = nullptr;
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Image) image = &s;
  ASSERT_NE(image, nullptr);
  // The 64 pixel picture is scaled to the 26 wide square that glyph icons take in the row.
  EXPECT_FLOAT_EQ(image->rect.width(), 26.0f);
  EXPECT_TRUE(styles_test::near(styles_test::px(h, image->rect.cx(), image->rect.cy()), {255, 154, 31}, 4))
      << "white picture times the orange tint";
}

}  // namespace

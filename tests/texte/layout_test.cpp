// Text pictures drawn with the square test font: sizes, margins, line
// spacing, alignment, outline, shadow, band, the 4096 px cut, fallback
// fonts and bad styles. Each drawn case is saved under pictures/.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/temp_dir.h"
#include "test_font.h"
#include "texte/layout.h"

namespace {

using texte_testing::pixel;
using texte_testing::save_png;

constexpr std::uint32_t kWhite = 0xffffffff;
constexpr std::uint32_t kClear = 0x00000000;

// One collection for the whole file: the installed fonts and the squares.
// It is destroyed at exit like any other (never leaked on purpose): fontconfig
// keeps its patterns' parts as offsets, not pointers, so the leak checker
// cannot see them as reachable from a collection that is never freed.
texte::Fonts& fonts() {
  static texte::Fonts f;
  static const bool squares_added = !f.add_file(texte_testing::square_font()).empty();
  (void)squares_added;
  return f;
}

project::Style squares() {
  project::Style s;
  s.police = texte_testing::kSquares;
  return s;
}

texte::TextImage draw(const std::string& name, std::string_view text, const project::Style& s) {
  texte::TextImage p = texte::layout(fonts(), text, s);
  EXPECT_EQ(p.pixels.size(), std::size_t(p.width) * p.height * 4) << name;
  save_png(p, name);
  return p;
}

TEST(Layout, RegisteringTheTestFontAddsItsFamily) {
  texte::Fonts f;
  EXPECT_EQ(f.add_file(texte_testing::square_font()), std::vector<std::string>{texte_testing::kSquares});
  const auto all = f.families();
  EXPECT_TRUE(std::binary_search(all.begin(), all.end(), std::string(texte_testing::kSquares)));
}

TEST(Layout, FontFilesOverTheSizeBoundAddNothing) {
  testing_support::TempDir dir;
  // A copy of the test font grown past 64 MB (sparse: no disk is used).
  const auto big = dir / "grande.ttf";
  std::filesystem::copy_file(texte_testing::square_font(), big);
  std::filesystem::resize_file(big, texte::kMaxFontFileBytes + 1);
  texte::Fonts f;
  EXPECT_TRUE(f.add_file(big).empty());
  EXPECT_TRUE(f.add_file(dir / "absente.ttf").empty());
  EXPECT_TRUE(f.add_bytes("").empty());
  EXPECT_TRUE(f.add_bytes(std::string(4096, '\x42')).empty());
}

TEST(Layout, OneLetterHasAFourPixelMarginAndOneLineOfHeight) {
  const auto p = draw("une_lettre", "A", squares());
  EXPECT_EQ(p.width, 88u);   // ceil(80) + 8
  EXPECT_EQ(p.height, 162u);  // ceil(153.6 + 8)
  // The square: 8 px right of the origin at x 4, its base on the baseline
  // (4 + 12.8 + 112, rounded to 129).
  struct Case {
    std::uint32_t x, y, want;
  } cases[] = {{12, 65, kWhite}, {75, 128, kWhite}, {40, 100, kWhite}, {11, 65, kClear}, {76, 128, kClear},
               {12, 64, kClear}, {12, 129, kClear}, {0, 0, kClear},     {87, 161, kClear}};
  for (const Case& c : cases) EXPECT_EQ(pixel(p, c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(Layout, BlankTextsAreOneEmptyLine) {
  for (const char* t : {"   ", "", " \n \t", "\xe2\x80\x83"}) {
    const auto p = draw("blanc", t, squares());
    EXPECT_EQ(p.width, 9u) << t;
    EXPECT_EQ(p.height, 162u) << t;
    for (std::size_t i = 3; i < p.pixels.size(); i += 4) ASSERT_EQ(p.pixels[i], 0) << t;
  }
}

TEST(Layout, LineSpacingIsClampedToHalfAndThree) {
  struct Case {
    float interligne;
    std::uint32_t height;
  } cases[] = {{10.0f, 469u}, {3.0f, 469u}, {0.1f, 85u}, {0.5f, 85u}, {1.0f, 162u}};
  for (const Case& c : cases) {
    project::Style s = squares();
    s.interligne = c.interligne;
    EXPECT_EQ(draw("interligne", "A", s).height, c.height) << c.interligne;
  }
  // Two lines at 1.0 are two line heights.
  EXPECT_EQ(draw("deux_lignes", "A\nA", squares()).height, 316u);
  EXPECT_EQ(draw("crlf", "A\r\nA", squares()).height, 316u);
}

TEST(Layout, LinesAlignWithinTheWidestLine) {
  struct Case {
    std::uint8_t alignement;
    std::uint32_t first_col;  // first column of the second line's square
  } cases[] = {{1, 52}, {3, 52}, {255, 52}, {0, 12}, {2, 92}};
  for (const Case& c : cases) {
    project::Style s = squares();
    s.alignement = c.alignement;
    const auto p = draw("alignement_" + std::to_string(c.alignement), "AA\nA", s);
    ASSERT_EQ(p.width, 168u);
    EXPECT_EQ(pixel(p, c.first_col, 250), kWhite) << int(c.alignement);
    EXPECT_EQ(pixel(p, c.first_col - 1, 250), kClear) << int(c.alignement);
    EXPECT_EQ(pixel(p, c.first_col + 63, 250), kWhite) << int(c.alignement);
    EXPECT_EQ(pixel(p, c.first_col + 64, 250), kClear) << int(c.alignement);
  }
}

TEST(Layout, TrailingSpacesAndLetterSpacing) {
  // Spaces at the end of a line take no width; inside they do.
  EXPECT_EQ(draw("espaces_fin", "A   ", squares()).width, 88u);
  EXPECT_EQ(draw("espace_milieu", "A A", squares()).width, 208u);  // 80 + 40 + 80 + 8
  project::Style s = squares();
  s.interlettrage = 0.25f;  // 32 px after each letter
  EXPECT_EQ(draw("interlettrage", "AA", s).width, 232u);  // 2 * (80 + 32) + 8
}

TEST(Layout, OutlineReachesItsWidthAndGrowsTheMargin) {
  project::Style s = squares();
  s.contour = 0.05f;  // 6.4 px
  const auto p = draw("contour", "A", s);
  EXPECT_EQ(p.width, 102u);  // margin ceil(6.4 + 4) = 11
  // The square spans columns 19 to 82; the outline is black.
  EXPECT_EQ(pixel(p, 50, 100), kWhite);
  EXPECT_EQ(pixel(p, 18, 100), 0x000000ffu);   // 1 px away: full
  EXPECT_EQ(pixel(p, 13, 100), 0x000000e6u);   // 6 px: 6.4 - 6 + 0.5 = 0.9
  EXPECT_EQ(pixel(p, 12, 100), kClear);        // 7 px: nothing
  EXPECT_EQ(pixel(p, 88, 100), 0x000000e6u);   // 6 px right of column 82
}

TEST(Layout, HardShadowIsShiftedAtEightyPercent) {
  project::Style s = squares();
  s.ombre = 0.02f;  // 2.56 px, drawn 3 px right and down
  const auto p = draw("ombre", "A", s);
  EXPECT_EQ(p.width, 94u);  // margin ceil(2.56 + 4) = 7; square at 15..78
  EXPECT_EQ(pixel(p, 78, 100), kWhite);
  EXPECT_EQ(pixel(p, 79, 100), 0x000000ccu);  // alpha round(0.8 * 255) = 204
  EXPECT_EQ(pixel(p, 81, 100), 0x000000ccu);
  EXPECT_EQ(pixel(p, 82, 100), kClear);
  EXPECT_EQ(pixel(p, 14, 100), kClear);
}

TEST(Layout, SmallBlurIsNotBlurredButGrowsTheMargin) {
  project::Style s = squares();
  s.ombre_flou = 0.01f;  // 1.28 px: r = 0
  const auto p = draw("flou_petit", "A", s);
  EXPECT_EQ(p.width, 94u);  // margin ceil(2.56 + 4) = 7
  EXPECT_EQ(pixel(p, 15, 100), kWhite);
  EXPECT_EQ(pixel(p, 14, 100), kClear);
  EXPECT_EQ(pixel(p, 79, 100), kClear);
  // A real blur fades the shadow towards its edges.
  s.ombre_flou = 0.1f;
  s.ombre = 0.0f;
  const auto b = draw("flou", "A", s);
  // The square's top row is 91 (margin ceil(2 * 12.8 + 4) = 30).
  const std::uint32_t near = pixel(b, b.width / 2, 88) & 0xff, far = pixel(b, b.width / 2, 82) & 0xff;
  EXPECT_GT(near, far);
  EXPECT_GT(far, 0u);
  EXPECT_EQ(pixel(b, b.width / 2, 70) & 0xff, 0u);  // beyond 3 passes of radius 4
}

TEST(Layout, BandBehindTheTextAtItsOpacity) {
  project::Style s = squares();
  s.bandeau = true;  // opacity 0.6, margin 0.25 = 32 px
  const auto p = draw("bandeau", "A", s);
  EXPECT_EQ(p.width, 152u);   // margin ceil(32 + 4) = 36
  EXPECT_EQ(p.height, 226u);  // ceil(72 + 153.6)
  EXPECT_EQ(pixel(p, 10, 10), 0x00000099u);  // alpha 153
  EXPECT_EQ(pixel(p, 4, 10), 0x00000099u);
  EXPECT_EQ(pixel(p, 3, 10), kClear);
  EXPECT_EQ(pixel(p, 60, 120), kWhite);
  s.bandeau_couleur = {255, 0, 0};
  s.bandeau_opacite = 1.0f;
  EXPECT_EQ(pixel(draw("bandeau_rouge", "A", s), 10, 10), 0xff0000ffu);
}

TEST(Layout, WideTextsAreCutAt4096) {
  const auto p = draw("large", std::string(60, 'A'), squares());
  EXPECT_EQ(p.width, 4096u);
  EXPECT_EQ(pixel(p, 4095, 100), kWhite);  // the 52nd square, cut
  // Tall texts too.
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "A\n";
  EXPECT_EQ(draw("haut", lines, squares()).height, 4096u);
}

TEST(Layout, MissingCharactersComeFromAFallbackFont) {
  const auto p = draw("secours", "Aé", squares());
  EXPECT_GT(p.width, 88u);
  bool ink = false;
  for (std::uint32_t y = 0; y < p.height && !ink; ++y)
    for (std::uint32_t x = 84; x < p.width; ++x)
      if ((pixel(p, x, y) & 0xff) > 128) ink = true;
  EXPECT_TRUE(ink) << "the é is drawn by another font";
}

TEST(Layout, ColourEmojiIsASilhouetteInTheTextColour) {
  project::Style s;
  s.couleur = {255, 0, 0};
  const auto p = draw("emoji", "\xf0\x9f\x98\x80", s);
  std::size_t strong = 0;
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const std::uint32_t v = pixel(p, x, y);
      if ((v & 0xff) == 0) continue;
      ASSERT_EQ(v >> 8, 0xff0000u) << x << "," << y;
      if ((v & 0xff) > 200) ++strong;
    }
  if (strong == 0) GTEST_SKIP() << "no colour emoji font installed (fonts-noto-color-emoji)";
  EXPECT_GT(strong, 1000u);
}

TEST(Layout, BadStylesAreBoundedBeforeDrawing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float in, want_contour, want_marge;
  } cases[] = {{nan, 0.0f, 0.25f}, {inf, 0.0f, 0.25f}, {1e30f, 4.0f, 4.0f}, {-1e30f, -4.0f, -4.0f}, {0.5f, 0.5f, 0.5f}};
  for (const Case& c : cases) {
    project::Style s;
    s.contour = c.in;
    s.ombre = c.in;
    s.ombre_flou = c.in;
    s.bandeau_marge = c.in;
    s.interlettrage = c.in;
    s.interligne = c.in;
    s.bandeau_opacite = c.in;
    const project::Style b = texte::bounded(s);
    EXPECT_EQ(b.contour, c.want_contour);
    EXPECT_EQ(b.ombre, c.want_contour);
    EXPECT_EQ(b.ombre_flou, c.want_contour);
    EXPECT_EQ(b.bandeau_marge, c.want_marge);
    EXPECT_LE(std::fabs(b.interlettrage), 1.0f);
    EXPECT_TRUE(b.interligne >= 0.5f && b.interligne <= 3.0f);
    EXPECT_TRUE(b.bandeau_opacite >= 0.0f && b.bandeau_opacite <= 1.0f);
    if (std::isnan(c.in)) {
      EXPECT_EQ(b.interligne, 1.0f);
      EXPECT_EQ(b.bandeau_opacite, 0.6f);
    }
    s.bandeau = true;
    s.police = texte_testing::kSquares;
    const auto p = draw("mauvais_style", "A", s);
    EXPECT_LE(p.width, 4096u);
    EXPECT_LE(p.height, 4096u);
  }
  // A negative outline is no outline.
  project::Style neg = squares();
  neg.contour = -0.5f;
  EXPECT_EQ(draw("contour_negatif", "A", neg).width, 88u);
}

TEST(Layout, BadTextsStillGiveAPicture) {
  std::string many_lines;
  for (int i = 0; i < 10000; ++i) many_lines += "A\n";
  const std::string cases[] = {
      many_lines,
      std::string("A\x01\x02\x1b[31mB\x7f", 11),
      std::string(20000, 'A'),
      "\xff\xfe\xc3",
      std::string("A\0B", 3),
      "\xcc\x81\xe2\x80\x8d",  // a lone mark and a joiner
  };
  for (const std::string& t : cases) {
    const auto p = texte::layout(fonts(), t, squares());
    EXPECT_GE(p.width, 1u);
    EXPECT_LE(p.width, 4096u);
    EXPECT_LE(p.height, 4096u);
    EXPECT_EQ(p.pixels.size(), std::size_t(p.width) * p.height * 4);
  }
  // Control characters are left out: "A\x01B" is "AB".
  EXPECT_EQ(texte::layout(fonts(), "A\x01" "B", squares()).width, 168u);
  // An unknown family falls back to sans-serif and draws.
  project::Style unknown;
  unknown.police = "Famille inconnue";
  const auto p = draw("famille_inconnue", "Bonjour", unknown);
  EXPECT_GT(p.width, 100u);
}

}  // namespace

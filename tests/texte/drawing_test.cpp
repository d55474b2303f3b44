// The outline, the shadow and the band of real pictures checked against a
// plain computation of their definition over the whole picture: coverage
// from the letters alone, the two-pass distance map, three box blurs of the
// shadow mask, the band's rectangle and the layers blended bottom up. The
// drawing limits its work to where the letters can reach and reuses its
// buffers from job to job, which this check sees through: every pixel must
// match within a byte, on square and real glyphs, overlapping letters, reach
// beyond the band and a text cut at 4096.
#include <gtest/gtest.h>

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "test_font.h"
#include "texte/layout.h"

namespace drawing_oracle {

texte::Fonts& collection() {
  static texte::Fonts f;
  static const bool squares_added = !f.add_file(texte_testing::square_font()).empty();
  (void)squares_added;
  return f;
}

// Masks of the whole picture, in double, indexed [y * w + x].
using Mask = std::vector<double>;

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Each value the sum of those within r along rows (then columns), the
// window cut at the edges, divided by 2r + 1.
void blur_rows(Mask& m, int w, int h, int r) {
  std::vector<double> prefix(static_cast<std::size_t>(w) + 1);
  for (int y = 0; y < h; ++y) {
    double* row = m.data() + static_cast<std::size_t>(y) * w;
    for (int x = 0; x < w; ++x) prefix[x + 1] = prefix[x] + row[x];
    for (int x = 0; x < w; ++x)
      row[x] = (prefix[std::min(w, x + r + 1)] - prefix[std::max(0, x - r)]) / (2 * r + 1);
  }
}

Mask transposed(const Mask& m, int w, int h) {
  Mask t(m.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t[static_cast<std::size_t>(x) * h + y] = m[static_cast<std::size_t>(y) * w + x];
  return t;
}

struct Expected {
  int w = 0, h = 0;
  std::vector<double> r, g, b, a;  // straight colour 0..1 and alpha
};

// The picture a style should give, from the coverage of its letters.
Expected expected(const Mask& cov, int w, int h, const project::Style& raw, double m, double W, double H) {
  const project::Style s = texte::bounded(raw);
  const double outline = std::max(double(s.contour) * 128.0, 0.0);
  const double band = s.bandeau ? std::max(double(s.bandeau_marge) * 128.0, 0.0) : 0.0;
  const double offset = std::max(double(s.ombre) * 128.0, 0.0);
  const double blur = std::max(double(s.ombre_flou) * 128.0, 0.0);
  const bool shadow = offset > 0.0 || blur > 0.0;
  const std::size_t n = cov.size();
  auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * w + x; };

  Mask lined = cov;
  if (outline > 0.0) {
    Mask d(n);
    for (std::size_t i = 0; i < n; ++i) d[i] = cov[i] >= 0.5 ? 0.0 : 1000000.0;
    const double diag = 1.4142135;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double v = d[at(x, y)];
        if (x > 0) v = std::min(v, d[at(x - 1, y)] + 1.0);
        if (y > 0) v = std::min(v, d[at(x, y - 1)] + 1.0);
        if (x > 0 && y > 0) v = std::min(v, d[at(x - 1, y - 1)] + diag);
        if (x + 1 < w && y > 0) v = std::min(v, d[at(x + 1, y - 1)] + diag);
        d[at(x, y)] = v;
      }
    for (int y = h - 1; y >= 0; --y)
      for (int x = w - 1; x >= 0; --x) {
        double v = d[at(x, y)];
        if (x + 1 < w) v = std::min(v, d[at(x + 1, y)] + 1.0);
        if (y + 1 < h) v = std::min(v, d[at(x, y + 1)] + 1.0);
        if (x + 1 < w && y + 1 < h) v = std::min(v, d[at(x + 1, y + 1)] + diag);
        if (x > 0 && y + 1 < h) v = std::min(v, d[at(x - 1, y + 1)] + diag);
        d[at(x, y)] = v;
      }
    for (std::size_t i = 0; i < n; ++i) lined[i] = std::max(cov[i], clamp01(outline - d[i] + 0.5));
  }
  Mask shade;
  int s_off = 0;
  if (shadow) {
    shade = lined;
    const int r = static_cast<int>(std::lround(blur / 3.0));
    if (r > 0)
      for (int pass = 0; pass < 3; ++pass) {
        blur_rows(shade, w, h, r);
        shade = transposed(shade, w, h);
        blur_rows(shade, h, w, r);
        shade = transposed(shade, h, w);
      }
    s_off = static_cast<int>(std::lround(offset));
  }

  Expected e;
  e.w = w;
  e.h = h;
  e.r.assign(n, 0.0);
  e.g.assign(n, 0.0);
  e.b.assign(n, 0.0);
  e.a.assign(n, 0.0);
  auto colour = [](const project::Rgb& c) { return std::array<double, 3>{c[0] / 255.0, c[1] / 255.0, c[2] / 255.0}; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double c[3] = {0, 0, 0}, a = 0.0;
      auto over = [&](double alpha, const std::array<double, 3>& col) {
        for (int k = 0; k < 3; ++k) c[k] = c[k] * (1.0 - alpha) + alpha * col[k];
        a = a * (1.0 - alpha) + alpha;
      };
      if (s.bandeau) {
        const double px = x + 0.5, py = y + 0.5;
        const double d = std::min({px - (m - band), (m + W + band) - px, py - (m - band), (m + H + band) - py});
        const double ab = clamp01(clamp01(d + 0.5) * s.bandeau_opacite);
        for (int k = 0; k < 3; ++k) c[k] = ab * colour(s.bandeau_couleur)[k];
        a = ab;
      }
      if (shadow) {
        const int sx = x - s_off, sy = y - s_off;
        const double v = (sx >= 0 && sy >= 0 && sx < w && sy < h) ? shade[at(sx, sy)] : 0.0;
        over(clamp01(0.8 * v), colour(s.ombre_couleur));
      }
      if (outline > 0.0) over(clamp01(lined[at(x, y)]), colour(s.contour_couleur));
      over(clamp01(cov[at(x, y)]), colour(s.couleur));
      const std::size_t i = at(x, y);
      if (a > 0.0) {
        e.r[i] = c[0] / a;
        e.g[i] = c[1] / a;
        e.b[i] = c[2] / a;
        e.a[i] = a;
      }
    }
  return e;
}

// The letters alone in white, over a transparent band that gives them a
// margin of 36 px (letters drawn closer than their advance overflow the
// block): their alpha is the coverage of the glyphs. Nothing may touch the
// picture's edges (that ink would have been cut off) but where it is cut at
// 4096.
constexpr int kLettersMargin = 36;
texte::TextImage letters(std::string_view text, const project::Style& s) {
  project::Style plain = s;
  plain.contour = plain.ombre = plain.ombre_flou = 0.0f;
  plain.bandeau = true;
  plain.bandeau_opacite = 0.0f;
  plain.bandeau_marge = 0.25f;
  plain.couleur = {255, 255, 255};
  texte::TextImage l = texte::layout(collection(), text, plain);
  for (std::uint32_t y = 0; y < l.height; ++y)
    for (std::uint32_t x = 0; x < l.width; ++x) {
      const bool edge = x == 0 || y == 0 || (x + 1 == l.width && l.width < 4096) ||
                        (y + 1 == l.height && l.height < 4096);
      if (edge) {
        EXPECT_EQ(l.pixels[(std::size_t(y) * l.width + x) * 4 + 3], 0) << "ink cut at " << x << "," << y;
      }
    }
  return l;
}

// Width of the one line of a text in one face without letter spacing, as
// the layout measures it: the sum of the advances.
double line_width(std::string_view text, const project::Style& s) {
  texte::Face* face = collection().primary(s);
  if (!face) return 0.0;
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, -1);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(face->hb, buf, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  float pen = 0.0f;
  for (unsigned i = 0; i < n; ++i) pen += pos[i].x_advance / 64.0f;
  hb_buffer_destroy(buf);
  return pen;
}

project::Style coloured(const char* family) {
  project::Style s;
  s.police = family;
  s.couleur = {250, 240, 10};
  s.contour_couleur = {200, 0, 0};
  s.ombre_couleur = {0, 0, 255};
  s.bandeau_couleur = {0, 128, 0};
  return s;
}

struct Fixture {
  const char* name;
  std::string text;
  project::Style style;
  double width;  // the widest line; 0: measured with HarfBuzz
  int lines;
};

std::vector<Fixture> fixtures() {
  std::vector<Fixture> out;
  const char* squares = texte_testing::kSquares;
  {
    project::Style s = coloured(squares);  // the full style of a clock
    s.contour = 0.05f;
    s.ombre = 0.03f;
    s.ombre_flou = 0.05f;
    s.bandeau = true;
    out.push_back({"carres_complet", "AB", s, 160.0, 1});
    project::Style real = s;
    real.police = "";
    out.push_back({"horloge_complet", "21:30", real, 0.0, 1});
  }
  {
    // Bold italic glyphs with a wide soft shadow reaching past a band that
    // hugs the text.
    project::Style s = coloured("");
    s.gras = true;
    s.italique = true;
    s.contour = 0.08f;
    s.ombre = 0.1f;
    s.ombre_flou = 0.3f;
    s.bandeau = true;
    s.bandeau_marge = 0.0f;
    s.bandeau_opacite = 0.8f;
    out.push_back({"titre_ombre_large", "Fête de la musique", s, 0.0, 1});
  }
  {
    // Overlapping letters on two lines, right-aligned: a blurred shadow
    // of the letters themselves, no outline, no band.
    project::Style s = coloured(squares);
    s.alignement = 2;
    s.interlettrage = -0.3f;
    s.ombre_flou = 0.1f;
    out.push_back({"chevauchement_flou", "AAA\nA", s, 3 * 80.0 - 3 * 0.3f * 128.0f, 2});
  }
  {
    // An outline far wider than the gap between words, over a band.
    project::Style s = coloured(squares);
    s.contour = 0.6f;
    s.bandeau = true;
    s.bandeau_opacite = 0.5f;
    out.push_back({"contour_large", "A A", s, 200.0, 1});
  }
  {
    // A hard shadow far from its letters, blur below one pixel of radius.
    project::Style s = coloured(squares);
    s.ombre = 0.5f;
    s.ombre_flou = 0.01f;
    s.contour = 0.02f;
    out.push_back({"ombre_dure_loin", "AB", s, 160.0, 1});
  }
  {
    // Cut at 4096: the outline and the shadow meet the picture's right edge.
    project::Style s = coloured(squares);
    s.contour = 0.05f;
    s.ombre = 0.1f;
    s.ombre_flou = 0.05f;
    out.push_back({"coupe_4096", std::string(60, 'A'), s, 60 * 80.0, 1});
  }
  return out;
}

TEST(Drawing, OutlineShadowAndBandMatchTheirDefinitionOnEveryPixel) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    const texte::TextImage got = texte::layout(collection(), f.text, f.style);
    texte_testing::save_png(got, std::string("oracle_") + f.name);
    const texte::TextImage l = letters(f.text, f.style);
    ASSERT_LT(got.height, 4096u);
    // Both pictures hold the same block; their heights differ by the
    // margins.
    const int m = (static_cast<int>(got.height) - static_cast<int>(l.height)) / 2 + kLettersMargin;
    const int shift = m - kLettersMargin;
    const int w = static_cast<int>(got.width), h = static_cast<int>(got.height);
    Mask cov(static_cast<std::size_t>(w) * h, 0.0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int lx = x - shift, ly = y - shift;
        if (lx >= 0 && ly >= 0 && lx < static_cast<int>(l.width) && ly < static_cast<int>(l.height))
          cov[static_cast<std::size_t>(y) * w + x] =
              l.pixels[(static_cast<std::size_t>(ly) * l.width + lx) * 4 + 3] / 255.0f;
      }
    const double W = f.width > 0.0 ? f.width : line_width(f.text, f.style);
    const double H = f.lines * 1.2 * 128.0;
    const Expected e = expected(cov, w, h, f.style, m, W, H);
    int worst_alpha = 0, worst_colour = 0, shown = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        const std::uint8_t* px = got.pixels.data() + i * 4;
        const double want[3] = {e.r[i], e.g[i], e.b[i]};
        const int da = std::abs(int(px[3]) - int(std::lround(e.a[i] * 255.0)));
        int dc = 0;
        // Colours weighed by their alpha: a faint pixel's hue hardly shows.
        for (int k = 0; k < 3; ++k)
          dc = std::max(dc, int(std::lround(std::fabs(px[k] / 255.0 * px[3] - want[k] * e.a[i] * 255.0))));
        worst_alpha = std::max(worst_alpha, da);
        worst_colour = std::max(worst_colour, dc);
        if ((da > 1 || dc > 1) && shown++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << ": rgba " << int(px[0]) << " " << int(px[1]) << " "
                        << int(px[2]) << " " << int(px[3]) << ", expected " << want[0] * 255 << " " << want[1] * 255
                        << " " << want[2] * 255 << " " << e.a[i] * 255;
      }
    EXPECT_LE(worst_alpha, 1);
    EXPECT_LE(worst_colour, 1);
  }
}

// The drawing's loops of eight floats (where the processor has AVX2) and
// of four give the same bytes, runs of any length and tiles included: the
// fixtures above, the full style of a clock and of a title, a style whose
// masks reach 4 font sizes (one tile), and a text on two lines.
TEST(Drawing, EightAtATimeGivesTheBytesOfFourAtATime) {
  std::vector<std::pair<std::string, project::Style>> cases;
  for (const Fixture& f : fixtures()) cases.emplace_back(f.text, f.style);
  project::Style full = coloured("");
  full.contour = 0.05f;
  full.ombre = 0.03f;
  full.ombre_flou = 0.05f;
  full.bandeau = true;
  cases.emplace_back("21:30", full);
  cases.emplace_back("Fête de la musique : concert du solstice", full);
  project::Style reach = full;
  reach.contour = reach.ombre = reach.ombre_flou = reach.bandeau_marge = 4.0f;
  cases.emplace_back("Ay", reach);
  cases.emplace_back("Deux\nlignes", coloured(""));
  for (const auto& [text, style] : cases) {
    SCOPED_TRACE(text);
    const texte::TextImage wide = texte::layout(collection(), text, style);
    texte::draw_narrow_for_testing(true);
    const texte::TextImage narrow = texte::layout(collection(), text, style);
    texte::draw_narrow_for_testing(false);
    ASSERT_EQ(wide.width, narrow.width);
    ASSERT_EQ(wide.height, narrow.height);
    EXPECT_TRUE(wide.pixels == narrow.pixels);
  }
}

}  // namespace drawing_oracle

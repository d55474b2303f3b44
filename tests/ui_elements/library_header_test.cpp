// The library side panels' header: which line each control takes as the
// panel narrows, and, drawn in every language at those widths, every
// control inside the panel, none over another, each still answering.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "gui/panels.h"
#include "gui/testing.h"
#include "i18n/i18n.h"
#include "ui/elements/library_header.h"

namespace {

namespace el = ui::elements;
using gui::testing::Harness;

TEST(LibraryHeaderLines, TheFilterLeavesTheFirstLineFirstThenGererThenTheFavourites) {
  // origin 130, favourites 90, "Gérer" 56, close 26, filter 160 (80 at
  // least), 8 apart: one row from 494; the three left controls with the
  // close glyph from 326; the favourites beside the origin from 262; the
  // origin beside the close glyph from 164.
  el::HeaderWidths w;
  w.origin = 130.0f;
  w.favourites = 90.0f;
  w.manage = 56.0f;
  w.close = 26.0f;
  w.filter = 160.0f;
  w.filter_least = 80.0f;
  w.gap = 8.0f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    float width;
    unsigned origin, favourites, manage, filter;
    float filter_width;
    unsigned lines;
  };
  for (const Row& r : std::vector<Row>{
           {700.0f, 0, 0, 0, 0, 160.0f, 1},
           {494.0f, 0, 0, 0, 0, 160.0f, 1},
           {493.0f, 0, 0, 0, 1, 493.0f, 2},   // the filter across the width under the row
           {326.0f, 0, 0, 0, 1, 326.0f, 2},
           {325.0f, 0, 0, 1, 1, 261.0f, 2},   // "Gérer" down, the filter fills the rest of its line
           {284.0f, 0, 0, 1, 1, 220.0f, 2},
           {262.0f, 0, 0, 1, 1, 198.0f, 2},
           {261.0f, 0, 1, 1, 1, 99.0f, 2},    // the favourites down too
           {242.0f, 0, 1, 1, 1, 80.0f, 2},
           {241.0f, 0, 1, 1, 2, 241.0f, 3},   // the filter narrower than its hint: a line of its own
           {164.0f, 0, 1, 1, 2, 164.0f, 3},
           {163.0f, 1, 2, 2, 3, 163.0f, 4},   // the first line holds the close glyph alone
           {0.0f, 1, 2, 3, 4, 0.0f, 5},
           {-5.0f, 1, 2, 3, 4, 0.0f, 5},
           {nan, 1, 2, 3, 4, 0.0f, 5},
       }) {
    const el::HeaderLines l = el::header_lines(r.width, w);
    EXPECT_EQ(l.origin, r.origin) << r.width;
    EXPECT_EQ(l.favourites, r.favourites) << r.width;
    EXPECT_EQ(l.manage, r.manage) << r.width;
    EXPECT_EQ(l.filter, r.filter) << r.width;
    EXPECT_FLOAT_EQ(l.filter_width, r.filter_width) << r.width;
    EXPECT_EQ(l.count, r.lines) << r.width;
  }
}

struct Header {
  float width = 284.0f;
  std::size_t origin = 0;
  bool favourites_only = false;
  std::string filter;
  el::HeaderClicks clicks;
  std::vector<el::HeaderClicks> all;
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      const std::array<std::string, 2> origins = {std::string(i18n::tr("Projet")), std::string(i18n::tr("Modèles"))};
      // The spacing, padding and height the interface's style gives.
      ui.style().item_spacing = {8.0f, 8.0f};
      ui.style().button_padding = {10.0f, 5.0f};
      ui.style().interact_size.y = 22.0f;
      ui.apply_style();
      gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
        ui.allocate({0, 0});
        ui.child(gui::Id::of("entete"), {20, 10, 20 + width, 300}, [&] {
          clicks = el::library_header(ui, {"origine_essai", origins, origin, favourites_only, 12,
                                           "Ouvrir l'atelier", filter});
        });
      });
      all.push_back(clicks);
    };
  }
  bool any(bool el::HeaderClicks::*what) const {
    for (const el::HeaderClicks& c : all)
      if (c.*what) return true;
    return false;
  }
};

// The five controls of the last frame: origin, favourites, "Gérer", close, filter.
std::vector<std::optional<gui::Rect>> controls(const Harness& h) {
  std::vector<std::optional<gui::Rect>> out(5);
  const std::string favourites = "\u2605 " + std::string(i18n::tr("Favoris")) + "  12";
  for (const auto& w : h.record().widgets()) {
    if (w.kind == "button" && w.label == i18n::tr("Projet")) out[0] = w.rect;
    if (w.kind == "button" && w.label == favourites) out[1] = w.rect;
    if (w.kind == "button" && w.label == i18n::tr("Gérer")) out[2] = w.rect;
    if (w.kind == "icon_button" && w.label == i18n::tr("Fermer la bibliothèque (Échap)")) out[3] = w.rect;
    if (w.kind == "text_field") out[4] = w.rect;
  }
  return out;
}

TEST(LibraryHeader, EveryControlFitsApartInEveryLanguageFromWideToNarrow) {
  Harness h({700, 320});
  ASSERT_TRUE(h.ok());
  Header hd;
  const std::uint8_t before = i18n::LANGUE;
  for (std::uint8_t language = 0; language < i18n::LANGUAGE_COUNT; ++language) {
    i18n::LANGUE = language;
    for (const float width : {600.0f, 420.0f, 330.0f, 284.0f, 256.0f, 220.0f, 170.0f}) {
      hd.width = width;
      h.frames(2, hd.body());
      const auto c = controls(h);
      const std::string where = std::string(i18n::language_code(language)) + " " + std::to_string(width);
      float bottom = 0.0f;
      for (std::size_t i = 0; i < c.size(); ++i) {
        ASSERT_TRUE(c[i]) << where << ": control " << i;
        EXPECT_GE(c[i]->x0, 20.0f - 0.5f) << where << ": control " << i;
        EXPECT_LE(c[i]->x1, 20.0f + width + 0.5f) << where << ": control " << i;
        bottom = std::fmax(bottom, c[i]->y1);
        for (std::size_t j = 0; j < i; ++j) {
          const float across = std::fmin(c[i]->x1, c[j]->x1) - std::fmax(c[i]->x0, c[j]->x0);
          const float down = std::fmin(c[i]->y1, c[j]->y1) - std::fmax(c[i]->y0, c[j]->y0);
          EXPECT_FALSE(across > 0.5f && down > 0.5f) << where << ": controls " << j << " and " << i << " overlap";
        }
      }
      EXPECT_NEAR(c[3]->x1, 20.0f + width, 0.5f) << where << ": the close glyph at the first line's right end";
      EXPECT_LE(c[3]->y0, c[0]->y0 + 0.5f) << where << ": on the first line";
      if (width >= 600.0f) {
        EXPECT_NEAR(c[4]->width(), 160.0f, 0.5f) << where << ": one row, the filter at its width";
        EXPECT_LT(bottom - 10.0f, 30.0f) << where;
      }
    }
  }
  i18n::LANGUE = before;
}

TEST(LibraryHeader, WrappedControlsStillAnswer) {
  Harness h({700, 320});
  ASSERT_TRUE(h.ok());
  Header hd;
  hd.width = 200.0f;  // "Gérer" under the origin, the filter on a third line
  h.frames(2, hd.body());
  auto c = controls(h);
  ASSERT_TRUE(c[0] && c[1] && c[2] && c[3] && c[4]);
  ASSERT_GT(c[4]->y0, c[2]->y1) << "the filter under the wrapped buttons";
  h.click(*c[1]);
  EXPECT_TRUE(hd.favourites_only);
  h.click(*c[2]);
  EXPECT_TRUE(hd.any(&el::HeaderClicks::manage));
  h.click(*c[3]);
  EXPECT_TRUE(hd.any(&el::HeaderClicks::close));
  h.click(*c[4]);
  h.text("brume");
  h.frames(2, hd.body());
  EXPECT_EQ(hd.filter, "brume");
  // Typed text keeps the field's focus when the panel widens to one row.
  hd.width = 600.0f;
  h.frames(2, hd.body());
  h.text("s");
  h.frames(2, hd.body());
  EXPECT_EQ(hd.filter, "brumes");
  c = controls(h);
  ASSERT_TRUE(c[0]);
  h.click(*c[0]);
  h.frames(2, hd.body());
  std::optional<gui::Rect> entry;
  for (const auto& w : h.record().widgets())
    if (w.label == "Modèles" && w.kind != "button") entry = w.rect;
  ASSERT_TRUE(entry) << "the origin's list";
  h.click(*entry);
  h.frames(2, hd.body());
  bool picked = false;
  for (const el::HeaderClicks& k : hd.all) picked = picked || k.picked == std::optional<std::size_t>(1);
  EXPECT_TRUE(picked) << "the origin's list still opens and picks";
}

}  // namespace

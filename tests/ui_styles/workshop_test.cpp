// The styles workshop's frame: where its columns split, what the effects
// library shows and asks, the chain's drop with its insertion line, and the
// requests carried out on the style found again by id.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "effects/table.h"
#include "i18n/i18n.h"
#include "ui/elements/card_drag.h"
#include "ui/elements/look.h"
#include "ui/styles/library.h"
#include "ui/styles/workshop.h"
#include "support.h"

namespace {

namespace st = ui::styles;
using gui::testing::Harness;
using styles_test::fx;
using styles_test::texts;

// column_splits takes the two stored fractions, the panel's left edge and its width. It replaces
// zeroes in the stored pair by the start fractions 0.4 and 0.7, while the limits put on a drag go
// into the returned values alone, so a raw drag stays stored as it was.
TEST(WorkshopSplits, StartFractionsMinimumWidthsAndRawDrags) {
  struct Case {
    const char* what;
    std::array<float, 2> in;
    float width;
    float s1, s2;
    std::array<float, 2> stored;
  };
  // At width 1000 each column keeps at least 0.22. For 0.8 and 0.5 the first split is held to 1 -
  // 2 x 0.22 = 0.56, which leaves room for two columns after it; the second must then be at least
  // 0.56 + 0.22 = 0.78 and at most 1 - 0.22 = 0.78. NaN falls to the lower limit, 0.22.
  const std::vector<Case> cases = {
      {"narrow panel, start", {0, 0}, 700.0f, 0.4f, 0.7f, {0.4f, 0.7f}},
      {"exactly 733", {0, 0}, 733.0f, 0.4f, 0.7f, {0.4f, 0.7f}},
      {"wide panel, start", {0, 0}, 1000.0f, 0.4f, 0.7f, {0.4f, 0.7f}},
      {"dragged past its neighbour", {0.8f, 0.5f}, 1000.0f, 0.56f, 0.78f, {0.8f, 0.5f}},
      {"dragged far outside", {-40.0f, 9.0f}, 1000.0f, 0.22f, 0.78f, {-40.0f, 9.0f}},
      {"one point wide", {0, 0}, 1.0f, 0.4f, 0.7f, {0.4f, 0.7f}},
      {"not a number", {std::nanf(""), 0.7f}, 1000.0f, 0.22f, 0.7f, {std::nanf(""), 0.7f}},
  };
  for (const Case& c : cases) {
    std::array<float, 2> f = c.in;
    const st::Splits s = st::column_splits(f, 100.0f, c.width);
    EXPECT_NEAR(s.s1, c.s1, 1e-5f) << c.what;
    EXPECT_NEAR(s.s2, c.s2, 1e-5f) << c.what;
    EXPECT_FLOAT_EQ(s.x1, std::round(100.0f + std::fmax(c.width, 1.0f) * s.s1)) << c.what;
    // NaN differs from itself, so that case cannot compare its stored fractions.
    if (!std::isnan(c.stored[0])) {
      EXPECT_EQ(f, c.stored) << c.what;
    }
  }
  std::array<float, 2> f{0, 0};
  const st::Splits s = st::column_splits(f, 0.0f, 1000.0f);
  EXPECT_FLOAT_EQ(s.x1, 400.0f);
  EXPECT_FLOAT_EQ(s.x2, 700.0f);
}

TEST(WorkshopDrop, InsertionPositionAndLine) {
  // Rows 46 high, with their middles at 123, 169 and 215. The position is the number of middles
  // above the pointer: 122 gives 0, 124 gives 1, 216 gives 3. The line lies 3 above the row it
  // precedes, 100 - 3 = 97, or 3 below the last one, 238 + 3 = 241.
  const std::vector<gui::Rect> rows = {{0, 100, 10, 146}, {0, 146, 10, 192}, {0, 192, 10, 238}};
  struct Case {
    float y;
    std::size_t pos;
    float line;
  };
  for (const Case& c : {Case{50, 0, 97}, Case{122, 0, 97}, Case{124, 1, 143}, Case{200, 2, 189}, Case{216, 3, 241},
                        Case{600, 3, 241}}) {
    EXPECT_EQ(st::insertion_position(rows, c.y), c.pos) << c.y;
    EXPECT_FLOAT_EQ(st::insertion_line_y(rows, c.pos, 10.0f), c.line) << c.y;
  }
  EXPECT_EQ(st::insertion_position({}, 50.0f), 0u);
  EXPECT_FLOAT_EQ(st::insertion_line_y({}, 0, 10.0f), 70.0f);
}

TEST(EffectsLibrary, ChipsCountEverythingTheFilterFoldsAccents) {
  const std::vector<effects::LibraryCard> cards = st::effect_cards();
  ASSERT_EQ(cards.size(), 116u);
  ui::UiState state;
  EXPECT_EQ(st::visible_cards(cards, state).size(), 116u);
  state.effects_filter = "echo";
  auto shown = st::visible_cards(cards, state);
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto* c) { return c->key == "fxe:echo"; }));
  state.effects_filter = "ECHO";
  EXPECT_EQ(st::visible_cards(cards, state).size(), shown.size());
  state.effects_filter = "zzzz";
  EXPECT_TRUE(st::visible_cards(cards, state).empty());
  state.effects_filter.clear();
  state.effects_category = "Temps";
  for (const auto* c : st::visible_cards(cards, state)) EXPECT_EQ(c->category, "Temps");
  state.effects_category.clear();
  state.effects_favourites_only = true;
  EXPECT_TRUE(st::visible_cards(cards, state).empty());
  // The stars of effects and of styles are kept together; the "fxs:" entry matches no effect card,
  // so one card is shown, not two.
  state.favourites = {"fxe:zoom", "fxs:st1"};
  ASSERT_EQ(st::visible_cards(cards, state).size(), 1u);
}

struct Workshop {
  project::Project project;
  ui::UiState state;
  gui::Rect area{0, 0, 1200, 460};
  // The panel's source of random chains is replaced by a fixed one, so no result depends on
  // chance.
  std::vector<project::EffectDef> random{effects::new_effect("neon")};
  Workshop() {
    project::StyleDef s;
    s.id = "st1";
    s.name = "Nuit";
    s.effects = {fx("zoom"), fx("miroir"), fx("rotation")};
    project.styles.push_back(s);
    state.styles_workshop = "st1";
  }
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      ui.style().interact_size.y = 22.0f;
      ui.painter(gui::Layer::Background).rect_filled({0, 0, 4000, 4000}, gui::Colour(18, 18, 20));
      gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
        ui.child(gui::Id::of("panneau"), area, [&] { st::styles_workshop(ui, project, state, [this] { return random; }); });
      });
    };
  }
  // The chain's order by initials, "zmr" at the start. styles[0] must exist, so this is not to be
  // called once the styles are cleared.
  std::string order() const {
    std::string s;
    for (const auto& e : project.styles[0].effects) s += e.kind.substr(0, 1);
    return s;
  }
};

TEST(StylesWorkshop, NoStyleOrADeletedOneShowsTheHintAlone) {
  Harness h({1200, 460});
  ASSERT_TRUE(h.ok());
  // An empty id is a workshop open with no style, st9 an id the project lacks. Both must stop
  // before the columns are split, or the start fractions would be written into workshop_columns.
  for (std::optional<std::string> id : {std::optional<std::string>(""), std::optional<std::string>("st9")}) {
    Workshop w;
    w.state.styles_workshop = id;
    h.frames(2, w.body());
    EXPECT_NE(h.record().find("Choisissez un style à gauche, ou créez-en un."), nullptr);
    EXPECT_TRUE(texts(h.record(), "Effets du style").empty());
    EXPECT_EQ(w.state.workshop_columns, (std::array<float, 2>{0, 0})) << "fractions not stored";
  }
}

TEST(StylesWorkshop, AddFavouriteChipsAndTheEmptyFilter) {
  Harness h({1200, 460});
  ASSERT_TRUE(h.ok());
  Workshop w;
  h.frames(2, w.body());
  EXPECT_EQ(w.state.workshop_columns, (std::array<float, 2>{0.4f, 0.7f}));
  ASSERT_NE(h.record().find("Tout  116"), nullptr);
  // The first card's strip: appended at the end and selected, the same kind again too.
  const gui::WidgetRecord* add = nullptr;
  // The first such text belongs to the first card. Its rectangle is copied into a static record,
  // which keeps add valid after the loop and after later frames.
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == "Ajouter") {
      add = nullptr;
      static gui::WidgetRecord r;
      r.rect = s.rect;
      add = &r;
      break;
    }
  ASSERT_NE(add, nullptr);
  // This is the rectangle of the word, not of the whole strip: 30 points to its left the samples
  // below meet the strip's fill and no letter.
  const gui::Rect strip = add->rect;
  // At rest the strip is (18, 18, 20); hovered (52, 52, 58).
  EXPECT_TRUE(styles_test::near(styles_test::px(h, strip.x0 - 30.0f, strip.cy()), {18, 18, 20}, 2));
  h.move(strip.cx(), strip.cy());
  h.frames(2, w.body());
  EXPECT_TRUE(styles_test::near(styles_test::px(h, strip.x0 - 30.0f, strip.cy()), {52, 52, 58}, 2));
  const std::string first_kind = st::effect_cards().front().chain.front().kind;
  h.click_at(strip.cx(), strip.cy());
  h.frame(w.body());
  ASSERT_EQ(w.project.styles[0].effects.size(), 4u);
  EXPECT_EQ(w.project.styles[0].effects[3].kind, first_kind);
  EXPECT_EQ(w.state.selected_effect, 3u);
  EXPECT_TRUE(w.project.modified);
  EXPECT_TRUE(w.state.favourites.empty()) << "the strip does not star";
  h.click_at(strip.cx(), strip.cy());
  h.frame(w.body());
  EXPECT_EQ(w.project.styles[0].effects.size(), 5u) << "the same kind again";

  // The first card's star: the favourite only.
  // Its centre 16 left of the card's right edge and 14 below its top (the
  // strip's text is centred in the 160 x 26 strip under the 90-high face).
  const gui::Point star{strip.cx() + 80.0f - 16.0f, strip.cy() - 13.0f - 90.0f + 14.0f};
  // From the word's centre that makes 80 - 16 = 64 to the right and 13 + 90 - 14 = 89 up.
  const gui::Rect star_r{star.x - 1, star.y - 1, star.x + 1, star.y + 1};
  h.move(star_r.cx(), star_r.cy());
  h.frame(w.body());
  h.click_at(star_r.cx(), star_r.cy());
  h.frame(w.body());
  EXPECT_EQ(w.state.favourites.count(st::effect_cards().front().key), 1u);
  EXPECT_EQ(w.project.styles[0].effects.size(), 5u) << "the star does not add";

  // Favourites only with none; a filter matching nothing: the hint, the chips unchanged.
  w.state.favourites.clear();
  w.state.effects_favourites_only = true;
  h.frames(2, w.body());
  EXPECT_NE(h.record().find("Aucun effet pour ce filtre."), nullptr);
  EXPECT_NE(h.record().find("\u2605 Favoris  0"), nullptr);
  w.state.effects_favourites_only = false;
  w.state.effects_filter = "zzzz";
  h.frames(2, w.body());
  EXPECT_NE(h.record().find("Aucun effet pour ce filtre."), nullptr);
  EXPECT_NE(h.record().find("Tout  116"), nullptr);
}

TEST(StylesWorkshop, ChainRowsDroppedInColumnTwoMoveOutsideNothing) {
  Harness h({1200, 460});
  ASSERT_TRUE(h.ok());
  Workshop w;
  w.state.effects_filter = "zzzz";  // no cards in column 1
  h.frames(2, w.body());
  // The chain rows: where the badges "1", "2", "3" are drawn.
  auto row_mid = [&](const char* badge) {
    gui::Point p;  // the lowest such text: the header's count pill lies above the rows
    for (const auto& s : h.record().shapes())
      if (s.kind == gui::ShapeRecord::Kind::Text && s.text == badge && s.rect.x0 > 480.0f && s.rect.x0 < 840.0f &&
          s.rect.cy() > p.y)
        p = gui::Point{s.rect.cx() + 150.0f, s.rect.cy()};
    return p;
  };
  const gui::Point first = row_mid("1"), last = row_mid("3");
  ASSERT_GT(first.y, 0.0f);
  // The separator at rest.
  EXPECT_TRUE(styles_test::near(styles_test::px(h, 480.0f, 300.0f), {38, 38, 42}, 3));
  // Dragged over column 2: the orange line; released outside it: nothing.
  auto drag_to = [&](gui::Point to, bool check_line) {
    h.move(first.x, first.y);
    h.frame(w.body());
    h.press();
    h.frame(w.body());
    // The way is covered in six steps with a frame each, so the panel sees a drag in progress and
    // not one jump.
    for (int i = 1; i <= 6; ++i) {
      h.move(first.x + (to.x - first.x) * static_cast<float>(i) / 6.0f, first.y + (to.y - first.y) * static_cast<float>(i) / 6.0f);
      h.frame(w.body());
    }
    // Looked for while the button is still down: the line marks a drop not yet made.
    bool line = false;
    for (const auto& s : h.record().shapes())
      if (s.kind == gui::ShapeRecord::Kind::Line && s.thickness == 3.0f && s.colour == ui::elements::kAccent) line = true;
    if (check_line) {
      EXPECT_TRUE(line);
    }
    h.release();
    h.frame(w.body());
    h.frame(w.body());
  };
  // x = 200 is in column 1. This drag must come first, as it expects the starting order and a
  // project not yet modified.
  drag_to({200.0f, last.y + 30.0f}, false);
  EXPECT_EQ(w.order(), "zmr");
  EXPECT_FALSE(w.project.modified);
  // The drop falls below the last middle, position 3 counted with the dragged row still in place.
  // Taking that row out shifts the others up, so it ends at index 2, which is also the new
  // selection.
  drag_to({first.x, last.y + 30.0f}, true);
  EXPECT_EQ(w.order(), "mrz") << "released just below the last row: to the end";
  EXPECT_EQ(w.state.selected_effect, 2u);
  EXPECT_TRUE(w.project.modified);
}

TEST(StylesWorkshop, BadInputsDrawNoBadVertex) {
  Harness h({1200, 460});
  ASSERT_TRUE(h.ok());
  Workshop w;
  for (int i = 0; i < 10000; ++i) w.project.styles[0].effects.push_back(fx("zoom"));
  w.state.workshop_columns = {-50.0f, 80.0f};
  h.frames(2, w.body());
  EXPECT_EQ(h.bad_vertices(), 0u);
  w.area = {0, 0, 1, 460};
  h.frames(2, w.body());
  EXPECT_EQ(h.bad_vertices(), 0u);
  w.area = {0, 0, 1200, 460};
  // state.styles_workshop still names st1, so this is the deleted-style case reached after the
  // full panel has been drawn.
  w.project.styles.clear();  // deleted (by an undo) while open
  h.frames(2, w.body());
  EXPECT_NE(h.record().find("Choisissez un style à gauche, ou créez-en un."), nullptr);
}

}  // namespace

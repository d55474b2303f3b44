// The Styles and Habillages columns' cards through the harness: the empty
// cards, badges, clicks, the star, the drop by entry position, learn paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/panels.h"
#include "gui/testing.h"
#include "live/live.h"
#include "overlay/overlay.h"
#include "project/style_ops.h"
#include "ui/bibliotheque/card_face.h"
#include "ui/bibliotheque/live_columns.h"
#include "ui/elements/look.h"

#include "learn.h"
#include "ui_bibliotheque/shapes.h"

namespace {

using bibliotheque_testing::text_shown;

namespace bib = ui::bibliotheque;
namespace el = ui::elements;
using gui::testing::Harness;

// The columns are 540 wide with a gap of 20 between them. Both are drawn in every frame, so a test
// can act on either one through the same body.
constexpr gui::Rect kStyles{20, 10, 560, 520};
constexpr gui::Rect kHabillages{580, 10, 1120, 520};

// A project with one playlist holding two styles and two dressings, drawn as both columns side by
// side. Card 0 is the empty card in each, so the record at index i is on card i + 1.
struct Cards {
  project::Project project;
  live::Live live;
  ui::UiState state;
  overlay::Overlay overlay;
  std::vector<std::string> style_ids, hab_ids;

  Cards() {
    project::PlaylistDef p;
    p.id = "p1";
    p.name = "Une";
    project.playlists = {p};
    for (const char* n : {"Grain", "Zoom"}) style_ids.push_back(project::new_style(project, n, {}));
    for (const char* n : {"Titre", "Logo"}) hab_ids.push_back(project::add_habillage(project, n, {}));
    pl().styles = style_ids;
    pl().habillages = hab_ids;
    // Building the project may mark it as modified. Clearing the flag here lets a test put a later
    // change down to its own click.
    project.modified = false;
  }
  // Refers to the playlist inside the project, so assignments through it change what the next
  // frame draws.
  project::PlaylistDef& pl() { return project.playlists[0]; }
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
        ui.set_cursor({0, 0});
        ui.allocate({1140, 540});
        ui.style().interact_size.y = 22.0f;
        // The context is rebuilt in each frame to carry the current time, and the column requests
        // are dropped with the frame. The tests therefore look at what the columns leave in the
        // project, the state and the overlay.
        bib::Context c{project, live, state, overlay, ui.time()};
        bib::ColumnRequests req;
        bib::styles_column_body(ui, kStyles, c, req);
        bib::habillages_column_body(ui, kHabillages, c, req);
      });
    };
  }
};

// Card k of a column (0 is the empty card): its face, four to a row.
gui::Rect face(const gui::Rect& column, std::size_t k) {
  // By this arithmetic three cards make a row, 170 apart, of which 160 is the face. Card 4 is the
  // second of the second row: x0 + 170 and y0 + 22 + 126. These numbers must follow the panel's
  // layout, or the clicks land beside the cards.
  const float x = column.x0 + static_cast<float>(k % 3) * 170.0f;
  const float y = column.y0 + 22.0f + static_cast<float>(k / 3) * 126.0f;
  return {x, y, x + 160.0f, y + 90.0f};
}
// The strip right under the face, where "Modifier" is. Face and bar take 116 of the 126 between
// rows, which leaves a gap of 10.
gui::Rect bar(const gui::Rect& f) { return {f.x0, f.y1, f.x1, f.y1 + 26.0f}; }

// The last fill of the rectangle's size painted over its centre, if any.
std::optional<gui::Colour> fill_sized_over(const Harness& h, const gui::Rect& r) {
  // Later shapes are painted over earlier ones, so the loop keeps the last match and does not stop
  // at the first. Width and height must agree within half a pixel, which leaves out larger
  // backgrounds and smaller details over the same centre. Empty when nothing fits.
  std::optional<gui::Colour> found;
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::RectFilled && s.points.size() == 2 &&
        std::fabs(s.points[1].x - s.points[0].x - r.width()) < 0.5f &&
        std::fabs(s.points[1].y - s.points[0].y - r.height()) < 0.5f && s.points[0].x <= r.cx() &&
        s.points[1].x >= r.cx() && s.points[0].y <= r.cy() && s.points[1].y >= r.cy())
      found = s.colour;
  return found;
}

TEST(LiveCards, EmptyCardsBadgesAndTheDarkBars) {
  Harness h({1140, 540});
  ASSERT_TRUE(h.ok());
  Cards k;
  auto body = k.body();
  h.frames(2, body);
  EXPECT_TRUE(text_shown(h, "Aucun style"));
  EXPECT_TRUE(text_shown(h, "Aucun habillage"));
  // Two records and the empty card make three cards in each column, and the badges come in two
  // forms, with and without the leading zero.
  for (const char* b : {"01", "02", "03", "1", "2", "3"}) EXPECT_TRUE(text_shown(h, b)) << b;
  // No style applied: every style card's bar is dark.
  EXPECT_EQ(fill_sized_over(h, bar(face(kStyles, 1))), gui::Colour(18, 18, 20));
  EXPECT_EQ(fill_sized_over(h, bar(face(kStyles, 2))), gui::Colour(18, 18, 20));
  // The second style is on card 2, whose bar must turn from dark to the accent colour on the next
  // frame.
  k.pl().style = k.style_ids[1];
  h.frame(body);
  EXPECT_EQ(fill_sized_over(h, bar(face(kStyles, 2))), el::kAccent);
}

TEST(LiveCards, ClicksApplyEditAndTheEmptyCards) {
  Harness h({1140, 540});
  ASSERT_TRUE(h.ok());
  Cards k;
  k.pl().style = k.style_ids[0];
  auto body = k.body();
  h.frames(2, body);
  // A second click on the applied style does not take it off, and it still marks the project as
  // modified.
  h.click(face(kStyles, 1));  // the applied style again
  EXPECT_EQ(k.pl().style, k.style_ids[0]);
  EXPECT_TRUE(k.project.modified);
  h.click(bar(face(kStyles, 2)));  // "Modifier": the workshop, not applied
  EXPECT_EQ(k.state.styles_workshop_request, k.style_ids[1]);
  EXPECT_EQ(k.pl().style, k.style_ids[0]);
  // The empty style card is how a style is taken off, leaving the playlist without one.
  h.click(face(kStyles, 0));
  EXPECT_FALSE(k.pl().style);

  k.pl().habillage = k.hab_ids[0];
  h.click(face(kHabillages, 1));  // the chosen dressing stays chosen
  EXPECT_EQ(k.pl().habillage, k.hab_ids[0]);
  // The clicks above may have set the flag already, so it is cleared to show that removing the
  // dressing sets it by itself.
  k.project.modified = false;
  h.click(face(kHabillages, 0));
  EXPECT_FALSE(k.pl().habillage);
  EXPECT_TRUE(k.project.modified);
  h.click(bar(face(kHabillages, 2)));
  // A dressing's edit request goes to the overlay, where a style's goes to the interface state.
  EXPECT_EQ(k.overlay.request, k.hab_ids[1]);
}

TEST(LiveCards, TheStarTogglesOneProjectFavourite) {
  Harness h({1140, 540});
  ASSERT_TRUE(h.ok());
  Cards k;
  auto body = k.body();
  h.frames(2, body);
  const gui::Rect f = face(kStyles, 2);
  h.move(f.cx(), f.cy());
  h.frames(2, body);
  // The star's place is counted from the face's top right corner. For card 2, whose face spans 360
  // to 520 and starts at 32, the click lands at (474, 46).
  h.click_at(f.x1 - 46.0f, f.y0 + 14.0f);
  // The favourite is kept both in the project's list and in the state's set, under the style's id
  // with the prefix "fxs:".
  EXPECT_EQ(k.project.favoris, (std::vector<std::string>{"fxs:" + k.style_ids[1]}));
  EXPECT_TRUE(k.state.favourites.count("fxs:" + k.style_ids[1]));
  EXPECT_TRUE(k.project.modified);
  EXPECT_FALSE(k.pl().style);  // the star is not a click on the card
}

TEST(LiveCards, ADropTakesEntryPositionsPastAStyleWithoutRecord) {
  Harness h({1140, 540});
  ASSERT_TRUE(h.ok());
  Cards k;
  // The middle entry has no record and gets no card, so the last style is entry 2 of the list but
  // the second style card. A drag that used card numbers would move the wrong entry.
  k.pl().styles = {k.style_ids[0], "gone", k.style_ids[1]};
  auto body = k.body();
  h.frames(2, body);
  const gui::Rect from = face(kStyles, 2), to = face(kStyles, 1);
  h.move(from.cx(), from.cy());
  h.frame(body);
  h.press();
  h.frame(body);
  // Moves in four steps along the row, from x = 440 to 210 by 57.5 each, with a frame drawn at
  // each step. It ends in the left part of the first style card, so the drop goes before that
  // style.
  for (int i = 1; i <= 4; ++i) {
    h.move(from.cx() + (to.x0 + 20.0f - from.cx()) * i / 4.0f, from.cy());
    h.frame(body);
  }
  // The payload is read while the button is still held. Its position is the index in the
  // playlist's list, 2, with the missing entry counted.
  const auto* d = h.ui().payload<el::CardDrag>();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->kind, el::CardDrag::LiveStyle);
  EXPECT_EQ(d->position, 2u);
  h.release();
  h.frame(body);
  // The entry without a record is kept and moves along with the others.
  EXPECT_EQ(k.pl().styles, (std::vector<std::string>{k.style_ids[1], k.style_ids[0], "gone"}));
}

TEST(LiveCards, DressingsMoveToTheEndAndStripPayloadsAreIgnored) {
  Harness h({1140, 540});
  ASSERT_TRUE(h.ok());
  Cards k;
  auto body = k.body();
  h.frames(2, body);
  const gui::Rect from = face(kHabillages, 1), last = face(kHabillages, 2);
  // The release is 5 to the right of the last card's face, which stands for the end of the list.
  h.drag({from.cx(), from.cy()}, {last.x1 + 5.0f, last.cy()});
  h.frame(body);
  EXPECT_EQ(k.pl().habillages, (std::vector<std::string>{k.hab_ids[1], k.hab_ids[0]}));

  Cards m;
  auto strip_payload = [&](gui::Ui& ui) {
    // Sets a strip scene's payload again in each frame, as if a drag from the strip were passing
    // over the columns.
    ui.set_payload(el::CardDrag{el::CardDrag::StripScene, 0, "Scène"});
    m.body()(ui);
  };
  // At y = 400 the pointer is well under the cards, whose bars end at 148, but still inside the
  // column, which ends at 520.
  h.move(face(kStyles, 1).cx(), 400.0f);  // over the list, below its cards
  h.press();
  h.frame(strip_payload);
  h.release();
  h.frame(strip_payload);
  EXPECT_EQ(m.pl().styles, m.style_ids);
  EXPECT_FALSE(m.project.modified);
}

TEST(LiveCards, OnlyTheEmptyDressingCardWhenThePlaylistHasNone) {
  Harness h({1140, 540});
  ASSERT_TRUE(h.ok());
  Cards k;
  // The records stay in the project and only the playlist's list is emptied, so "Titre" must
  // vanish even though its dressing still exists.
  k.pl().habillages.clear();
  auto body = k.body();
  h.frames(2, body);
  EXPECT_TRUE(text_shown(h, "Aucun habillage"));
  EXPECT_FALSE(text_shown(h, "Titre"));
}

TEST(LiveCards, LearnPathsOfTheThreeKinds) {
  Harness h({1140, 540});
  ASSERT_TRUE(h.ok());
  Cards k;
  std::optional<std::string> picked;
  auto body = bib_test::in_learn_mode(k.body(), picked);
  h.frames(2, body);
  const std::vector<std::pair<gui::Rect, std::optional<std::string>>> rows{
      {face(kStyles, 0), "action/brut"},
      {face(kStyles, 1), "style/" + k.style_ids[0] + "/activer"},
      {face(kHabillages, 2), "hab/" + k.hab_ids[1] + "/activer"},
      {face(kHabillages, 0), std::nullopt},  // "Aucun habillage" is not learnable
  };
  for (const auto& [r, path] : rows) {
    // Clears the path of the row before. Without it the last row, which expects no path, would
    // find the one picked just before.
    picked.reset();
    h.click(r);
    EXPECT_EQ(picked, path) << r.x0 << "," << r.y0;
  }
}

TEST(LiveCards, FacesAreStyleCardsWithTheirIconsAndCount) {
  Harness h({1140, 540});
  ASSERT_TRUE(h.ok());
  Cards k;
  // Zoom: four enabled effects of a known kind, one disabled, one unknown:
  // three icons and "+1" (neither of the last two counted).
  project::StyleDef* zoom = project::find_style(k.project.styles, k.style_ids[1]);
  // This points into the project's own list of styles, so no style may be added while the effects
  // are being filled in.
  ASSERT_NE(zoom, nullptr);
  for (int i = 0; i < 4; ++i) zoom->effects.push_back(project::EffectDef{"zoom"});
  zoom->effects.push_back(project::EffectDef{"zoom"});
  zoom->effects.back().enabled = false;
  zoom->effects.push_back(project::EffectDef{"inconnu"});
  auto body = k.body();
  h.frames(2, body);
  EXPECT_TRUE(text_shown(h, "+1"));
  EXPECT_FALSE(text_shown(h, "+2"));
  EXPECT_FALSE(text_shown(h, "+3"));
  // "Aucun style" and Grain show no icon.
  std::size_t raw = 0;
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == "sortie brute") ++raw;
  // Exactly two cards say "sortie brute", which also shows that Zoom's card does not.
  EXPECT_EQ(raw, 2u);
}

TEST(LiveCards, BadInputsDrawFinite) {
  Harness h({1140, 540});
  ASSERT_TRUE(h.ok());
  Cards k;
  project::StyleDef big;
  // A name of 300 characters and 101 effects push the card's text and icons far past their room.
  // The playlist then lists ids without a record, and the same style twice, so that two cards
  // share one id.
  big.name = std::string(300, 's');
  for (int i = 0; i < 100; ++i) big.effects.push_back(project::EffectDef{"zoom"});
  big.effects.push_back(project::EffectDef{"inconnu"});
  const std::string id = project::add_style(k.project, big, false);
  k.pl().styles = {"x", id, "y", id};
  k.pl().habillages = {"gone", k.hab_ids[0]};
  auto body = k.body();
  h.frames(2, body);
  EXPECT_EQ(h.bad_vertices(), 0u);
}

}  // namespace

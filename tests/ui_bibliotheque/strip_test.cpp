// The playlist's scene strip through the harness: which card is live, the
// numbers and positions past a gone scene, pictures, flash, clicks, menus
// and dragging a card to another place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/panels.h"
#include "gui/testing.h"
#include "double_click.h"
#include "live/live.h"
#include "overlay/overlay.h"
#include "project/scene_ops.h"
#include "thumbs/paths.h"
#include "ui/bibliotheque/card_face.h"
#include "ui/bibliotheque/strip.h"
#include "ui/elements/look.h"

#include "learn.h"
#include "ui_bibliotheque/shapes.h"

namespace {

using bibliotheque_testing::text_shown;

namespace bib = ui::bibliotheque;
namespace el = ui::elements;
using gui::testing::Harness;

// The row is laid out in this rectangle and strip_drop is given the same one, so drop positions
// and cards agree as long as both use it.
constexpr gui::Rect kArea{20, 20, 720, 520};

// Holds the state that a bib::Context refers to, plus what the strip asked for. body() captures
// this object by pointer, so a Strip must stay put and outlive the bodies made from it. Tests
// change its fields between frames and the next frame draws from the new values.
struct Strip {
  project::Project project;
  live::Live live;
  ui::UiState state;
  overlay::Overlay overlay;
  std::vector<bib::StripAction> actions;  // every action asked, in order
  std::vector<bib::Drop> drops;
  bib::CardRects rects;
  std::optional<double> now;  // the GUI clock the cards see, when the test sets it

  // Ids from position with_records on are listed in the playlist without a scene record, which is
  // how a gone scene is made: {"a", "gone", "b"} with 1 records a alone. A repeated id gets a
  // record per occurrence. The loop must read ids before they are moved into the playlist.
  explicit Strip(std::vector<std::string> ids, std::size_t with_records = 99) {
    project.name = "Essai";
    project.path = "/tmp/kelvaro-essai/essai.kelvaro";
    for (std::size_t i = 0; i < ids.size() && i < with_records; ++i) add(ids[i]);
    project::PlaylistDef p;
    p.id = "p1";
    p.name = "Une";
    p.scenes = std::move(ids);
    project.playlists = {p};
    // Built from the records and the playlist as they stand here, so it has to come last; a record
    // added afterwards stays out of the live list until set_scenes is called again.
    live::set_scenes(live, project::playlist_entries(project));
  }
  void add(const std::string& id) {
    project::SceneDef s;
    s.id = id;
    s.name = "Scène " + id;
    s.source = project::repr::Procedurale{"galaxie"};
    project.scenes.push_back(s);
  }
  Harness::Body body() {
    return [this](gui::Ui& ui) {
      gui::area(ui, gui::Id::of("page"), {0, 0}, gui::Layer::Middle, [&] {
        ui.set_cursor({0, 0});
        ui.allocate({740, 540});
        bib::Context c{project, live, state, overlay, now.value_or(ui.time())};
        std::optional<bib::StripAction> action;
        std::optional<bib::Drop> drop;
        // Emptied first so that index i is the i-th card drawn in this frame. The row fills it and
        // strip_drop then reads it, hence their order.
        rects = {};
        ui.child(gui::Id::of("bande"), kArea, [&] { bib::playlist_scene_row(ui, c, action, rects); });
        bib::strip_drop(ui, kArea, rects, drop);
        if (action) actions.push_back(*action);
        if (drop) drops.push_back(*drop);
        bib::apply_drop(c, bib::ListKind::Scenes, drop);
      });
    };
  }
};

gui::Rect face_of(const gui::Rect& card) { return {card.x0, card.y0, card.x1, card.y0 + bib::kFaceH}; }
gui::Rect bar_of(const gui::Rect& card) { return {card.x0, card.y0 + bib::kFaceH, card.x1, card.y1}; }

// The fill painted exactly over a rectangle, if any.
std::optional<gui::Colour> fill_over(const Harness& h, const gui::Rect& r) {
  // Keeps overwriting, so with several fills over the same rectangle the one recorded last is
  // returned. No match gives an empty optional, which compares unequal to a colour and fails the
  // caller's check.
  std::optional<gui::Colour> found;
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::RectFilled && s.points.size() == 2 && std::fabs(s.points[0].x - r.x0) < 0.01f &&
        std::fabs(s.points[0].y - r.y0) < 0.01f && std::fabs(s.points[1].x - r.x1) < 0.01f &&
        std::fabs(s.points[1].y - r.y1) < 0.01f)
      found = s.colour;
  return found;
}

TEST(StripLive, TheWarmUpMarksTheFirstThenThePendingCard) {
  Harness h({740, 540});
  ASSERT_TRUE(h.ok());
  Strip st({"a", "b", "c"});
  st.live.phase = live::PHASE_TOUR;
  auto body = st.body();
  h.frames(2, body);
  ASSERT_EQ(st.rects.rects.size(), 3u);
  EXPECT_EQ(fill_over(h, bar_of(st.rects.rects[0])), el::kAccent);
  EXPECT_EQ(fill_over(h, bar_of(st.rects.rects[1])), gui::Colour(18, 18, 20));

  // Outside the warm-up the accent follows pending, not current: card 2 is lit while card 0, the
  // current one, has the plain bar.
  st.live.phase = 1;
  st.live.current = 0;
  st.live.pending = 2;
  h.frame(body);
  EXPECT_EQ(fill_over(h, bar_of(st.rects.rects[2])), el::kAccent);
  EXPECT_EQ(fill_over(h, bar_of(st.rects.rects[0])), gui::Colour(18, 18, 20));
}

TEST(StripLive, AGoneSceneKeepsItsPlaceInTheNumbers) {
  Harness h({740, 540});
  ASSERT_TRUE(h.ok());
  Strip st({"a", "gone", "b"}, 1);
  // b gets its record after construction, so the live list is rebuilt: it then holds a and b,
  // making b entry 1 there but position 2 in the playlist.
  st.add("b");
  live::set_scenes(st.live, project::playlist_entries(st.project));
  st.live.phase = 1;
  st.live.pending = 1;  // b's entry in the live list
  auto body = st.body();
  h.frames(2, body);
  ASSERT_EQ(st.rects.rects.size(), 2u);
  // Positions count playlist entries, gaps included, and the printed number is the position plus
  // one: 0 gives "1" and 2 gives "3".
  EXPECT_EQ(st.rects.positions, (std::vector<std::size_t>{0, 2}));
  EXPECT_TRUE(text_shown(h, "1"));
  EXPECT_TRUE(text_shown(h, "3"));
  EXPECT_FALSE(text_shown(h, "2"));
  EXPECT_EQ(fill_over(h, bar_of(st.rects.rects[1])), el::kAccent);
  h.click(face_of(st.rects.rects[1]));
  ASSERT_FALSE(st.actions.empty());
  EXPECT_EQ(st.actions.back(), (bib::StripAction{bib::StripAction::Show, 2}));
}

TEST(StripClicks, PictureBarAndDoubleClick) {
  Harness h({740, 540});
  ASSERT_TRUE(h.ok());
  Strip st({"a", "b"});
  auto body = st.body();
  h.frames(2, body);
  // No body is passed, yet the action is there right afterwards: the harness click runs frames
  // itself with the body it was last given.
  h.click(face_of(st.rects.rects[1]));
  EXPECT_EQ(st.actions, (std::vector<bib::StripAction>{{bib::StripAction::Show, 1}}));
  st.actions.clear();
  h.click(bar_of(st.rects.rects[0]));
  EXPECT_EQ(st.actions, (std::vector<bib::StripAction>{{bib::StripAction::Edit, 0}}));
  st.actions.clear();
  const gui::Rect f = face_of(st.rects.rects[0]);
  bibliotheque_testing::double_click(h, {f.cx(), f.cy()}, body);
  EXPECT_EQ(std::count(st.actions.begin(), st.actions.end(), bib::StripAction{bib::StripAction::Show, 0}), 2);
}

TEST(StripMenus, TheDotsOpenUnderTheButtonARightClickAtThePointer) {
  Harness h({740, 540});
  ASSERT_TRUE(h.ok());
  Strip st({"a", "b"});
  auto body = st.body();
  h.frames(2, body);
  const gui::Rect card = st.rects.rects[0];
  const gui::Point dots{card.x0 + bib::kFaceW - 16.0f, card.y0 + 14.0f};
  h.click_at(dots.x, dots.y);
  h.frame(body);
  const gui::WidgetRecord* show = h.record().find("Afficher à l'écran");
  ASSERT_TRUE(show);
  EXPECT_GE(show->rect.y0, dots.y + 9.0f - 1.0f);  // below the button
  EXPECT_GE(show->rect.width(), 200.0f);
  EXPECT_TRUE(h.record().find("Retirer de la playlist"));
  EXPECT_TRUE(st.actions.empty());  // opening asks nothing
  h.click(show->rect);
  EXPECT_EQ(st.actions, (std::vector<bib::StripAction>{{bib::StripAction::Show, 0}}));
  h.frame(body);
  EXPECT_FALSE(h.record().find("Afficher à l'écran"));

  const gui::Rect second = face_of(st.rects.rects[1]);
  // Button 1 is the right button. The point, 60 down from the card's top, is clear of the dots,
  // which sit 14 down.
  h.click_at(second.x0 + 30, second.y0 + 60, 1);
  h.frame(body);
  const gui::WidgetRecord* rename = h.record().find("Renommer…");
  ASSERT_TRUE(rename);
  EXPECT_NEAR(rename->rect.x0, second.x0 + 30, 20.0f);  // at the pointer
  h.click(rename->rect);
  h.frame(body);
  ASSERT_TRUE(st.state.name_prompt);
  // Pins the place of RenameScene in the variant: reordering the alternatives breaks this line,
  // while std::get below throws if another one is held.
  EXPECT_EQ(st.state.name_prompt->kind.index(), 4u);
  EXPECT_EQ(std::get<ui::prompt::RenameScene>(st.state.name_prompt->kind).scene, "b");
  EXPECT_EQ(st.state.name_prompt->text, "Scène b");
  // The one action is the Show from the dots menu above, since the list was not cleared.
  EXPECT_TRUE(st.actions.size() == 1);  // renaming writes no action
}

TEST(StripDrag, TheSecondOfFiveToTheGapBeforeTheFifth) {
  Harness h({740, 540});
  ASSERT_TRUE(h.ok());
  Strip st({"a", "b", "c", "d", "e"});
  auto body = st.body();
  h.frames(2, body);
  const gui::Rect from = face_of(st.rects.rects[1]);
  const gui::Rect fifth = st.rects.rects[4];
  // Four per row in 700 points: the fifth card starts the second row.
  const gui::Point to{fifth.x0 + 20.0f, fifth.cy()};
  h.move(from.cx(), from.cy());
  h.frame(body);
  h.press();
  h.frame(body);
  // Four equal steps with a frame after each let the strip see the pointer travel with the button
  // down, before the release.
  for (int i = 1; i <= 4; ++i) {
    h.move(from.cx() + (to.x - from.cx()) * i / 4.0f, from.cy() + (to.y - from.cy()) * i / 4.0f);
    h.frame(body);
  }
  const auto* d = h.ui().payload<el::CardDrag>();
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, (el::CardDrag{el::CardDrag::StripScene, 1, "Scène b"}));
  bool line = false;
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Line && s.thickness == 3.0f && std::fabs(s.points[0].x - (fifth.x0 - 5.0f)) < 0.01f)
      line = true;
  EXPECT_TRUE(line);
  h.release();
  h.frame(body);
  ASSERT_EQ(st.drops.size(), 1u);
  // The target 4 counts gaps in the order before the move. Taking b out of position 1 shifts e
  // from 4 to 3, so b lands at 3, just before e.
  EXPECT_EQ(st.drops[0], (bib::Drop{1, 4}));
  EXPECT_EQ(st.project.playlists[0].scenes, (std::vector<std::string>{"a", "c", "d", "b", "e"}));
  EXPECT_TRUE(st.project.modified);
  // A later release drops nothing more.
  h.click_at(to.x, to.y);
  EXPECT_EQ(st.drops.size(), 1u);
}

TEST(StripDrag, APayloadOfAnotherKindDrawsNoLineAndMovesNothing) {
  Harness h({740, 540});
  ASSERT_TRUE(h.ok());
  Strip st({"a", "b"});
  auto body = [&](gui::Ui& ui) {
    // Set again in each frame ahead of the strip, so the foreign payload is present both during
    // the press and on the release.
    ui.set_payload(el::CardDrag{el::CardDrag::LiveStyle, 0, "Style"});
    st.body()(ui);
  };
  h.move(100, 60);
  h.press();
  h.frame(body);
  h.release();
  h.frame(body);
  EXPECT_TRUE(st.drops.empty());
  EXPECT_FALSE(st.project.modified);
}

TEST(StripLook, IdleAndHoveredBarsOfACardNotLive) {
  Harness h({740, 540});
  ASSERT_TRUE(h.ok());
  Strip st({"a", "b"});
  auto body = st.body();
  h.frames(2, body);
  const gui::Rect bar = bar_of(st.rects.rects[1]);
  EXPECT_EQ(fill_over(h, bar), gui::Colour(18, 18, 20));
  h.move(bar.cx(), bar.cy());
  h.frames(2, body);
  EXPECT_EQ(fill_over(h, bar), el::kOutline);
  bool light = false;
  // The first card's label would lie left of this bar, so the x0 test ties the match to the
  // hovered card.
  for (const auto& s : h.record().shapes())
    if (s.kind == gui::ShapeRecord::Kind::Text && s.text == "Modifier" && s.rect.x0 > bar.x0 && s.colour == el::kText) light = true;
  EXPECT_TRUE(light);
}

TEST(StripFlash, TheRingFadesOverOneAndAHalfSeconds) {
  struct Case {
    double ago;
    float strength;
  };
  // At 0.6 seconds the pulse is |cos 9| * 0.4 + 0.6, about 0.964, and the fade halves it to 0.482,
  // an alpha near 123. A strength of 0 means no ring is drawn at all, not a transparent one.
  const Case cases[] = {{0.0, 1.0f}, {0.6, (std::fabs(std::cos(9.0f)) * 0.4f + 0.6f) * 0.5f}, {1.2, 0.0f}};
  for (const Case& c : cases) {
    Harness h({740, 540});
    ASSERT_TRUE(h.ok());
    Strip st({"a", "b"});
    auto body = st.body();
    h.frame(body);
    // A fixed clock makes the age exact: 100 less a start of 99.4 is 0.6, however long the harness
    // frames take.
    st.now = 100.0;
    st.state.flash = ui::CardFlash{"scene:b", 100.0 - c.ago};
    h.frame(body);
    const gui::Rect card = st.rects.rects[1];
    std::optional<gui::Colour> ring;
    for (const auto& s : h.record().shapes())
      if (s.kind == gui::ShapeRecord::Kind::Rect && s.thickness == 3.0f && std::fabs(s.points[0].x - (card.x0 - 2.0f)) < 0.01f)
        ring = s.colour;
    if (c.strength == 0.0f) {
      EXPECT_FALSE(ring) << c.ago;
    } else {
      ASSERT_TRUE(ring) << c.ago;
      EXPECT_NEAR(ring->a, 255.0f * c.strength, 1.5f) << c.ago;
    }
  }
}

TEST(StripPictures, OwnPictureElseTheSourcesFailedKeysPassedOver) {
  Harness h({740, 540});
  ASSERT_TRUE(h.ok());
  Strip st({"s1"});
  gfx::Image img(4, 4);
  std::fill(img.rgba.begin(), img.rgba.end(), std::uint8_t{200});
  const gui::TextureRef tex = h.ui().textures().put("essai", img);
  const auto own_key = thumbs::vignette_path(st.project.path, "s1");
  ASSERT_TRUE(own_key);
  const std::string own = *own_key;
  // An entry holding nullopt marks a failed load, as opposed to a missing entry, so the card falls
  // back to the source's picture.
  st.state.texture_cache[own] = std::nullopt;  // its own picture failed
  auto body = st.body();
  h.frames(2, body);
  auto images = [&] {
    return std::count_if(h.record().shapes().begin(), h.record().shapes().end(),
                         [](const gui::ShapeRecord& s) { return s.kind == gui::ShapeRecord::Kind::Image; });
  };
  EXPECT_EQ(images(), 0);  // the source's picture not loaded yet: asked for
  EXPECT_TRUE(st.state.texture_cache.count(own));
  // The key of the fallback matches the Procedurale{"galaxie"} source that add() gives the scene;
  // once it holds a texture, the next frame draws it.
  st.state.texture_cache["officiel:proc-galaxie"] = tex;
  h.frame(body);
  EXPECT_EQ(images(), 1);
}

TEST(StripLearn, EachPictureIsRegisteredUnderItsLaunchPath) {
  Harness h({740, 540});
  ASSERT_TRUE(h.ok());
  Strip st({"a", "b", "a"});
  std::optional<std::string> picked;
  auto body = bib_test::in_learn_mode(st.body(), picked);
  h.frames(2, body);
  // The third card is a's again: the same path (the learn overlay of a path
  // is one control, so only the first card of a's stands for it).
  const std::vector<std::string> expected{"scene/a/lancer", "scene/b/lancer"};
  ASSERT_EQ(st.rects.rects.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    const gui::Rect r = st.rects.rects[i];
    picked.reset();
    h.click({r.x0, r.y0, r.x0 + 160.0f, r.y0 + 90.0f});
    EXPECT_EQ(picked, expected[i]) << i;
  }
  // In learn mode a press picks the control: the scene is not shown.
  for (const auto& a : st.actions) EXPECT_NE(a.kind, bib::StripAction::Show);
}

TEST(StripBadInputs, ManyScenesLongNamesAndStrangeIds) {
  Harness h({740, 540});
  ASSERT_TRUE(h.ok());
  std::vector<std::string> ids;
  // Ids cycle through s0 to s299, so entry 300 is s0 again; 300 records cover each distinct id
  // once.
  for (int i = 0; i < 1000; ++i) ids.push_back("s" + std::to_string(i % 300));
  ids.push_back("../x");
  Strip st(ids, 300);
  st.add("../x");
  for (auto& s : st.project.scenes) s.name = std::string(300, 'n');
  auto body = st.body();
  h.frames(2, body);
  EXPECT_EQ(h.bad_vertices(), 0u);
  EXPECT_EQ(st.rects.rects.size(), 1001u);
  // The id with a parent directory in it is counted among the 1001 cards but must not find its way
  // into a picture key.
  for (const auto& [key, _] : st.state.texture_cache) EXPECT_EQ(key.find(".."), std::string::npos) << key;
}

}  // namespace

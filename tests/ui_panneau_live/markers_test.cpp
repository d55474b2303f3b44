// The scene and style rows of the song's timeline: which blocks they draw,
// their menus, dropped cards, Ctrl+click loops and double-click seeks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "gui/painter.h"
#include "i18n/i18n.h"
#include "ui/elements/card_drag.h"
#include "ui/elements/look.h"
#include "ui/panneau_live/markers.h"

namespace {

using panneau_live_testing::Song;
using panneau_live_testing::tr;
using project::Declencheur;
using wave::Side;
namespace pl = ui::panneau_live;
namespace el = ui::elements;

// Drives the scene and style rows through the harness. The first two tests call the list and part
// functions on plain values; the others set breaks and triggers on `Rows`, paint frames, send
// pointer and key events, then read the recorded shapes and widgets, the transport or the
// project's triggers. Those triggers live in two lists: the rows read the wave's copy while a
// choice or a drop is checked in the project, so a test that goes on from a choice copies the list
// back by hand. Two tests also compare pixels of rows painted with the record off to a frame
// painted with it on.
constexpr gui::Colour kSceneFill{40, 34, 30};
constexpr gui::Colour kStyleFill{30, 32, 40};
// Blocks and veils are found in the record by exact colour alone, so these three values must equal
// what the rows paint with, or the searches come back empty.
constexpr gui::Colour kVeil{0, 0, 0, 110};

// The fields are time, scene, style. The style stays null, which means the trigger says nothing
// about it; that differs from an empty style id, which is a set value.
Declencheur scene_at(float t, std::string id) { return {t, std::move(id), std::nullopt}; }
// With an empty `id` the trigger does set a style, namely none, and so makes a block in the style
// row.
Declencheur style_at(float t, std::string id) { return {t, std::nullopt, std::move(id)}; }

// A 120 s song with breaks, scenes s1..sN and styles st1, st2 in the project.
struct Rows : Song {
  std::optional<el::CardDrag> carried;  // the payload a card being dragged holds

  // The base constructor has already filled the song and painted two frames with no breaks; the
  // frame at the end paints what is set here.
  explicit Rows(std::vector<float> breaks = {10.0f, 40.0f}, int scenes = 3) {
    project.path = "/tmp/kelvaro-reperes/essai.kelvaro";
    for (int i = 1; i <= scenes; ++i) {
      project::SceneDef s;
      s.id = "s" + std::to_string(i);
      s.name = "Scène " + std::to_string(i);
      // The scenes share one source, so a single picture in the texture cache serves every one of
      // them.
      s.source = project::repr::Procedurale{"galaxie"};
      project.scenes.push_back(s);
      // Scenes and styles all start out listed in the playlist, so no block is veiled until a test
      // shortens these lists.
      project.playlists[0].scenes.push_back(s.id);
    }
    project.styles = {project::StyleDef{"st1", "Chaud", {}}, project::StyleDef{"st2", "Froid", {}}};
    project.playlists[0].styles = {"st1", "st2"};
    wave.ruptures = std::move(breaks);
    frame();
  }
  // The triggers as the project holds them and as the rows read them.
  void triggers(std::vector<Declencheur> ds) {
    // "cle" is the key the fixture gives the wave and its analysis. The project takes a copy
    // first, since the next line moves the list away.
    project.reperes["cle"].declencheurs = ds;
    wave.markers.declencheurs = std::move(ds);
    frame();
  }
  // The subscript creates an empty entry when the song has none, so this is no way to tell a
  // missing entry from an empty one.
  const std::vector<Declencheur>& stored() { return project.reperes["cle"].declencheurs; }
  float y0() const { return rect.y0; }
  // The waveform lies between 40 and 88 points below the panel's top: 21 falls in the row above
  // it, and 105 in the row under it, still inside the strip of 124.
  float scene_y() const { return y0() + 21.0f; }
  float style_y() const { return y0() + 105.0f; }
  gui::testing::Harness::Body body() {
    return [this](gui::Ui& ui) {
      // Set before the panel paints, so the rows find the payload in the same frame. It is handed
      // over again in each frame until `carried` is reset.
      if (carried) ui.set_payload(*carried);
      Song::body()(ui);
    };
  }
  // Hides the base's `frame`, which is not virtual: helpers inherited from `Song`, such as
  // `press_button`, still paint through the base's body and so without the dragged card.
  void frame() { h.frame(body()); }
  void click(float x, float y) {
    // Move, press and release get a frame apiece, so the rows see them as separate steps and know
    // what lies under the pointer before the press.
    h.move(x, y);
    frame();
    h.press();
    frame();
    h.release();
    frame();
    frame();  // a pop-up opened by the click takes its size
  }
  void ctrl_click(float x, float y) {
    // The key goes down a frame before the click and comes up after it, so the modifier holds from
    // press to release.
    h.key_down(SDLK_LCTRL, KMOD_LCTRL);
    frame();
    click(x, y);
    h.key_up(SDLK_LCTRL);
    frame();
  }
  // Blocks of a fill colour in the last frame: their left and right edges.
  std::vector<std::pair<float, float>> blocks(gui::Colour fill) const {
    // The edges stay in the order the shapes were painted; tests that index the result count on
    // blocks being painted from left to right.
    std::vector<std::pair<float, float>> out;
    for (const auto& s : h.record().shapes())
      if (s.kind == gui::ShapeRecord::Kind::RectFilled && s.colour == fill) out.emplace_back(s.rect.x0, s.rect.x1);
    return out;
  }
  std::size_t count(gui::ShapeRecord::Kind kind, gui::Colour c) const {
    return static_cast<std::size_t>(std::count_if(h.record().shapes().begin(), h.record().shapes().end(),
                                                  [&](const gui::ShapeRecord& s) { return s.kind == kind && s.colour == c; }));
  }
  const gui::ShapeRecord* text(const std::string& t) const { return panneau_live_testing::text_shape(h, t); }
  // The two wordings belong to the scene menu and the style menu. Their row is there even when
  // disabled, so finding either one means a menu is open.
  bool menu_open() const { return h.record().find(tr("Garder la précédente")) || h.record().find(tr("Garder le précédent")); }
};

// A trigger counts when it lies within 0.3 s of some break: 9.75 is 0.25 s from 10 and stays,
// 10.35 is 0.35 s away and goes. A marker carries the trigger's own time, not the break's.
TEST(MarkerList, TriggersNearABreakOfTheirKind) {
  struct Row {
    const char* name;
    std::vector<float> breaks;
    std::vector<Declencheur> triggers;
    Side kind;
    std::vector<pl::Marker> expected;
  };
  const Row rows[] = {
      {"scene at a break", {10.0f, 40.0f}, {scene_at(10.0f, "s1")}, Side::Scene, {{10.0f, "s1"}}},
      {"within 0.3 s either side", {10.0f, 40.0f}, {scene_at(9.75f, "s1"), scene_at(40.25f, "s2")}, Side::Scene,
       {{9.75f, "s1"}, {40.25f, "s2"}}},
      {"too far from any break", {10.0f, 40.0f}, {scene_at(10.35f, "s1"), scene_at(25.0f, "s2")}, Side::Scene, {}},
      {"a style-only trigger is not a scene", {10.0f}, {style_at(10.0f, "st1")}, Side::Scene, {}},
      {"the empty style id is a value", {10.0f}, {style_at(10.0f, "")}, Side::Style, {{10.0f, ""}}},
      {"both kinds on one trigger", {10.0f}, {{10.0f, "s1", "st1"}}, Side::Style, {{10.0f, "st1"}}},
      {"unknown ids and equal times kept in list order", {10.0f},
       {scene_at(10.0f, "nulle"), scene_at(10.0f, "s2")}, Side::Scene, {{10.0f, "nulle"}, {10.0f, "s2"}}},
      {"unsorted breaks of an old file", {40.0f, 10.0f, 25.0f}, {scene_at(10.1f, "s1"), scene_at(39.9f, "s2")},
       Side::Scene, {{10.1f, "s1"}, {39.9f, "s2"}}},
      {"triggers out of time order", {10.0f, 25.0f, 40.0f},
       {scene_at(40.2f, "s2"), scene_at(9.8f, "s1"), scene_at(17.0f, "s3"), scene_at(24.75f, "s3")}, Side::Scene,
       {{40.2f, "s2"}, {9.8f, "s1"}, {24.75f, "s3"}}},
      {"no breaks", {}, {scene_at(10.0f, "s1")}, Side::Scene, {}},
      {"a time that is not a number", {10.0f}, {scene_at(NAN, "s1"), scene_at(INFINITY, "s2")}, Side::Scene, {}},
  };
  // The whole list is compared, order included, so sorting the markers by time or merging two of
  // equal time would fail here.
  for (const Row& r : rows) EXPECT_EQ(pl::marker_list(r.triggers, r.breaks, r.kind), r.expected) << r.name;
}

// A break belongs to the part it starts, so 10 s exactly gives 10 to 40. The song's length is
// passed in because the last part has no later break to end it.
TEST(MarkerList, PartsRunFromABreakToTheNext) {
  struct Row {
    std::vector<float> breaks;
    float t;
    std::optional<wave::Range> part;
  };
  const Row rows[] = {
      {{10.0f, 40.0f}, 5.0f, std::nullopt},           // before the first break
      {{10.0f, 40.0f}, 10.0f, wave::Range{10.0f, 40.0f}},
      {{10.0f, 40.0f}, 39.9f, wave::Range{10.0f, 40.0f}},
      {{10.0f, 40.0f}, 50.0f, wave::Range{40.0f, 120.0f}},  // the last part ends with the song
      {{40.0f, 10.0f}, 20.0f, wave::Range{10.0f, 40.0f}},   // unsorted
      {{}, 20.0f, std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(pl::part_at(r.breaks, r.t, 120.0f), r.part) << r.t;
}

TEST(MarkerBlocks, ABlockRunsToTheNextMarkerOfItsRow) {
  Rows r;
  // The style trigger at 40 s is there to show that it does not cut the scene block, which must
  // run on to the end.
  r.triggers({scene_at(10.0f, "s1"), style_at(40.0f, "st1")});
  const auto W = r.g().wave;
  auto one = r.blocks(kSceneFill);
  ASSERT_EQ(one.size(), 1u);
  // The 848 points of W stand for 120 s, so 10 s lies 70.67 points in and the fill starts 1 point
  // further, at 71.67.
  EXPECT_NEAR(one[0].first, r.x_of(10.0f) + 1.0f, 0.01f);
  EXPECT_NEAR(one[0].second, W.x1 - 1.0f, 0.01f);  // to the song's end
  ASSERT_EQ(r.blocks(kStyleFill).size(), 1u);       // the style row apart
  EXPECT_NEAR(r.blocks(kStyleFill)[0].first, r.x_of(40.0f) + 1.0f, 0.01f);
  ASSERT_TRUE(r.text("Scène 1"));
  EXPECT_EQ(r.text("Scène 1")->colour, el::kText);
  r.triggers({scene_at(10.0f, "s1"), scene_at(40.0f, "s2")});
  const auto two = r.blocks(kSceneFill);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(two[0].second, r.x_of(40.0f) - 1.0f, 0.01f);  // the first cut at 40 s
  // Neighbouring blocks give up 1 point on either side of the break, which leaves a gap of 2
  // points between them.
  EXPECT_NEAR(two[1].first, r.x_of(40.0f) + 1.0f, 0.01f);
}

TEST(MarkerBlocks, PlaylistMembershipAndEmptyStyle) {
  struct Row {
    const char* name;
    Declencheur trigger;
    std::string shown;
    bool away;  // grey, "· hors de cette playlist", veiled
  };
  const Row rows[] = {
      {"no style", style_at(10.0f, ""), tr("Aucun style"), false},
      {"a listed style", style_at(10.0f, "st1"), "Chaud", false},
      {"a style left out of the playlist", style_at(10.0f, "st2"), "Froid", true},
      {"a scene left out of the playlist", scene_at(10.0f, "s3"), "Scène 3", true},
  };
  for (const Row& row : rows) {
    Rows r;
    // s3 and st2 stay in the project but leave the playlist, so their names are still found while
    // their blocks are shown as outside it. The empty style is in no list either, yet must not be
    // marked so.
    r.project.playlists[0].styles = {"st1"};
    r.project.playlists[0].scenes = {"s1", "s2"};
    r.triggers({row.trigger});
    const gui::ShapeRecord* t = r.text(row.shown);
    ASSERT_TRUE(t) << row.name;
    EXPECT_EQ(t->colour, row.away ? el::kHint : el::kText) << row.name;
    // The note is a text shape of its own, painted 6 points after the name, so it can be looked up
    // apart from it.
    const gui::ShapeRecord* away = r.text("\u00b7 " + tr("hors de cette playlist"));
    EXPECT_EQ(away != nullptr, row.away) << row.name;
    if (away) {
      EXPECT_NEAR(away->rect.x0, t->rect.x1 + 6.0f, 0.5f) << row.name;
    }
    // There is one trigger per case, so one veil at most; a second would mean that the veil was
    // also painted over something else.
    EXPECT_EQ(r.count(gui::ShapeRecord::Kind::RectFilled, kVeil), row.away ? 1u : 0u) << row.name;
  }
}

TEST(MarkerBlocks, NarrowBlocksAndTextCutInside) {
  // Breaks 0.1 s apart are under a point apart on a 120 s song: no block.
  Rows tiny({10.0f, 10.1f, 40.0f});
  // At 848 points for 120 s, 0.1 s is about 0.7 point, less than the 2 points lost to the gaps at
  // both ends. That leaves nothing of s1's block, and s2's is the one found.
  tiny.triggers({scene_at(10.0f, "s1"), scene_at(10.1f, "s2")});
  const auto b = tiny.blocks(kSceneFill);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NEAR(b[0].first, tiny.x_of(10.1f) + 1.0f, 0.01f);
  // Two seconds is about 14 points: the name is cut 1 point inside the block.
  Rows narrow({10.0f, 12.0f, 40.0f});
  narrow.project.scenes[0].name = "Un nom bien trop long pour le bloc";
  narrow.triggers({scene_at(10.0f, "s1"), scene_at(12.0f, "s2")});
  // The record keeps the full string of a clipped text, so the name is found whole and the cut has
  // to be read from its clip rectangle.
  const gui::ShapeRecord* t = narrow.text("Un nom bien trop long pour le bloc");
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->clip);
  const float r = narrow.x_of(12.0f) - 1.0f;
  EXPECT_NEAR(t->clip->x1, r - 1.0f, 0.01f);
  // Makes sure the name really is longer than the block; with a short one the clip would prove
  // nothing.
  EXPECT_GT(t->rect.x1, t->clip->x1);
}

TEST(MarkerBlocks, SceneThumbnailOwnElseItsSource) {
  Rows r;
  gfx::Image img(8, 4);
  std::fill(img.rgba.begin(), img.rgba.end(), std::uint8_t{200});
  // Storing the texture only yields a reference. The rows find no picture until it stands in the
  // state's cache under the source's key, further down.
  const gui::TextureRef tex = r.h.ui().textures().put("essai", img);
  r.triggers({scene_at(10.0f, "s1")});
  auto images = [&] {
    std::vector<gui::Rect> out;
    for (const auto& s : r.h.record().shapes())
      if (s.kind == gui::ShapeRecord::Kind::Image) out.push_back(s.rect);
    return out;
  };
  EXPECT_TRUE(images().empty());  // asked for, not loaded yet
  // A scene id the project does not hold gives no thumbnail and no failure.
  EXPECT_FALSE(pl::marker_thumbnail(r.state, r.project, "inconnue"));
  r.state.texture_cache["officiel:proc-galaxie"] = tex;  // the source's picture arrives
  r.frame();
  const auto in_row = images();
  ASSERT_EQ(in_row.size(), 1u);
  // The row's picture takes a fixed 46 x 26 whatever its own shape: the test picture is twice as
  // wide as high and is not fitted here as it is in the menu.
  EXPECT_FLOAT_EQ(in_row[0].width(), 46.0f);
  EXPECT_FLOAT_EQ(in_row[0].height(), 26.0f);
  ASSERT_TRUE(r.text("Scène 1"));
  // The name starts 53 points after the block's left edge, which leaves 7 points beside the
  // picture's 46.
  EXPECT_NEAR(r.text("Scène 1")->rect.x0, r.x_of(10.0f) + 1.0f + 53.0f, 0.01f);
  // In the menu the picture is fitted to 40 x 22 (an 8 x 4 picture: 40 x 20).
  r.click(r.x_of(20.0f), r.scene_y());
  ASSERT_TRUE(r.menu_open());
  bool fitted = false;
  // The row's own picture is in the same frame, so the loop looks for one image of the fitted
  // size. The scale is the smaller of 40/8 = 5 and 22/4 = 5.5, giving 40 x 20.
  for (const gui::Rect& i : images()) fitted |= std::fabs(i.width() - 40.0f) < 0.01f && std::fabs(i.height() - 20.0f) < 0.01f;
  EXPECT_TRUE(fitted);
}

TEST(MarkerMenus, ChoosingSettingAndKeepingThePrevious) {
  Rows r;
  r.triggers({});
  // A click on the second part of the scene row opens its menu.
  r.click(r.x_of(60.0f), r.scene_y());
  ASSERT_TRUE(r.menu_open());
  // The title gives the start of the part, 0:40, and not the 60 s that was clicked.
  EXPECT_TRUE(r.text(el::upper_case(i18n::tr_args("Scène à {temps}", {{"temps", "0:40"}}))));
  const gui::WidgetRecord* keep = r.h.record().find(tr("Garder la précédente"));
  ASSERT_TRUE(keep);
  EXPECT_FALSE(keep->enabled);  // nothing set yet
  const gui::WidgetRecord* row = r.h.record().find("Scène 2");
  ASSERT_TRUE(row);
  // The widget comes from the last frame's record, so it is looked up just before its use and
  // again after further frames.
  r.h.click(row->rect);
  r.frame();
  // The trigger is set at the break, 40 s, not at the clicked time.
  EXPECT_EQ(r.stored(), (std::vector<Declencheur>{scene_at(40.0f, "s2")}));
  EXPECT_TRUE(r.project.modified);
  EXPECT_FALSE(r.menu_open());  // closed by the choice
  // The style menu of the same part: "Aucun style" sets the empty id.
  r.wave.markers.declencheurs = r.stored();
  r.click(r.x_of(60.0f), r.style_y());
  ASSERT_TRUE(r.h.record().find(tr("Garder le précédent")));
  const gui::WidgetRecord* none = r.h.record().find(tr("Aucun style"));
  ASSERT_TRUE(none);
  r.h.click(none->rect);
  r.frame();
  // The style joins the trigger already at 40 s rather than making a second one at the same time.
  EXPECT_EQ(r.stored(), (std::vector<Declencheur>{{40.0f, "s2", ""}}));
  // "Garder la précédente" on the trigger's scene keeps its style.
  r.wave.markers.declencheurs = r.stored();
  r.click(r.x_of(60.0f), r.scene_y());
  ASSERT_TRUE(r.h.record().find("Scène 2"));
  EXPECT_TRUE(r.h.record().find("Scène 2")->on);  // the current value
  r.h.click(r.h.record().find(tr("Garder la précédente"))->rect);
  r.frame();
  // The scene goes back to null while the empty style stays, because it is a value somebody chose.
  EXPECT_EQ(r.stored(), (std::vector<Declencheur>{style_at(40.0f, "")}));
  // ... and on its only value the trigger leaves the song's markers.
  r.wave.markers.declencheurs = r.stored();
  r.click(r.x_of(60.0f), r.style_y());
  ASSERT_TRUE(r.h.record().find(tr("Aucun style")));
  EXPECT_TRUE(r.h.record().find(tr("Aucun style"))->on);
  r.h.click(r.h.record().find(tr("Garder le précédent"))->rect);
  r.frame();
  // Once both scene and style are null the trigger has nothing left to say, so it is removed
  // instead of being kept as a blank.
  EXPECT_TRUE(r.stored().empty());
}

TEST(MarkerMenus, OnlyExistingScenesAndAnEmptyPlaylist) {
  Rows r;
  // "partie" names no scene of the project and must be passed over, while s3 exists but is not
  // listed. Putting s2 before s1 tells the playlist's order from the project's.
  r.project.playlists[0].scenes = {"s2", "partie", "s1"};
  r.frame();
  r.click(r.x_of(20.0f), r.scene_y());
  const gui::WidgetRecord* a = r.h.record().find("Scène 2");
  const gui::WidgetRecord* b = r.h.record().find("Scène 1");
  ASSERT_TRUE(a && b);
  EXPECT_LT(a->rect.y0, b->rect.y0);  // playlist order
  EXPECT_FALSE(r.h.record().find("Scène 3"));
  r.h.key(SDLK_ESCAPE);
  r.frame();
  r.frame();
  EXPECT_FALSE(r.menu_open());
  // With no scene to offer, the menu still opens and says that the playlist is empty.
  r.project.playlists[0].scenes.clear();
  r.click(r.x_of(20.0f), r.scene_y());
  EXPECT_TRUE(r.h.record().find(tr("Playlist vide")));
}

TEST(MarkerMenus, ALongPlaylistScrollsInAWideEnoughMenu) {
  // Forty scenes make a list higher than the 320 points the menu gives it, so it has to scroll.
  Rows r({10.0f, 40.0f}, 40);
  r.click(r.x_of(20.0f), r.scene_y());
  const gui::WidgetRecord* first = r.h.record().find("Scène 1");
  const gui::WidgetRecord* last = r.h.record().find("Scène 40");
  const gui::WidgetRecord* keep = r.h.record().find(tr("Garder la précédente"));
  ASSERT_TRUE(first && last && keep);
  // 240 less the pop-up's margins and its scroll bar (the names alone are some 60 wide).
  EXPECT_GE(first->rect.width(), 200.0f) << first->rect.width();
  // The record also holds rows outside the visible part of the list, which is how the last scene
  // can be found and measured without scrolling.
  EXPECT_GT(last->rect.y1, first->rect.y0 + 320.0f);  // lies beyond the list's end
  // The row that keeps the previous scene stays within 340 points of the first one, so it lies
  // outside the scrolled list and can be reached without going through forty scenes.
  EXPECT_LE(keep->rect.y0 - first->rect.y0, 320.0f + 20.0f);
}

TEST(MarkerMenus, TheMenuIsDrawnOverTheWaveform) {
  Rows r;
  // Replaces the fixture's song with louder frames. Nothing is painted until `triggers` runs its
  // frame.
  r.song(120.0f, {1.0f, 0.2f, 0.6f, 0.2f});  // loud columns under the menu
  r.triggers({scene_at(10.0f, "s1"), style_at(10.0f, "st1")});
  r.click(r.x_of(20.0f), r.scene_y());
  r.frame();  // the list's height measured, the pop-up fits it
  const gui::WidgetRecord* row = r.h.record().find("Scène 2");
  ASSERT_TRUE(row);
  // Where the row lies the waveform's coloured columns are hidden by the menu's fill.
  const gfx::Image& img = r.h.picture();
  int coloured = 0;
  for (int x = int(row->rect.x0) + 60; x < int(row->rect.x1) - 4; ++x) {
    const std::uint8_t* p = img.pixel(x, int(row->rect.cy()));
    // A pixel counts as waveform when its red is above 120. The sample runs along the row's middle
    // and skips its first 60 points, where the row's own contents start.
    coloured += p[0] > 120 ? 1 : 0;
  }
  EXPECT_EQ(coloured, 0);
  panneau_live_testing::keep_picture(r.h, "live-menu-repere");
}

TEST(MarkerRows, CtrlClickLoopsThePart) {
  struct Row {
    const char* name;
    std::optional<wave::Range> before;
    float at;
    std::optional<wave::Range> after;
  };
  const Row rows[] = {
      {"a part without a loop", std::nullopt, 20.0f, wave::Range{10.0f, 40.0f}},
      {"the looped part", wave::Range{10.0f, 40.0f}, 20.0f, std::nullopt},
      {"another part", wave::Range{10.0f, 40.0f}, 60.0f, wave::Range{40.0f, 120.0f}},
      {"before the first break", wave::Range{10.0f, 40.0f}, 5.0f, std::nullopt},
  };
  for (const Row& row : rows) {
    // `y` is a switch and not a position: 0 picks the scene row, 1 the style row. Both rows must
    // treat the loop alike.
    for (float y : {0.0f, 1.0f}) {
      Rows r;
      r.wave.loop_region = row.before;
      r.frame();
      r.ctrl_click(r.x_of(row.at), y == 0.0f ? r.scene_y() : r.style_y());
      // A Ctrl+click on the looped part clears the loop and one on another part replaces it: with
      // 10 to 40 looped, a click at 60 s gives 40 to 120. Before the first break there is no part,
      // so the loop is cleared.
      EXPECT_EQ(r.wave.loop_region, row.after) << row.name << " row " << y;
      EXPECT_FALSE(r.menu_open()) << row.name;
    }
  }
}

TEST(MarkerRows, DoubleClickSeeksAndTheMenuStays) {
  Rows r;
  // The steps are written out because the second press has to be a double one, sent while the menu
  // opened by the first click is still up.
  r.h.move(r.x_of(30.0f), r.scene_y());
  r.frame();
  r.h.press();
  r.frame();
  r.h.release();
  r.frame();
  ASSERT_TRUE(r.menu_open());
  r.h.double_press();
  r.frame();
  r.h.release();
  r.frame();
  r.frame();
  ASSERT_TRUE(r.seek());
  // One point of W is about 0.14 s (120 / 848), so 0.2 s leaves room for a pointer that is off by
  // a point.
  EXPECT_NEAR(*r.seek(), 30.0, 0.2);
  EXPECT_TRUE(r.menu_open());
}

TEST(MarkerRows, DroppedCardsSetTheNearestBreak) {
  struct Row {
    const char* name;
    std::vector<float> breaks;
    el::CardDrag::Kind kind;
    std::size_t position;
    bool scene_row;
    float at;
    std::vector<Declencheur> expected;
  };
  // The nearest break wins on either side: 33 s is 23 s from 10 and 7 s from 40, so the card lands
  // at 40. A drop at 2 s goes to 10 s, although a click there would set nothing. `position` is an
  // index into the playlist's scenes or styles, hence s2 for 1 and nothing for 9.
  const Row rows[] = {
      {"scene card on the scene row", {10.0f, 40.0f}, el::CardDrag::StripScene, 1, true, 33.0f, {scene_at(40.0f, "s2")}},
      {"before the first break", {10.0f, 40.0f}, el::CardDrag::StripScene, 0, true, 2.0f, {scene_at(10.0f, "s1")}},
      // 15 s lies on a whole point (106 points into W), halfway between 5 and 25 s.
      {"equal distance: the earlier", {5.0f, 25.0f}, el::CardDrag::StripScene, 0, true, 15.0f, {scene_at(5.0f, "s1")}},
      {"style card on the style row", {10.0f, 40.0f}, el::CardDrag::LiveStyle, 1, false, 50.0f, {style_at(40.0f, "st2")}},
      {"style card on the scene row", {10.0f, 40.0f}, el::CardDrag::LiveStyle, 0, true, 20.0f, {}},
      {"scene card on the style row", {10.0f, 40.0f}, el::CardDrag::StripScene, 0, false, 20.0f, {}},
      {"a position past the list", {10.0f, 40.0f}, el::CardDrag::StripScene, 9, true, 20.0f, {}},
      {"a song without breaks", {}, el::CardDrag::StripScene, 0, true, 20.0f, {}},
  };
  for (const Row& row : rows) {
    Rows r(row.breaks);
    // The press is taken outside the strip, as a card's would be.
    r.h.move(r.rect.x0 + 500.0f, r.rect.y1 - 20.0f);
    r.frame();
    r.h.press();
    // The card appears after the press, so the drag starts away from the rows and reaches them
    // with the button already down.
    r.carried = el::CardDrag{row.kind, row.position, "carte"};
    r.frame();
    r.h.move(r.x_of(row.at), row.scene_row ? r.scene_y() : r.style_y());
    r.frame();
    r.frame();
    const bool marks = !row.expected.empty();
    // A line in the accent colour is drawn for a drop that would be accepted. Its absence tells
    // the user beforehand that nothing will be set.
    EXPECT_EQ(r.count(gui::ShapeRecord::Kind::Line, el::kAccent) > 0, marks) << row.name;
    // The payload must still be set in the frame that sees the release, or there would be nothing
    // to drop; it is cleared afterwards.
    r.h.release();
    r.frame();
    r.carried.reset();
    r.frame();
    // Looked up with `find` rather than `stored`, which would add an entry. A song without an
    // entry counts as having no triggers.
    const auto it = r.project.reperes.find("cle");
    const std::vector<Declencheur> got = it == r.project.reperes.end() ? std::vector<Declencheur>{} : it->second.declencheurs;
    EXPECT_EQ(got, row.expected) << row.name;
  }
}

TEST(MarkerRows, TooltipsAndASongWithoutBreaks) {
  Rows r;
  r.h.move(r.x_of(20.0f), r.scene_y());
  r.frame();
  r.frame();
  // The tooltip names the start of the part under the pointer: 0:10 for a pointer at 20 s, and
  // 0:40 for one at 50 s below.
  EXPECT_TRUE(r.h.record().find(
      i18n::tr_args("Scène à {temps} · clic : choisir · Ctrl + clic : boucler cette partie · double-clic : y aller",
                    {{"temps", "0:10"}})));
  r.h.move(r.x_of(50.0f), r.style_y());
  r.frame();
  r.frame();
  EXPECT_TRUE(r.h.record().find(
      i18n::tr_args("Style à {temps} · clic : choisir · Ctrl + clic : boucler cette partie · double-clic : y aller",
                    {{"temps", "0:40"}})));
  // The list is passed explicitly because the default argument would put breaks at 10 and 40 s.
  // Without breaks the whole song counts as lying before the first one.
  Rows none(std::vector<float>{});
  none.wave.loop_region = wave::Range{10.0f, 40.0f};
  none.h.move(none.x_of(20.0f), none.scene_y());
  none.frame();
  none.frame();
  EXPECT_TRUE(none.h.record().find(tr("Avant la première rupture : rien à poser ici")));
  none.click(none.x_of(20.0f), none.scene_y());
  EXPECT_FALSE(none.menu_open());
  none.ctrl_click(none.x_of(20.0f), none.scene_y());
  EXPECT_FALSE(none.wave.loop_region);  // the loop cleared
}

// A row whose paint is kept (frames without a record, as the program runs)
// shows in each frame what the painter would paint: the first frame after a
// change paints anew, the next copies that paint, the one after finds the
// copy still in place, and all read back as a frame drawn with the record
// on (always painted anew). A change of the
// pointer is read a few frames on (the tooltip it opens takes its size).
struct KeptChange {
  const char* what;
  std::function<void()> apply;
  bool settles = false;
};

// The changes run one after another on the same rows, each from the state the last one left, so
// moving or removing an entry alters what the later ones test.
void expect_kept_rows_as_painted(Rows& r, const std::vector<KeptChange>& changes) {
  for (const KeptChange& c : changes) {
    SCOPED_TRACE(c.what);
    // With the record off the rows may reuse their kept paint, which is what is being tested. It
    // comes back on below to get the reference picture.
    r.h.gui().record().set_enabled(false);
    r.frame();  // the paint kept from the state before
    c.apply();
    r.frame();
    if (c.settles) r.h.frames(2, r.body());
    // A copy is needed because the following frames paint over the harness's picture.
    const std::vector<std::uint8_t> changed = r.h.picture().rgba;
    r.frame();
    const std::vector<std::uint8_t> copied = r.h.picture().rgba;
    const std::size_t copied_vertices = r.h.vertices();
    r.frame();
    const std::vector<std::uint8_t> in_place = r.h.picture().rgba;
    r.h.gui().record().set_enabled(true);
    r.frame();
    EXPECT_TRUE(changed == r.h.picture().rgba) << "the first frame after the change";
    EXPECT_TRUE(copied == r.h.picture().rgba) << "the frame that copies the paint";
    EXPECT_TRUE(in_place == r.h.picture().rgba) << "the frame that finds the copy in place";
    // Equal pixels could still hide shapes painted twice or lost under others; the vertex count
    // would show them.
    EXPECT_EQ(copied_vertices, r.h.vertices());
    EXPECT_EQ(r.h.bad_vertices(), 0u);
  }
}

TEST(MarkerBlocks, AKeptRowShowsWhatThePainterWouldAfterEachChange) {
  Rows r({10.0f, 25.0f, 40.0f, 60.0f, 80.0f, 100.0f});
  auto picture = [&](const char* name, std::uint8_t grey, int w, int h) {
    // The two pictures differ in shape as well as in grey, so swapping them changes more than the
    // texture's contents.
    gfx::Image img(w, h);
    std::fill(img.rgba.begin(), img.rgba.end(), grey);
    return r.h.ui().textures().put(name, img);
  };
  const gui::TextureRef light = picture("clair", 200, 8, 4), dark = picture("sombre", 90, 6, 6);
  // Two effects, so that one can be taken away later and still leave one.
  r.project.styles[0].effects = {project::EffectDef{"zoom"}, project::EffectDef{"flou"}};
  r.project.playlists[0].scenes = {"s1", "s2"};  // s3 veiled
  // The edits go straight to the wave's list, the one the rows read; the project's markers play no
  // part in this test.
  std::vector<Declencheur>& ds = r.wave.markers.declencheurs;
  ds = {{10.0f, "s1", "st1"}, {25.0f, "s2", "st2"}, {40.0f, "s3", ""}, {60.0f, "s1", "st1"},
        {80.0f, std::nullopt, "st2"}};
  r.frame();
  // Four triggers name a scene and five set a style, the empty id at 40 s included. This makes
  // sure the rows are full before the comparison starts.
  ASSERT_EQ(r.blocks(kSceneFill).size(), 4u);
  ASSERT_EQ(r.blocks(kStyleFill).size(), 5u);
  // The zoom is reset before the hovering steps because `x_of` without a view maps the whole song.
  // Moving the break from 25 to 27 s leaves its trigger 2 s away, beyond the 0.3 s limit, so its
  // blocks must disappear.
  const std::vector<KeptChange> changes = {
      {"nothing", [] {}},
      {"a scene's picture arrives", [&] { r.state.texture_cache["officiel:proc-galaxie"] = light; }},
      {"another picture", [&] { r.state.texture_cache["officiel:proc-galaxie"] = dark; }},
      {"zoomed in", [&] { r.wave.zoom = wave::Range{20.0f, 50.0f}; }},
      {"scrolled", [&] { r.wave.zoom = wave::Range{30.0f, 60.0f}; }},
      {"the whole song", [&] { r.wave.zoom.reset(); }},
      {"hovering a scene block", [&] { r.h.move(r.x_of(30.0f), r.scene_y()); }, true},
      {"hovering a style block", [&] { r.h.move(r.x_of(65.0f), r.style_y()); }, true},
      {"the pointer away", [&] { r.h.move(5.0f, 5.0f); }, true},
      {"a trigger added", [&] { ds.push_back({100.0f, "s2", "st1"}); }},
      {"a trigger's scene", [&] { ds[0].scene = "s2"; }},
      {"a trigger's style", [&] { ds[1].style = "st1"; }},
      {"a trigger moved to another break", [&] { ds[3].t = 80.0f; }},
      {"a break moved from under a trigger", [&] { r.wave.ruptures[1] = 27.0f; }},
      {"a scene renamed", [&] { r.project.scenes[1].name = "Ouverture"; }},
      {"a scene left out of the playlist", [&] { r.project.playlists[0].scenes = {"s1"}; }},
      {"a style's effects", [&] { r.project.styles[0].effects.pop_back(); }},
      {"a style renamed", [&] { r.project.styles[1].name = "Glacial"; }},
      {"a taller panel", [&] { r.height = 430.0f; }},
      {"a row emptied", [&] {
         for (Declencheur& d : ds) d.scene.reset();
       }},
      {"the row back", [&] { ds[0].scene = "s1"; }},
  };
  expect_kept_rows_as_painted(r, changes);
}

// Dense rows after shapes that bring the frame's vertices near a 16-bit
// index: the edge where a new vertex base starts moves through the rows
// (kept in pieces of one base each, copied where the frame has them), then
// lies past them.
TEST(MarkerBlocks, AKeptRowPastA16BitIndex) {
  std::vector<float> breaks;
  // 199 breaks 0.6 s apart: each part is about 4.2 points wide, enough for a thin block once the
  // gaps are taken off.
  for (int i = 1; i < 200; ++i) breaks.push_back(0.6f * static_cast<float>(i));
  Rows r(breaks);
  r.project.playlists[0].scenes = {"s1"};
  r.project.playlists[0].styles = {"st1"};
  // Scenes go round s1, s2, s3 and styles alternate, so with s1 and st1 alone in the playlist two
  // scene blocks in three and half the style blocks are veiled. Changing the playlist then changes
  // the rows' vertex count.
  std::vector<Declencheur>& ds = r.wave.markers.declencheurs;
  for (std::size_t i = 0; i < breaks.size(); ++i)
    ds.push_back({breaks[i], "s" + std::to_string(1 + i % 3), i % 2 ? "st1" : "st2"});
  int shapes_before = 0;  // rounded shapes of 32 vertices each
  r.before = [&](gui::Ui& ui) {
    gui::Painter p = ui.painter();
    // The shapes lie on top of each other because only their vertices matter here, not what they
    // show.
    for (int i = 0; i < shapes_before; ++i) p.rect_filled({20, 20, 60, 50}, el::kText, gui::Rounding::all(8.0f));
  };
  r.frame();
  // The frame's vertices with nothing painted before the rows; the number of extra shapes is
  // worked out from it.
  const int alone = static_cast<int>(r.h.vertices());
  ASSERT_LT(alone, 65536);
  std::vector<KeptChange> changes = {
      {"nothing", [] {}},
      {"fewer veils", [&] { r.project.playlists[0].scenes = {"s1", "s2"}; }},
      {"more veils", [&] { r.project.playlists[0].scenes = {}; }},
      {"the style row's own veils", [&] { r.project.playlists[0].styles = {}; }},
      {"zoomed in", [&] { r.wave.zoom = wave::Range{10.0f, 100.0f}; }},
      {"the whole song", [&] { r.wave.zoom.reset(); }},
  };
  // The number of shapes that brings the frame up to 65536 vertices. If the frame alone had 20000,
  // this would be (65536 - 20000) / 32 = 1423.
  const int edge = (65536 - alone) / 32;
  // The count starts just below the point where the frame's end meets the limit and stops where
  // the shapes alone reach it, 37 shapes or 1184 vertices at a time. `n` is captured by value
  // because the changes run after the loop has ended.
  for (int n = edge - 8; n < edge + alone / 32 + 8; n += 37)
    changes.push_back({"shapes painted before them", [&shapes_before, n] { shapes_before = n; }});
  changes.push_back({"the scene row's veils, the edge in the rows", [&] { r.project.playlists[0].scenes = {"s1"}; }});
  changes.push_back({"none before them", [&] { shapes_before = 0; }});
  expect_kept_rows_as_painted(r, changes);
}

TEST(MarkerRows, BadInputsDrawNothingNonFinite) {
  // The breaks are out of order and one is not a number; what remains makes parts starting at 10,
  // 25 and 40 s.
  Rows r({40.0f, 10.0f, NAN, 25.0f});
  r.wave.loop_region = wave::Range{30.0f, 20.0f};
  const std::vector<Declencheur> stored{scene_at(10.0f, "nulle"), scene_at(10.0f, "s1"), style_at(25.0f, "inconnu"),
                                        {-5.0f, "s2", ""}};
  r.triggers(stored);
  // This trigger goes into the wave's list alone, so the check on the project below shows whether
  // a menu choice carries it over.
  r.wave.markers.declencheurs.push_back(style_at(NAN, "st1"));  // as an older copy could hold
  r.frame();
  r.click(r.x_of(30.0f), r.scene_y());
  const gui::WidgetRecord* row = r.h.record().find("Scène 1");
  ASSERT_TRUE(row);
  r.h.click(row->rect);
  r.frame();
  r.ctrl_click(r.x_of(30.0f), r.style_y());
  EXPECT_EQ(r.h.bad_vertices(), 0u);
  // A click at 30 s lies between the breaks at 25 and 40, and that part replaces the reversed
  // region set at the start.
  EXPECT_EQ(r.wave.loop_region, (wave::Range{25.0f, 40.0f}));
  for (const Declencheur& d : r.stored()) EXPECT_TRUE(std::isfinite(d.t));
  EXPECT_EQ(r.stored().size(), stored.size());  // s1 set on the trigger of 25 s
}

}  // namespace

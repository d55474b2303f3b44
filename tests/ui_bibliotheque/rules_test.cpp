// The rules the live columns' requests follow, without drawing: drop
// positions, reorders, the playlist copy, strip, style and dressing actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live/live.h"
#include "overlay/overlay.h"
#include "project/scene_ops.h"
#include "project/style_ops.h"
#include "ui/bibliotheque/requests.h"

namespace {

namespace bib = ui::bibliotheque;
using bib::Drop;
using bib::StripAction;

// The three scenes of a fixture share this procedural source, so a check that tells them apart
// must go by id or name.
project::SceneDef scene(std::string id, std::string name) {
  project::SceneDef s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.source = project::repr::Procedurale{"galaxie"};
  return s;
}

// A project with one playlist of three scenes, and a context bound to the members declared before
// it: what a call changes through ctx is read back from project, live, state and overlay. Keep ctx
// last, and don't copy a Fixture, since the copy's ctx would still act on the first one.
struct Fixture {
  project::Project project;
  live::Live live;
  ui::UiState state;
  overlay::Overlay overlay;
  bib::Context ctx{project, live, state, overlay, 0.0};

  Fixture() {
    project.name = "Essai";
    project.scenes = {scene("s1", "Ville"), scene("s2", "Forêt"), scene("s3", "Mer")};
    project::PlaylistDef a;
    a.id = "p1";
    a.name = "Une";
    a.scenes = {"s1", "s2", "s3"};
    project.playlists = {a};
    // The live list is derived from the playlist and the scene records, so this comes after both
    // are filled. A test that later edits project.scenes directly has to call set_scenes again, or
    // live keeps the old entries.
    live::set_scenes(live, project::playlist_entries(project));
  }
  // Looked up again at each call, so it follows a change of the active playlist and a reallocated
  // playlists vector. The result is dereferenced unchecked: the project must have an active
  // playlist.
  project::PlaylistDef& pl() { return *project::active_playlist(project); }
};

// The answer is the index of the first card that lies wholly below the pointer, or whose centre is
// to its right in the same row; with no such card it is the card count. At (320, 50) both centres
// of the first row, 80 and 250, are passed, and card 2 starts at 126, below 50: the answer is 2.
TEST(DropPosition, TheWalkStopsBelowThePointerOrRightOfItsRow) {
  // Two rows of two 160 x 116 cards, 10 apart.
  const std::vector<gui::Rect> cards = {
      {0, 0, 160, 116}, {170, 0, 330, 116}, {0, 126, 160, 242}, {170, 126, 330, 242}};
  struct Case {
    gui::Point pointer;
    std::size_t want;
  };
  const Case cases[] = {
      {{10, 50}, 0},    // left half of the first card
      {{100, 50}, 1},   // right half of the first: before the second
      {{240, 50}, 1},   // left half of the second
      {{250, 50}, 2},   // on its centre: not right of the pointer
      {{320, 50}, 2},   // right of the second's centre: the next row's first lies below
      {{165, 120}, 2},  // in the gap between the rows
      {{300, 200}, 4},  // right half of the last: the end
      {{5, -10}, 0},    // above everything
  };
  for (const Case& c : cases) EXPECT_EQ(bib::drop_position(cards, c.pointer), c.want) << c.pointer.x << "," << c.pointer.y;
  // With no cards the walk has nothing to stop at, and the count, 0, is still a valid insertion
  // position.
  EXPECT_EQ(bib::drop_position({}, {1, 1}), 0u);
}

TEST(DropPosition, TheLineStandsBeforeTheCardOrAfterTheLast) {
  const std::vector<gui::Rect> cards = {{0, 0, 160, 116}, {170, 0, 330, 116}};
  // The line stands half the 10 gap before the card: 170 - 5 = 165. The third argument, 4, doesn't
  // show in the result as long as there are cards.
  const bib::InsertLine before = bib::insert_line(cards, 1, 4, 0, 116);
  EXPECT_FLOAT_EQ(before.x, 165.0f);
  EXPECT_FLOAT_EQ(before.bottom, 116.0f);
  // Position 2 is past the last card, so the line is placed from that card's right edge: 330 + 5 =
  // 335.
  const bib::InsertLine after = bib::insert_line(cards, 2, 4, 0, 116);
  EXPECT_FLOAT_EQ(after.x, 335.0f);
  // With no card to measure from, the last three arguments come back as they are: x, top and
  // bottom.
  const bib::InsertLine empty = bib::insert_line({}, 0, 170, 20, 136);
  EXPECT_FLOAT_EQ(empty.x, 170.0f);
  EXPECT_FLOAT_EQ(empty.top, 20.0f);
  EXPECT_FLOAT_EQ(empty.bottom, 136.0f);
}

// The insertion position counts the list as it was before the entry is taken out. Moving 0 to 3
// therefore puts "a" at index 2 once its old place has closed up, and both from and from + 1 leave
// the order alone. The returned flag says that the starting position existed, not that the order
// changed.
TEST(Reorder, MovesOneEntryToTheInsertionPosition) {
  struct Case {
    std::size_t from, at;
    std::vector<std::string> want;
    bool moved;
  };
  const Case cases[] = {
      {0, 3, {"b", "c", "a", "d"}, true},  // after the third card
      {0, 0, {"a", "b", "c", "d"}, true},  // its own place
      {0, 1, {"a", "b", "c", "d"}, true},  // just after itself: its own place too
      {3, 0, {"d", "a", "b", "c"}, true},
      {1, 4, {"a", "c", "d", "b"}, true},  // to the end
      {1, 99, {"a", "c", "d", "b"}, true}, // past the end: clamped
      {4, 0, {"a", "b", "c", "d"}, false}, // a stale position
  };
  for (const Case& c : cases) {
    // Made anew for each case, as reorder works in place and a move would otherwise carry over
    // into the next one.
    std::vector<std::string> list = {"a", "b", "c", "d"};
    EXPECT_EQ(bib::reorder(list, c.from, c.at), c.moved);
    EXPECT_EQ(list, c.want) << c.from << " -> " << c.at;
  }
}

TEST(Reorder, AStripDropMarksTheProjectAndFollowsInTheLiveList) {
  Fixture f;
  bib::apply_drop(f.ctx, bib::ListKind::Scenes, Drop{0, 3});
  EXPECT_EQ(f.pl().scenes, (std::vector<std::string>{"s2", "s3", "s1"}));
  EXPECT_TRUE(f.project.modified);
  // The drop refreshes the live list too, where a scene's entry is its id behind "scene:".
  EXPECT_EQ(f.live.scenes.back(), "scene:s1");

  Fixture g;
  bib::apply_drop(g.ctx, bib::ListKind::Scenes, Drop{1, 1});
  EXPECT_EQ(g.pl().scenes, (std::vector<std::string>{"s1", "s2", "s3"}));
  // A drop on its own place keeps the order but still marks the project, because reorder reports
  // success for it.
  EXPECT_TRUE(g.project.modified);

  Fixture h;
  // The playlist lists no styles, so position 5 is stale: nothing moves and the project stays
  // unmarked.
  bib::apply_drop(h.ctx, bib::ListKind::Styles, Drop{5, 0});  // nothing at 5
  EXPECT_FALSE(h.project.modified);
}

TEST(Texts, SceneCountsAndTheFlash) {
  EXPECT_EQ(bib::scene_count_text(0), "0 scène");
  EXPECT_EQ(bib::scene_count_text(1), "1 scène");
  EXPECT_EQ(bib::scene_count_text(2), "2 scènes");
  EXPECT_FLOAT_EQ(bib::flash_strength(0.0), 1.0f);
  // At 0.6, half of the 1.2 the flash lasts, the fade is 0.5. The pulse is |cos 9|, about 0.911,
  // brought into 0.6 to 1: 0.911 x 0.4 + 0.6 = 0.964, so the strength is about 0.482.
  EXPECT_NEAR(bib::flash_strength(0.6), (std::fabs(std::cos(9.0f)) * 0.4f + 0.6f) * 0.5f, 1e-6f);
  EXPECT_EQ(bib::flash_strength(1.2), 0.0f);
  // A negative age counts as no flash, not as a full one.
  EXPECT_EQ(bib::flash_strength(-1.0), 0.0f);
}

TEST(PlaylistCopy, TheSecondOfThreeWithAMissingScene) {
  Fixture f;
  project::PlaylistDef b;
  b.id = "p2";
  b.name = "Deux";
  // "gone" has no scene record. The copy skips it, which is why three listed ids give two scenes
  // below.
  b.scenes = {"s2", "gone", "s3"};
  b.styles = {"st1"};
  b.style = "st1";
  b.habillages = {"h1"};
  project::PlaylistDef c;
  c.id = "p3";
  c.name = "Trois";
  f.project.playlists.push_back(b);
  f.project.playlists.push_back(c);
  // Set beforehand so that the check at the end can see the duplicate clear it.
  f.live.current = 1;
  const std::size_t scenes_before = f.project.scenes.size();

  bib::apply_playlist_duplicate(f.ctx, 1);
  ASSERT_EQ(f.project.playlists.size(), 4u);
  // The copy goes right after its model, at index 2, and pushes "p3" to 3. This reference points
  // into the playlists vector, so add no playlist while it is in use.
  const project::PlaylistDef& copy = f.project.playlists[2];
  EXPECT_EQ(copy.name, "Deux (copie)");
  EXPECT_NE(copy.id, "p2");
  EXPECT_EQ(f.project.playlists[3].id, "p3");
  EXPECT_EQ(f.project.active, 2u);
  ASSERT_EQ(copy.scenes.size(), 2u);
  // Scenes are copied as new records with new ids, so editing the copy leaves the first playlist's
  // scenes alone. Styles and dressings are shared instead: the same ids are listed in both
  // playlists.
  EXPECT_EQ(f.project.scenes.size(), scenes_before + 2);
  EXPECT_EQ(project::find_scene(f.project.scenes, copy.scenes[0])->name, "Forêt");
  EXPECT_EQ(project::find_scene(f.project.scenes, copy.scenes[1])->name, "Mer");
  EXPECT_NE(copy.scenes[0], "s2");
  EXPECT_EQ(copy.styles, b.styles);
  EXPECT_EQ(copy.style, b.style);
  EXPECT_EQ(copy.habillages, b.habillages);
  EXPECT_TRUE(f.project.modified);
  EXPECT_FALSE(f.live.current);

  Fixture g;
  g.live.current = 0;
  bib::apply_playlist_duplicate(g.ctx, 7);  // a stale position copies nothing
  EXPECT_EQ(g.project.playlists.size(), 1u);
  // The live position is expected to be unset even when the stale index copies nothing.
  EXPECT_FALSE(g.live.current);
}

TEST(StripActions, ShowAsksForTheSceneByItsIdInTheLiveList) {
  Fixture f;
  f.project.scenes.erase(f.project.scenes.begin() + 1);  // [s1, missing s2, s3]
  // The live list was filled with three entries by the fixture. Filled again, it leaves out s2,
  // which has no record, and becomes [s1, s3], so playlist and live positions now differ.
  live::set_scenes(f.live, project::playlist_entries(f.project));
  ASSERT_EQ(f.live.scenes.size(), 2u);
  bib::apply_strip_action(f.ctx, StripAction{StripAction::Show, 2});
  ASSERT_TRUE(f.live.pending);
  // The strip's position 2 gives the id s3, and that id is then searched in the live list, where
  // it stands at 1. Using 2 directly would point past the end.
  EXPECT_EQ(*f.live.pending, 1u);  // s3's entry, not the position 2
  EXPECT_TRUE(f.live.manual);

  Fixture g;
  bib::apply_strip_action(g.ctx, StripAction{StripAction::Show, 3});  // past the playlist
  EXPECT_FALSE(g.live.pending);
  bib::apply_strip_action(g.ctx, StripAction{StripAction::Show, 1});  // the missing entry
  g.project.scenes.erase(g.project.scenes.begin() + 1);
  live::set_scenes(g.live, project::playlist_entries(g.project));
  // Clears whatever the Show above may have requested while s2 was still live, so that the last
  // check sees only the call that follows.
  g.live.pending.reset();
  bib::apply_strip_action(g.ctx, StripAction{StripAction::Show, 1});
  EXPECT_FALSE(g.live.pending);
}

TEST(StripActions, EditCopyDuplicateRemove) {
  Fixture f;
  bib::apply_strip_action(f.ctx, StripAction{StripAction::Edit, 1});
  EXPECT_EQ(f.state.studio_request, ui::StudioRequest::open_scene("s2"));
  bib::apply_strip_action(f.ctx, StripAction{StripAction::Copy, 2});
  ASSERT_TRUE(f.state.scene_clipboard);
  EXPECT_EQ(f.state.scene_clipboard->name, "Mer");
  // The project's record is changed after the copy, to show that the clipboard holds its own scene
  // and not a reference to this one.
  f.project.scenes[2].name = "Mer renommée";
  EXPECT_EQ(f.state.scene_clipboard->name, "Mer");  // a copy
  // The duplicate takes the place after its model, index 1, and the live list grows with the
  // playlist without a set_scenes call here.
  bib::apply_strip_action(f.ctx, StripAction{StripAction::Duplicate, 0});
  ASSERT_EQ(f.pl().scenes.size(), 4u);
  EXPECT_EQ(f.pl().scenes[0], "s1");
  EXPECT_EQ(project::find_scene(f.project.scenes, f.pl().scenes[1])->name, "Ville (copie)");
  EXPECT_EQ(f.live.scenes.size(), 4u);
  // Takes out the duplicate just made, so the playlist is back to its three first ids. Position 9
  // below is past the end and removes nothing.
  bib::apply_strip_action(f.ctx, StripAction{StripAction::Remove, 1});
  EXPECT_EQ(f.pl().scenes, (std::vector<std::string>{"s1", "s2", "s3"}));
  bib::apply_strip_action(f.ctx, StripAction{StripAction::Remove, 9});
  EXPECT_EQ(f.pl().scenes.size(), 3u);
}

TEST(StripActions, StoringATemplateSaysSoAndDropsTheCache) {
  Fixture f;
  // An engaged but empty cache, so that its loss after the store can be seen.
  f.state.template_cache.emplace();
  bib::apply_strip_action(f.ctx, StripAction{StripAction::StoreTemplate, 0});
  ASSERT_TRUE(f.state.notice);
  EXPECT_EQ(*f.state.notice, "Scène enregistrée dans la bibliothèque : Ville");
  EXPECT_FALSE(f.state.template_cache);

  // A scene id listed but without its record: the store fails.
  f.pl().scenes.push_back("s9");
  f.state.template_cache.emplace();
  // A notice already shown for a while: the new one must restart the age, or it would take over
  // the time already spent.
  f.state.notice_age = 3.0f;
  bib::apply_strip_action(f.ctx, StripAction{StripAction::StoreTemplate, 3});
  ASSERT_TRUE(f.state.notice);
  EXPECT_TRUE(f.state.notice->starts_with("Modèle non enregistré : ")) << *f.state.notice;
  EXPECT_EQ(f.state.notice_age, 0.0f);
  // The cache is dropped on failure as well as on success.
  EXPECT_FALSE(f.state.template_cache);
}

TEST(StyleActions, SelectRenameDuplicateRemoveStore) {
  Fixture f;
  const std::string a = project::new_style(f.project, "Titre", {});
  const std::string b = project::new_style(f.project, "Autre", {});
  // Only the first style is listed; the second exists in the project alone, which the two
  // Duplicate cases below rely on.
  f.pl().styles = {a};
  f.pl().style = a;
  // Selecting no id means no style at all, which is a valid choice and not an error.
  bib::apply_style_action(f.ctx, bib::StyleAction{bib::StyleAction::Select, std::nullopt});
  EXPECT_FALSE(f.pl().style);
  bib::apply_style_action(f.ctx, bib::StyleAction{bib::StyleAction::Select, a});
  EXPECT_EQ(f.pl().style, a);
  bib::apply_style_action(f.ctx, bib::StyleAction{bib::StyleAction::Rename, a});
  ASSERT_TRUE(f.state.name_prompt);
  // The index is the place of the prompt's kind among the variant's alternatives. Reordering or
  // inserting alternatives shifts this number and the 9 and 10 checked further on.
  EXPECT_EQ(f.state.name_prompt->kind.index(), 7u);
  EXPECT_EQ(f.state.name_prompt->text, "Titre");
  // An unknown id still opens the prompt, only with an empty text to start from.
  bib::apply_style_action(f.ctx, bib::StyleAction{bib::StyleAction::StoreTemplate, "gone"});
  EXPECT_EQ(f.state.name_prompt->kind.index(), 9u);
  EXPECT_EQ(f.state.name_prompt->text, "");
  bib::apply_style_action(f.ctx, bib::StyleAction{bib::StyleAction::Edit, a});
  EXPECT_EQ(f.state.styles_workshop_request, a);

  // A style the playlist lacks: its copy goes at the end.
  bib::apply_style_action(f.ctx, bib::StyleAction{bib::StyleAction::Duplicate, b});
  ASSERT_EQ(f.pl().styles.size(), 2u);
  EXPECT_EQ(project::find_style(f.project.styles, f.pl().styles[1])->name, "Autre (copie)");
  // One it lists: right after it.
  bib::apply_style_action(f.ctx, bib::StyleAction{bib::StyleAction::Duplicate, a});
  // The list was [a, copy of b]; it is now [a, copy of a, copy of b], so index 1 holds another
  // style than it did above.
  ASSERT_EQ(f.pl().styles.size(), 3u);
  EXPECT_EQ(project::find_style(f.project.styles, f.pl().styles[1])->name, "Titre (copie)");

  // Remove takes the id out of the playlist and leaves no style selected, so the playlist can't
  // point at a style it no longer lists.
  bib::apply_style_action(f.ctx, bib::StyleAction{bib::StyleAction::Remove, a});
  EXPECT_FALSE(f.pl().style);
  EXPECT_EQ(f.pl().styles.size(), 2u);
  EXPECT_TRUE(project::find_style(f.project.styles, a));  // still in the project
}

TEST(HabillageActions, RemovingADressingListedTwiceTakesBothAndTheSelection) {
  Fixture f;
  const std::string h = project::add_habillage(f.project, "Titre", {});
  const std::string k = project::add_habillage(f.project, "Autre", {});
  f.pl().habillages = {h, k, h};
  f.pl().habillage = h;
  // Cleared after the setup, so that the mark checked below can only come from the Remove.
  f.project.modified = false;
  bib::apply_habillage_action(f.ctx, bib::HabillageAction{bib::HabillageAction::Remove, h});
  // Removal goes by id, not by position: both entries of h leave at once, from [h, k, h] to [k].
  EXPECT_EQ(f.pl().habillages, (std::vector<std::string>{k}));
  EXPECT_FALSE(f.pl().habillage);
  EXPECT_TRUE(f.project.modified);

  bib::apply_habillage_action(f.ctx, bib::HabillageAction{bib::HabillageAction::Edit, k});
  // Editing a dressing is asked of the overlay, while editing a style leaves its request in the UI
  // state.
  EXPECT_EQ(f.overlay.request, k);
  bib::apply_habillage_action(f.ctx, bib::HabillageAction{bib::HabillageAction::Rename, k});
  ASSERT_TRUE(f.state.name_prompt);
  EXPECT_EQ(f.state.name_prompt->kind.index(), 10u);
  EXPECT_EQ(f.state.name_prompt->text, "Autre");
  bib::apply_habillage_action(f.ctx, bib::HabillageAction{bib::HabillageAction::Duplicate, k});
  ASSERT_EQ(f.pl().habillages.size(), 2u);
  EXPECT_EQ(project::find_habillage(f.project.habillages, f.pl().habillages[1])->name, "Autre (copie)");
  bib::apply_habillage_action(f.ctx, bib::HabillageAction{bib::HabillageAction::Select, std::nullopt});
  EXPECT_FALSE(f.pl().habillage);
}

}  // namespace

/*
 * Plays recorded steps backwards and forwards on a small project and checks what is left of it. A
 * step is the difference between two snapshots, and applying it merges its values into the project
 * as it stands now, so edits made since the step survive. The tests also follow what depends on
 * the lists: the active playlist, the workshop's selected layer, and the report of touched scenes
 * and changed palettes. Values that cannot be read are passed over one by one.
 */
#include "historique/apply.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "historique/snapshot.h"

namespace historique {
namespace {

using testing::small_project;
namespace json = core::json;

// The step between the project as it is and as `edit` leaves it.
template <class F>
Step step_of(project::Project& p, F edit) {
  // The snapshot has to be taken first, because the edit changes the project in place. The project
  // is left as edited, so a caller can undo the step on it straight away.
  Snapshot before = snapshot(p);
  edit(p);
  return diff(before, snapshot(p), true);
}

std::vector<std::string> scene_ids(const project::Project& p) {
  std::vector<std::string> out;
  for (const auto& s : p.scenes) out.push_back(s.id);
  return out;
}

// Entry by entry, a value that is the same in "from" and "to" was not part of the step, so the
// current one stays; one that differs is taken from "to". In the first row a goes from 2 to 1 and
// is restored, while b is 1 on both sides and keeps its current 9. Objects are merged recursively;
// arrays and plain values are taken whole.
TEST(MergeValues, TakesFromTheRestoredSideOnlyWhatTheStepChanged) {
  auto obj = [](std::initializer_list<std::pair<const char*, json::Value>> l) {
    json::Object o;
    for (const auto& [k, v] : l) o.set(k, v);
    return json::Value(std::move(o));
  };
  struct Row {
    const char* what;
    json::Value current, from, to, want;
  } rows[] = {
      {"changed entry restored, others kept", obj({{"a", 2}, {"b", 9}}), obj({{"a", 2}, {"b", 1}}),
       obj({{"a", 1}, {"b", 1}}), obj({{"a", 1}, {"b", 9}})},
      {"entry the step added goes", obj({{"a", 1}, {"n", 5}}), obj({{"n", 5}}), obj({}), obj({{"a", 1}})},
      {"entry the step removed comes back", obj({{"a", 1}}), obj({}), obj({{"n", 5}}), obj({{"a", 1}, {"n", 5}})},
      {"nested objects merge", obj({{"look", obj({{"speed", 2}, {"wire", false}})}}),
       obj({{"look", obj({{"speed", 2}, {"wire", true}})}}), obj({{"look", obj({{"speed", 1}, {"wire", true}})}}),
       obj({{"look", obj({{"speed", 1}, {"wire", false}})}})},
      {"arrays replaced whole", obj({{"l", json::Array{1, 2, 3}}}), obj({{"l", json::Array{1, 2}}}),
       obj({{"l", json::Array{1}}}), obj({{"l", json::Array{1}}})},
      {"current lost the entry", obj({}), obj({{"a", obj({{"x", 1}})}}), obj({{"a", obj({{"x", 2}})}}),
       obj({{"a", obj({{"x", 2}})}})},
      {"not objects", json::Value(1), json::Value(2), json::Value(3), json::Value(3)},
  };
  for (const Row& r : rows) EXPECT_EQ(merge_values(r.current, r.from, r.to), r.want) << r.what;
}

TEST(Apply, UndoingASceneDeletionBringsItBackAtTheEndAndRedoRemovesItAgain) {
  project::Project p = small_project();
  p.scenes[0].style = "st1";
  // The style is set before the step is made, so it belongs to the recorded scene and must come
  // back with it.
  Step s = step_of(p, [](project::Project& q) { q.scenes.erase(q.scenes.begin()); });
  // The null selection means that no workshop selection has to be kept in step with the project.
  Applied r = apply(s, Direction::Undo, p, nullptr);
  EXPECT_EQ(scene_ids(p), (std::vector<std::string>{"s2", "s1"}));
  EXPECT_EQ(p.scenes[1].style, "st1");
  EXPECT_EQ(r.touched_scenes, std::vector<std::string>{"s1"});
  EXPECT_TRUE(p.modified);
  apply(s, Direction::Redo, p, nullptr);
  EXPECT_EQ(scene_ids(p), std::vector<std::string>{"s2"});
}

TEST(Apply, UndoingAPlaylistRenameKeepsItsCurrentSelection) {
  project::Project p = small_project();
  Step s = step_of(p, [](project::Project& q) { q.playlists[1].name = "Nouvelle"; });
  // These two are set after the step was recorded. Undo must merge the old name into the playlist
  // as it is now; putting back the whole recorded playlist would lose them.
  p.playlists[1].style = "st1";
  p.playlists[1].habillage = "h1";
  apply(s, Direction::Undo, p, nullptr);
  EXPECT_EQ(p.playlists[1].name, "Soirée");
  EXPECT_EQ(p.playlists[1].style, "st1");
  EXPECT_EQ(p.playlists[1].habillage, "h1");
}

TEST(Apply, UndoingASpeedChangeKeepsColoursChangedSince) {
  project::Project p = small_project();
  Step s = step_of(p, [](project::Project& q) { q.scenes[0].look.speed = 3.0f; });
  p.scenes[0].look.palette[0] = "#123456";  // not recorded yet
  apply(s, Direction::Undo, p, nullptr);
  EXPECT_EQ(p.scenes[0].look.speed, 1.0f);
  EXPECT_EQ(p.scenes[0].look.palette[0], "#123456");
}

TEST(Apply, ThePlaylistOrderIsRestoredAfterThePlaylistsThemselves) {
  project::Project p = small_project();
  // A new playlist put first.
  Step s = step_of(p, [](project::Project& q) { q.playlists.insert(q.playlists.begin(), testing::playlist("p3", "Trois")); });
  // Undo and redo run on a copy. Redo has to add p3 before it applies the order p3, p1, p2: an
  // order applied first would find no p3 to put in front.
  project::Project undone = p;
  apply(s, Direction::Undo, undone, nullptr);
  ASSERT_EQ(undone.playlists.size(), 2u);
  apply(s, Direction::Redo, undone, nullptr);
  ASSERT_EQ(undone.playlists.size(), 3u);
  EXPECT_EQ(undone.playlists[0].id, "p3");  // the order applied on the final list
  EXPECT_EQ(undone.playlists[1].id, "p1");
}

TEST(Apply, TheActivePlaylistStaysSelectedByIdAndWithinTheList) {
  project::Project p = small_project();
  Step s = step_of(p, [](project::Project& q) { q.playlists.erase(q.playlists.begin()); });
  // The active playlist is held as an index, so it has to be worked out again from the id when the
  // list changes. Undo brings p1 back and the index must follow p2; redo removes p1 and p2 is at 0
  // again.
  p.active = 0;  // "p2" is now first
  apply(s, Direction::Undo, p, nullptr);
  EXPECT_EQ(p.playlists[p.active].id, "p2");
  apply(s, Direction::Redo, p, nullptr);
  EXPECT_EQ(p.active, 0u);
  EXPECT_EQ(p.playlists[0].id, "p2");
}

TEST(Apply, TheWorkshopSelectionStaysWithinTheRestoredLayers) {
  project::Project p = small_project();
  Step add = step_of(p, [](project::Project& q) { q.habillages.push_back(testing::dressing("h2", "Titres", 3)); });
  WorkshopSelection sel{"h2", 2};
  // The creation is undone on a copy, so p keeps its three-layer dressing for the second half of
  // the test.
  project::Project q = p;
  apply(add, Direction::Undo, q, &sel);
  EXPECT_FALSE(sel.layer);  // its creation undone: nothing selected
  EXPECT_EQ(q.habillages.size(), 1u);

  // This leaves p with one layer in h2, so the redo below applies a step whose result is already
  // in place. It must still check the selection: layer 2 does not exist in a list of one, and it
  // is cleared, not moved to the nearest layer.
  Step shrink = step_of(p, [](project::Project& r) { r.habillages[1].calques.resize(1); });
  sel = WorkshopSelection{"h2", 2};
  apply(shrink, Direction::Redo, p, &sel);  // back to one layer
  EXPECT_FALSE(sel.layer);
  sel = WorkshopSelection{"h2", 2};
  apply(shrink, Direction::Undo, p, &sel);  // three layers again
  // With three layers again, index 2 is the last valid one and is kept.
  EXPECT_EQ(sel.layer, 2u);
  sel = WorkshopSelection{"h1", 1};  // another dressing's selection is left alone
  apply(shrink, Direction::Redo, p, &sel);
  EXPECT_EQ(sel.layer, 1u);
}

TEST(Apply, PalettesBindingsAndSongMarkersAreRestored) {
  project::Project p = small_project();
  // Three kinds of data change in one step, and one undo must restore them all. The fixture sets
  // no palettes, so the one removed here comes from a default project.
  Step s = step_of(p, [](project::Project& q) {
    q.palettes.pop_back();
    project::Assoc a;
    a.chemin = "hab/on";
    q.midi.push_back(a);
    q.reperes["x"].nom = "X";
  });
  // Counted after the removal, so undo must give one more.
  const auto palettes = p.palettes.size();
  Applied r = apply(s, Direction::Undo, p, nullptr);
  EXPECT_TRUE(r.palettes_changed);
  EXPECT_EQ(p.palettes.size(), palettes + 1);
  EXPECT_TRUE(p.midi.empty());
  EXPECT_FALSE(p.reperes.contains("x"));
  r = apply(s, Direction::Redo, p, nullptr);
  EXPECT_EQ(p.midi.size(), 1u);
  EXPECT_EQ(p.reperes.at("x").nom, "X");
}

TEST(Apply, AValueThatNoLongerReadsIsSkippedAndTheRestApplied) {
  project::Project p = small_project();
  // The step is built by hand, with values that a snapshot would not produce. Each change holds a
  // key, the value before and the value after; redo reads the one after.
  Step s;
  s.changes.push_back({"scene/s9", std::nullopt, json::Value("pas une scène")});
  s.changes.push_back({"style/st9", std::nullopt, json::Value(json::Object{})});  // no name
  s.changes.push_back({"palettes", json::Value(json::Array{}), json::Value(json::Array{1})});
  s.changes.push_back({"midi", json::Value(json::Array{}), json::Value(7)});
  // One entry is not a string, and the whole order is then refused, as the unchanged playlists
  // show below.
  s.changes.push_back({"playlists", json::Value(json::Array{"p1", "p2"}), json::Value(json::Array{1, "p2"})});
  s.changes.push_back({"inconnu", std::nullopt, json::Value(1)});
  // The only good change comes last, so it is reached only if the bad ones before it do not stop
  // the loop.
  s.changes.push_back({"scene/s3", std::nullopt, testing::scene("s3", "Bonne").to_value()});
  const project::Project before = p;
  Applied r = apply(s, Direction::Redo, p, nullptr);
  EXPECT_EQ(scene_ids(p), (std::vector<std::string>{"s1", "s2", "s3"}));
  EXPECT_EQ(p.styles, before.styles);
  EXPECT_EQ(p.palettes, before.palettes);
  EXPECT_EQ(p.playlists, before.playlists);
  EXPECT_FALSE(r.palettes_changed);
  // An empty step changes nothing but the flag.
  apply(Step{}, Direction::Undo, p, nullptr);
}

}  // namespace
}  // namespace historique

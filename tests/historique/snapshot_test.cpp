/*
 * Follows the undo history from a project to its undo list: snapshot turns the project into JSON
 * values under text keys, diff turns two snapshots into a step of changes, and record puts a step
 * into a History. The Snapshot and Diff tests start from the small fixture project, while the
 * tests after them build their steps by hand. A change carries a key with an optional before and
 * after, and a missing side means the item did not exist then.
 */
#include "historique/snapshot.h"

#include <gtest/gtest.h>

#include "fixture.h"

namespace historique {
namespace {

using testing::small_project;
namespace json = core::json;

TEST(Snapshot, HoldsOneKeyPerItemAndTheWholeListsButNotTheSelections) {
  project::Project p = small_project();
  // Both selections are set first, so that their absence from playlist/p1 below shows they are
  // left out of the value and not merely unset.
  p.playlists[0].style = "st1";
  p.playlists[0].habillage = "h1";
  p.reperes["chanson"].nom = "Chanson";
  Snapshot s = snapshot(p);
  std::vector<std::string> keys;
  for (const auto& [k, v] : s) keys.push_back(k);
  // The keys come out in byte order: '/' is lower than 's', so playlist/p1 and playlist/p2 stand
  // before playlists.
  EXPECT_EQ(keys, (std::vector<std::string>{"habillage/h1", "midi", "palettes", "playlist/p1", "playlist/p2",
                                            "playlists", "reperes/chanson", "scene/s1", "scene/s2", "style/st1"}));
  const json::Value& pl = s.at("playlist/p1");
  EXPECT_EQ(pl.find("style"), nullptr);
  EXPECT_EQ(pl.find("habillage"), nullptr);
  EXPECT_EQ(s.at("playlists"), json::Value(json::Array{"p1", "p2"}));

  // Settings, the active playlist, the name and the dressing switch are not history.
  project::Project q = p;
  q.settings.sens = 2.0f;
  q.active = 1;
  q.name = "Autre";
  q.habillage_on = false;
  // The style was "st1" when s was taken. Clearing it gives an equal snapshot, so picking another
  // style leaves nothing to undo.
  q.playlists[0].style = std::nullopt;
  EXPECT_EQ(snapshot(q), s);
}

TEST(Snapshot, ItemsSharingAnIdShareOneKeyTheLaterWinning) {
  project::Project p = small_project();
  p.scenes.push_back(testing::scene("s1", "Double"));
  Snapshot s = snapshot(p);
  EXPECT_EQ(*s.at("scene/s1").find("name")->if_string(), "Double");
}

TEST(Diff, RemovedAndChangedKeysComeFirstThenAddedOnes) {
  project::Project p = small_project();
  Snapshot before = snapshot(p);
  // The erase moves s2 to index 0, which is why the next line reaches s2 through scenes[0].
  p.scenes.erase(p.scenes.begin());            // s1 removed
  p.scenes[0].look.speed = 2.0f;               // s2 changed
  p.scenes.push_back(testing::scene("s0", "Neuve"));  // s0 added (sorts before s2)
  Step step = diff(before, snapshot(p), true);
  // There is no key for the scene list itself, so three touched scenes give exactly three changes.
  // s0 comes last although its key sorts first.
  ASSERT_EQ(step.changes.size(), 3u);
  EXPECT_EQ(step.changes[0].key, "scene/s1");
  EXPECT_FALSE(step.changes[0].after);
  EXPECT_EQ(step.changes[1].key, "scene/s2");
  EXPECT_TRUE(step.changes[1].before && step.changes[1].after);
  EXPECT_EQ(step.changes[2].key, "scene/s0");
  EXPECT_FALSE(step.changes[2].before);
  EXPECT_TRUE(diff(before, before, false).changes.empty());
}

TEST(Diff, ACameraMoveCountsOnlyWhereCamerasCount) {
  project::Project p = small_project();
  Snapshot before = snapshot(p);
  // The camera is optional: it needs a pose before its pos can be written.
  p.scenes[0].camera = project::CamPose{};
  p.scenes[0].camera->pos[0] = 0.5f;
  Snapshot moved = snapshot(p);
  EXPECT_TRUE(diff(before, moved, false).changes.empty());  // the live screen: no step
  Step studio = diff(before, moved, true);
  ASSERT_EQ(studio.changes.size(), 1u);
  EXPECT_EQ(camera_only(studio), "scene/s1");
  // A camera move together with another entry of the scene counts everywhere.
  p.scenes[0].look.speed = 3.0f;
  EXPECT_EQ(diff(before, snapshot(p), false).changes.size(), 1u);
}

TEST(CameraOnly, OnlyASingleSceneWhoseOnlyDifferenceIsTheCamera) {
  // a has a name, b the same name and a camera, c the camera of b and another name. So a to b
  // differs by the camera alone, a to c by both entries, and b to c by the name alone.
  json::Object a, b;
  a.set("name", "x");
  b.set("name", "x");
  b.set("camera", json::Object{});
  auto step = [](std::vector<Change> c) { return Step{std::move(c), 0}; };
  struct Row {
    const char* what;
    Step step;
    bool some;
  };
  json::Object c = b;
  c.set("name", "y");
  std::vector<Row> rows = {
      {"camera added", step({{"scene/s1", json::Value(a), json::Value(b)}}), true},
      {"camera and name", step({{"scene/s1", json::Value(a), json::Value(c)}}), false},
      {"name only", step({{"scene/s1", json::Value(b), json::Value(c)}}), false},
      {"not a scene", step({{"style/s1", json::Value(a), json::Value(b)}}), false},
      {"added scene", step({{"scene/s1", std::nullopt, json::Value(b)}}), false},
      {"not objects", step({{"scene/s1", json::Value(1), json::Value(2)}}), false},
      {"two changes", step({{"scene/s1", json::Value(a), json::Value(b)}, {"scene/s2", json::Value(a), json::Value(b)}}),
       false},
      {"equal values", step({{"scene/s1", json::Value(a), json::Value(a)}}), false},
  };
  for (const Row& r : rows) EXPECT_EQ(camera_only(r.step).has_value(), r.some) << r.what;
}

// A kind with a slash matches as a prefix, even with nothing after it ("scene/" is 1), while
// palettes, playlists and midi are whole keys. Other texts rank 9, such as "playlist" without its
// slash.
TEST(KeyKind, RanksByKeyText) {
  struct Row {
    const char* key;
    int kind;
  } rows[] = {{"habillage/h", 0}, {"habillage/", 0}, {"habillage", 9}, {"scene/s", 1}, {"scene/", 1},   {"style/x", 2},
              {"palettes", 3},    {"playlist/p", 4}, {"playlist/", 4}, {"playlist", 9}, {"playlists", 5}, {"midi", 6},
              {"reperes/a", 7},   {"rep", 9},        {"", 9},          {"autre", 9}};
  for (const Row& r : rows) EXPECT_EQ(key_kind(Change{r.key, json::Value(1), std::nullopt}), r.kind) << r.key;
}

// A bare number stands in for the pose, since merging depends on which entry differs and not on
// the shape of its value.
Step camera_step(float from, float to) {
  json::Object a, b;
  a.set("camera", from);
  b.set("camera", to);
  return Step{{Change{"scene/s1", json::Value(a), json::Value(b)}}, 0};
}

// The before value is n itself, so a test can tell from it which steps are still in the list.
Step name_step(int n) {
  return Step{{Change{"style/x", json::Value(n), json::Value(n + 1)}}, 0};
}

TEST(Record, CameraMovesLessThanASecondApartMergeIntoOneStep) {
  History h;
  record(h, camera_step(0, 1));
  // No frame loop runs here, so the time since the last record is set by hand.
  h.since_record = 0.6f;
  record(h, camera_step(1, 2));
  ASSERT_EQ(h.undo.size(), 1u);
  // The merged step keeps the first before (0) and takes the last after (2), so one undo goes back
  // over the whole move.
  EXPECT_EQ(*h.undo[0].changes[0].before->find("camera"), json::Value(0.0f));
  EXPECT_EQ(*h.undo[0].changes[0].after->find("camera"), json::Value(2.0f));
  // Merging restarts the count too: a long move stays one step while its records keep coming less
  // than a second apart.
  EXPECT_EQ(h.since_record, 0.0f);
  h.since_record = 1.2f;
  record(h, camera_step(2, 3));
  EXPECT_EQ(h.undo.size(), 2u);
}

TEST(Record, ACameraMoveWithSomethingToRedoIsNotMergedAndEmptiesRedo) {
  History h;
  record(h, camera_step(0, 1));
  // Pushed after the first record, because recording a step empties redo.
  h.redo.push_back(name_step(5));
  h.since_record = 0.1f;
  record(h, camera_step(1, 2));
  EXPECT_EQ(h.undo.size(), 2u);
  EXPECT_TRUE(h.redo.empty());
}

TEST(Record, KeepsTheNewestHundredSteps) {
  History h;
  for (int i = 0; i < 101; ++i) record(h, name_step(i));
  ASSERT_EQ(h.undo.size(), kMaxUndoSteps);
  // Steps 0 to 100 were recorded, one too many, so step 0 is gone and the list runs from 1 to 100.
  EXPECT_EQ(h.undo.front().changes[0].before, json::Value(1));
  EXPECT_EQ(h.undo.back().changes[0].before, json::Value(100));
}

TEST(Record, TheOldestStepsGoPastTheByteLimitButTheNewestStays) {
  History h;
  // Three values of 20 KiB take 60 KiB and fit under 64 KiB, a fourth would make 80 KiB. Two or
  // three steps may therefore remain, depending on what is counted besides the text.
  h.byte_limit = 64 * 1024;
  json::Value big(std::string(20 * 1024, 'x'));
  for (int i = 0; i < 10; ++i) record(h, Step{{Change{"scene/s" + std::to_string(i), big, std::nullopt}}, 0});
  EXPECT_LE(h.held_bytes, h.byte_limit);
  EXPECT_GE(h.undo.size(), 2u);
  EXPECT_LT(h.undo.size(), 4u);
  EXPECT_EQ(h.undo.back().changes[0].key, "scene/s9");
  // One step over the limit on its own is kept.
  History one;
  one.byte_limit = 1024;
  record(one, Step{{Change{"scene/a", big, std::nullopt}}, 0});
  EXPECT_EQ(one.undo.size(), 1u);
  std::size_t sum = 0;
  for (const auto& s : h.undo) sum += s.bytes;
  // held_bytes is a running total: it has to go down with the dropped steps, or the limit would
  // bite too early.
  EXPECT_EQ(sum, h.held_bytes);
}

TEST(Rebase, EveryStoredPathOfTheHistoryFollowsTheFolder) {
  History h;
  json::Object scene;
  scene.set("source", "/p/Ancien/medias/a.glb");
  // This name begins with the same characters as the folder but is no path inside it, so it must
  // come through unchanged.
  scene.set("name", "/p/Ancien est un nom");
  h.baseline = Baseline{{{"scene/s1", json::Value(scene)}}, 1};
  h.pending = Pending{{{"scene/s1", json::Value(scene)}}, 0.0f};
  record(h, Step{{Change{"scene/s1", json::Value(scene), std::nullopt}}, 0});
  h.redo.push_back(Step{{Change{"scene/s2", std::nullopt, json::Value(scene)}}, 0});
  h.rebase_paths("/p/Ancien", "/p/Nouveau");
  auto source = [](const json::Value& v) { return *v.find("source")->if_string(); };
  EXPECT_EQ(source(h.baseline->snapshot.at("scene/s1")), "/p/Nouveau/medias/a.glb");
  EXPECT_EQ(source(h.pending->snapshot.at("scene/s1")), "/p/Nouveau/medias/a.glb");
  EXPECT_EQ(source(*h.undo[0].changes[0].before), "/p/Nouveau/medias/a.glb");
  EXPECT_EQ(source(*h.redo[0].changes[0].after), "/p/Nouveau/medias/a.glb");
  EXPECT_EQ(*h.baseline->snapshot.at("scene/s1").find("name")->if_string(), "/p/Ancien est un nom");
}

}  // namespace
}  // namespace historique

// Saving studio edits: the differences stored in the scene, the messages,
// the failures and the save at exit.
#include <gtest/gtest.h>

#include "ecs/app.h"
#include "ecs/name.h"
#include "model/reactions.h"
#include "model/save_edits.h"
#include "project/notices.h"
#include "project/project.h"
#include "project/project_io.h"
#include "support/temp_dir.h"

namespace {

using model::ReactionEntries;
using testing_support::TempDir;

// The view has four objects, of which "bras" and "tete" carry reactions from the file. The scene
// starts with an entry "old" that matches no object, which lets the tests see that a save replaces
// the map instead of adding to it. NOTICES is shared by the whole process, so it is emptied here
// and later counts cover one test only.
struct SaveEdits : ::testing::Test {
  TempDir dir;
  project::Project project;
  model::ModelState view;

  SaveEdits() {
    project.path = dir / "fete.kelvaro";
    project::SceneDef s;
    s.id = "s1";
    s.name = "Robot";
    s.reactions = {{"old", "bass scale 1"}};
    project.scenes.push_back(s);
    view.scene_id = "s1";
    view.edited = true;
    for (const char* n : {"bras", "tete", "pied", "socle"}) {
      model::ObjectEntry o;
      o.name = n;
      view.objects.push_back(o);
    }
    view.default_reactions = {{"bras", "bass scale 1"}, {"tete", "mid posy 0.5"}};
    (void)project::NOTICES.drain();
  }
  // The file's own texts, unchanged.
  ReactionEntries same() { return {{"bras", "bass scale 1"}, {"tete", "mid posy 0.5"}}; }
};

// The rows share one project, and each save replaces the reactions of the row before. In the last
// row "bras" and "tete" differ from their defaults and "pied" has no default, which makes 3.
TEST_F(SaveEdits, MessagesCountTheChangedObjects) {
  struct Row {
    ReactionEntries entries;
    std::size_t stored;
    std::string message;
  };
  const Row rows[] = {
      {same(), 0, "Enregistré : « Robot » identique à l'original"},
      {{{"bras", "bass scale 2"}, {"tete", "mid posy 0.5"}}, 1, "Enregistré : 1 objet retouché dans « Robot »"},
      {{{"bras", "bass scale 2"}, {"tete", "high posy 1"}, {"pied", "beat spin 1"}},
       3,
       "Enregistré : 3 objets retouchés dans « Robot »"},
  };
  for (const Row& r : rows) {
    // save_edits changes the view, as it clears edited and copies the stored reactions into it.
    // Each row therefore needs its own copy.
    model::ModelState v = view;
    auto saved = model::save_edits(v, r.entries, project);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(*saved, r.message);
    EXPECT_EQ(project.scenes[0].reactions.size(), r.stored);
    EXPECT_EQ(v.reactions, project.scenes[0].reactions);
    EXPECT_FALSE(v.edited);
    EXPECT_FALSE(project.modified);
  }
  // The file was written with the last save's reactions.
  auto back = project::load(project.path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->scenes[0].reactions.size(), 3u);
}

TEST_F(SaveEdits, OnlyDifferencesAreKept) {
  // bras changed back to its text, tete's reactions all removed (no entry),
  // pied never had any and has none, socle gained one; twice "socle": the
  // last wins.
  ReactionEntries entries{{"bras", "bass scale 1"}, {"socle", "bass posy 1"}, {"socle", "mid posy 2"}};
  auto saved = model::save_edits(view, entries, project);
  ASSERT_TRUE(saved);
  // An object without an entry counts as unchanged, as "bras" does here. The removal of tete's
  // reactions therefore has to be kept as an empty text, or the file's own would come back. With
  // "socle" that makes 2 objects.
  const std::map<std::string, std::string> want{{"socle", "mid posy 2"}, {"tete", ""}};
  EXPECT_EQ(project.scenes[0].reactions, want);
  EXPECT_EQ(*saved, "Enregistré : 2 objets retouchés dans « Robot »");
}

TEST_F(SaveEdits, CanonicalTextsCompareEqual) {
  // Both sides go through parsing and back to text, so spacing and "1.0" against "1" make no
  // difference. A comparison of raw texts would store "bras" as changed.
  view.default_reactions = {{"bras", model::reactions_text(model::parse_reactions("bass  scale 1.0"))}};
  const std::string edited = model::reactions_text(model::parse_reactions("bass scale   1"));
  auto saved = model::save_edits(view, {{"bras", edited}}, project);
  ASSERT_TRUE(saved);
  EXPECT_FALSE(project.scenes[0].reactions.count("bras"));
}

TEST_F(SaveEdits, EditsThatCannotBeStoredTellTheUser) {
  struct Row {
    std::optional<std::string> scene_id;
    std::string error;
  };
  const Row rows[] = {
      {std::nullopt, "cette source n'est pas une scène du projet"},
      {std::string("gone"), "scène introuvable dans le projet"},
  };
  // A refused save must lose nothing: the view stays marked as edited, the scenes are untouched,
  // and the same reason reaches both the caller and the user, the latter as exactly one notice.
  for (const Row& r : rows) {
    model::ModelState v = view;
    v.scene_id = r.scene_id;
    const auto before = project.scenes;
    auto saved = model::save_edits(v, {{"bras", "bass scale 3"}}, project);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), r.error);
    EXPECT_TRUE(v.edited);
    EXPECT_EQ(project.scenes, before);
    auto notices = project::NOTICES.drain();
    ASSERT_EQ(notices.size(), 1u) << r.error;
    EXPECT_EQ(notices[0], "Retouches non enregistrées : " + r.error);
  }
}

TEST_F(SaveEdits, StudioStatusShowsTheOutcome) {
  model::Edit edit;
  // Edit derives from ModelState. The cast assigns the base part alone and leaves the studio's own
  // fields at their defaults.
  static_cast<model::ModelState&>(edit) = view;
  std::string status = "ancien";
  model::save_studio_edits(edit, {{"bras", "bass scale 2"}, {"tete", "mid posy 0.5"}}, status, project);
  EXPECT_EQ(status, "Enregistré : 1 objet retouché dans « Robot »");

  edit.scene_id.reset();
  // The first save cleared the flag. It is set again so that the check below shows the failed save
  // leaving it alone.
  edit.edited = true;
  model::save_studio_edits(edit, {{"bras", "bass scale 2"}}, status, project);
  EXPECT_EQ(status, "Échec de l'enregistrement : cette source n'est pas une scène du projet");
  EXPECT_TRUE(edit.edited);
  // The status says it: no notice on top.
  EXPECT_TRUE(project::NOTICES.drain().empty());
}

TEST_F(SaveEdits, UnwritableProjectFileIsAFailure) {
  testing_support::write_file(dir / "plain", "x");
  // No folder can be made below a plain file, so writing the project has to fail although the
  // scene itself is found.
  project.path = dir / "plain" / "fete.kelvaro";  // a folder that is a file
  model::Edit edit;
  static_cast<model::ModelState&>(edit) = view;
  std::string status;
  model::save_studio_edits(edit, {{"bras", "bass scale 2"}}, status, project);
  // Only the start of the message is fixed. The size check asks that some reason follows it.
  EXPECT_TRUE(status.starts_with("Échec de l'enregistrement : ")) << status;
  EXPECT_GT(status.size(), std::string("Échec de l'enregistrement : ").size());
  // The record in memory has the edits and the project stays modified, so
  // the autosave tries again.
  EXPECT_EQ(project.scenes[0].reactions.at("bras"), "bass scale 2");
  // Two flags part ways here. The edits have moved into the project record, so the view has
  // nothing left to hand over, but the record has not reached the disk and stays marked for
  // another try.
  EXPECT_TRUE(project.modified);
  EXPECT_FALSE(edit.edited);
  // project::save told the user once.
  EXPECT_EQ(project::NOTICES.drain().size(), 1u);
}

// --- at exit ---

struct ExitSave : ::testing::Test {
  TempDir dir;
  ecs::App app;

  // Both views point at the same scene and have no default reactions, so the reactions of a node
  // count as a difference. The save system sits in the Last schedule and runs in each update, but
  // it has to wait for the exit.
  ExitSave() {
    ecs::World& w = app.world();
    project::Project p;
    p.path = dir / "x.kelvaro";
    project::SceneDef s;
    s.id = "s1";
    s.name = "Robot";
    p.scenes.push_back(s);
    w.insert_resource(std::move(p));
    model::ModelState live;
    live.scene_id = "s1";
    w.insert_resource(live);
    model::Edit edit;
    edit.scene_id = "s1";
    w.insert_resource(edit);
    app.add_systems(ecs::Schedule::Last, ecs::system("model::save_on_exit", model::save_on_exit));
  }
  // Spawns a named node with parsed reactions. The InEdit marker assigns it to the studio view;
  // without it the node belongs to the live view.
  void node(const char* name, const char* text, bool studio) {
    model::Reactive r;
    r.reactions = model::parse_reactions(text);
    ecs::Entity e = app.world().spawn(ecs::Name{name}, r);
    if (studio) app.world().insert(e, model::InEdit{});
  }
};

// Two nodes share the name "bras" and both views save into s1, so the later save wins. Finding
// "mid scale 3" in the record shows that the studio was saved last.
TEST_F(ExitSave, BothViewsLiveFirstThenStudio) {
  node("bras", "bass scale 2", false);
  node("bras", "mid scale 3", true);
  app.world().res_mut<model::ModelState>()->edited = true;
  app.world().res_mut<model::Edit>()->edited = true;
  app.update();
  EXPECT_FALSE(std::filesystem::exists(dir / "x.kelvaro"));  // no exit yet
  // exit() alone writes nothing. It takes one more update for the Last schedule to run and see the
  // request.
  app.exit();
  app.update();
  const project::Project& p = *app.world().res<project::Project>();
  EXPECT_EQ(p.scenes[0].reactions.at("bras"), model::reactions_text(model::parse_reactions("mid scale 3")));
  auto back = project::load(dir / "x.kelvaro");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->scenes[0].reactions, p.scenes[0].reactions);
}

// Neither view is marked as edited, so the node's reactions stay out of the scene even though no
// default matches them. The project file is written all the same.
TEST_F(ExitSave, FileIsWrittenWithoutPendingEdits) {
  node("bras", "bass scale 2", false);
  app.exit();
  app.update();
  EXPECT_TRUE(std::filesystem::exists(dir / "x.kelvaro"));
  EXPECT_TRUE(app.world().res<project::Project>()->scenes[0].reactions.empty());
}

}  // namespace

/*
 * Drives the history one frame at a time, as the main loop would, and checks when a change becomes
 * an undo step. A Driver owns the project, the history and the selections, and passes them to
 * run_frame with an injected frame time. Each frame may compare the project with the baseline,
 * commit or hold back the difference, or carry out an undo or redo. The tests cover the delays,
 * the edits that merge, the changes that move the baseline without a step, and the limits of the
 * stacks.
 */
#include "historique/frame.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "historique/snapshot.h"
#include "project/palette_colours.h"

namespace historique {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A project and its history stepped frame by frame with an injected frame
// time; `input` is what the main window would report for the next frame.
struct Driver {
  project::Project p = testing::small_project();
  History h;
  FrameInput input;
  WorkshopSelection workshop;
  std::optional<std::string> palette;
  FrameResult last;

  Driver() { frame(); }  // the first frame takes the baseline

  // The given time and the pointers to the Driver's own selections are put in a copy, so tests
  // only set the flags they care about.
  FrameResult frame(float dt = kFrame) {
    FrameInput in = input;
    in.dt = dt;
    in.workshop = &workshop;
    in.selected_palette = &palette;
    last = run_frame(h, p, in);
    // These four are events of a single frame and are cleared once seen. The held button, keyboard
    // focus and studio flags are states: they stay as a test set them until it changes them.
    input.user_input = input.controllers_wrote = input.undo = input.redo = false;
    return last;
  }
  // Frames of `dt` for `seconds`.
  void idle(float seconds, float dt = kFrame) {
    // At least one frame runs for a positive duration, and the total may pass it by up to one
    // frame. The tests keep their waits well away from the limits they check for that reason.
    for (float t = 0; t < seconds; t += dt) frame(dt);
  }
  // A user's edit: input seen this frame, then the four busy frames.
  template <class F>
  void edit(F f) {
    f(p);
    input.user_input = true;
    frame();
  }
  void undo() {
    input.undo = true;
    frame();
  }
  void redo() {
    input.redo = true;
    frame();
  }
};

TEST(Frame, TheFirstFrameTakesTheBaselineAndRecordsNothing) {
  Driver d;
  ASSERT_TRUE(d.h.baseline);
  EXPECT_EQ(d.h.baseline->serial, 1u);
  EXPECT_TRUE(d.h.undo.empty());
  EXPECT_EQ(d.h.countdown, 4);
}

TEST(Frame, AnEditBecomesOneStepInItsOwnFrame) {
  Driver d;
  d.edit([](project::Project& p) { p.scenes[0].look.speed = 2.0f; });
  EXPECT_TRUE(d.last.recorded);
  ASSERT_EQ(d.h.undo.size(), 1u);
  // Later snapshots must find nothing new, as the baseline moved when the step was recorded.
  d.idle(2.0f);
  EXPECT_EQ(d.h.undo.size(), 1u);
}

TEST(Frame, UnnoticedChangesAreSeenAtTheHalfSecondSnapshot) {
  Driver d;
  // Twelve or so frames use up the four busy ones left by the baseline, so the change below is not
  // caught by a snapshot taken at every frame.
  d.idle(0.2f);
  d.p.scenes[0].look.speed = 2.0f;  // no input reported (a worker's change)
  d.frame();
  EXPECT_TRUE(d.h.undo.empty());
  d.idle(0.5f);
  EXPECT_EQ(d.h.undo.size(), 1u);
}

TEST(Frame, ACameraMoveCountsInTheStudioOnly) {
  Driver d;
  d.edit([](project::Project& p) { p.scenes[0].camera = project::CamPose{}; });
  EXPECT_TRUE(d.h.undo.empty());
  // If the baseline had stayed behind, the camera would turn up in the next recorded step.
  EXPECT_TRUE(d.h.baseline->snapshot.at("scene/s1").find("camera"));  // the baseline moved on
  d.input.studio_shown = true;
  d.edit([](project::Project& p) { p.scenes[0].camera->pos[0] = 1.0f; });
  ASSERT_EQ(d.h.undo.size(), 1u);
  d.undo();
  EXPECT_EQ(d.last.status, "Annulé : réglages de la scène « Ville »");
}

TEST(Frame, StudioCameraMovesMergeWhenLessThanASecondApart) {
  for (float gap : {0.6f, 1.2f}) {
    Driver d;
    d.input.studio_shown = true;
    d.edit([](project::Project& p) { p.scenes[0].camera = project::CamPose{}; });
    // The edit itself takes one frame, so the idle time is one frame shorter to put the two moves
    // exactly one gap apart.
    d.idle(gap - kFrame);
    d.edit([](project::Project& p) { p.scenes[0].camera->pos[0] = 2.0f; });
    ASSERT_EQ(d.h.undo.size(), gap < 1.0f ? 1u : 2u) << gap;
    d.undo();
    if (gap < 1.0f) {
      // A merged step keeps the state before the first move, when the scene had no camera, and the
      // state after the last.
      EXPECT_FALSE(d.p.scenes[0].camera) << "the first move's camera is restored";
    }
  }
}

TEST(Frame, ACameraMoveJustAfterAnUndoIsNotMergedAndEmptiesRedo) {
  Driver d;
  d.input.studio_shown = true;
  d.edit([](project::Project& p) { p.scenes[0].camera = project::CamPose{}; });
  d.edit([](project::Project& p) { p.scenes[0].camera->pos[0] = 2.0f; });
  ASSERT_EQ(d.h.undo.size(), 1u);
  d.undo();
  ASSERT_EQ(d.h.redo.size(), 1u);
  // The step it could have joined has left the undo stack. The move becomes a step of its own, and
  // as a new edit it makes the undone one impossible to redo.
  d.edit([](project::Project& p) { p.scenes[0].camera = project::CamPose{}; });
  EXPECT_EQ(d.h.undo.size(), 1u);
  EXPECT_TRUE(d.h.redo.empty());
}

TEST(Frame, SelectionsTheActivePlaylistAndShowSettingsRecordNothing) {
  Driver d;
  // What is chosen or set for the show belongs to the project but not to its history.
  d.edit([](project::Project& p) {
    p.playlists[0].style = "st1";
    p.playlists[0].habillage = "h1";
    p.active = 1;
    p.settings.fade = 3.0f;
  });
  d.idle(1.0f);
  EXPECT_TRUE(d.h.undo.empty());
}

TEST(Frame, ARenameAndAReorderInOneFrameAreOneStep) {
  Driver d;
  d.edit([](project::Project& p) {
    p.playlists[0].name = "Nouveau";
    std::swap(p.playlists[0], p.playlists[1]);
  });
  ASSERT_EQ(d.h.undo.size(), 1u);
  // One change is the renamed playlist, the other the order of the list.
  EXPECT_EQ(d.h.undo[0].changes.size(), 2u);
}

TEST(Frame, TypingIsOneStepOnceTheTextStoodStillForASecondOrAtFocusLoss) {
  for (bool lose_focus : {false, true}) {
    Driver d;
    d.input.keyboard_focus = true;
    for (const char* name : {"V", "Vi", "Vil"}) {
      d.edit([&](project::Project& p) { p.scenes[0].name = name; });
      // Each pause is shorter than a second, and the next letter starts the wait again, so nothing
      // is recorded while typing goes on.
      d.idle(0.3f);
    }
    EXPECT_TRUE(d.h.undo.empty());
    if (lose_focus) {
      d.input.keyboard_focus = false;
      d.frame();
      EXPECT_EQ(d.h.undo.size(), 1u);
    } else {
      // With the 0.3 s already idled after the last letter this makes about 0.9 s, still too
      // short; the 0.2 s that follow take it past one second.
      d.idle(0.6f);
      EXPECT_TRUE(d.h.undo.empty());
      d.idle(0.2f);
      EXPECT_EQ(d.h.undo.size(), 1u);
    }
    EXPECT_FALSE(d.h.pending);
    // The single step goes from the name before typing to the final one. "V" and "Vi" appear
    // nowhere.
    EXPECT_EQ(*d.h.undo[0].changes[0].before->find("name"), core::json::Value("Ville"));
    EXPECT_EQ(*d.h.undo[0].changes[0].after->find("name"), core::json::Value("Vil"));
  }
}

TEST(Frame, NothingIsCommittedWhileAPointerButtonIsHeld) {
  Driver d;
  d.input.pointer_held = true;
  // Sixty edits in one drag, the last of them setting the speed to 61. They make one step, at the
  // release.
  for (int i = 1; i <= 60; ++i) d.edit([&](project::Project& p) { p.scenes[0].look.speed = 1.0f + i; });
  d.undo();  // asked during the drag: dropped
  EXPECT_TRUE(d.h.undo.empty());
  EXPECT_TRUE(d.h.redo.empty());
  d.input.pointer_held = false;
  d.input.user_input = true;  // the release
  d.frame();
  ASSERT_EQ(d.h.undo.size(), 1u);
  EXPECT_EQ(d.p.scenes[0].look.speed, 61.0f);
}

TEST(Frame, ValuesWrittenByControllersMoveTheBaselineWithoutAStep) {
  Driver d;
  d.p.settings.sens = 2.0f;
  d.p.scenes[0].look.speed = 5.0f;  // a bound scene speed
  // The flag covers the whole frame: the setting and the scene speed both go into the baseline,
  // though a scene speed changed by the user would have made a step.
  d.input.controllers_wrote = true;
  d.frame();
  d.idle(1.0f);
  EXPECT_TRUE(d.h.undo.empty());
  EXPECT_EQ(d.h.baseline->snapshot, snapshot(d.p));
}

TEST(Frame, AnotherProjectEmptiesBothStacks) {
  Driver d;
  d.edit([](project::Project& p) { p.scenes[0].name = "A"; });
  d.edit([](project::Project& p) { p.scenes[0].name = "B"; });
  // Leaves one step on each stack, so the test shows both being emptied.
  d.undo();
  ASSERT_EQ(d.h.undo.size(), 1u);
  ASSERT_EQ(d.h.redo.size(), 1u);
  d.p = testing::small_project();
  // The serial is what tells one project from another; the content is much the same here.
  d.p.serial = 2;
  d.frame();
  EXPECT_TRUE(d.h.undo.empty());
  EXPECT_TRUE(d.h.redo.empty());
  EXPECT_EQ(d.h.held_bytes, 0u);
  EXPECT_EQ(d.h.baseline->serial, 2u);
}

TEST(Frame, UndoAndRedoOfAnAddedSceneWithTheirStatus) {
  Driver d;
  d.edit([](project::Project& p) { p.scenes.push_back(testing::scene("s9", "Ville")); });
  d.undo();
  EXPECT_EQ(d.last.status, "Annulé : ajout de la scène « Ville »");
  EXPECT_EQ(d.last.touched_scenes, std::vector<std::string>{"s9"});
  EXPECT_TRUE(d.last.applied);
  EXPECT_EQ(d.p.scenes.size(), 2u);
  d.idle(1.0f);
  EXPECT_TRUE(d.h.undo.empty()) << "the undo itself is never recorded";
  d.redo();
  EXPECT_EQ(d.last.status, "Rétabli : ajout de la scène « Ville »");
  EXPECT_EQ(d.p.scenes.size(), 3u);
  // Just over the two seconds, counted from the redo.
  d.idle(2.1f);
  EXPECT_FALSE(d.last.status) << "shown for two seconds";
  // Undo wins over redo; an empty stack does nothing and says nothing.
  d.input.undo = d.input.redo = true;
  d.frame();
  EXPECT_EQ(d.p.scenes.size(), 2u);
  d.undo();
  // Lets the last message run out, so that a message after the next undo could only come from that
  // undo.
  d.idle(2.1f);
  d.undo();
  EXPECT_FALSE(d.last.applied);
  EXPECT_FALSE(d.last.status);
}

TEST(Frame, AStepWithoutDescriptionSaysUndoneAlone) {
  Driver d;
  // A key that names no kind of item, with no value on either side: applying it changes nothing
  // and it has no description, but it is still taken off the stack as a step.
  d.h.undo.push_back(Step{{Change{"autre", std::nullopt, std::nullopt}}, 0});
  d.undo();
  EXPECT_EQ(d.last.status, "Annulé");
}

TEST(Frame, AnUndoCommitsTheChangeMadeJustBeforeIt) {
  Driver d;
  d.input.keyboard_focus = true;
  d.edit([](project::Project& p) { p.scenes[0].name = "Vi"; });  // pending
  // The pending name is committed first, then undone, which is why it ends up on the redo stack.
  // Without that commit there would be no step to undo and the name would stay "Vi".
  d.undo();  // from the menu while the field has focus
  EXPECT_EQ(d.p.scenes[0].name, "Ville");
  EXPECT_EQ(d.h.redo.size(), 1u);
}

TEST(Frame, AnUndoThatTakesTheSelectedPaletteAwayForgetsItAndPublishes) {
  Driver d;
  d.edit([](project::Project& p) {
    project::PaletteDef pal;
    pal.id = "pal1";
    pal.nom = "Rose";
    pal.couleurs = {"#ff00ff", "#ffffff", "#000000"};
    pal.favori = true;
    p.palettes.push_back(pal);
  });
  // The selection is held by id, so it has to be dropped when the undo removes that palette.
  d.palette = "pal1";
  d.undo();
  EXPECT_FALSE(d.palette);
  d.redo();
  d.palette = "pal1";
  EXPECT_EQ(project::palette_colours().size(), 1u);  // the favourite alone is published
  // The first palette is not pal1, which was added at the end. Undoing this rename leaves pal1 in
  // place and so must not clear the selection.
  d.edit([](project::Project& p) { p.palettes[0].nom = "Autre"; });
  d.undo();
  EXPECT_EQ(d.palette, "pal1") << "still there";
  // The published colours are global, so they are emptied for the tests that follow.
  project::set_palette_colours({});
}

TEST(Frame, UndoingTheCreationOfTheDressingOpenInTheWorkshopClearsTheLayer) {
  Driver d;
  d.edit([](project::Project& p) { p.habillages.push_back(testing::dressing("h2", "Titres", 2)); });
  d.workshop = WorkshopSelection{"h2", 1};
  d.undo();
  EXPECT_FALSE(d.workshop.layer);
}

TEST(Frame, DuplicateIdsAreRepairedBeforeTheSnapshot) {
  Driver d;
  // Snapshot entries are keyed by kind and id, as in "scene/s1", so two playlists called p1 would
  // fall on the same entry. The copy gets a new id first, and undo can then remove it alone.
  d.edit([](project::Project& p) { p.playlists.push_back(testing::playlist("p1", "Copie")); });
  EXPECT_NE(d.p.playlists[2].id, "p1");
  EXPECT_TRUE(d.p.modified);
  ASSERT_EQ(d.h.undo.size(), 1u);
  d.undo();
  EXPECT_EQ(d.p.playlists.size(), 2u);
}

TEST(Frame, ANonFiniteFrameTimeCountsAsNoTime) {
  Driver d;
  d.frame(std::numeric_limits<float>::quiet_NaN());
  d.frame(-1.0f);
  // A NaN added to the timer would stay there and make every later comparison false; a negative
  // time would push the next snapshot back.
  EXPECT_EQ(d.h.since_snapshot, 0.0f);
}

TEST(Frame, AHundredAndOneStepsThenAHundredUndos) {
  Driver d;
  // The speeds go from 2 to 102, starting from 1. The stack holds 100 steps, so the one from 1 to
  // 2 is dropped, and a hundred undos stop at 2.
  for (int i = 0; i < 101; ++i) d.edit([&](project::Project& p) { p.scenes[0].look.speed = 2.0f + i; });
  ASSERT_EQ(d.h.undo.size(), 100u);
  for (int i = 0; i < 100; ++i) d.undo();
  EXPECT_TRUE(d.h.undo.empty());
  EXPECT_EQ(d.p.scenes[0].look.speed, 2.0f) << "the oldest step was dropped";
  EXPECT_EQ(d.h.redo.size(), 100u);
}

// A project of about 2 MB of text, snapshotted every frame for the busy frames.
TEST(Frame, ALargeProjectEditedEveryFrame) {
  Driver d;
  // 400 scenes with 50 reactions of 80 characters make 1.6 MB, before keys and names.
  for (int i = 0; i < 400; ++i) {
    project::SceneDef s = testing::scene("b" + std::to_string(i), "Scène " + std::to_string(i));
    for (int k = 0; k < 50; ++k) s.reactions["objet_" + std::to_string(k)] = std::string(80, 'r');
    d.p.scenes.push_back(std::move(s));
  }
  d.input.user_input = true;
  d.frame();
  ASSERT_EQ(d.h.undo.size(), 1u);
  // Scenes 10 to 13 are edited in turn, each making its own step on top of the one that added the
  // 400 scenes. The two undos take back 13 and then 12.
  for (int i = 0; i < 4; ++i) d.edit([&](project::Project& p) { p.scenes[10 + i].look.speed = 9.0f; });
  EXPECT_EQ(d.h.undo.size(), 5u);
  d.undo();
  d.undo();
  EXPECT_EQ(d.p.scenes[12].look.speed, 1.0f);
}

}  // namespace
}  // namespace historique

// How the main window changes screens, as plain rules: workshop requests,
// the studio request, the back step with its thumbnail, the rebuild timer
// and the own-camera flag.
#include <gtest/gtest.h>

#include <string>

#include "project/project.h"
#include "ui/mod/screens.h"
#include "ui/state/ui_state.h"

namespace {

// Checks the rules for moving between the Live screen and the studio by changing plain state
// structs and reading them back; no window is drawn. World gathers the state that the rules share:
// workshops() hands it to the workshop requests, and frame() applies the studio request, the back
// step and the leaving, in that order. A test sets a few fields, runs one or more frames and looks
// at the load requests, which are strings such as "scene:s1". CAPTURE_PENDING lives outside World,
// so it outlasts a test and must be down again when a thumbnail has been taken.
project::SceneDef scene(const std::string& id) {
  project::SceneDef s;
  s.id = id;
  s.name = "Scène " + id;
  return s;
}

project::Project two_scenes() {
  project::Project p;
  // A thumbnail is asked for only when the project has a file; the row that clears this path
  // expects the switch without one.
  p.path = "/tmp/Soir/Soir.kelvaro";
  p.scenes = {scene("s1"), scene("s2")};
  project::PlaylistDef pl;
  pl.id = "p1";
  pl.name = "Principale";
  // Reversed against p.scenes, so that a result of "s2" proves the playlist's first scene was used
  // and not the project's first.
  pl.scenes = {"s2", "s1"};
  p.playlists = {pl};
  project::StyleDef st;
  st.id = "st1";
  st.name = "Nuit";
  p.styles = {st};
  project::Habillage h;
  h.id = "h1";
  h.name = "Titre";
  p.habillages = {h};
  return p;
}

project::Library procedural(std::initializer_list<const char*> keys) {
  project::Library lib;
  for (const char* k : keys) lib.sources.push_back({k, k, "", project::SourceKind::Procedural});
  // The one source that is not procedural. A pick that ignored the kind could return it, and the
  // check on the "proc:" prefix would then fail.
  lib.sources.push_back({"/m/robot.glb", "robot", "", project::SourceKind::Model});
  return lib;
}

// Everything a rule reads or writes, with the defaults of a fresh start: Live shown, no live
// scene, no thumbnail pending. Each test, or each row of a table, builds its own World so that
// nothing carries over except CAPTURE_PENDING.
struct World {
  ui::UiState state;
  overlay::Overlay overlay;
  project::Project project = two_scenes();
  model::Edit edit;
  model::LoadRequest live_request;
  std::optional<std::string> live_scene;
  project::Library library = procedural({"proc:galaxie"});
  std::optional<std::string> shot_scene;
  std::uint32_t shot_frames = 0;
  int saves = 0;

  void workshops() {
    ui::take_workshop_requests({state, overlay, project, live_scene, edit, &library});
  }
  // Refers to the two fields rather than copying them: the tests read shot_scene after a frame,
  // and the pending thumbnail has to survive from one frame to the next.
  ui::PendingShot shot() { return {shot_scene, shot_frames}; }
  // One frame's steps 9 and 11 with the given back request.
  ui::Leaving frame(bool back) {
    ui::apply_studio_request(state, overlay, edit, back);
    ui::back_step({state, overlay, edit, project, shot()}, back);
    // Only this last step reports whether the window switched or wants a screenshot. The callback
    // counts the saves it asks for.
    return ui::leave_studio({state, overlay, edit, live_request, live_scene, shot(), [this] { ++saves; }}, back);
  }
};

// The other tests change only the fields they are about and rely on these defaults for the rest,
// live_shown being true above all.
TEST(UiState, AFreshStateShowsLiveWithNothingOpen) {
  const ui::UiState s;
  EXPECT_TRUE(s.live_shown);
  EXPECT_TRUE(s.studio_request.none());
  EXPECT_FALSE(s.styles_workshop || s.styles_workshop_request || s.return_to_scene || s.style_cut);
  EXPECT_FALSE(s.shortcuts_open || s.obs_help_open || s.about_open || s.notices_open || s.update_open);
  EXPECT_FALSE(s.pending_project_action || s.missing_files || s.notice);
  EXPECT_TRUE(s.pending_notices.empty());
  EXPECT_FALSE(s.panel_sizes);
  EXPECT_FALSE(s.setup_done);
  EXPECT_TRUE(s.history.undo.empty() && s.history.redo.empty());
}

TEST(Screens, TheLastStudioRequestOfAFrameApplies) {
  World w;
  w.state.studio_request = ui::StudioRequest::open_scene("s1");
  // There is a single slot for the request, so this assignment replaces the one for "s1" before
  // any frame sees it.
  w.state.studio_request = ui::StudioRequest::open_scene("s2");
  w.frame(false);
  EXPECT_FALSE(w.state.live_shown);
  EXPECT_EQ(w.edit.request, "scene:s2");
  // Applying a request empties the slot; otherwise the scene would be opened again in every later
  // frame.
  EXPECT_TRUE(w.state.studio_request.none());
  // Going Live set after an opening in the same frame: the studio stays.
  w.state.studio_request = ui::StudioRequest::open_scene("s1");
  w.state.studio_request = ui::StudioRequest::go_live();
  // A studio that is not ready gives no thumbnail, so the switch to Live is expected in this very
  // frame and not two frames later.
  w.edit.ready = false;
  EXPECT_TRUE(w.frame(false).switched);
  EXPECT_TRUE(w.state.live_shown);
}

// Each selection belongs to the scene that was open. Kept across an opening, an effect index or an
// object would point into another scene.
TEST(Screens, OpeningASceneForgetsTheStudiosSelections) {
  World w;
  w.state.selected_effect = 2;
  w.state.selected_object = ecs::Entity{3, 1};
  w.state.studio_save_text = "Échec de l'enregistrement : disque plein";
  w.overlay.habillage = "h1";
  w.state.styles_workshop = "st1";
  w.state.studio_request = ui::StudioRequest::open_scene("gone");  // no longer in the project
  w.frame(false);
  // The id is passed on as it stands, without a look in the project: the request is "scene:"
  // followed by whatever was asked for.
  EXPECT_EQ(w.edit.request, "scene:gone");
  EXPECT_FALSE(w.state.selected_effect || w.state.selected_object || w.overlay.habillage || w.state.styles_workshop);
  EXPECT_TRUE(w.state.studio_save_text.empty());
}

// The last fallback when a workshop needs something to show: there is no live scene and no
// playlist to take a first scene from, so a procedural source of the library is used.
TEST(Screens, AStylesWorkshopFromAnEmptyLiveScreenOpensOnARandomProceduralSource) {
  World w;
  w.project.scenes.clear();
  w.project.playlists.clear();  // no playlist at all: nothing indexes an empty list
  w.project.styles.clear();
  w.library = procedural({"proc:galaxie", "proc:vagues", "proc:bulles"});
  w.state.style_cut = true;
  w.state.selected_effect = 1;
  // The project has no styles left, so this id matches none and must not stay as the open
  // workshop.
  w.state.styles_workshop_request = "st9";
  w.workshops();
  EXPECT_FALSE(w.state.live_shown);
  EXPECT_EQ(w.state.styles_workshop, std::optional<std::string>(""));
  EXPECT_FALSE(w.state.style_cut);
  // Entered from Live, so there is no studio scene to go back to.
  EXPECT_FALSE(w.state.return_to_scene);
  EXPECT_FALSE(w.state.selected_effect);
  EXPECT_FALSE(w.state.styles_workshop_request);
  // The next line dereferences the request, so the test has to stop here when there is none.
  ASSERT_TRUE(w.edit.request);
  // The source is drawn at random, so only the prefix can be checked. Searching backwards from
  // position 0 makes rfind a "starts with".
  EXPECT_EQ(w.edit.request->rfind("proc:", 0), 0u) << *w.edit.request;
  // Without any procedural source the studio stays empty.
  World empty;
  empty.project = project::Project{};
  empty.library = project::Library{};
  empty.state.styles_workshop_request = "";
  empty.workshops();
  EXPECT_EQ(empty.edit.request, std::optional<std::string>(""));
}

TEST(Screens, AWorkshopFromLiveLoadsTheLiveSceneElseThePlaylistsFirst) {
  struct Row {
    std::optional<std::string> live;
    const char* want;
  };
  // A live scene that the project has wins. With no live scene, or with one whose id is gone, the
  // playlist decides, and its first entry is "s2".
  const Row rows[] = {{"s1", "scene:s1"}, {std::nullopt, "scene:s2"}, {"gone", "scene:s2"}};
  for (const Row& r : rows) {
    World w;
    w.live_scene = r.live;
    w.overlay.request = "h9";  // unknown: the first dressing
    w.workshops();
    EXPECT_EQ(w.edit.request, std::optional<std::string>(r.want)) << r.want;
    EXPECT_EQ(w.overlay.habillage, std::optional<std::string>("h1"));
    // The request is used up, otherwise the workshop would open again in the next frame.
    EXPECT_FALSE(w.overlay.request);
  }
}

// The two workshops exclude each other. Both requests are taken in the same call, and the dressing
// is the one that remains.
TEST(Screens, BothWorkshopRequestsInOneFrameLeaveTheDressingWorkshopOpen) {
  World w;
  w.state.styles_workshop_request = "st1";
  w.overlay.request = "h1";
  w.workshops();
  EXPECT_FALSE(w.state.styles_workshop);
  EXPECT_EQ(w.overlay.habillage, std::optional<std::string>("h1"));
  EXPECT_FALSE(w.state.return_to_scene);
  EXPECT_FALSE(w.state.live_shown);
}

TEST(Screens, EscapeInAWorkshopFromASceneReturnsThenLeavesWithAThumbnail) {
  World w;
  w.live_scene = "s1";
  w.state.studio_request = ui::StudioRequest::open_scene("s1");
  w.frame(false);
  // Nothing in World loads a scene, so these four lines stand in for a finished load: the scene is
  // known, ready, and its request is cleared.
  w.edit.scene_id = "s1";
  w.edit.source = "proc:galaxie";
  w.edit.ready = true;
  w.edit.request.reset();
  // The workshop entered from the scene.
  w.state.styles_workshop_request = "st1";
  w.state.style_cut = true;
  w.workshops();
  // Entered from an open studio scene and not from Live, so the first back step has a scene to
  // return to.
  EXPECT_TRUE(w.state.return_to_scene);
  EXPECT_FALSE(w.edit.request);  // the studio keeps its scene
  // First Escape: back on the scene.
  EXPECT_FALSE(w.frame(true).switched);
  EXPECT_FALSE(w.state.styles_workshop);
  EXPECT_FALSE(w.state.live_shown);
  EXPECT_FALSE(w.state.style_cut);
  // Second Escape: the thumbnail is asked for, the switch comes two frames later.
  EXPECT_FALSE(w.frame(true).switched);
  EXPECT_EQ(w.shot_scene, std::optional<std::string>("s1"));
  EXPECT_TRUE(ui::CAPTURE_PENDING.load());
  // Counting from the Escape: that frame asks for the thumbnail, this one wants the screenshot,
  // the next one switches. No back request is needed any more.
  const ui::Leaving between = w.frame(false);
  EXPECT_TRUE(between.screenshot);
  EXPECT_FALSE(between.switched);
  EXPECT_TRUE(ui::CAPTURE_PENDING.load());
  // Set just before the frame that switches. The live view shows s1 as well, so it is asked below
  // to load that scene again.
  w.edit.edited = true;
  const ui::Leaving last = w.frame(false);
  EXPECT_TRUE(last.switched);
  EXPECT_FALSE(last.screenshot);
  EXPECT_FALSE(ui::CAPTURE_PENDING.load());
  EXPECT_FALSE(w.shot_scene);
  EXPECT_TRUE(w.state.live_shown);
  EXPECT_EQ(w.saves, 1);
  // The live view shows the edited scene again; the studio is emptied.
  EXPECT_EQ(w.live_request.request, std::optional<std::string>("scene:s1"));
  EXPECT_EQ(w.edit.request, std::optional<std::string>(""));
  // The pending thumbnail was cleared with the switch, so a further frame must not switch a second
  // time.
  EXPECT_FALSE(w.frame(false).switched);
}

// Each row breaks one condition for the thumbnail and expects the back step to switch at once. In
// the last row styles_workshop is set while return_to_scene stays false, so one step leaves the
// studio, where the Escape test first goes back to the scene.
TEST(Screens, LeavingWithoutAThumbnailSwitchesInTheSameFrame) {
  struct Row {
    const char* what;
    std::function<void(World&)> setup;
  };
  const Row rows[] = {
      {"camera source", [](World& w) { w.edit.source = "camera:x"; }},
      {"not ready", [](World& w) { w.edit.ready = false; }},
      {"failed", [](World& w) { w.edit.failed = true; }},
      {"no id", [](World& w) { w.edit.scene_id.reset(); }},
      {"removed scene", [](World& w) { w.edit.scene_id = "s7"; }},
      {"project without a file", [](World& w) { w.project.path.clear(); }},
      {"dressing workshop", [](World& w) { w.overlay.habillage = "h1"; }},
      {"workshop from Live", [](World& w) { w.state.styles_workshop = "st1"; }},
  };
  for (const Row& r : rows) {
    World w;
    w.state.live_shown = false;
    w.edit.scene_id = "s2";
    w.edit.source = "proc:galaxie";
    w.edit.ready = true;
    // Runs after the base values, which alone would lead to a thumbnail, so each row overrides
    // just its own field.
    r.setup(w);
    w.live_request.request = "scene:s9";  // the live view's own request is kept
    // The live view shows the scene being edited, but that scene is not marked as edited, so there
    // is no reason to replace the live request.
    w.live_scene = "s2";
    const ui::Leaving l = w.frame(true);
    EXPECT_TRUE(l.switched) << r.what;
    EXPECT_FALSE(l.screenshot) << r.what;
    EXPECT_FALSE(w.shot_scene) << r.what;
    EXPECT_TRUE(w.state.live_shown) << r.what;
    EXPECT_FALSE(w.state.styles_workshop || w.overlay.habillage) << r.what;
    EXPECT_EQ(w.live_request.request, std::optional<std::string>("scene:s9")) << r.what;
    EXPECT_FALSE(ui::CAPTURE_PENDING.load()) << r.what;
  }
}

TEST(Screens, OneRebuildAQuarterSecondAfterTheLastChange) {
  World w;
  w.edit.scene_id = "s1";
  const float dt = 0.0625f;  // exact in binary: four frames make 0.25 s
  // The first value says whether the project changed; it stays false here so that only the timer
  // is tested.
  auto step = [&](bool rebuild, bool held) {
    return ui::rebuild_after_changes({false, rebuild, held, dt}, w.state, w.edit, w.project);
  };
  // Three requests within 0.25 s, the button held throughout.
  step(true, true);
  step(false, true);
  step(true, true);
  step(false, true);
  step(true, true);
  // Five frames of 0.0625 s make 0.3125 s, longer than the delay, yet nothing is requested: the
  // held button and the repeated requests keep the rebuild back.
  EXPECT_FALSE(w.edit.request);
  int frames = 0;
  // The limit of 100 frames turns a rebuild that never comes into a failed check instead of an
  // endless loop.
  while (!w.edit.request && frames < 100) {
    step(false, false);
    ++frames;
  }
  EXPECT_EQ(w.edit.request, std::optional<std::string>("scene:s1"));
  EXPECT_EQ(frames, 4);  // 0.25 s after the release
  EXPECT_FALSE(w.state.rebuild_timer);
  w.edit.request.reset();
  for (int i = 0; i < 10; ++i) step(false, false);
  EXPECT_FALSE(w.edit.request);  // once only
  // A change marks the project; a scene without an id is never reloaded.
  w.edit.scene_id.reset();
  // One second is far past the delay, so what prevents the reload is the missing id and not the
  // time. The result is true because the project changed.
  EXPECT_TRUE(ui::rebuild_after_changes({true, true, false, 1.0f}, w.state, w.edit, w.project));
  EXPECT_TRUE(w.project.modified);
  EXPECT_FALSE(w.state.rebuild_timer);
  EXPECT_FALSE(w.edit.request);
}

TEST(Screens, TheOwnCameraFlagClearsTheSavedCameraOfASceneWithAnId) {
  World w;
  w.project.scenes[0].camera = project::CamPose{};
  w.edit.scene_id = "s1";
  // The view's flag is already false, so nothing is stored and the saved camera stays.
  EXPECT_FALSE(ui::store_own_camera(false, w.edit, w.project));  // unchanged
  EXPECT_TRUE(ui::store_own_camera(true, w.edit, w.project));
  EXPECT_TRUE(w.edit.follow_file_camera);
  EXPECT_FALSE(w.project.scenes[0].camera);
  EXPECT_TRUE(w.project.modified);
  // Without an id: the view only.
  World v;
  v.project.scenes[0].camera = project::CamPose{};
  // The result tells whether the project changed, not whether the view did: the view's flag turns
  // on all the same.
  EXPECT_FALSE(ui::store_own_camera(true, v.edit, v.project));
  EXPECT_TRUE(v.edit.follow_file_camera);
  EXPECT_TRUE(v.project.scenes[0].camera);
  EXPECT_FALSE(v.project.modified);
  EXPECT_FALSE(ui::store_own_camera(false, v.edit, v.project));
  EXPECT_FALSE(v.edit.follow_file_camera);
}

// Ids are compared exactly, so "S1" does not find "s1", and a missing id simply gives none.
TEST(Screens, ExistingSceneIdKeepsOnlySceneIdsOfTheProject) {
  const project::Project p = two_scenes();
  EXPECT_EQ(ui::existing_scene_id("s1", p), std::optional<std::string>("s1"));
  EXPECT_FALSE(ui::existing_scene_id("S1", p));
  EXPECT_FALSE(ui::existing_scene_id("", p));
  EXPECT_FALSE(ui::existing_scene_id(std::nullopt, p));
}

}  // namespace

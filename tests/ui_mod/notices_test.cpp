// Notices and undo of the main window: the "Attention" queue, the short
// notice over the picture, the preview status, the removed-scene clean-up
// and undo/redo driven from the frame. Through ui::ui in the harness
// (window.h) unless a row needs a single step alone.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/json/value.h"
#include "gui/testing.h"
#include "historique/history.h"
#include "gui/widgets.h"
#include "midi/input.h"
#include "project/notices.h"
#include "support/temp_dir.h"
#include "thumbs/paths.h"
#include "ui/mod/notices.h"
#include "window.h"

namespace {

using ui_mod_testing::Window;

// Fetched from the world at each call, so a test can replace the whole project between two uses.
// The pointer is dereferenced unchecked: the world must hold a Project.
project::Project& project_of(Window& w) { return *w.h.app().world().res_mut<project::Project>(); }

// Null means either that no widget with this text is in the record or that the one found is of
// another kind, so a button with the same words does not count as a notice.
const gui::WidgetRecord* label(Window& w, const std::string& text) {
  const gui::WidgetRecord* r = w.h.record().find(text);
  return r && r->kind == "label" ? r : nullptr;
}

// The queue is global to the process, so notices left by an earlier test would come before this
// test's own and shift the expected order.
void drain_global_queue() { (void)project::NOTICES.drain(); }

// --- The "Attention" window ----------------------------------------------------------------

TEST(NoticeQueue, NoticesShowOneByOneInPushOrderAndWaitBehindTheShownOne) {
  drain_global_queue();
  Window w;
  ASSERT_TRUE(w.h.ok());
  for (const char* t : {"premier", "deuxième", "troisième"}) project::notify(t);
  w.frame();
  w.frame();
  ASSERT_NE(w.h.record().find("Attention"), nullptr);
  EXPECT_NE(label(w, "premier"), nullptr);
  EXPECT_EQ(label(w, "deuxième"), nullptr);
  // One pushed from another thread while one shows waits behind the others.
  std::thread([] { project::notify("quatrième"); }).join();
  const char* order[] = {"premier", "deuxième", "troisième", "quatrième"};
  // Each turn starts with a frame that takes in the previous dismissal, then checks the next text.
  // Turns 0 and 2 close the notice by a click on "OK", turns 1 and 3 by Escape, so both ways are
  // tried twice, and the last turn's result is read after the loop.
  for (int i = 0; i < 4; ++i) {
    w.frame();
    ASSERT_NE(label(w, order[i]), nullptr) << order[i];
    if (i % 2 == 0) {
      const gui::Rect r = w.h.record().find("OK")->rect;
      // The pointer rests on the button for one frame before the click, so the press finds it
      // already under the pointer.
      w.h.move(r.cx(), r.cy());
      w.frame();
      w.h.click(r, 0);
    } else {
      w.escape();  // Escape confirms like "OK"
    }
  }
  w.frame();
  EXPECT_TRUE(w.state().pending_notices.empty());
  EXPECT_EQ(w.h.record().find("Attention"), nullptr);
  // Escape on the notice did not also send the Studio back.
  EXPECT_TRUE(w.state().studio_request.none());
}

TEST(NoticeQueue, AHugeNoticeAndTenThousandQueuedOnesDrawWithoutFault) {
  drain_global_queue();
  Window w;
  project::notify(std::string(64 * 1024, 'x'));
  for (int i = 0; i < 10000; ++i) project::notify("n" + std::to_string(i));
  w.frame();
  w.frame();
  // The huge notice plus the 10000 small ones: the notice being shown stays at the front of the
  // list until it is dismissed. That is why one Escape brings "n0" to the front.
  EXPECT_EQ(w.state().pending_notices.size(), 10001u);
  EXPECT_EQ(w.h.bad_vertices(), 0u);
  w.escape();
  w.frame();
  EXPECT_EQ(w.state().pending_notices.front(), "n0");
}

// --- The short notice --------------------------------------------------------------------------

TEST(ShortNotice, FadesOverItsLastFortyHundredthsAndIsGonePastTwoSeconds) {
  struct Row {
    float age;
    float brightness;  // of the fill's opacity, 0: not drawn
  };
  std::vector<int> edges;  // the stroke's brightest pixel at 1.0, 0.75, 0.25
  // The opacity follows (2.0 - age) / 0.4, capped at 1: at 1.7 s it is 0.3 / 0.4 = 0.75, at 1.9 s
  // it is 0.1 / 0.4 = 0.25. At 0.5 s the fade has not begun, and at 2.1 s the notice is gone.
  for (const Row r : {Row{0.5f, 1.0f}, Row{1.7f, 0.75f}, Row{1.9f, 0.25f}, Row{2.1f, 0.0f}}) {
    Window w;
    w.frame();
    w.frame();
    const ui::PanelLayout l = w.layout();
    const float cx = l.picture.cx(), cy = l.picture.y1 - 40.0f;
    // The picture under the box without a notice.
    const std::uint8_t* under = w.h.picture().pixel(static_cast<int>(cx) - 60, static_cast<int>(cy));
    // Copied by value before the next frame draws the notice over the same place; the pointer
    // itself leads into the picture and could then show the new pixels.
    const int bg[3] = {under[0], under[1], under[2]};
    w.state().notice = "Une longue notice pour la mesure";
    // Set one frame short of the wanted age, since the frame below adds its 0.05 s before the
    // notice is drawn: 1.85 becomes 1.9 in the third row.
    w.state().notice_age = r.age - 0.05f;
    w.h.set_dt(0.05);
    w.frame();
    if (r.brightness == 0.0f) {
      EXPECT_FALSE(w.state().notice) << r.age;
      EXPECT_EQ(label(w, "Une longue notice pour la mesure"), nullptr);
      continue;
    }
    const gui::WidgetRecord* box = label(w, "Une longue notice pour la mesure");
    ASSERT_NE(box, nullptr) << r.age;
    EXPECT_NEAR(box->rect.cx(), cx, 0.5f);
    EXPECT_NEAR(box->rect.cy(), cy, 0.5f);
    // The fill (18, 18, 20) has opacity 0.92 at full strength and is blended over the sampled
    // background; adding 0.5 before the cast rounds to the nearest value. At 1.9 s the opacity is
    // 0.92 * 0.25 = 0.23, so over black the red would be 18 * 0.23 = 4.14, giving 4.
    const float a = 0.92f * r.brightness;
    const int want[3] = {static_cast<int>(18 * a + bg[0] * (1 - a) + 0.5f), static_cast<int>(18 * a + bg[1] * (1 - a) + 0.5f),
                         static_cast<int>(20 * a + bg[2] * (1 - a) + 0.5f)};
    // Its stroke (52, 52, 58), on the box's top edge, fades with the notice.
    int edge = 0;
    // The top edge can fall between two pixel rows, so three rows are read and the brightest red
    // value kept. The column 40 pixels left of the centre stays clear of the box's corners.
    for (int dy = -1; dy <= 1; ++dy)
      edge = std::max(edge, int(w.h.picture().pixel(int(box->rect.cx()) - 40, int(box->rect.y0) + dy)[0]));
    edges.push_back(edge);
    // Inside the box, left of the text.
    const float x = box->rect.x0 + 6.0f;
    EXPECT_TRUE(w.pixel_near(x, cy, want[0], want[1], want[2]))
        << r.age << " " << int(w.h.picture().pixel(int(x), int(cy))[0]) << " want " << want[0];
  }
  // Brighter than the fill at full strength, a quarter of it at 1.9 s.
  ASSERT_EQ(edges.size(), 3u);
  EXPECT_GT(edges[0], 25);
  EXPECT_LT(edges[1], edges[0]);
  // The quarter holds over a nearly black picture only: a brighter one would show through more as
  // the stroke fades. The tolerance of 3 takes up rounding and what little the background adds.
  EXPECT_NEAR(edges[2], edges[0] / 4.0, 3.0);
}

TEST(ShortNotice, APendingCaptureHidesItButItStillAges) {
  Window w;
  w.frame();
  w.state().notice = "Scène copiée";
  w.state().notice_age = 0.0f;
  // A global flag, put back right after the one frame it is needed for; left set, it would hide
  // the notice in the later frame and in other tests.
  ui::CAPTURE_PENDING = true;
  w.h.set_dt(0.5);
  w.frame();
  ui::CAPTURE_PENDING = false;
  EXPECT_EQ(label(w, "Scène copiée"), nullptr);
  EXPECT_NEAR(w.state().notice_age, 0.5f, 1e-4f);
  // This frame takes the age to 1.0 s, still before the fade starts at 1.6 s, so the notice must
  // be back at full strength.
  w.frame();
  EXPECT_NE(label(w, "Scène copiée"), nullptr);
}

// --- Preview status -------------------------------------------------------------------------------

TEST(PreviewStatus, TheLoadErrorWinsOverAnInterruptedSource) {
  struct Row {
    bool failed, interrupted;
    std::optional<std::string> text;
  };
  for (const Row& r : {Row{true, true, "Load failed: x.glb"}, Row{false, true, "Source interrompue : nouvelle tentative…"},
                       Row{false, false, std::nullopt}}) {
    model::ModelState s;
    // The text is present in each row, so the last two show that the failed flag decides, not a
    // status that happens to be filled in.
    s.status = "Load failed: x.glb";
    s.failed = r.failed;
    s.interrupted = r.interrupted;
    EXPECT_EQ(ui::status_message(s), r.text) << r.failed << r.interrupted;
  }
  // Drawn in the Live screen over the picture's middle, its text in red.
  Window w;
  w.h.app().world().res_mut<model::ModelState>()->failed = true;
  w.h.app().world().res_mut<model::ModelState>()->status = "Erreur de chargement";
  w.frame();
  w.frame();
  const gui::WidgetRecord* box = label(w, "Erreur de chargement");
  ASSERT_NE(box, nullptr);
  EXPECT_NEAR(box->rect.x0, w.layout().picture.cx() - 170.0f, 0.5f);
  EXPECT_NEAR(box->rect.y0, w.layout().picture.cy() - 16.0f, 0.5f);
}

// --- Removed scenes ---------------------------------------------------------------------------------

TEST(RemovedScenes, BindingsThumbnailsAndTheStudioFollowTheRemoval) {
  testing_support::TempDir dir;
  Window w;
  w.frame();
  project::Project& p = project_of(w);
  p.path = dir.path() / "Soir.kelvaro";
  // The clean-up has to match the whole id up to the slash: "scene/s12/..." also begins with
  // "scene/s1" but belongs to another scene and must stay, as must the action, which names no
  // scene.
  for (const char* c : {"scene/s1/look/vitesse", "scene/s12/look/vitesse", "action/suivante", "scene/s1/x"}) {
    project::Assoc a;
    a.chemin = c;
    p.midi.push_back(a);
  }
  const std::filesystem::path png = thumbs::thumb_path(*thumbs::vignette_path(p.path, "s1"));
  std::filesystem::create_directories(png.parent_path());
  std::ofstream(png) << "png";
  // Outside the id grammar: no path, nothing outside "vignettes" removed.
  std::ofstream(png.parent_path().parent_path() / "x.png") << "keep";
  p.removed_scenes = {"s1", "../x", "s9"};  // s9 has no thumbnail: ignored
  // Cleared so that the flag found set after the frame can only come from the clean-up.
  p.modified = false;
  w.frame();
  std::vector<std::string> left;
  for (const auto& a : project_of(w).midi) left.push_back(a.chemin);
  EXPECT_EQ(left, (std::vector<std::string>{"scene/s12/look/vitesse", "action/suivante"}));
  EXPECT_TRUE(project_of(w).modified);
  EXPECT_TRUE(project_of(w).removed_scenes.empty());
  EXPECT_FALSE(std::filesystem::exists(png));
  EXPECT_TRUE(std::filesystem::exists(png.parent_path().parent_path() / "x.png"));
  EXPECT_TRUE(w.state().live_shown);
}

TEST(RemovedScenes, TheSceneOpenInTheStudioGoesBackToLiveAnotherLeavesItAlone) {
  // Scene s1 is the one open in the Studio. Removing it must leave the Studio, show the notice and
  // drop the unsaved edits; removing s2 must do none of the three.
  for (const char* removed : {"s1", "s2"}) {
    Window w;
    w.frame();
    w.open_studio();
    w.edit().name = "Galaxie";
    w.edit().edited = true;
    w.frame();
    ASSERT_FALSE(w.state().live_shown);
    project_of(w).removed_scenes = {removed};
    w.frame();
    const bool open = std::string(removed) == "s1";
    // Either state will do: the return to Live may still be a request at the end of the frame or
    // already carried out.
    EXPECT_EQ(w.state().studio_request == ui::StudioRequest::go_live() || w.state().live_shown, open) << removed;
    EXPECT_EQ(w.state().notice == std::optional<std::string>("La scène « Galaxie » a été supprimée"), open);
    EXPECT_EQ(w.edit().edited, !open);
  }
}

// --- Undo and redo -------------------------------------------------------------------------------------

// The window with its history settled on the project as it is.
struct Undo : Window {
  // Points into the world's own resource, so it holds as long as that resource is not inserted
  // again. Taken past change detection, so setting it up does not mark the resource as changed.
  midi::Midi* midi;
  Undo() {
    h.app().world().init_resource<midi::Midi>();
    midi = &h.app().world().res_mut<midi::Midi>().bypass_change_detection();
    // Eight frames of 0.1 s give the history 0.8 s to take its baseline; without it, a test's
    // first edit could become part of the baseline instead of a step.
    h.set_dt(0.1);
    for (int i = 0; i < 8; ++i) frame();
  }
  // Edits the project directly, as a widget would, then runs 0.6 s of frames so that the history
  // compares it with its baseline and records one step. On return the step is ready to be undone.
  void add_scene(const char* id, const char* name) {
    project::SceneDef s;
    s.id = id;
    s.name = name;
    project_of(*this).scenes.push_back(s);
    h.key(SDLK_a);  // the edit came with some input
    for (int i = 0; i < 6; ++i) frame();
  }
  bool has(const char* id) {
    for (const auto& s : project_of(*this).scenes)
      if (s.id == id) return true;
    return false;
  }
  void keys(SDL_Keycode k, std::uint16_t mods) {
    h.key(k, mods);
    frame();
  }
};

TEST(UndoRedo, ShortcutsUndoAndRedoASceneAddedWithTheSameDescription) {
  Undo w;
  ASSERT_TRUE(w.h.ok());
  w.add_scene("s3", "Forêt");
  ASSERT_EQ(w.state().history.undo.size(), 1u);
  w.keys(SDLK_z, KMOD_CTRL);
  EXPECT_FALSE(w.has("s3"));
  EXPECT_EQ(w.state().notice, std::optional<std::string>("Annulé : ajout de la scène « Forêt »"));
  EXPECT_NE(label(w, "Annulé : ajout de la scène « Forêt »"), nullptr);
  w.keys(SDLK_y, KMOD_CTRL);
  EXPECT_TRUE(w.has("s3"));
  EXPECT_EQ(w.state().notice, std::optional<std::string>("Rétabli : ajout de la scène « Forêt »"));
  w.keys(SDLK_z, KMOD_CTRL);
  EXPECT_FALSE(w.has("s3"));
  // Ctrl+Shift+Z redoes and does not undo.
  w.keys(SDLK_z, KMOD_CTRL | KMOD_SHIFT);
  EXPECT_TRUE(w.has("s3"));
  // The step went back from the redo list to the undo list. Had the shortcut been read as a plain
  // Ctrl+Z, the undo list would have been empty and the scene still missing.
  EXPECT_EQ(w.state().history.undo.size(), 1u);
  EXPECT_TRUE(w.state().history.redo.empty());
}

TEST(UndoRedo, AnEmptyHistoryShowsNothingAndAHeldButtonDropsTheRequest) {
  Undo w;
  w.keys(SDLK_z, KMOD_CTRL);
  EXPECT_FALSE(w.state().notice);
  w.add_scene("s3", "Forêt");
  // The menu's request in a frame with a button held is dropped, not kept.
  w.h.move(640, 300);
  w.h.press(0);
  w.state().undo_requested = true;
  w.frame();
  EXPECT_FALSE(w.state().undo_requested);
  w.h.release(0);
  // Further frames after the release, since a request merely put off would be carried out in one
  // of them.
  for (int i = 0; i < 3; ++i) w.frame();
  EXPECT_TRUE(w.has("s3"));
  EXPECT_FALSE(w.state().notice);
  // The menu's request alone undoes.
  w.state().undo_requested = true;
  w.frame();
  EXPECT_FALSE(w.has("s3"));
}

TEST(UndoRedo, ControllerWrittenValuesMoveTheBaselineWithoutAStep) {
  Undo w;
  project_of(w).scenes[0].name = "Écrit par un contrôleur";
  // Tells the history that the new values came from a controller. It takes them as its baseline
  // and clears the flag; the same kind of rename without the flag is recorded as a step in the
  // next test.
  w.midi->changed = true;
  for (int i = 0; i < 8; ++i) w.frame();
  EXPECT_TRUE(w.state().history.undo.empty());
  EXPECT_FALSE(w.midi->changed);
}

TEST(UndoRedo, AnUndoReloadsTheTouchedScenesAndClearsTheEffectSelection) {
  Undo w;
  project_of(w).scenes[0].name = "Renommée";
  w.h.key(SDLK_a);
  for (int i = 0; i < 6; ++i) w.frame();
  w.state().selected_effect = 2;
  w.keys(SDLK_z, KMOD_CTRL);
  EXPECT_NE(project_of(w).scenes[0].name, "Renommée");
  // Undoing a change to a scene asks for its controls to be rebuilt, noted under the scene's id;
  // scenes[0] is s1.
  EXPECT_EQ(w.midi->rebuilds.count("s1"), 1u);
  EXPECT_FALSE(w.state().selected_effect);
}

TEST(UndoRedo, AnotherProjectEmptiesBothListsAndKeepsTheNotice) {
  Undo w;
  w.add_scene("s3", "Forêt");
  w.keys(SDLK_z, KMOD_CTRL);
  ASSERT_EQ(w.state().history.redo.size(), 1u);
  project::Project other;
  // A different serial marks this as another project, whose scenes the recorded steps do not
  // describe. The redo list is the one with a step to lose here, as the undo just moved it there.
  other.serial = project_of(w).serial + 1000;
  other.path = "/tmp/Autre/Autre.kelvaro";
  project_of(w) = std::move(other);
  w.frame();
  EXPECT_TRUE(w.state().history.undo.empty());
  EXPECT_TRUE(w.state().history.redo.empty());
  EXPECT_TRUE(w.state().notice);
}

TEST(UndoRedo, ShortcutsInAFocusedTextFieldDoNothing) {
  Undo w;
  w.add_scene("s3", "Forêt");
  std::string text = "nom";
  auto body = [&](gui::Ui& ui) { gui::text_field(ui, gui::Id::of("test::nom"), text); };
  w.h.frame(body);
  const gui::WidgetRecord* field = w.h.record().find("nom");
  ASSERT_NE(field, nullptr);
  const gui::Rect r = field->rect;
  w.h.click(r, 0);
  for (int i = 0; i < 3; ++i) w.h.frame(body);
  // Checked before the shortcuts are sent: without the focus, their having no effect would say
  // nothing about text fields.
  ASSERT_TRUE(w.h.ui().wants_keyboard());
  for (std::uint16_t mods : {std::uint16_t{KMOD_CTRL}, std::uint16_t{KMOD_CTRL | KMOD_SHIFT}}) {
    w.h.key(SDLK_z, mods);
    w.h.frame(body);
  }
  w.h.key(SDLK_y, KMOD_CTRL);
  w.h.frame(body);
  EXPECT_TRUE(w.has("s3"));
  EXPECT_FALSE(w.state().notice);
}

TEST(UndoRedo, InTheStudioUnsavedObjectEditsAreSavedBeforeTheUndo) {
  Undo w;
  w.open_studio();
  for (int i = 0; i < 6; ++i) w.frame();
  w.add_scene("s3", "Forêt");
  w.edit().edited = true;
  // With the timer at zero, the next 0.1 s frame cannot reach the half second of the autosave, so
  // the save seen below comes from the undo itself.
  w.state().studio_save_timer = 0.0f;
  w.keys(SDLK_z, KMOD_CTRL);
  EXPECT_FALSE(w.edit().edited);
  EXPECT_FALSE(w.state().studio_save_text.empty());
  EXPECT_TRUE(w.state().notice);
}

TEST(UndoRedo, AChangeMadeWhileAButtonIsHeldIsOneStepInTheReleaseFrame) {
  Undo w;
  w.h.move(640, 300);
  w.h.press(0);
  // Half a second of changes under a held button, a new name in each frame, must leave no step.
  // The release frame then records a single one, from the name before the drag to "glisse 4".
  for (int i = 0; i < 5; ++i) {
    project_of(w).scenes[0].name = "glisse " + std::to_string(i);
    w.frame();
    EXPECT_TRUE(w.state().history.undo.empty()) << i;
  }
  w.h.release(0);
  w.frame();
  EXPECT_EQ(w.state().history.undo.size(), 1u);
}

TEST(UndoRedo, PointerMovesAloneWaitForTheIdleSnapshotAKeyTakesFourInARow) {
  Undo w;
  for (int i = 0; i < 10; ++i) w.frame();  // settle past the busy frames
  // From an idle snapshot on, four pointer moves take 0.2 s.
  for (int i = 0; i < 20 && w.state().history.since_snapshot > 0.0f; ++i) w.frame();
  ASSERT_EQ(w.state().history.since_snapshot, 0.0f);
  w.h.set_dt(0.05);
  for (int i = 0; i < 4; ++i) {
    w.h.move(500.0f + 10.0f * i, 300.0f);
    w.frame();
    EXPECT_GT(w.state().history.since_snapshot, 0.0f) << i;
  }
  w.h.key(SDLK_a);
  // A key press keeps the history taking a snapshot in each of four frames; in the fifth the time
  // since the last one grows again.
  for (int i = 0; i < 4; ++i) {
    w.frame();
    EXPECT_EQ(w.state().history.since_snapshot, 0.0f) << i;
  }
  w.frame();
  EXPECT_GT(w.state().history.since_snapshot, 0.0f);
}

TEST(UndoRedo, AScenePastedByTheMenuIsUndoneWithItsNoticeAndRedoneByCtrlY) {
  Undo w;
  project::PlaylistDef list;
  list.id = "p1";
  list.scenes = {"s1"};
  project_of(w).playlists = {list};
  // Lets the history take in the playlist first, so that Ctrl+Z below takes back the paste and not
  // the playlist set up above.
  for (int i = 0; i < 12; ++i) w.frame();
  project::SceneDef copied;
  // The clipboard scene carries the id of one already in the project, so the paste has to add a
  // third scene rather than overwrite s1.
  copied.id = "s1";
  copied.name = "Lune";
  w.state().scene_clipboard = copied;
  w.state().actions.push_back(ui::Action::of(ui::Action::PasteScene));
  w.h.key(SDLK_a);
  for (int i = 0; i < 6; ++i) w.frame();
  const std::size_t with = project_of(w).scenes.size();
  ASSERT_EQ(with, 3u);
  // Read back from the project, since the paste may give the copy another name than "Lune".
  const std::string pasted = project_of(w).scenes.back().name;
  w.keys(SDLK_z, KMOD_CTRL);
  EXPECT_EQ(project_of(w).scenes.size(), 2u);
  // The paste changed both the scene list and the playlist, and one undo must restore both;
  // otherwise the playlist would still list a scene that no longer exists.
  EXPECT_EQ(project_of(w).playlists[0].scenes, std::vector<std::string>{"s1"});
  EXPECT_EQ(w.state().notice, std::optional<std::string>("Annulé : ajout de la scène « " + pasted + " »"));
  w.keys(SDLK_y, KMOD_CTRL);
  EXPECT_EQ(project_of(w).scenes.size(), 3u);
  EXPECT_EQ(project_of(w).playlists[0].scenes.size(), 2u);
}

TEST(UndoRedo, AStepWhoseValuesNoLongerReadStillMovesAndShowsItsNotice) {
  Undo w;
  historique::Step bad;
  // A string where a scene is expected, and below it a number where the bindings are a list:
  // neither can be read back into the project.
  bad.changes.push_back({"scene/s9", core::json::Value("pas une scène"), std::nullopt});
  bad.changes.push_back({"midi", core::json::Value(7), core::json::Value(core::json::Array{})});
  w.state().history.undo.push_back(bad);
  w.keys(SDLK_z, KMOD_CTRL);
  EXPECT_TRUE(w.state().history.undo.empty());
  // The step changes lists even though its scene value could not be applied, so one unreadable
  // step does not block the older ones behind it. The project keeps its two scenes.
  EXPECT_EQ(w.state().history.redo.size(), 1u);
  EXPECT_TRUE(w.state().notice);
  EXPECT_EQ(project_of(w).scenes.size(), 2u);
  w.keys(SDLK_y, KMOD_CTRL);
  EXPECT_EQ(w.state().history.undo.size(), 1u);
}

}  // namespace

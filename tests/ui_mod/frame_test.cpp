// The main window's frame through the toolkit's harness: ui::ui runs in the
// app's PostUpdate like in the program, over a small world of its own.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <string>

#include "dossier/fichier.h"
#include "gfx/render/camera.h"
#include "gui/testing.h"
#include "gui/widgets.h"
#include "model/view.h"
#include "overlay/overlay.h"
#include "project/config.h"
#include "project/project.h"
#include "ui/mod/frame.h"
#include "ui/mod/small_widgets.h"
#include "support/temp_dir.h"
#include "thumbs/paths.h"
#include "thumbs/thumbs.h"
#include "ui/state/ui_state.h"
#include "window.h"

namespace {

using gui::testing::Harness;
using ui_mod_testing::Window;
using ui_mod_testing::write_settings;

// With no settings file the panels take shares of the window: 384 is 30 % of 1280 for each side,
// 288 is 40 % of 720 for the bottom. The picture gets the rest, from x 384 to 896 and from y 48 to
// 432.
TEST(MainWindow, PanelsOfTheLiveScreenAt1280By720) {
  // Sizes left in the settings by another test would replace the defaults, so the file goes before
  // the window is built.
  std::filesystem::remove(project::Config::path());
  Window win;
  ASSERT_TRUE(win.h.ok());
  win.frame();
  win.frame();
  const ui::PanelLayout& l = win.layout();
  EXPECT_EQ(l.top.height(), 48.0f);
  EXPECT_EQ(l.left.width(), 384.0f);
  EXPECT_EQ(l.right.width(), 384.0f);
  EXPECT_EQ(l.bottom.height(), 288.0f);
  EXPECT_EQ(l.picture.x0, 384.0f);
  EXPECT_EQ(l.picture.y0, 48.0f);
  EXPECT_EQ(l.picture.y1, 720.0f - 288.0f);
  // The optional is asserted before it is dereferenced on the next line.
  ASSERT_TRUE(win.state().panel_sizes);
  EXPECT_EQ(win.state().panel_sizes->left, 384.0f);
  // What the window shows: the bar's fill, the panels' fill, the free middle.
  EXPECT_TRUE(win.pixel_near(640, 24, 11, 11, 12));
  // One point inside each panel: x 100 is left of 384, x 1200 is past 896, y 650 is below 432.
  EXPECT_TRUE(win.pixel_near(100, 300, 18, 18, 20));
  EXPECT_TRUE(win.pixel_near(1200, 300, 18, 18, 20));
  EXPECT_TRUE(win.pixel_near(640, 650, 18, 18, 20));
  // The middle must match neither fill, which shows that no panel or bar is painted over the
  // picture.
  EXPECT_FALSE(win.pixel_near(640, 240, 18, 18, 20));
  EXPECT_FALSE(win.pixel_near(640, 240, 11, 11, 12));
}

// The three numbers are left, right and bottom, in that order. Each differs from its default at
// this size (384, 384, 288), so a default slipping in would fail.
TEST(MainWindow, RememberedPanelSizesComeFromTheSettings) {
  write_settings(R"({"panneaux": [300.0, 500.0, 250.0]})");
  Window win;
  win.frame();
  const ui::PanelLayout& l = win.layout();
  EXPECT_EQ(l.left.width(), 300.0f);
  EXPECT_EQ(l.right.width(), 500.0f);
  EXPECT_EQ(l.bottom.height(), 250.0f);
  // The settings file outlives the window; removing it keeps these sizes out of the tests that
  // follow.
  std::filesystem::remove(project::Config::path());
}

TEST(MainWindow, EscapeInAWorkshopFromASceneThenEscapeGoesLiveTwoFramesLater) {
  std::filesystem::remove(project::Config::path());
  Window win;
  win.frame();
  win.open_studio();
  // The workshop is asked for through a request field, and the frame that follows turns it into
  // the open workshop.
  win.state().styles_workshop_request = "st1";
  win.frame();
  ASSERT_EQ(win.state().styles_workshop, std::optional<std::string>("st1"));
  EXPECT_EQ(win.layout().bottom.height(), 360.0f);  // the workshop: half the height
  // The first Escape closes the workshop alone; the studio stays on its scene.
  win.escape();
  EXPECT_FALSE(win.state().styles_workshop);
  EXPECT_FALSE(win.state().live_shown);
  EXPECT_EQ(win.layout().bottom.height(), 0.0f);  // the studio on its scene has no bottom panel
  win.escape();
  EXPECT_FALSE(win.state().live_shown);
  // Leaving a scene is held back: the flag stays up while the studio is still shown, so that the
  // picture can be taken before the switch to the live.
  EXPECT_TRUE(ui::CAPTURE_PENDING.load());
  win.frame();  // the screenshot's frame
  EXPECT_FALSE(win.state().live_shown);
  EXPECT_TRUE(ui::CAPTURE_PENDING.load());
  win.frame();
  EXPECT_TRUE(win.state().live_shown);
  EXPECT_FALSE(ui::CAPTURE_PENDING.load());
  EXPECT_EQ(win.edit().request, std::optional<std::string>(""));
  // Escape in the Live screen goes nowhere.
  win.escape();
  EXPECT_TRUE(win.state().live_shown);
}

TEST(MainWindow, LeavingTheStudioWritesTheScenesThumbnail) {
  std::filesystem::remove(project::Config::path());
  testing_support::TempDir dir;
  Window win;
  ecs::World& w = win.h.app().world();
  // The thumbnail's key is worked out from this path and the scene's id, so the test sets a path
  // it can use again at the end.
  w.res_mut<project::Project>()->path = dir / "Soir" / "Soir.kelvaro";
  w.init_resource<thumbs::Thumbs>();
  // The same two-camera setup as a start in the live: the main camera active, the studio's camera
  // off.
  gfx::Camera off;
  off.active = false;
  w.spawn(gfx::Camera{}, model::MainCam{});
  w.spawn(off, model::EditCam{});
  win.frame();
  win.open_studio();
  win.frame();
  win.state().studio_request = ui::StudioRequest::go_live();
  win.frame();
  // After the first frame the scene is noted for its thumbnail; two frames later the note is gone
  // and the live is shown.
  EXPECT_EQ(w.res<thumbs::Thumbs>()->pending_text, std::optional<std::string>("s1"));
  win.frame();
  win.frame();
  EXPECT_TRUE(win.state().live_shown);
  EXPECT_FALSE(w.res<thumbs::Thumbs>()->pending_text);
  // The screenshot asked in the frame between is written a few frames later.
  const thumbs::SavedCounter saved = w.res<thumbs::Thumbs>()->saved;
  // The count of frames is bounded, so a picture that is not written fails the check below instead
  // of looping for ever.
  for (int i = 0; i < 30 && saved->load() == 0; ++i) win.frame();
  EXPECT_EQ(saved->load(), 1u);
  const std::optional<std::string> key = thumbs::vignette_path(dir / "Soir" / "Soir.kelvaro", "s1");
  ASSERT_TRUE(key);
  EXPECT_TRUE(std::filesystem::is_regular_file(thumbs::thumb_path(*key))) << *key;
}

// A camera as the source is no scene to photograph: the live appears in the frame of the request,
// without the wait that a scene causes.
TEST(MainWindow, LeavingAStudioOnACameraSwitchesAtOnce) {
  Window win;
  win.frame();
  win.open_studio();
  win.edit().source = "camera:x";
  win.state().studio_request = ui::StudioRequest::go_live();
  win.frame();
  EXPECT_TRUE(win.state().live_shown);
  EXPECT_FALSE(ui::CAPTURE_PENDING.load());
}

// Viewports are x, y, width, height. Live: 1280 - 2 x 384 = 512 wide and 432 - 48 = 384 high.
// Studio, with no bottom panel: 512 x 9 / 16 = 288 high, placed at 48 + (672 - 288) / 2 = 240.
TEST(MainWindow, TheCamerasFollowTheScreenAndThePictureArea) {
  std::filesystem::remove(project::Config::path());
  Window win;
  ecs::World& w = win.h.app().world();
  const ecs::Entity live = w.spawn(gfx::Camera{}, model::MainCam{});
  gfx::Camera off;
  off.active = false;
  const ecs::Entity studio = w.spawn(off, model::EditCam{});
  win.frame();
  EXPECT_TRUE(w.get<gfx::Camera>(live)->active);
  EXPECT_FALSE(w.get<gfx::Camera>(studio)->active);
  EXPECT_EQ(w.get<gfx::Camera>(live)->viewport, (gfx::Viewport{384, 48, 512, 384}));
  win.open_studio();
  win.frame();
  EXPECT_FALSE(w.get<gfx::Camera>(live)->active);
  EXPECT_TRUE(w.get<gfx::Camera>(studio)->active);
  // The studio draws into its 16:9 picture, centred in the free 512 x 672.
  EXPECT_EQ(w.get<gfx::Camera>(studio)->viewport, (gfx::Viewport{384, 240, 512, 288}));
}

// When the height drops from 720 to 600, a bottom panel with no remembered size returns to 40 %,
// thus 240, even after a drag. A remembered one keeps the size it was dragged to.
TEST(MainWindow, AWindowRestoredInTheFirstSecondsGetsTheDefaultLivePanel) {
  for (const bool remembered : {false, true}) {
    if (remembered)
      write_settings(R"({"panneaux": [384.0, 384.0, 250.0]})");
    else
      std::filesystem::remove(project::Config::path());
    Window win;
    win.frame();
    win.frame();
    const gui::Rect bottom = win.layout().bottom;
    // The splitter dragged down: the toolkit keeps a smaller size.
    const float start = remembered ? 250.0f : 288.0f;
    ASSERT_EQ(bottom.height(), start);
    // The grip is taken 3 points below the panel's top edge and pulled 8 points down, which makes
    // the panel shorter.
    win.h.drag({640, bottom.y0 + 3}, {640, bottom.y0 + 11});
    win.frame();
    const float dragged = win.layout().bottom.height();
    // The exact height after the drag is left open; it must have shrunk, yet stay above 200.
    ASSERT_LT(dragged, start) << remembered;
    ASSERT_GT(dragged, 200.0f) << remembered;
    win.h.gui().set_display_override(gui::Gui::DisplayOverride{1280, 600, 1});
    win.frame();
    win.frame();
    EXPECT_EQ(win.layout().bottom.height(), remembered ? dragged : 240.0f) << remembered;
  }
  std::filesystem::remove(project::Config::path());
}

// The first three rows give unusable sizes (too few, not a list, negative with huge and zero); the
// last two give windows too small for the panels.
TEST(MainWindow, BadSizesAndSettingsDrawNothingNonFinite) {
  struct Row {
    const char* settings;
    gfx::Size size;
  };
  const Row rows[] = {
      {R"({"panneaux": [1.0, 2.0]})", {640, 360}},
      {R"({"panneaux": "x"})", {640, 360}},
      {R"({"panneaux": [-5.0, 1e9, 0.0]})", {640, 360}},
      {"{}", {1, 1}},
      {"{}", {200, 100}},
  };
  for (const Row& r : rows) {
    write_settings(r.settings);
    Window win(r.size);
    ASSERT_TRUE(win.h.ok());
    win.frames_with_height_changes();
    EXPECT_EQ(win.h.bad_vertices(), 0u) << r.settings;
    const ui::PanelLayout& l = win.layout();
    // Sizes are checked besides the vertices, since a NaN or infinite size could exist without
    // reaching a drawn shape.
    for (float v : {l.left.width(), l.right.width(), l.bottom.height(), l.picture.width(), l.picture.height()})
      EXPECT_TRUE(std::isfinite(v)) << r.settings;
  }
  std::filesystem::remove(project::Config::path());
}

// 300 is 30 % of the width of 1000, the default. Had the first row's two numbers been used, the
// left would be 1. The stored bottom is still 0 after this single frame.
TEST(MainWindow, PanneauxThatAreNotThreeNumbersCountAsAbsent) {
  for (const char* text : {R"({"panneaux": [1.0, 2.0]})", R"({"panneaux": "x"})"}) {
    write_settings(text);
    Window win({1000, 600});
    win.frame();
    ASSERT_TRUE(win.state().panel_sizes) << text;
    EXPECT_EQ(win.state().panel_sizes->left, 300.0f) << text;
    EXPECT_EQ(win.state().panel_sizes->bottom, 0.0f) << text;
  }
  std::filesystem::remove(project::Config::path());
}

}  // namespace
